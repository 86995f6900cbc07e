# Unpacks one gzip file: cmake -DGZIP=... -DIN=... -DOUT=... -P gunzip.cmake
# (gzip is an essential Debian package; CMake has no raw gzip reader of its own.)
execute_process(COMMAND "${GZIP}" -dc "${IN}" OUTPUT_FILE "${OUT}" RESULT_VARIABLE rv)
if(NOT rv EQUAL 0)
  file(REMOVE "${OUT}")
  message(FATAL_ERROR "cannot unpack ${IN}")
endif()
