# What the program ships beyond its code: the install layout (`cmake --install`) and the
# Debian package (`cpack -G DEB` in the build folder). Included last from the top-level
# CMakeLists.txt, once every target exists.

include(GNUInstallDirs)

# ---- install layout -------------------------------------------------------------------
# bin/: the windowed program (when it is built), the headless client, the simulated gauge.
# The windowed program's target is dorvane_gui; its file is named dorvane.
set(dorvane_installed_programs dorvane-cli dorvane-gauge-sim)
if(TARGET dorvane_gui)
  list(PREPEND dorvane_installed_programs dorvane_gui)
endif()
install(TARGETS ${dorvane_installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop entry and the icon in every size the desktop themes look up.
install(FILES ${PROJECT_SOURCE_DIR}/res/dorvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/res/icons/dorvane-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME dorvane.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/res/icons/dorvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# ---- Debian package -------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dorvane)
set(CPACK_PACKAGE_VENDOR "Halmic")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service tool for the Dorvane displacer level gauge (HART)")
set(CPACK_PACKAGE_DESCRIPTION
    "Identifies the gauge over a HART modem on a serial port, changes its polling address and\
 message, reads and writes its measurement parameters and calibrates its load cell with\
 reference weights. Ships the windowed program, the headless client dorvane-cli and the\
 simulated gauge dorvane-gauge-sim for use without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Dorvane developers <dorvane@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# Library dependencies are read off the binaries (dpkg-shlibdeps, from dpkg-dev). The Qt
# platform plugins are loaded at run time, so no binary names them: without them no window
# can open.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
