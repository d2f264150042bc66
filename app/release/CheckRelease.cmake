# cmake -DZIP=... -DOBJDUMP=... -P CheckRelease.cmake: the release zip holds
# the program, its hook library and the note, side by side in one folder; no
# section of the hook library is shared between the processes that map it;
# and neither file imports a function or library that Windows XP lacks (those
# that newer systems offer are looked up at run time), which would stop it
# from loading there.
cmake_policy(SET CMP0057 NEW) # if(IN_LIST)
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

# read_le(file offset size var): the little-endian unsigned integer of size
# bytes at offset.
function(read_le file offset size var)
  file(READ ${file} hex OFFSET ${offset} LIMIT ${size} HEX)
  string(LENGTH "${hex}" length)
  math(EXPR wanted "${size} * 2")
  if(NOT length EQUAL wanted)
    message(FATAL_ERROR "${file} ends before byte ${offset} + ${size}")
  endif()
  set(value 0)
  math(EXPR last "${size} - 1")
  foreach(index RANGE ${last} 0 -1)
    math(EXPR at "${index} * 2")
    string(SUBSTRING "${hex}" ${at} 2 byte)
    math(EXPR value "${value} * 256 + 0x${byte}")
  endforeach()
  set(${var} ${value} PARENT_SCOPE)
endfunction()

set(unpacked ${CMAKE_CURRENT_BINARY_DIR}/check-release)
file(REMOVE_RECURSE ${unpacked})
file(MAKE_DIRECTORY ${unpacked})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${ZIP}
  WORKING_DIRECTORY ${unpacked} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cannot unpack ${ZIP}")
endif()
set(library ${unpacked}/Glimra/Pellomarck.dll)
# PE image: the header's offset at 0x3C; after its signature the file header
# (section count at +2, optional header size at +16), then the optional
# header, then 40-byte section headers with their characteristics at +36.
read_le(${library} 60 4 pe)
read_le(${library} ${pe} 4 signature)
if(NOT signature EQUAL 0x4550)
  message(FATAL_ERROR "${library} is no PE image")
endif()
math(EXPR fileHeader "${pe} + 4")
math(EXPR countAt "${fileHeader} + 2")
math(EXPR optionalSizeAt "${fileHeader} + 16")
read_le(${library} ${countAt} 2 sections)
read_le(${library} ${optionalSizeAt} 2 optionalSize)
math(EXPR table "${fileHeader} + 20 + ${optionalSize}")
if(sections EQUAL 0)
  message(FATAL_ERROR "${library} has no sections")
endif()
math(EXPR last "${sections} - 1")
foreach(index RANGE ${last})
  math(EXPR header "${table} + ${index} * 40")
  math(EXPR flagsAt "${header} + 36")
  read_le(${library} ${flagsAt} 4 flags)
  math(EXPR shared "${flags} & 0x10000000")
  if(NOT shared EQUAL 0)
    file(READ ${library} name OFFSET ${header} LIMIT 8)
    string(REGEX REPLACE "[^A-Za-z0-9._$]" "" name "${name}")
    message(FATAL_ERROR "section ${name} of Pellomarck.dll is shared between processes")
  endif()
endforeach()
# Functions of Vista and later that a toolchain's libraries or the program
# could import, and libraries that only later systems have.
set(newer_functions
  GetTickCount64 InitializeSRWLock AcquireSRWLockExclusive AcquireSRWLockShared
  ReleaseSRWLockExclusive ReleaseSRWLockShared TryAcquireSRWLockExclusive
  TryAcquireSRWLockShared InitializeConditionVariable SleepConditionVariableCS
  SleepConditionVariableSRW WakeConditionVariable WakeAllConditionVariable
  InitOnceExecuteOnce InitOnceBeginInitialize InitOnceComplete CreateEventExW
  CreateMutexExW CreateSemaphoreExW FlsAlloc FlsFree FlsGetValue FlsSetValue
  GetCurrentProcessorNumber QueryFullProcessImageNameW GetFileInformationByHandleEx
  ChangeWindowMessageFilter ChangeWindowMessageFilterEx SetProcessDPIAware
  SetProcessDpiAwarenessContext GetDpiForWindow PhysicalToLogicalPointForPerMonitorDPI
  LogicalToPhysicalPointForPerMonitorDPI SetWindowDisplayAffinity
  SetWindowCompositionAttribute DwmFlush CreateDXGIFactory1 D3D11CreateDevice)
set(newer_libraries d3d11.dll dxgi.dll dwmapi.dll)
# refuse_newer(binary headers what pattern newer...): every match of pattern
# in the binary's headers names, after its last space, a library or function
# the binary imports; none may be among newer (compared without case).
function(refuse_newer binary headers what pattern)
  string(TOLOWER "${ARGN}" newer)
  string(REGEX MATCHALL "${pattern}" lines "${headers}")
  if(NOT lines)
    message(FATAL_ERROR "no imported ${what} found in ${binary}")
  endif()
  foreach(line ${lines})
    string(REGEX REPLACE ".* " "" name "${line}")
    string(TOLOWER "${name}" lowered)
    if(lowered IN_LIST newer)
      message(FATAL_ERROR "${binary} imports ${name}, which Windows XP lacks")
    endif()
  endforeach()
endfunction()

foreach(binary Glimra.exe Pellomarck.dll)
  execute_process(COMMAND ${OBJDUMP} -p ${unpacked}/Glimra/${binary}
    OUTPUT_VARIABLE headers RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${binary}")
  endif()
  refuse_newer(${binary} "${headers}" library "DLL Name: [^\n]+" ${newer_libraries})
  # Import lines: hint, ordinal and name, each after a tab.
  refuse_newer(${binary} "${headers}" function "\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_0-9@]+"
    ${newer_functions})
endforeach()

file(REMOVE_RECURSE ${unpacked})
message(STATUS "release complete")
