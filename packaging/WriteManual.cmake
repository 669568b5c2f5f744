# Writes one manual page and compresses it as Debian keeps them.
#   cmake -DWRITER=brimfold-manual -DPAGE=cli|app [-DAPP=brimfold] -DOUT=dir/name.1 -P WriteManual.cmake
# For the application the page is written from its --help output, which needs no display.
get_filename_component(out_dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
if(PAGE STREQUAL "app")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(COMMAND "${APP}" --help OUTPUT_FILE "${OUT}.help" RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${APP} --help failed: ${status}")
  endif()
  execute_process(COMMAND "${WRITER}" app "${OUT}.help" "${OUT}" RESULT_VARIABLE status)
else()
  execute_process(COMMAND "${WRITER}" cli "${OUT}" RESULT_VARIABLE status)
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "writing ${OUT} failed: ${status}")
endif()
# -n: no name or time stamp inside, so the same page gives the same bytes.
execute_process(COMMAND gzip -9 -n -f "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${OUT} failed: ${status}")
endif()
