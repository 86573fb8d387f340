# The screenshot of a rendered answer is taken on a real X server (Xvfb), as users see it.
set(QUELM_TEST_WRAPPER_tst_answerscreenshot xvfb-run -a env QT_QPA_PLATFORM=xcb)
