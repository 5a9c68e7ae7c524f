# The Debian package (scripts/package runs CPack on a build configured for it). Dependencies are
# computed by dpkg-shlibdeps from the installed programs, not listed by hand.

# The files Debian asks of every package: the copyright statement and a compressed change log.
set(vorkey_docdir ${CMAKE_INSTALL_DATADIR}/doc/vorkey)
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright DESTINATION ${vorkey_docdir})
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND gzip -9nf -k ${PROJECT_BINARY_DIR}/debian/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog)
add_custom_target(vorkey_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz DESTINATION ${vorkey_docdir})
# Why the package has files in /etc/opt (Google Chrome's fixed folder), for lintian.
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME vorkey)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorkey)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brenmar")
set(CPACK_PACKAGE_CONTACT "Vorkey developers <vorkey@brenmar.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeper of web-site logins for the desktop and the browser")
set(CPACK_PACKAGE_DESCRIPTION
    "Vorkey keeps your web-site logins in data files coded under a master password,
one per user. It sits in the system tray with a small window that follows the
page of your own Chromium-family browser or Firefox through Vorkey's browser
extension, fills the stored ID and password into the page's login form and
offers to keep a login typed on a new site. vorkey-cli works on the same data
files from a terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Installs into a staging root with DESTDIR, so the manifests in /etc land in the package.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The one dependency no linked library shows: Qt loads its platform plugins (xcb, wayland) at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "chromium | google-chrome-stable | firefox-esr | firefox, fonts-noto-cjk | fonts-nanum, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The host manifests in /etc are the administrator's to change: conffiles, kept over an upgrade.
file(WRITE ${PROJECT_BINARY_DIR}/debian/conffiles
    "/etc/chromium/native-messaging-hosts/com.brenmar.vorkey.json\n/etc/opt/chrome/native-messaging-hosts/com.brenmar.vorkey.json\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/conffiles)
include(CPack)
