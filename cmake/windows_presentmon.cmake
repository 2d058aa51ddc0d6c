# A test build's PresentMon: the tests' stand-in (tests/windows/substituto_presentmon.cpp), built here at
# configure time so that its SHA-256 is the digest q_medicao is compiled with, the only PresentMon.exe
# such a build accepts. No file anyone downloads has it, and the zip carries none. A released build
# never comes here: it must be given the real one's digest (cmake/enderecos.cmake refuses it otherwise).
# Built the same, byte for byte, from the same source (no time stamp in the header, no symbols), and only
# again when its source is newer than it (or it is missing: IS_NEWER_THAN is then true), so a configure
# changes the digest only when the stand-in changed.
if(QUELMO_OFICIAL)
  message(FATAL_ERROR "a construção oficial não aceita o PresentMon dos testes")
endif()
set(QUELMO_SUBSTITUTO_DO_PRESENTMON ${CMAKE_BINARY_DIR}/substitutos/presentmon/PresentMon.exe)
set(fonte ${CMAKE_SOURCE_DIR}/tests/windows/substituto_presentmon.cpp)
set(entradas ${fonte} ${CMAKE_SOURCE_DIR}/tests/windows/substituto_comum.hpp)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${entradas})
set(compilar OFF)
foreach(e IN LISTS entradas)
  if(${e} IS_NEWER_THAN ${QUELMO_SUBSTITUTO_DO_PRESENTMON})
    set(compilar ON)
  endif()
endforeach()
if(compilar)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/substitutos/presentmon)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -std=c++23 -O1 -Wall -Wextra -municode -static -s ${fonte}
                          -o ${QUELMO_SUBSTITUTO_DO_PRESENTMON} -Wl,--no-insert-timestamp
                  RESULT_VARIABLE rc ERROR_VARIABLE erro)
  if(NOT rc EQUAL 0)
    file(REMOVE ${QUELMO_SUBSTITUTO_DO_PRESENTMON})
    message(FATAL_ERROR "o PresentMon dos testes não compilou:\n${erro}")
  endif()
endif()
file(SHA256 ${QUELMO_SUBSTITUTO_DO_PRESENTMON} QUELMO_SHA256_DO_PRESENTMON)
