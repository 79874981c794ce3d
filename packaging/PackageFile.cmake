# The name of the .deb that CPack makes in the top of the build folder, for the packaging
# rules and for the test of the package: TOLVIK_PACKAGE_FILE.
execute_process(COMMAND dpkg --print-architecture
  OUTPUT_VARIABLE TOLVIK_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE failed)
if(failed OR NOT TOLVIK_PACKAGE_ARCHITECTURE)
  set(TOLVIK_PACKAGE_ARCHITECTURE unknown)
endif()
set(TOLVIK_PACKAGE_FILE
  "${CMAKE_BINARY_DIR}/tolvik_${PROJECT_VERSION}_${TOLVIK_PACKAGE_ARCHITECTURE}.deb")
