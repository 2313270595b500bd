# Gives a Windows program its resources: the program's icon, the version
# details from the project's one version number, and the application
# manifest (asInvoker, Windows 10 and 11, per-monitor DPI awareness v2).
function(thermo_windows_resources target description)
  set(THERMO_PROGRAM ${target})
  set(THERMO_DESCRIPTION "${description}")
  set(THERMO_ICON ${PROJECT_SOURCE_DIR}/res/thermometer.ico)
  set(THERMO_MANIFEST ${PROJECT_BINARY_DIR}/thermometer.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/res/windows/thermometer.manifest.in ${THERMO_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/res/windows/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  set_property(SOURCE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc APPEND PROPERTY OBJECT_DEPENDS
    ${THERMO_ICON} ${THERMO_MANIFEST})
endfunction()
