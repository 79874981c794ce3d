# Makes the .deb of the build folder for the package test, as scripts/package does with CPack.
# The old package goes first, so that a failed run leaves none that the test could check.
# Run with -DPACKAGE_FILE=<the .deb> -DCPACK=<cpack> in the build folder.
file(REMOVE "${PACKAGE_FILE}")
execute_process(COMMAND "${CPACK}" -G DEB
  RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(failed OR NOT EXISTS "${PACKAGE_FILE}")
  message(FATAL_ERROR "CPack made no ${PACKAGE_FILE}:\n${log}")
endif()
