# What the program ships beyond its code: the install layout (`cmake --install`) and the
# Debian package (`cpack -G DEB` in the build folder). Included last from the top-level
# CMakeLists.txt, once every target exists.

include(GNUInstallDirs)

# Who answers for the package: its Maintainer field, the changelog's signature, the copyright's
# contact and the AppStream update contact all take it from here. The .example domain is
# reserved (RFC 2606); lintian checks only that the address is well formed.
set(DORVANE_MAINTAINER "Halmic <dorvane@halmic.example>" CACHE STRING
    "Maintainer of the Debian package, \"Name <address>\"")
if(NOT DORVANE_MAINTAINER MATCHES "^[^<>]+ <([^<>@ ]+@[^<>@ ]+)>$")
  message(FATAL_ERROR "DORVANE_MAINTAINER must read \"Name <address>\", not \"${DORVANE_MAINTAINER}\"")
endif()
set(DORVANE_MAINTAINER_ADDRESS ${CMAKE_MATCH_1})
set(CPACK_PACKAGE_VENDOR "Halmic")

set(package_files ${PROJECT_BINARY_DIR}/package)
set(dorvane_package_outputs)

# ---- install layout -------------------------------------------------------------------
# bin/: the windowed program (when it is built), the headless client, the simulated gauge.
# The windowed program's target is dorvane_gui; its file is named dorvane.
set(dorvane_installed_programs dorvane-cli dorvane-gauge-sim)
if(TARGET dorvane_gui)
  list(PREPEND dorvane_installed_programs dorvane_gui)
endif()
install(TARGETS ${dorvane_installed_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The desktop entry, its AppStream description and the icon in every size the desktop themes
# look up.
install(FILES ${PROJECT_SOURCE_DIR}/res/dorvane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/res/icons/dorvane-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME dorvane.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/res/icons/dorvane.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The changelog's newest entry is the version being built, and its date is the release's.
file(STRINGS ${PROJECT_SOURCE_DIR}/res/debian/changelog.in changelog_lines)
list(GET changelog_lines 0 changelog_head)
if(NOT changelog_head MATCHES "^dorvane \\(([^)]+)\\) ")
  message(FATAL_ERROR "res/debian/changelog.in: the first line is no changelog entry")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "res/debian/changelog.in: the newest entry is ${CMAKE_MATCH_1}, the "
                      "project ${PROJECT_VERSION}; add an entry for ${PROJECT_VERSION}")
endif()
list(FILTER changelog_lines INCLUDE REGEX "^ -- ")
list(GET changelog_lines 0 changelog_signature)
if(NOT changelog_signature MATCHES ", ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "res/debian/changelog.in: the newest entry has no date")
endif()
set(release_day ${CMAKE_MATCH_1})
set(release_year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} release_month)
math(EXPR release_month "${release_month} + 1" OUTPUT_FORMAT DECIMAL)
if(release_month LESS 10)
  string(PREPEND release_month 0)
endif()
if(release_day LESS 10)
  string(PREPEND release_day 0)
endif()
set(DORVANE_RELEASE_DATE ${release_year}-${release_month}-${release_day})

set(metainfo ${package_files}/example.halmic.dorvane.metainfo.xml)
configure_file(${PROJECT_SOURCE_DIR}/res/example.halmic.dorvane.metainfo.xml.in ${metainfo} @ONLY)
install(FILES ${metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# /usr/share/doc/dorvane: the README and the technicians' documents (the README's links into
# docs/ stay true), the copyright and the changelog. A package without a Debian revision is
# native: its changelog is changelog.gz.
configure_file(${PROJECT_SOURCE_DIR}/res/debian/copyright.in ${package_files}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/res/debian/changelog.in ${package_files}/changelog @ONLY)
# -n: no name or time stamp inside, so the same sources give the same package.
add_custom_command(OUTPUT ${package_files}/changelog.gz
                   COMMAND gzip -9nkf ${package_files}/changelog
                   DEPENDS ${package_files}/changelog
                   COMMENT "Compressing the Debian changelog" VERBATIM)
list(APPEND dorvane_package_outputs ${package_files}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${package_files}/copyright
              ${package_files}/changelog.gz
        DESTINATION ${DORVANE_DOCDIR})
file(GLOB dorvane_docs ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${dorvane_docs} DESTINATION ${DORVANE_DOCDIR}/docs)

# Manual pages made from each program's --help and --version at build time, so they say
# what the programs do; res/man/<program>.h2m adds what --help leaves out.
find_program(HELP2MAN help2man)
if(HELP2MAN)
  function(dorvane_man_page target program name help_option)
    set(page ${package_files}/man/${program}.1)
    add_custom_command(
      OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${package_files}/man
      COMMAND ${HELP2MAN} --no-info --section=1 --name=${name}
              --manual "Dorvane" --source "Dorvane ${PROJECT_VERSION}"
              --help-option ${help_option} --version-option "--version"
              --include ${PROJECT_SOURCE_DIR}/res/man/${program}.h2m
              --output ${page} $<TARGET_FILE:${target}>
      COMMAND gzip -9nf ${page}
      DEPENDS ${target} ${PROJECT_SOURCE_DIR}/res/man/${program}.h2m
      COMMENT "Writing the manual page of ${program}" VERBATIM)
    set(dorvane_package_outputs ${dorvane_package_outputs} ${page}.gz PARENT_SCOPE)
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endfunction()
  # The pages are English: help2man runs the programs in the C locale, where the windowed
  # program's --help speaks Russian unless told otherwise.
  if(TARGET dorvane_gui)
    dorvane_man_page(dorvane_gui dorvane "service tool for the Dorvane level gauge"
                     "--help --lang en")
  endif()
  dorvane_man_page(dorvane-cli dorvane-cli "headless client for the Dorvane level gauge"
                   "--help")
  dorvane_man_page(dorvane-gauge-sim dorvane-gauge-sim
                   "simulated Dorvane level gauge on a pseudo-terminal" "--help")
else()
  message(WARNING "help2man was not found: the programs get no manual pages "
                  "(scripts/install-deps.sh installs it)")
endif()
add_custom_target(dorvane_package_files ALL DEPENDS ${dorvane_package_outputs})

# ---- Debian package -------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Service tool for the Dorvane displacer level gauge (HART)")
# Lines of at most 80 characters, as Debian's control file wants them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "Identifies the gauge over a HART modem on a serial port, changes its polling"
       "address and message, reads and writes its measurement parameters and"
       "calibrates its load cell with reference weights. Ships the windowed program,"
       "the headless client dorvane-cli and the simulated gauge dorvane-gauge-sim for"
       "use without hardware.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${DORVANE_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DORVANE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# Library dependencies are read off the binaries (dpkg-shlibdeps, from dpkg-dev). The Qt
# platform plugins are loaded at run time, so no binary names them: without them no window
# can open.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
