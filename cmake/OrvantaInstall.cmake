# Installs the library, its headers, the tool, a CMake package and a pkg-config file. Every rule
# names the component, and so the Debian package, it belongs to (cmake/OrvantaPackage.cmake):
# runtime (the shared library), dev (what a consumer builds with) and orvreg (the tool).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORVANTA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OrvantaSettings)

set_target_properties(orvanta-settings PROPERTIES EXPORT_NAME settings)
# On Windows the DLL goes beside the programs and its import library is what consumers link.
install(TARGETS orvanta-settings EXPORT OrvantaSettingsTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/orvanta DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(TARGETS orvreg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT orvreg)

install(EXPORT OrvantaSettingsTargets NAMESPACE Orvanta:: DESTINATION ${ORVANTA_CMAKE_DIR}
  COMPONENT dev)
configure_package_config_file(cmake/OrvantaSettingsConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/OrvantaSettingsConfig.cmake INSTALL_DESTINATION ${ORVANTA_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/OrvantaSettingsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/OrvantaSettingsConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/OrvantaSettingsConfigVersion.cmake
  DESTINATION ${ORVANTA_CMAKE_DIR} COMPONENT dev)

# LMDB and pkg-config are Linux's: on Windows the library stands on the system's registry, and
# consumers find it through the CMake package.
if(WIN32)
  return()
endif()
install(FILES cmake/FindLMDB.cmake DESTINATION ${ORVANTA_CMAKE_DIR} COMPONENT dev)
file(RELATIVE_PATH ORVANTA_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(cmake/orvanta-settings.pc.in ${CMAKE_CURRENT_BINARY_DIR}/orvanta-settings.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvanta-settings.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
