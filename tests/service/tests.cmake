# The real keychain test talks to a Secret Service of its own.
set(QUELM_TEST_WRAPPER_tst_keychain_real bash ${CMAKE_CURRENT_LIST_DIR}/../support/with-secret-service)
# It puts entries in the keychain through the library itself.
set(QUELM_TEST_LINKS_tst_keychain_real Qt6Keychain::Qt6Keychain)
