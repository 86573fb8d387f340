# libFuzzer build (scripts/fuzz): clang only. Every library is instrumented for coverage and built
# with AddressSanitizer and UndefinedBehaviorSanitizer, so a fault deep in our code stops the run.
#
# UBSan's "function" check is left out: clang 14 cannot emit it together with coverage
# instrumentation in coroutine functions ("Cannot represent a difference across sections"), and the
# coroutine code (QCoro tasks in service/ and conversation/) is part of what the targets link.
# Every other ASan/UBSan check stays on in every file.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QUELM_FUZZ needs clang (libFuzzer); configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
set(QUELM_SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize=function -fno-sanitize-recover=all
                         -fno-omit-frame-pointer)
add_compile_options(${QUELM_SANITIZE_FLAGS} -fsanitize=fuzzer-no-link -O1 -gline-tables-only)
add_link_options(${QUELM_SANITIZE_FLAGS})

# One libFuzzer executable per fuzz/fuzz_<name>.cpp; its seeds live in fuzz/corpus/<name>/.
function(quelm_fuzzer name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_${name}.cpp)
  target_link_libraries(fuzz_${name} PRIVATE quelm_fuzz_support ${ARG_DEPS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY QUELM_FUZZERS fuzz_${name})
endfunction()
