# Fails when a C++ file of the tree differs from what clang-format makes of it with the
# repository's .clang-format. Build folders (build*, or any holding a CMakeCache.txt) and
# hidden folders are not the tree. Run with -DSOURCE_DIR=<top> -DCLANG_FORMAT=<program>.
if(NOT CLANG_FORMAT)
  message(FATAL_ERROR "clang-format is not installed (scripts/deps --test installs it)")
endif()
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*")
set(sources)
foreach(entry ${entries})
  set(path "${SOURCE_DIR}/${entry}")
  if(entry MATCHES "^(\\.|build)" OR NOT IS_DIRECTORY "${path}" OR EXISTS "${path}/CMakeCache.txt")
    continue()
  endif()
  file(GLOB_RECURSE found "${path}/*.cpp" "${path}/*.h")
  list(APPEND sources ${found})
endforeach()
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no C++ files found under ${SOURCE_DIR}")
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --style=file --dry-run -Werror ${sources}
  WORKING_DIRECTORY "${SOURCE_DIR}"
  RESULT_VARIABLE failed ERROR_VARIABLE differences OUTPUT_QUIET)
if(failed)
  message(FATAL_ERROR "Not formatted as .clang-format says (clang-format -i the files):\n"
                      "${differences}")
endif()
message(STATUS "${count} files formatted as .clang-format says")
