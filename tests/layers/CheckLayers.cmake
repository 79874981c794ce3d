# Checks the dependency rule on the include lines of the program's sources: a file includes
# headers of its own folder and of the folders below it only, and the parts of platform/ and
# register/ that run without a display include nothing with widgets.
#   cmake -DTOP=<checkout> -P tests/layers/CheckLayers.cmake
# A test of its own runs it, so a change that reaches above its layer fails the tests.
cmake_minimum_required(VERSION 3.21)

# What each folder may include, besides itself.
set(below_platform "")
set(below_register platform)
set(below_resources platform)
set(below_receipts register platform resources)
set(below_reports register platform resources)
set(below_dialogs receipts register platform resources)
set(below_mainwindow dialogs reports receipts register platform resources)
set(below_tools register platform)
set(folders platform register resources receipts reports dialogs mainwindow tools)

# platform/ files that need widgets; the rest of platform/ is on Qt Core alone.
set(platform_widget_files MessageBoxes Application Fonts WindowPlacement DialogLook)

set(problems "")
foreach(folder ${folders})
  file(GLOB sources ${TOP}/${folder}/*.cpp ${TOP}/${folder}/*.h)
  foreach(source ${sources})
    file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    get_filename_component(base ${source} NAME_WE)
    foreach(line ${lines})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" header "${line}")
      if(header MATCHES "^ui_")
        continue()
      endif()
      if(NOT header MATCHES "^([a-z]+)/(.+)$")
        list(APPEND problems "${folder}/${base}: include \"${header}\" does not name its folder")
        continue()
      endif()
      set(target_folder ${CMAKE_MATCH_1})
      get_filename_component(header_base ${CMAKE_MATCH_2} NAME_WE)
      if(NOT target_folder STREQUAL folder AND NOT target_folder IN_LIST below_${folder})
        list(APPEND problems "${folder}/${base}: includes ${header}, above its layer")
      endif()
      # Qt Core alone: the core part of platform/, register/ and tools/.
      set(core_only FALSE)
      if(folder STREQUAL register OR folder STREQUAL tools)
        set(core_only TRUE)
      elseif(folder STREQUAL platform AND NOT base IN_LIST platform_widget_files)
        set(core_only TRUE)
      endif()
      if(core_only AND target_folder STREQUAL platform
         AND header_base IN_LIST platform_widget_files)
        list(APPEND problems "${folder}/${base}: includes ${header}, which needs widgets")
      endif()
    endforeach()
    if(folder STREQUAL register OR folder STREQUAL tools)
      file(STRINGS ${source} qt_lines REGEX "^[ \t]*#[ \t]*include[ \t]+<Q(Widget|Application|MessageBox|Gui|Painter|Font)")
      foreach(line ${qt_lines})
        list(APPEND problems "${folder}/${base}: ${line}: a widget or GUI header")
      endforeach()
    endif()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "The dependency rule is broken:\n  ${text}")
endif()
message(STATUS "Every include follows the dependency rule")
