# The real binary against the development service under a virtual X server, with a
# throw-away Secret Service for the keychain. Screenshots land in build/artifacts.
if(QUELM_XVFB)
  file(GLOB e2e_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tst_*.cpp)
  foreach(e2e_source ${e2e_sources})
    get_filename_component(e2e_name ${e2e_source} NAME_WE)
    set(QUELM_TEST_WRAPPER_${e2e_name}
        ${QUELM_WITH_XVFB} 1280x900x24
        bash ${CMAKE_CURRENT_LIST_DIR}/../support/with-secret-service
        env QUELM_APP_BINARY=$<TARGET_FILE:quelm> QUELM_ARTIFACTS_DIR=${CMAKE_BINARY_DIR}/artifacts)
  endforeach()
endif()
# Starts the app ten times, some under strace, and in the sanitizer build under AddressSanitizer.
set(QUELM_TEST_TIMEOUT_tst_faults_e2e 900)
# Waits for 20,000 users compressed by the service, which takes long on a busy machine.
set(QUELM_TEST_TIMEOUT_tst_admin_e2e 600)
# Waits for six lists of 100,000 elements compressed by the service.
set(QUELM_TEST_TIMEOUT_tst_longlists_e2e 900)
