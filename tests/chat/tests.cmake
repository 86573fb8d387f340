math(EXPR answer_shot_display "${QUELM_TEST_DISPLAY_BASE} + 8")
math(EXPR chat_shot_display "${QUELM_TEST_DISPLAY_BASE} + 12")
# The screenshot of a rendered answer is taken on a real X server (Xvfb), as users see it.
set(QUELM_TEST_WRAPPER_tst_answerscreenshot xvfb-run -a -n ${answer_shot_display} env QT_QPA_PLATFORM=xcb)
# The chat screen with an edited message, a streamed answer and its actions, on a real X server.
set(QUELM_TEST_WRAPPER_tst_chatscreenshot xvfb-run -a -n ${chat_shot_display} env QT_QPA_PLATFORM=xcb)
