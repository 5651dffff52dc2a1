# A Debian package of what `cmake --install` puts under /usr, from a build
# configured for /usr (its programs look for their modules in that prefix
# alone; the install of any other build stops, saying so):
#   cmake -S . -B build-package -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF
#   cmake --build build-package && (cd build-package && cpack -G DEB)
# makes corvane_<version>_<arch>.deb. Its dependencies come from
# dpkg-shlibdeps, and Qt's plugins for WebP and TIFF, which it loads
# rather than links; it has no maintainer scripts, since the file-type,
# menu and icon caches are updated by the triggers of the packages owning
# them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "TI-92 Corvane developers")
set(CPACK_PACKAGE_CONTACT "TI-92 Corvane developers <developers@corvane.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shell completion works without these; the desktop's caches need them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and converter for TI graphing calculator pictures")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[TI-92 Corvane shows the picture variables of the TI-92, TI-92 Plus,
Voyage 200, TI-89, TI-83, TI-83 Plus, TI-84 Plus and TI-84 Plus CE at one
screen pixel per calculator pixel, and saves them as calculator pictures,
bitmaps or PNGs.

The command-line converter corvane-convert turns common images into
calculator pictures and group files and back, checks damaged picture
files, and makes the thumbnails file managers show.]])
include(CPack)
