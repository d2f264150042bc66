# cmake -DZIP=... -P CheckRelease.cmake: the release zip holds the program,
# its hook library and the note, side by side in one folder.
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${ZIP}
  OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot read ${ZIP}")
endif()
foreach(file Glimra/Glimra.exe Glimra/Pellomarck.dll Glimra/README.txt)
  string(FIND "${listing}" "${file}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${ZIP} lacks ${file}:\n${listing}")
  endif()
endforeach()
message(STATUS "release complete")
