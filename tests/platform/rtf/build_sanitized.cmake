# Configures and builds rtf_check with the address and undefined-behaviour
# sanitizers, in a build folder of its own (ctest runs this before the
# sanitized check, as its fixture):
#   cmake -DSOURCE=... -DBINARY=... -DCORPUS=... -P build_sanitized.cmake
# The sanitizers' flags are the ones PETARIO_SANITIZE gives a whole build;
# only rtf_check and what it needs are built here.
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
          -DPETARIO_SANITIZE=ON -DPETARIO_CORPUS_DIR=${CORPUS}
  OUTPUT_QUIET
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the sanitized build in ${BINARY} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target rtf_check RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building rtf_check with the sanitizers failed")
endif()
