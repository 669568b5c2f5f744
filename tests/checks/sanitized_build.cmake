# Configures and builds the core, the command-line tool and its tests with
# AddressSanitizer and UndefinedBehaviorSanitizer into a folder of their own (no
# window, no other tests), for the sanitized page tests. Rebuilds reuse the compiler
# cache. Run as: cmake -DSOURCE=<tree> -DBINARY=<folder> -DGENERATOR=<g> -DCOMPILER=<c++> -P sanitized_build.cmake
foreach(variable SOURCE BINARY GENERATOR COMPILER)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "${variable} is not given")
  endif()
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${COMPILER}
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIMFOLD_SANITIZE=address,undefined -DBRIMFOLD_BUILD_UI=OFF
    -DBRIMFOLD_SANITIZED_PAGES=OFF
  OUTPUT_QUIET RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "configuring the sanitized build in ${BINARY} failed")
endif()
# Two jobs, as ctest counts this test (PROCESSORS), so the tests beside it keep their share.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --parallel 2 --target brimfold-cli corpus_page cli_tests
  RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the sanitized build in ${BINARY} failed")
endif()
