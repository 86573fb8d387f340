# The list models of the administration and the agent screens, held to one rule together.
set(QUELM_TEST_LINKS_tst_storelistmodels quelm_agentsettings quelm_agentsettings_store)
