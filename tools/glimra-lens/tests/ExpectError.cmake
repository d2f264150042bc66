# Runs glimra-lens and expects it to refuse: a non-zero exit code (not a
# crash) and exactly one line on standard error matching EXPECT.
#   cmake -DTOOL=... -DARGS=a|b|c -DEXPECT=regex [-DWRITE=file -DCONTENT=text] -P ExpectError.cmake
if(DEFINED WRITE)
  file(WRITE ${WRITE} "${CONTENT}")
endif()
string(REPLACE "|" ";" arguments "${ARGS}")
execute_process(COMMAND ${TOOL} ${arguments}
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE error)
if(NOT result MATCHES "^[0-9]+$")
  message(FATAL_ERROR "glimra-lens did not exit normally: ${result}\n${error}")
endif()
if(result EQUAL 0)
  message(FATAL_ERROR "glimra-lens accepted ${ARGS}")
endif()
string(REGEX MATCHALL "\n" newlines "${error}")
list(LENGTH newlines lines)
if(NOT lines EQUAL 1)
  message(FATAL_ERROR "expected one line of error, got ${lines}:\n${error}")
endif()
if(NOT error MATCHES "^glimra-lens: .*${EXPECT}")
  message(FATAL_ERROR "error line does not name the fault (${EXPECT}):\n${error}")
endif()
