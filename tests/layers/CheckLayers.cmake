# The compiler holds the dependency rule between our folders: each library's include root
# shows only its own headers, and a library sees only the roots of what it links. Qt's own
# headers all sit under one root, though, so a widget header in the code that must run
# without a display would still compile; this catches that.
#   cmake -DTOP=<checkout> -P tests/layers/CheckLayers.cmake
cmake_minimum_required(VERSION 3.21)

set(core_folders platform register workbook tools)
set(problems "")
foreach(folder ${core_folders})
  file(GLOB_RECURSE sources ${TOP}/${folder}/*.cpp ${TOP}/${folder}/*.h)
  list(FILTER sources EXCLUDE REGEX "^${TOP}/platform/widgets/")
  foreach(source ${sources})
    file(STRINGS ${source} lines
         REGEX "^[ \t]*#[ \t]*include[ \t]+<(Qt(Gui|Widgets|PrintSupport)/|Q(Widget|Application|GuiApplication|MessageBox|Painter|Font|Printer|Screen|Window|Image|Pixmap|Icon|Color)[>A-Z])")
    file(RELATIVE_PATH name ${TOP} ${source})
    foreach(line ${lines})
      list(APPEND problems "${name}: ${line}")
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "Code that runs without a display includes a GUI header:\n  ${text}")
endif()
message(STATUS "No GUI header below the windows")
