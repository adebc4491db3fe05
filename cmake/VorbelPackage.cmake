# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh) writes
# vorbel_<version>_<arch>.deb there. Dependencies come from dpkg-shlibdeps (the X11 platform
# plugin is part of the Qt GUI library's package; the Wayland one is recommended).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorbel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VORBEL")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Caller identification monitor for a small office")
set(CPACK_PACKAGE_DESCRIPTION
    "VORBEL watches the office's phone lines (an IP desk phone polled over HTTP, a telephony\n line device) and logs every call with the caller's name from a small phonebook.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "VORBEL developers <vorbel@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
include(CPack)
