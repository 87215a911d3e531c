# Debian packages from the install rules, one per install component (scripts/package makes them):
#   liborvanta-settingsN      runtime  the shared library of SOVERSION N, with its shlibs,
#                                      symbols and the maintainer scripts that make the machine
#                                      hive's folder
#   liborvanta-settings-dev   dev      headers, the development link, the CMake and pkg-config files
#   orvreg                    orvreg   the tool, and whatever tools/orvreg installs beside it
set(ORVANTA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
# Filled in by scripts/package: the recorded symbols, with those added since stamped by version.
set(ORVANTA_SYMBOLS_FILE ${PROJECT_BINARY_DIR}/packaging/symbols)

# Each package carries the copyright file and the changelog where Debian looks for them.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
execute_process(
  COMMAND gzip -9nc ${ORVANTA_PACKAGING_DIR}/changelog
  OUTPUT_FILE ${PROJECT_BINARY_DIR}/packaging/changelog.gz
  COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ORVANTA_PACKAGING_DIR}/changelog)

# orvanta_package(COMPONENT PACKAGE SECTION SUMMARY DESCRIPTION): the package of one component.
macro(orvanta_package component package section summary description)
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${upper}_PACKAGE_SECTION ${section})
  set(CPACK_DEBIAN_${upper}_DESCRIPTION "${summary}\n${description}")
  install(FILES ${ORVANTA_PACKAGING_DIR}/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endmacro()

# Descriptions are wrapped here, as CPack takes them line by line.
set(ORVANTA_ABOUT "The settings library of the Orvanta mass-spectrometry data system: the one
place that knows where every setting of the installation, the user and the
configured instruments lives, how it is stored and what its default is.")
get_target_property(ORVANTA_SOVERSION orvanta-settings SOVERSION)
orvanta_package(runtime liborvanta-settings${ORVANTA_SOVERSION} libs
  "Orvanta settings library"
  "${ORVANTA_ABOUT}\n.\nThis package holds the shared library. Machine-wide settings live in
/var/lib/orvanta/registry/machine, which only a purge of this package removes.")
orvanta_package(dev liborvanta-settings-dev libdevel
  "Orvanta settings library - development files"
  "${ORVANTA_ABOUT}\n.\nThis package holds the C++20 headers, the development link, the CMake
package (find_package(OrvantaSettings)) and the pkg-config file.")
orvanta_package(orvreg orvreg utils
  "Orvanta settings tool"
  "${ORVANTA_ABOUT}\n.\nThis package holds orvreg, which queries, sets, deletes, imports, exports
and checks the settings, for installers and administrators.")

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev orvreg)
set(CPACK_PACKAGE_NAME orvanta-settings)
set(CPACK_PACKAGE_VENDOR Kelvane)
set(CPACK_PACKAGE_CONTACT "Kelvane Orvanta team <orvanta@kelvane.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE orvanta-settings)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/OrvantaCompressManPages.cmake)

set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS passwd)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
  ${ORVANTA_PACKAGING_DIR}/postinst ${ORVANTA_PACKAGING_DIR}/postrm
  ${ORVANTA_PACKAGING_DIR}/triggers ${ORVANTA_SYMBOLS_FILE})
# The development files and the tool are of the library's exact version: the tool links the face
# that the library exports for it alone (admin/export.h), which promises nothing across versions,
# and needs the machine hive that the library's package makes.
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_ORVREG_DEPENDS runtime)
# The tool's other dependencies come from its libraries; the library itself is found in the build,
# and the exact dependency above stands for it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS liblmdb-dev)

include(CPack)
