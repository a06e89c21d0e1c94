# Installing like any Linux desktop application: the executable (its rule is
# in src/app), the desktop entry that also handles "kestrelmoor:" links, the
# icon in the hicolor theme, and AppStream metainfo for software centres; and
# a Debian package of all that (cpack -G DEB).
include(GNUInstallDirs)

set(KESTRELMOOR_HOMEPAGE "https://kestrelmoor.org" CACHE STRING "The project's web site, named in the AppStream metainfo")
set(KESTRELMOOR_MAINTAINER "The Kestrelmoor developers <maintainers@kestrelmoor.org>" CACHE STRING
  "Who answers for the package: its Maintainer field, the changelog's signature and the copyright's contact")
set(KESTRELMOOR_RELEASE_DATE "2026-12-16")
set(KESTRELMOOR_APPSTREAM_ID "org.kestrelmoor.Kestrelmoor")

# What is installed (the package too) is what has been built: `cpack` or
# `cmake --install` after building the app alone do not build the tests,
# benchmarks and gallery first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(_data ${PROJECT_SOURCE_DIR}/data)
configure_file(${_data}/${KESTRELMOOR_APPSTREAM_ID}.metainfo.xml.in
  ${PROJECT_BINARY_DIR}/data/${KESTRELMOOR_APPSTREAM_ID}.metainfo.xml @ONLY)

# The manual page, the Debian changelog and the copyright file, made from
# the version and the settings above; compressed as Debian wants them, with
# no name or time in the gzip header, so that a build is reproducible.
execute_process(COMMAND date -u -R -d "${KESTRELMOOR_RELEASE_DATE} 12:00 UTC"
  OUTPUT_VARIABLE KESTRELMOOR_RELEASE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file(${_data}/kestrelmoor.1.in ${PROJECT_BINARY_DIR}/data/kestrelmoor.1 @ONLY)
configure_file(${_data}/debian/changelog.in ${PROJECT_BINARY_DIR}/data/changelog @ONLY)
configure_file(${_data}/debian/copyright.in ${PROJECT_BINARY_DIR}/data/copyright @ONLY)
foreach(_file kestrelmoor.1 changelog)
  execute_process(COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/data/${_file} -c
    OUTPUT_FILE ${PROJECT_BINARY_DIR}/data/${_file}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${PROJECT_BINARY_DIR}/data/kestrelmoor.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/data/changelog.gz ${PROJECT_BINARY_DIR}/data/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestrelmoor)

# The entry is written at install time, for the prefix given then. The
# generic xdg-open takes Exec word by word, quotes included: the entry names
# the program bare where it is on the PATH, else by a path that needs no
# quoting. A path that would need quoting is refused: a bare name there
# would start whatever Kestrelmoor is on the PATH instead.
install(CODE "set(_kestrel_template \"${_data}/kestrelmoor.desktop.in\")
  set(_kestrel_bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(_kestrel_apps \"${CMAKE_INSTALL_DATADIR}/applications\")
  set(_kestrel_out \"${PROJECT_BINARY_DIR}/data/install\")")
install(CODE [[
  set(_kestrel_exe "${CMAKE_INSTALL_PREFIX}/${_kestrel_bindir}/kestrelmoor")
  # A relative prefix is taken from where the install runs.
  get_filename_component(_kestrel_exe "${_kestrel_exe}" ABSOLUTE)
  if(CMAKE_INSTALL_PREFIX MATCHES "^/usr(/local)?/?$")
    set(KESTRELMOOR_DESKTOP_EXEC kestrelmoor)
  elseif(_kestrel_exe MATCHES "^/[A-Za-z0-9/._+,:@=-]*$")
    set(KESTRELMOOR_DESKTOP_EXEC "${_kestrel_exe}")
  else()
    message(FATAL_ERROR "Cannot write the desktop entry for ${_kestrel_exe}: the path needs quoting, "
      "which the generic xdg-open does not honour, so links would not reach this Kestrelmoor. "
      "Install to a prefix of letters, digits and / . _ + , : @ = - only.")
  endif()
  configure_file("${_kestrel_template}" "${_kestrel_out}/kestrelmoor.desktop" @ONLY)
  file(INSTALL "${_kestrel_out}/kestrelmoor.desktop" DESTINATION "${CMAKE_INSTALL_PREFIX}/${_kestrel_apps}")
]])
install(FILES ${PROJECT_BINARY_DIR}/data/${KESTRELMOOR_APPSTREAM_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The PNGs are rendered from the SVG and checked in, so that building needs no SVG renderer.
install(DIRECTORY ${_data}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
install(FILES ${_data}/icons/kestrelmoor.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# ---- the Debian package ----
set(CPACK_PACKAGE_NAME kestrelmoor)
set(CPACK_PACKAGE_VENDOR "The Kestrelmoor developers")
set(CPACK_PACKAGE_CONTACT "${KESTRELMOOR_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Offline-first time tracker for a self-hosted team server")
set(CPACK_PACKAGE_DESCRIPTION [=[
Kestrelmoor is the desktop client of a self-hosted team time-tracking
server: sign in through the browser, then record time with a timer, a
quick-entry line, a day timeline, a week calendar or a weekly timesheet.
Every edit is stored at once and synced whenever the server can be reached.]=])
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KESTRELMOOR_HOMEPAGE})
# The libraries' packages come from dpkg-shlibdeps; xdg-utils opens the browser.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
# Emoji in entry descriptions show as boxes without a colour emoji font; the
# sign-in is kept only where a Secret Service answers.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji, gnome-keyring | keepassxc")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${_data}/debian/postinst ${_data}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
include(CPack)

# Quick checks of what `cmake --install` puts in place and of the package
# (which CI thereby builds), for the test run.
# The package checked is the one of KESTRELMOOR_PACKAGE_BUILD_DIR, a build
# without sanitizers when the tests' own build has them (scripts/test).
set(KESTRELMOOR_PACKAGE_BUILD_DIR "${PROJECT_BINARY_DIR}" CACHE PATH "The build whose Debian package the tests check")
if(KESTRELMOOR_BUILD_TESTS)
  add_test(NAME debian_package
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/shell/check_package.sh ${KESTRELMOOR_PACKAGE_BUILD_DIR} ${PROJECT_VERSION})
  set_tests_properties(debian_package PROPERTIES TIMEOUT 300 LABELS shell)
  add_test(NAME install_into_destdir
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/shell/check_install.sh ${PROJECT_BINARY_DIR} ${PROJECT_VERSION}
      ${KESTRELMOOR_APPSTREAM_ID})
  set_tests_properties(install_into_destdir PROPERTIES TIMEOUT 300 LABELS shell
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${KESTRELMOOR_TEST_ENVIRONMENT}")
endif()
