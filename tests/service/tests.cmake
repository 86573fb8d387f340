# The real keychain test talks to a Secret Service of its own.
set(QUELM_TEST_WRAPPER_tst_keychain_real bash ${CMAKE_CURRENT_LIST_DIR}/../support/with-secret-service)
