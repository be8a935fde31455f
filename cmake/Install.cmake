# What `cmake --install` puts where, and the Debian package CPack makes of it (scripts/package).
# The layout is relative to the prefix: bin/wreckfield finds ../share/wreckfield/content.
if(EMSCRIPTEN)
  return()
endif()

install(TARGETS wreckfield RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/wreckfield/content)
install(FILES ${WF_LEVEL_PICTURE_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/wreckfield/level_pictures)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/wreckfield.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size ${WF_ICON_SIZES})
  install(FILES ${WF_ICON_DIR}/wreckfield-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME wreckfield.png)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wreckfield)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Wreckfield developers <wreckfield@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Single-player 3D driving and crash game")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Drive sedans, sports and drift cars, trucks, a tractor, a bulldozer and bikes,\n and crash them: bodies dent, glass and lamps break, parts tear loose.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries' packages from the binary itself; the font the interface draws with by name.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
include(CPack)
