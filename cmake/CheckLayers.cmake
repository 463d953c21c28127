# cmake -DSOURCE_DIR=<src> "-DWIDGET_HEADER_DIRS=<dir;...>" -P CheckLayers.cmake
# Fails, naming each file and line, where the folders of src/ break their layers:
# - a folder includes a header of a folder in a layer above its own;
# - a folder other than ui/ (or a file other than main.cpp) includes a header of Qt's widgets;
# - the wrappers in platform/ name a widget at all.

# The layers, lowest first, each a comma-separated list of folders: a folder may include the
# headers of its own layer and of those below. A folder inside another (shortvideo/text) has a
# layer of its own where it is named. main.cpp, in src/ itself, is above them all.
set(layers "core" "platform" "shortvideo/text,shortvideo/json" "comments" "shortvideo,mainsite,downloads,actions"
  "ui" "app")

# The folder of the layers that holds `path`: its first two names where those are a folder of the
# layers, else its first.
function(FolderOf path result)
  string(REGEX MATCH "^[a-z]+/[a-z]+" inner "${path}")
  if(inner AND DEFINED layer_of_${inner})
    set(${result} ${inner} PARENT_SCOPE)
  else()
    string(REGEX REPLACE "/.*" "" outer "${path}")
    set(${result} ${outer} PARENT_SCOPE)
  endif()
endfunction()

set(rank 0)
foreach(folders IN LISTS layers)
  string(REPLACE "," ";" folders "${folders}")
  foreach(folder IN LISTS folders)
    set(layer_of_${folder} ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()
set(top_layer ${rank})

# Qt's widget classes, by the headers that name them (QWidget, QDialog, QLabel, ...).
set(widget_classes)
foreach(dir IN LISTS WIDGET_HEADER_DIRS)
  file(GLOB headers RELATIVE ${dir} ${dir}/Q*)
  foreach(header IN LISTS headers)
    if(NOT header MATCHES "\\.h$")
      list(APPEND widget_classes ${header})
    endif()
  endforeach()
endforeach()
if(NOT widget_classes)
  message(FATAL_ERROR "No widget headers found in '${WIDGET_HEADER_DIRS}'")
endif()
list(REMOVE_DUPLICATES widget_classes)
list(JOIN widget_classes "|" widget_pattern)

set(faults)
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h.in)
foreach(source IN LISTS sources)
  if(source MATCHES "/")
    FolderOf("${source}" folder)
    if(NOT DEFINED layer_of_${folder})
      list(APPEND faults "${source}: folder ${folder} has no place in the layers of cmake/CheckLayers.cmake")
      continue()
    endif()
    set(layer ${layer_of_${folder}})
  else()
    set(folder "")
    set(layer ${top_layer})
  endif()
  file(STRINGS ${SOURCE_DIR}/${source} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([a-z]+/[^\"]*)\"")
      FolderOf("${CMAKE_MATCH_1}" included)
      if(DEFINED layer_of_${included} AND layer_of_${included} GREATER layer)
        list(APPEND faults "${source}:${number}: ${folder} includes a header of ${included}, a layer above it")
      endif()
    endif()
    if(NOT folder STREQUAL "ui" AND NOT source STREQUAL "main.cpp"
        AND line MATCHES "^[ \t]*#[ \t]*include[ \t]*<(QtWidgets/|QtOpenGLWidgets/)?(${widget_pattern})(\\.h)?>")
      list(APPEND faults "${source}:${number}: only ui/ includes Qt's widgets (${CMAKE_MATCH_2})")
    endif()
    if(folder STREQUAL "platform" AND line MATCHES "(^|[^A-Za-z0-9_])(${widget_pattern})([^A-Za-z0-9_]|$)")
      list(APPEND faults "${source}:${number}: the wrappers in platform/ have no widget (${CMAKE_MATCH_2})")
    endif()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n" report)
  message(FATAL_ERROR "The layers of src/ do not hold:\n${report}")
endif()
