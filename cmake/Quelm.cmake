# One library per src/ folder (static unless BUILD_SHARED_LIBS is on). Sources are globbed so that
# adding a class is just adding its .h/.cpp pair. SUBDIRS names the folders below it that belong to
# the same library. DEPS lists what only its sources use; PUBLIC_DEPS what its headers include,
# which every library linking it sees as well. Links are private unless written under PUBLIC_DEPS.
#
# A library's headers are seen by the others through a folder of its own that holds only
# them, under the path they have in src/ ("stores/admin/AdminStore.h"). A file therefore
# finds only the headers of libraries its target links, or that those export: an include
# against the layers fails to compile instead of drifting in unnoticed.
function(quelm_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;PUBLIC_DEPS;SUBDIRS" ${ARGN})
  set(patterns)
  foreach(dir . ${ARG_SUBDIRS})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.qrc)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  # A relative include reaches any folder of src/ past the include paths: refused here, where it
  # would otherwise compile.
  foreach(source ${sources})
    file(STRINGS ${source} climbing REGEX "^[ \t]*#[ \t]*include[ \t]*\"\\.\\./")
    if(climbing)
      message(FATAL_ERROR "${source}: include by the library's name, not with \"../\": ${climbing}")
    endif()
  endforeach()
  add_library(${name} ${sources})
  # A section per function: the application module places the code its start-up runs together
  # (src/app/CMakeLists.txt).
  target_compile_options(${name} PRIVATE -ffunction-sections)

  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(view ${CMAKE_BINARY_DIR}/include/${name})
  get_filename_component(link_parent ${view}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${link_parent})
  if(NOT IS_SYMLINK ${view}/${folder})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${view}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${name} PUBLIC ${view})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY QUELM_LIBRARIES ${name})
endfunction()
