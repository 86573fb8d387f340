# The launcher is no library: its tests compile the sources they test.
set(QUELM_TEST_SOURCES_tst_helperthreadplacement ${CMAKE_SOURCE_DIR}/src/app/HelperThreadPlacement.cpp)
set(QUELM_TEST_SOURCES_tst_fontconfigwarmup ${CMAKE_SOURCE_DIR}/src/app/FontConfigWarmUp.cpp
                                            ${CMAKE_SOURCE_DIR}/src/app/HelperThreadPlacement.cpp)
set(QUELM_TEST_SOURCES_tst_launcherthreads ${CMAKE_SOURCE_DIR}/src/app/HelperThreadPlacement.cpp)
set(QUELM_TEST_SOURCES_tst_allocatorpolicy ${CMAKE_SOURCE_DIR}/src/app/AllocatorPolicy.cpp)
# The font warm-up prepares the colour emoji faces of the widgets library.
set(QUELM_TEST_LINKS_tst_fontconfigwarmup quelm_ui)
