# The global hot key needs a real X server: a virtual one, with the xcb platform.
if(QUELM_XVFB)
  set(QUELM_TEST_WRAPPER_tst_globalhotkey ${QUELM_WITH_XVFB} 1280x1024x24 env QT_QPA_PLATFORM=xcb)
endif()
# It grabs keys as another client of the X server would.
set(QUELM_TEST_LINKS_tst_globalhotkey PkgConfig::XCB)

# The update check talks to a fake PackageKit on a bus of its own.
find_program(QUELM_DBUS_RUN_SESSION dbus-run-session)
if(QUELM_DBUS_RUN_SESSION)
  set(QUELM_TEST_WRAPPER_tst_updater ${QUELM_DBUS_RUN_SESSION} --)
endif()

# The global hot key through a fake desktop portal on a bus of its own.
if(QUELM_DBUS_RUN_SESSION)
  set(QUELM_TEST_WRAPPER_tst_portalshortcuts ${QUELM_DBUS_RUN_SESSION} --)
endif()
