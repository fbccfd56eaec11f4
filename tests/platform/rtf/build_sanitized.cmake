# Configures and builds rtf_check with the address and undefined-behaviour
# sanitizers, in a build folder of its own (ctest runs this before the
# sanitized check, as its fixture):
#   cmake -DSOURCE=... -DBINARY=... -DCORPUS=... -P build_sanitized.cmake
set(flags "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
          -DPETARIO_SANITIZED_RTF_CHECK=ON -DPETARIO_CORPUS_DIR=${CORPUS}
          -DCMAKE_CXX_FLAGS=${flags} -DCMAKE_C_FLAGS=${flags} -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined
  OUTPUT_QUIET
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the sanitized build in ${BINARY} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target rtf_check RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building rtf_check with the sanitizers failed")
endif()
