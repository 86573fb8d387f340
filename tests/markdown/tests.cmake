# These tests walk the syntax tree with the Markdown library itself.
set(QUELM_TEST_LINKS_tst_markdownparser PkgConfig::CMARKGFM)
set(QUELM_TEST_LINKS_tst_markdownview PkgConfig::CMARKGFM)
