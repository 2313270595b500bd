# The README, the news and the pages in docs/ with their pictures and
# examples, as the component "docs": the Debian package puts them under its
# documentation folder, the Windows zip and installer beside the programs.
# The tree is the source's, so that every link between the pages holds.
if(WIN32)
  set(THERMO_DOC_DIR .)
else()
  set(THERMO_DOC_DIR ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/NEWS.md
  DESTINATION ${THERMO_DOC_DIR} COMPONENT docs)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${THERMO_DOC_DIR}/docs COMPONENT docs
  FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "*.svg"
  PATTERN man EXCLUDE PATTERN examples EXCLUDE)
if(WIN32)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/examples DESTINATION docs COMPONENT docs)
else()
  # The package keeps its examples where the service units name them; the
  # pages reach them through a link.
  install(CODE "file(CREATE_LINK ../examples
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}/docs/examples\" SYMBOLIC)" COMPONENT docs)
endif()
