# vantle_add_test(NAME <target> SOURCES <files...> [LIBS <libs...>] [LABELS <labels...>] [XVFB] [XVFB_WM]
#                 [SCREEN <WxH>] [QT] [OWNMAIN] [PROCESSORS <n>] [NOWINDOW] [SECOND_LOCALE])
#
# One GoogleTest executable; every case becomes a ctest test with the offscreen
# GUI environment set. XVFB marks tests that need a real X server: they are run
# on an X server of their own (Xvfb) and carry the label "xvfb". XVFB_WM does the same with the
# openbox window manager running on that server (frames, title bars, real
# placement). SCREEN sets the X server's screen size (default 1280x1024). QT
# gives the tests a main that creates the QApplication first; OWNMAIN tests
# bring their own main; the others get one that takes up the environment's
# locale first, as the QApplication does.
# PROCESSORS reserves that many of ctest's -j slots for each case: for cases
# that play media, whose players give up on a main thread that does not
# answer within their own time, and so need processors rather than time.
#
# A program that links no Qt Widgets opens no window (NOWINDOW says so of one
# that links a window library for its plain files only): it carries the label
# "nowindow", the target nowindow_tests builds every such program, and the
# sanitizer run takes its programs from there, so a new one is never left out.
# Those programs, and those marked SECOND_LOCALE (the whole engine on the
# sample book, the document views), run a second time under
# VANTLE_SECOND_LOCALE, a locale that writes numbers with a decimal comma, as
# tests named "<locale>.<program>.<case>" with the label "second_locale"; the
# first pass runs under C.UTF-8.
include(GoogleTest)
find_package(GTest REQUIRED)

set(VANTLE_SECOND_LOCALE de_DE.UTF-8 CACHE STRING "The locale the second pass of the tests runs under")
if(NOT TARGET nowindow_tests)
  add_custom_target(nowindow_tests)
endif()

# TRUE in `out` when linking `ARGN` brings in Qt Widgets (or a Qt module
# built on it), through the libraries of this build that link it in turn.
function(_vantle_links_widgets out)
  set(todo ${ARGN})
  set(seen "")
  while(todo)
    list(POP_FRONT todo lib)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(lib MATCHES "^Qt6?::(.*Widgets|PrintSupport)$")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET "${lib}" OR "${lib}" IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${lib}")
    get_target_property(imported "${lib}" IMPORTED)
    if(NOT imported)
      get_target_property(links "${lib}" LINK_LIBRARIES)
      if(links)
        list(APPEND todo ${links})
      endif()
    endif()
    get_target_property(links "${lib}" INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND todo ${links})
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Appends to `file` the lines that give the cases listed in the variable
# `var` at test time their locale and labels.
function(_vantle_case_properties file var locale labels)
  set(line "if(${var})\n  set_tests_properties(\${${var}} PROPERTIES ENVIRONMENT \"LC_ALL=${locale}\"")
  if(labels)
    string(APPEND line " LABELS \"${labels}\"")
  endif()
  file(APPEND ${file} "${line})\nendif()\n")
endfunction()

function(vantle_add_test)
  cmake_parse_arguments(T "XVFB;XVFB_WM;QT;OWNMAIN;SECOND_LOCALE;NOWINDOW" "NAME;SCREEN;PROCESSORS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_OWNMAIN)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  elseif(T_QT)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qttestmain GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} localetestmain GTest::gtest GTest::gmock)
  endif()
  # A check under an unbraced if silently binds a following else to the
  # macro's own if: keep it an error, not a warning nobody reads.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${T_NAME} PRIVATE -Werror=dangling-else)
  endif()
  # A test's own code is built with light optimisation whatever the build
  # type: the code under test keeps the build's flags, and the test programs,
  # nearly half of the build, compile in about two thirds of the time.
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${T_NAME} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O1>)
  endif()
  target_compile_definitions(${T_NAME} PRIVATE
    VANTLE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VANTLE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  set(labels ${T_LABELS})
  set(windows ${T_QT})
  if(NOT windows AND NOT T_NOWINDOW)
    _vantle_links_widgets(windows ${T_LIBS})
  endif()
  if(NOT windows)
    list(APPEND labels nowindow)
    add_dependencies(nowindow_tests ${T_NAME})
  endif()
  set(launcher env QTWEBENGINE_DISABLE_SANDBOX=1 XDG_RUNTIME_DIR=${VANTLE_RUNTIME_DIR})
  if(NOT T_SCREEN)
    set(T_SCREEN 1280x1024)
  endif()
  if(T_XVFB_WM)
    list(APPEND labels xvfb)
    set(launcher ${PROJECT_SOURCE_DIR}/tests/support/with-xvfb.sh ${T_SCREEN}
                 ${PROJECT_SOURCE_DIR}/tests/support/with-openbox.sh ${launcher} QT_QPA_PLATFORM=xcb)
  elseif(T_XVFB)
    list(APPEND labels xvfb)
    set(launcher ${PROJECT_SOURCE_DIR}/tests/support/with-xvfb.sh ${T_SCREEN} ${launcher} QT_QPA_PLATFORM=xcb)
  else()
    list(APPEND launcher QT_QPA_PLATFORM=offscreen)
  endif()
  set_property(TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR ${launcher})
  set(props TIMEOUT 300)
  if(T_PROCESSORS)
    list(APPEND props PROCESSORS ${T_PROCESSORS})
  endif()
  # Lists (labels, the environment) keep only their first entry on their way
  # through discovery's PROPERTIES: a file that ctest reads after discovery's
  # own sets them on the cases found. Listing the cases starts the program
  # (for an X server's tests that server too): a loaded machine takes longer than the
  # 5 s CMake allows by default.
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_properties.cmake)
  file(WRITE ${file} "")
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_PREFIX "${T_NAME}."
                       TEST_LIST ${T_NAME}_TESTS PROPERTIES ${props})
  _vantle_case_properties(${file} ${T_NAME}_TESTS C.UTF-8 "${labels}")
  if(NOT windows OR T_SECOND_LOCALE)
    gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                         TEST_PREFIX "${VANTLE_SECOND_LOCALE}.${T_NAME}." TEST_LIST ${T_NAME}_SECOND_TESTS
                         PROPERTIES ${props})
    _vantle_case_properties(${file} ${T_NAME}_SECOND_TESTS ${VANTLE_SECOND_LOCALE} "${labels};second_locale")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt.
function(vantle_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child} AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
