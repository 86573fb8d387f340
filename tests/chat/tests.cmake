# The screenshot of a rendered answer is taken on a real X server (Xvfb), as users see it.
set(QUELM_TEST_WRAPPER_tst_answerscreenshot ${QUELM_WITH_XVFB} 1280x1024x24 env QT_QPA_PLATFORM=xcb)
# The chat screen with an edited message, a streamed answer and its actions, on a real X server.
set(QUELM_TEST_WRAPPER_tst_chatscreenshot ${QUELM_WITH_XVFB} 1280x1024x24 env QT_QPA_PLATFORM=xcb)
# What the chat screen shows after an edit, read back from a real X server at 1440 x 900.
set(QUELM_TEST_WRAPPER_tst_chatview_onscreen ${QUELM_WITH_XVFB} 1600x1000x24 env QT_QPA_PLATFORM=xcb)
