# Run by CPack before it makes the packages (CPACK_PRE_BUILD_SCRIPTS): Debian packages hold their
# manual pages compressed with gzip -9n, whatever the install rules put under share/man.
file(GLOB_RECURSE files "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(page IN LISTS files)
  if(page MATCHES "/share/man/" AND NOT page MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endforeach()
