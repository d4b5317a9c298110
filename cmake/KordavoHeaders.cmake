# The layers, stated by the build. A target publishes its own headers and no
# others: the headers of ROOM it names (FILES) are linked into an include
# folder of the target's own, so "room/x.h" resolves for the target and for
# what links it (SCOPE PUBLIC or INTERFACE), and for nothing else. A file that
# includes a header of a room its target does not link does not compile.
# Named, never globbed: where a room's targets publish different headers,
# each says which, and every room says it the same way.
#   kordavo_headers(<target> PUBLIC|PRIVATE|INTERFACE <room> FILES <name>...)
function(kordavo_headers target scope room)
  cmake_parse_arguments(arg "" "" "FILES" ${ARGN})
  if(NOT arg_FILES)
    message(FATAL_ERROR "kordavo_headers(${target}): FILES names the headers of ${room} it publishes")
  endif()
  list(TRANSFORM arg_FILES PREPEND ${PROJECT_SOURCE_DIR}/${room}/ OUTPUT_VARIABLE headers)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  # Afresh at every configure: a header or room moved elsewhere leaves
  # nothing behind.
  get_property(fresh GLOBAL PROPERTY kordavo_headers_${target} SET)
  if(NOT fresh)
    file(REMOVE_RECURSE ${root})
    set_property(GLOBAL PROPERTY kordavo_headers_${target} TRUE)
  endif()
  file(MAKE_DIRECTORY ${root}/${room})
  foreach(header IN LISTS headers)
    cmake_path(GET header FILENAME name)
    file(CREATE_LINK ${header} ${root}/${room}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()
