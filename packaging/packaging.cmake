# What `cmake --install` puts where, and the Debian package CPack makes of
# it (scripts/package.sh). Included from the top-level CMakeLists.txt, so
# that the CPack settings are seen where CPack is included.

# Desktop entries: the launcher, and a hidden one that opens recordings
# (*.rec, the MIME type below) with `polaxis --play`.
install(FILES packaging/polaxis.desktop packaging/polaxis-play.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/polaxis-recording.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME polaxis.xml)
# The application icon at the icon theme's sizes (drawn by tools/icongen).
install(DIRECTORY packaging/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

install(DIRECTORY examples/demo DESTINATION ${CMAKE_INSTALL_DATADIR}/polaxis/examples)
install(FILES README.md docs/definitions.md docs/line-protocol.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/polaxis)

# Manual pages, compressed as Debian keeps them.
find_program(POLAXIS_GZIP gzip REQUIRED)
set(polaxis_manpages)
foreach(page polaxis polaxis-cli polaxis-sim)
    set(source ${PROJECT_SOURCE_DIR}/packaging/man/${page}.1)
    set(compressed ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
        COMMAND ${POLAXIS_GZIP} -9 -n -c ${source} > ${compressed}
        DEPENDS ${source} VERBATIM)
    list(APPEND polaxis_manpages ${compressed})
endforeach()
add_custom_target(manpages ALL DEPENDS ${polaxis_manpages})
install(FILES ${polaxis_manpages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME polaxis)
set(CPACK_PACKAGE_VENDOR "Zentrova")
set(CPACK_PACKAGE_CONTACT "Zentrova <polaxis@zentrova.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "dashboard for devices that stream telemetry over a serial port")
# The long description; CPack puts the summary above it.
set(CPACK_PACKAGE_DESCRIPTION
    "Polaxis shows what a board prints on its serial port, line by line, on
gauges, plots and consoles laid out on a canvas; records runs, replays them
at any speed and exports them as CSV. The package holds the dashboard
(polaxis), its command-line companion (polaxis-cli) and a simulated device
(polaxis-sim), with a demo project in /usr/share/polaxis/examples/demo.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # polaxis_<version>_<arch>.deb
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Dependencies as dpkg-shlibdeps finds them in the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
