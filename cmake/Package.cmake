# The Debian package: `cpack -G DEB` in a configured build directory (scripts/package does it).
# Runtime libraries are found by dpkg-shlibdeps; what the program loads at run time without
# linking it (fonts, GStreamer's codecs for video) is named here.
include(GNUInstallDirs)

install(FILES ${CMAKE_SOURCE_DIR}/resources/org.quelm.Quelm.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/resources/package/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian wants the changelog compressed reproducibly (no name, no time stamp in the header).
set(QUELM_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_command(OUTPUT ${QUELM_CHANGELOG_GZ}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/package
                   COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/resources/package/changelog > ${QUELM_CHANGELOG_GZ}
                   DEPENDS ${CMAKE_SOURCE_DIR}/resources/package/changelog VERBATIM)
add_custom_target(quelm_changelog ALL DEPENDS ${QUELM_CHANGELOG_GZ})
install(FILES ${QUELM_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quelm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop client for your AI colleague")
set(CPACK_PACKAGE_DESCRIPTION
    "quelm is a native client for a hosted AI-assistant service: chat with its\nagent and watch answers stream in as text, tool calls and progress notes,\nrendered as Markdown with code, images and video. It also keeps the\nconversation history, the agent's configuration, integrations, a\nmarketplace, workspaces and an administration console.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "quelm developers <developers@quelm.app>")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps must see the application module's own folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR}/quelm)
# xdg-utils: signing in opens the user's browser through xdg-open; without it a minimal system
# has nothing that can. ca-certificates: TLS verifies the service against the system's roots in
# /etc/ssl/certs, which a minimal system installed without Recommends leaves empty.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "ca-certificates, fonts-noto-color-emoji, gstreamer1.0-plugins-good, gstreamer1.0-libav, xdg-utils")
# A Secret Service keeps the sign-in across starts; the Wayland plugin lets it run natively there.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, qt6-wayland")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
