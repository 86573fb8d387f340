# scripts/run started twice, under a virtual X server: the demo's second start uses the first
# one's service.
if(QUELM_XVFB)
  add_dependencies(quelm_suite quelm-devservice)
  add_test(NAME scripts/run_twice
           COMMAND ${QUELM_WITH_XVFB} 1280x1024x24 bash ${CMAKE_CURRENT_LIST_DIR}/run_twice.sh ${CMAKE_SOURCE_DIR}
                   ${CMAKE_BINARY_DIR})
  set_tests_properties(scripts/run_twice PROPERTIES TIMEOUT 300 ENVIRONMENT "QT_QPA_PLATFORM=xcb;QUELM_TEST=1")
endif()
# No test reads the settings of the user who runs it.
add_test(NAME scripts/own_settings_unread
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/own_settings_unread.sh $<TARGET_FILE:tst_keychain>)
set_tests_properties(scripts/own_settings_unread PROPERTIES TIMEOUT 300
                     ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUELM_TEST=1")
# Every co_await takes a name or a plain call (the compiler mishandles some temporaries there).
add_test(NAME scripts/coroutine_temporaries
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/coroutine_temporaries.sh ${CMAKE_SOURCE_DIR})
