# What `cmake --install` puts where, and the Debian package made from it (cpack -G DEB).
#
#   bin/vantle, bin/vantle-cli
#   share/applications/<app id>.desktop            launcher entry, "open with" for PE images
#   share/metainfo/<app id>.metainfo.xml           what software centres show
#   share/mime/packages/<app id>.xml                the type of every PE image (.dll, .sys, ...)
#   share/doc/vantle/copyright                      the license (MIT)
#   share/icons/hicolor/{scalable,NxN}/apps/<app id>.{svg,png}
#   share/man/man1/vantle.1.gz, vantle-cli.1.gz
#   share/bash-completion/completions/vantle-cli
#
# The list of these files for the tests is tests/install/expected-files.txt.

include(GNUInstallDirs)

set(VANTLE_ICON_SIZES 16 24 32 48 64 128 256)
set(VANTLE_RES_DIR ${CMAKE_SOURCE_DIR}/src/gui/res)
set(VANTLE_DATA_DIR ${CMAKE_BINARY_DIR}/data)

# ---- manual pages -------------------------------------------------------------------------
# vantle-cli(1) takes its COMMANDS and OPTIONS from the built program's --help.
set(VANTLE_MAN_PAGES ${VANTLE_DATA_DIR}/vantle-cli.1.gz)
add_custom_command(
  OUTPUT ${VANTLE_DATA_DIR}/vantle-cli.1 ${VANTLE_DATA_DIR}/vantle-cli.1.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/docs/man/vantle-cli.1.in
          -DOUT=${VANTLE_DATA_DIR}/vantle-cli.1 -DVERSION=${PROJECT_VERSION}
          -DCLI=$<TARGET_FILE:vantle-cli> -P ${CMAKE_SOURCE_DIR}/docs/man/MakeManPage.cmake
  DEPENDS vantle-cli ${CMAKE_SOURCE_DIR}/docs/man/vantle-cli.1.in
          ${CMAKE_SOURCE_DIR}/docs/man/MakeManPage.cmake
  COMMENT "Making the manual page vantle-cli(1)"
  VERBATIM)
if(TARGET vantle)
  list(APPEND VANTLE_MAN_PAGES ${VANTLE_DATA_DIR}/vantle.1.gz)
  add_custom_command(
    OUTPUT ${VANTLE_DATA_DIR}/vantle.1 ${VANTLE_DATA_DIR}/vantle.1.gz
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/docs/man/vantle.1.in
            -DOUT=${VANTLE_DATA_DIR}/vantle.1 -DVERSION=${PROJECT_VERSION}
            -P ${CMAKE_SOURCE_DIR}/docs/man/MakeManPage.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/vantle.1.in ${CMAKE_SOURCE_DIR}/docs/man/MakeManPage.cmake
    COMMENT "Making the manual page vantle(1)"
    VERBATIM)
endif()
add_custom_target(vantle_man_pages ALL DEPENDS ${VANTLE_MAN_PAGES})

