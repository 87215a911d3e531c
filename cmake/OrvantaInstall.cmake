# Installs the library, its headers, the tool, a CMake package and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORVANTA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/OrvantaSettings)

set_target_properties(orvanta-settings PROPERTIES EXPORT_NAME settings)
install(TARGETS orvanta-settings EXPORT OrvantaSettingsTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/orvanta DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS orvreg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(EXPORT OrvantaSettingsTargets NAMESPACE Orvanta:: DESTINATION ${ORVANTA_CMAKE_DIR})
configure_package_config_file(cmake/OrvantaSettingsConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/OrvantaSettingsConfig.cmake INSTALL_DESTINATION ${ORVANTA_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/OrvantaSettingsConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/OrvantaSettingsConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/OrvantaSettingsConfigVersion.cmake
  cmake/FindLMDB.cmake
  DESTINATION ${ORVANTA_CMAKE_DIR})

file(RELATIVE_PATH ORVANTA_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(cmake/orvanta-settings.pc.in ${CMAKE_CURRENT_BINARY_DIR}/orvanta-settings.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvanta-settings.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
