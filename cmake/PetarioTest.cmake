# petario_add_test(NAME SOURCES a.cpp ... LIBS lib ... [LABELS l ...] [TIMEOUT s])
#
# Every test is a small Qt Test executable linking the program's libraries.
# It runs without a display, and a modal dialog that nobody answers makes the
# test function time out instead of hanging the whole run.
function(petario_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  add_test(NAME ${name} COMMAND ${name})
  # State, cache and settings of the tests' own, never the user's.
  set(home "${CMAKE_BINARY_DIR}/test-home/${name}")
  set(xdg "XDG_STATE_HOME=${home}/state;XDG_CACHE_HOME=${home}/cache;XDG_CONFIG_HOME=${home}/config")
  math(EXPR function_timeout_ms "${T_TIMEOUT} * 1000 - 5000")
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTEST_FUNCTION_TIMEOUT=${function_timeout_ms};${xdg};${T_ENV}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
