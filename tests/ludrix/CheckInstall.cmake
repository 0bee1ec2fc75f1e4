# Installs only the Ludrix component into PREFIX and checks what lands there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component Ludrix --prefix "${PREFIX}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(expected
  "${LIBDIR}/libLudrix.so.1.0.0.0"
  "${LIBDIR}/libLudrix.so.1"
  "${LIBDIR}/libLudrix.so"
  "${INCLUDEDIR}/Ludrix.h")
if(WITH_DLL)
  list(APPEND expected "${DATADIR}/Ludrix/win32/Ludrix.dll")
endif()
foreach(f IN LISTS expected)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
foreach(link libLudrix.so.1 libLudrix.so)
  if(NOT IS_SYMLINK "${PREFIX}/${LIBDIR}/${link}")
    message(FATAL_ERROR "not a symbolic link: ${LIBDIR}/${link}")
  endif()
endforeach()
file(GLOB_RECURSE installed RELATIVE "${PREFIX}" LIST_DIRECTORIES false "${PREFIX}/*")
list(LENGTH installed n)
list(LENGTH expected m)
if(NOT n EQUAL m)
  message(FATAL_ERROR "unexpected files installed: ${installed}")
endif()
message(STATUS "installed: ${installed}")
