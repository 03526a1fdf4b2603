# vantle_add_test(NAME <target> SOURCES <files...> [LIBS <libs...>] [LABELS <labels...>] [XVFB] [XVFB_WM]
#                 [SCREEN <WxH>] [QT] [OWNMAIN] [PROCESSORS <n>])
#
# One GoogleTest executable; every case becomes a ctest test with the offscreen
# GUI environment set. XVFB marks tests that need a real X server: they are run
# under xvfb-run and carry the label "xvfb". XVFB_WM does the same with the
# openbox window manager running on that server (frames, title bars, real
# placement). SCREEN sets the X server's screen size (default 1280x1024). QT
# gives the tests a main that creates the QApplication first; OWNMAIN tests
# bring their own main.
# PROCESSORS reserves that many of ctest's -j slots for each case: for cases
# that play media, whose players give up on a main thread that does not
# answer within their own time, and so need processors rather than time.
include(GoogleTest)
find_package(GTest REQUIRED)

function(vantle_add_test)
  cmake_parse_arguments(T "XVFB;XVFB_WM;QT;OWNMAIN" "NAME;SCREEN;PROCESSORS" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_OWNMAIN)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  elseif(T_QT)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qttestmain GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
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
  # The environment goes through the launcher: ctest's ENVIRONMENT property
  # loses all but its first entry on the way through test discovery.
  set(labels ${T_LABELS})
  set(launcher env QTWEBENGINE_DISABLE_SANDBOX=1 LC_ALL=C.UTF-8)
  if(NOT T_SCREEN)
    set(T_SCREEN 1280x1024)
  endif()
  if(T_XVFB_WM)
    list(APPEND labels xvfb)
    set(launcher xvfb-run -a -s "-screen 0 ${T_SCREEN}x24" ${PROJECT_SOURCE_DIR}/tests/support/with-openbox.sh
                 ${launcher} QT_QPA_PLATFORM=xcb)
  elseif(T_XVFB)
    list(APPEND labels xvfb)
    set(launcher xvfb-run -a -s "-screen 0 ${T_SCREEN}x24" ${launcher} QT_QPA_PLATFORM=xcb)
  else()
    list(APPEND launcher QT_QPA_PLATFORM=offscreen)
  endif()
  set_property(TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR ${launcher})
  set(props TIMEOUT 300)
  if(T_PROCESSORS)
    list(APPEND props PROCESSORS ${T_PROCESSORS})
  endif()
  if(labels)
    list(APPEND props LABELS "${labels}")
  endif()
  # Listing the cases starts the program (under xvfb-run an X server too): a
  # loaded machine takes longer than the 5 s CMake allows by default.
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120 TEST_PREFIX "${T_NAME}."
                       PROPERTIES ${props})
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
