# The launcher is no library: its tests compile the sources they test.
set(QUELM_TEST_SOURCES_tst_helperthreadplacement ${CMAKE_SOURCE_DIR}/src/app/HelperThreadPlacement.cpp)
set(QUELM_TEST_SOURCES_tst_fontconfigwarmup ${CMAKE_SOURCE_DIR}/src/app/FontConfigWarmUp.cpp
                                            ${CMAKE_SOURCE_DIR}/src/app/HelperThreadPlacement.cpp)
set(QUELM_TEST_SOURCES_tst_launcherthreads ${CMAKE_SOURCE_DIR}/src/app/HelperThreadPlacement.cpp)
set(QUELM_TEST_SOURCES_tst_allocatorpolicy ${CMAKE_SOURCE_DIR}/src/app/AllocatorPolicy.cpp)