install(TARGETS vantle-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The driver that runs `vantle-cli scan` over a Dask distributed cluster (python3-distributed).
install(PROGRAMS ${CMAKE_SOURCE_DIR}/scripts/vantle-dask-scan DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VANTLE_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/src/cli/completion/vantle-cli
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# ---- the desktop program and its desktop integration ---------------------------------------
if(TARGET vantle)
  configure_file(${VANTLE_RES_DIR}/vantle.desktop.in ${VANTLE_DATA_DIR}/${VANTLE_APP_ID}.desktop @ONLY)

  # The screenshots of the AppStream metadata: every picture in docs/screenshots but the
  # renderings at 200 % (NAME-200.png), the structure page first (the one software centres show
  # big). A caption for a new picture is one more line here.
  set(VANTLE_SCREENSHOT_CAPTION_main-structure "The structure report of an image, field by field")
  set(VANTLE_SCREENSHOT_CAPTION_main-file-info "The summary of an image")
  set(VANTLE_SCREENSHOT_CAPTION_main-report-menu "Copying a part of the structure report")
  set(VANTLE_SCREENSHOT_CAPTION_open-dialog "Opening a file")
  set(VANTLE_SCREENSHOT_CAPTION_about "The About box")
  file(GLOB shots RELATIVE ${CMAKE_SOURCE_DIR}/docs/screenshots CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/docs/screenshots/*.png)
  list(FILTER shots EXCLUDE REGEX "-200\\.png$")
  list(SORT shots)
  if("main-structure.png" IN_LIST shots)
    list(REMOVE_ITEM shots main-structure.png)
    list(PREPEND shots main-structure.png)
  endif()
  set(VANTLE_METAINFO_SCREENSHOTS "")
  set(type " type=\"default\"")
  foreach(shot IN LISTS shots)
    get_filename_component(name ${shot} NAME_WE)
    string(APPEND VANTLE_METAINFO_SCREENSHOTS "    <screenshot${type}>\n")
    if(DEFINED VANTLE_SCREENSHOT_CAPTION_${name})
      string(APPEND VANTLE_METAINFO_SCREENSHOTS
             "      <caption>${VANTLE_SCREENSHOT_CAPTION_${name}}</caption>\n")
    endif()
    string(APPEND VANTLE_METAINFO_SCREENSHOTS
           "      <image>${VANTLE_SCREENSHOT_URL}/${shot}</image>\n    </screenshot>\n")
    set(type "")
  endforeach()
  # Home page and screenshots only where the build names them (no address is made up).
  set(VANTLE_METAINFO_LINKS "")
  if(VANTLE_HOMEPAGE)
    string(APPEND VANTLE_METAINFO_LINKS "  <url type=\"homepage\">${VANTLE_HOMEPAGE}</url>\n")
  endif()
  if(VANTLE_SCREENSHOT_URL AND VANTLE_METAINFO_SCREENSHOTS)
    string(APPEND VANTLE_METAINFO_LINKS "  <screenshots>\n${VANTLE_METAINFO_SCREENSHOTS}  </screenshots>\n")
  endif()
  string(REGEX REPLACE "\n$" "" VANTLE_METAINFO_LINKS "${VANTLE_METAINFO_LINKS}")
  configure_file(${VANTLE_RES_DIR}/vantle.metainfo.xml.in
                 ${VANTLE_DATA_DIR}/${VANTLE_APP_ID}.metainfo.xml @ONLY)

  install(TARGETS vantle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The type of every PE image, so that "Open with" offers the program for DLLs and drivers too.
  install(FILES ${VANTLE_RES_DIR}/vantle.mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
          RENAME ${VANTLE_APP_ID}.xml)
  install(FILES ${VANTLE_DATA_DIR}/${VANTLE_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${VANTLE_DATA_DIR}/${VANTLE_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${VANTLE_RES_DIR}/icons/vantle.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
          RENAME ${VANTLE_APP_ID}.svg)
  foreach(size IN LISTS VANTLE_ICON_SIZES)
    install(FILES ${VANTLE_RES_DIR}/icons/vantle-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${VANTLE_APP_ID}.png)
  endforeach()
endif()

# ---- the license ---------------------------------------------------------------------------
# LICENSE, as the machine-readable copyright file every Debian package carries.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE vantle_license)
string(REGEX REPLACE "^MIT License\n\n[^\n]*\n\n" "" vantle_license "${vantle_license}")
string(REGEX REPLACE "\n+$" "" vantle_license "${vantle_license}")
string(REPLACE "\n\n" "\n.\n" vantle_license "${vantle_license}")
string(REPLACE "\n" "\n " vantle_license "${vantle_license}")
file(WRITE ${VANTLE_DATA_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Vantle

Files: *
Copyright: 2026 The Vantle authors
License: MIT
 ${vantle_license}
")
install(FILES ${VANTLE_DATA_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantle)

# ---- the Debian package (make package) ------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Vantle)
# The maintainer is the project itself: no address is made up; a build with a contact address
# names it.
if(VANTLE_CONTACT_EMAIL)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Vantle authors <${VANTLE_CONTACT_EMAIL}>")
else()
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Vantle authors")
endif()
set(CPACK_PACKAGE_CONTACT "${CPACK_DEBIAN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read-only inspector for Windows PE images")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)            # vantle_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
if(VANTLE_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VANTLE_HOMEPAGE}")
endif()
# The summary is the description's first line; CPack indents the rest and marks blank lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vantle explains every byte of a Windows Portable Executable image (PE32 and
PE32+: .exe, .dll, .sys, .efi) in Simplified Chinese with the English names of
the format: an annotated structure report from the first byte to the last, the
headers field by field, the section, import and bound import tables, and
converters for time stamps and addresses. It never writes to the files it
inspects.

The package holds the desktop program vantle and the command-line tool
vantle-cli, which prints the same texts.")
# The libraries come from the binaries (dpkg-shlibdeps). What no binary links to is named here:
# the platform plugins that let a Qt program open a window at all; recommended are the CJK font
# the dialogs and the report are drawn in and the toolkit's Chinese texts (standard buttons,
# file dialog).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(TARGET vantle)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, qt6-translations-l10n")
  # vantle-dask-scan needs Python and Dask distributed; the rest of the package does not.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland, python3-distributed")
endif()
include(CPack)
