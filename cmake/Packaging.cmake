# Desktop integration and the Debian package (cpack -G DEB from the build tree).
set(THERMO_APP_ID io.github.digitalthermometer.Thermometer)
set(THERMO_RES ${PROJECT_SOURCE_DIR}/res)

install(FILES ${THERMO_RES}/${THERMO_APP_ID}.desktop ${THERMO_RES}/${THERMO_APP_ID}Demo.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${THERMO_RES}/${THERMO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
  install(FILES ${THERMO_RES}/icons/thermometer-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME thermometer.png)
endforeach()
install(FILES ${THERMO_RES}/icons/thermometer.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The service that feeds node_exporter's textfile collector, a template unit
# with the port as its instance, and example alerting rules beside it.
configure_file(${PROJECT_SOURCE_DIR}/packaging/systemd/thermometer-textfile@.service.in
  ${CMAKE_BINARY_DIR}/thermometer-textfile@.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/thermometer-textfile@.service DESTINATION lib/systemd/system)

# The service that records, as its own system user made from sysusers.d when
# the package is installed.
configure_file(${PROJECT_SOURCE_DIR}/packaging/systemd/thermometer@.service.in
  ${CMAKE_BINARY_DIR}/thermometer@.service @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/thermometer@.service DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/sysusers.conf DESTINATION lib/sysusers.d RENAME thermometer.conf)
install(FILES ${PROJECT_SOURCE_DIR}/docs/examples/alarm-mail DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
  PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(FILES ${PROJECT_SOURCE_DIR}/docs/examples/thermometer.rules.yml
  ${PROJECT_SOURCE_DIR}/packaging/examples/thermometer.ini DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# Manual pages and the package's changelog, compressed as Debian expects.
set(compressed)
foreach(page thermometer.1 thermometer-demo.1 thermometer-cli.1)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/docs/man/${page} > ${CMAKE_BINARY_DIR}/man/${page}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page} VERBATIM)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  list(APPEND compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(compressed_docs ALL DEPENDS ${compressed} ${CMAKE_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_BINARY_DIR}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME thermometer)
set(CPACK_PACKAGE_VENDOR "The thermometer developers")
set(CPACK_PACKAGE_CONTACT "The thermometer developers <thermometer@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "digital thermometer on a serial-port interface board")
set(CPACK_PACKAGE_DESCRIPTION "Reads an MCP342x temperature converter on an I2C bus that the program drives
in software on a serial port's modem-control lines (DTR clock, RTS data out,
CTS data in, inverted by the interface board).

The package holds the window (thermometer), the same window on a simulated
board (thermometer-demo) and a command-line program for logs, scripts and
monitoring (thermometer-cli), with a systemd service that records every
reading and watches the alarms, and one that feeds Prometheus through
node_exporter's textfile collector.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's texts are Japanese: without a Japanese font they are boxes.
# Qt's platform plugins (the window's connection to the desktop) are only
# recommended by Qt's own packages.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-qpa-plugins, systemd | systemd-standalone-sysusers")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The service writes where node_exporter reads, as node_exporter's user.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "prometheus-node-exporter")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/digitalthermometer/thermometer")
include(CPack)
