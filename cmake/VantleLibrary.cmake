# vantle_shared_library(<name> <sources...>)
#
# A layer that both the program and its web module use: a shared library in
# lib/vantle/, so that a process holds one copy of its code, its settings and
# its singletons. It finds its own dependencies beside itself.
function(vantle_shared_library name)
  add_library(${name} SHARED ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${name} LIBRARY DESTINATION ${VANTLE_INSTALL_LIBDIR})
endfunction()

# vantle_static_library(<name> <sources...>)
#
# A window module, or a layer only one side uses: linked into the program,
# the web module or a tool, never into two binaries of one process.
function(vantle_static_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()
