# The program itself, for what it makes of its command line.
set(QUELM_TEST_WRAPPER_tst_devservice env QUELM_DEVSERVICE_BINARY=$<TARGET_FILE:quelm-devservice>)
add_dependencies(quelm_suite quelm-devservice)
