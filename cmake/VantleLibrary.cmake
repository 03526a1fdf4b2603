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

# The build's own runtime folder (private to the user, as XDG_RUNTIME_DIR
# must be) for the Qt programs the build and the tests run: without the
# variable, as under root or in CI, Qt says on every start that it falls back
# to a folder of its own.
set(VANTLE_RUNTIME_DIR ${CMAKE_BINARY_DIR}/runtime)
file(MAKE_DIRECTORY ${VANTLE_RUNTIME_DIR})
file(CHMOD ${VANTLE_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
