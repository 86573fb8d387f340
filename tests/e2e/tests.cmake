# The real binary against the development service under a virtual X server and a private
# D-Bus session (so the keychain is a throw-away one). Screenshots land in build/artifacts.
find_program(QUELM_XVFB_RUN xvfb-run)
find_program(QUELM_DBUS_RUN_SESSION dbus-run-session)
if(QUELM_XVFB_RUN AND QUELM_DBUS_RUN_SESSION)
  set(QUELM_TEST_WRAPPER_tst_app_e2e
      ${QUELM_XVFB_RUN} -a -s "-screen 0 1280x900x24"
      ${QUELM_DBUS_RUN_SESSION} --
      env QUELM_APP_BINARY=$<TARGET_FILE:quelm> QUELM_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/artifacts)
endif()
