# The Windows build (cross-compiled with cmake/mingw-w64-x86_64.cmake): the base library, the seam
# with its Win32 back end, and the seam's contract suites, run under Wine by ctest.
# Only header-only libraries come from the build machine (nlohmann, fmt in its header-only form, the
# test framework built from Debian's sources); utf8proc is replaced by the Windows API.
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
add_compile_options(-Wall -Wextra)
# Windows 10 and its wide-character API; no min/max macros over std::min.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN
                        FMT_HEADER_ONLY)
# Every program is self-contained: no libstdc++/winpthread DLLs to ship beside it.
add_link_options(-static -static-libgcc -static-libstdc++)
# GCC 12's libstdc++.a defines std::type_info::operator== out of line, and C++23 units define it
# inline too (GCC bug 110572, mended in 13.3): the two are the same comparison.
add_link_options(-Wl,--allow-multiple-definition)
find_package(Threads REQUIRED)

# The build machine's header-only libraries, seen through a folder of their own: /usr/include as a
# whole would bring glibc's headers into a Windows compile.
set(QUELMO_CABECALHOS_DO_HOST ${CMAKE_BINARY_DIR}/cabecalhos-do-host)
file(MAKE_DIRECTORY ${QUELMO_CABECALHOS_DO_HOST})
foreach(d nlohmann fmt)
  if(NOT EXISTS /usr/include/${d})
    message(FATAL_ERROR "/usr/include/${d} ausente: rode scripts/dependencias.sh")
  endif()
  file(CREATE_LINK /usr/include/${d} ${QUELMO_CABECALHOS_DO_HOST}/${d} SYMBOLIC)
endforeach()
set(QUELMO_GTEST /usr/src/googletest)
if(NOT EXISTS ${QUELMO_GTEST}/googletest/src/gtest-all.cc)
  message(FATAL_ERROR "${QUELMO_GTEST} ausente: rode scripts/dependencias.sh")
endif()

# Case mapping and character classes in place of utf8proc.
add_library(q_unicode_win32 STATIC ${CMAKE_SOURCE_DIR}/src/so/win32/unicode_win32.cpp)
target_include_directories(q_unicode_win32 PUBLIC ${CMAKE_SOURCE_DIR}/src/so/win32/utf8proc)

file(GLOB fontes_so CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/so/*.cpp)
add_library(q_so STATIC ${fontes_so})
target_include_directories(q_so PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_include_directories(q_so SYSTEM PUBLIC ${QUELMO_CABECALHOS_DO_HOST})
target_link_libraries(q_so PUBLIC Threads::Threads)
# fmt in its header-only form compiles its whole implementation in every unit: every library shares one
# precompiled header with it and nlohmann's.
target_precompile_headers(q_so PRIVATE <nlohmann/json.hpp> <fmt/core.h> <string> <vector> <optional> <functional>
                          <memory> <mutex>)

file(GLOB fontes_base CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/base/*.cpp)
add_library(q_base STATIC ${fontes_base})
target_link_libraries(q_base PUBLIC q_so q_unicode_win32 dbghelp)
target_precompile_headers(q_base REUSE_FROM q_so)

file(GLOB fontes_win32 CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/so/win32/*.cpp)
list(REMOVE_ITEM fontes_win32 ${CMAKE_SOURCE_DIR}/src/so/win32/unicode_win32.cpp)
add_library(q_so_win32 STATIC ${fontes_win32})
target_link_libraries(q_so_win32 PUBLIC q_base advapi32 shell32 ole32 uuid user32 gdi32 winmm powrprof bcrypt crypt32
                      pdh dxgi ntdll iphlpapi ws2_32)
target_precompile_headers(q_so_win32 REUSE_FROM q_so)

# GoogleTest and GoogleMock from Debian's sources, for the target.
add_library(q_gtest STATIC ${QUELMO_GTEST}/googletest/src/gtest-all.cc ${QUELMO_GTEST}/googlemock/src/gmock-all.cc)
target_include_directories(q_gtest SYSTEM PUBLIC ${QUELMO_GTEST}/googletest/include ${QUELMO_GTEST}/googlemock/include)
target_include_directories(q_gtest PRIVATE ${QUELMO_GTEST}/googletest ${QUELMO_GTEST}/googlemock)
target_link_libraries(q_gtest PUBLIC Threads::Threads)
# The framework needs no optimiser, and compiles in half the time without it.
target_compile_options(q_gtest PRIVATE -w -O0)

enable_testing()
# ctest starts each test through Wine, over the build's own prefix.
set(QUELMO_PREFIXO_DO_WINE ${CMAKE_BINARY_DIR}/wine)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/cmake/wine.sh ${QUELMO_PREFIXO_DO_WINE})

# The child programs the process contract starts.
add_executable(filho_do_contrato ${CMAKE_SOURCE_DIR}/tests/so/win32/filho_do_contrato.cpp)
target_link_options(filho_do_contrato PRIVATE -municode)
target_link_libraries(filho_do_contrato PRIVATE shell32 user32)

file(GLOB fontes_testes_win32 CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/so/contrato_*.cpp
     ${CMAKE_SOURCE_DIR}/tests/so/win32/*_test.cpp)
add_executable(testes_so_win32 ${fontes_testes_win32} ${QUELMO_GTEST}/googletest/src/gtest_main.cc)
target_compile_options(testes_so_win32 PRIVATE -O0)
target_precompile_headers(testes_so_win32 PRIVATE <gtest/gtest.h> <string> <vector> <functional> <filesystem>)
target_include_directories(testes_so_win32 PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(testes_so_win32 PRIVATE q_so_win32 q_gtest)
add_dependencies(testes_so_win32 filho_do_contrato)
add_test(NAME so_win32 COMMAND testes_so_win32)
# Judged by what the tests printed as well as by the exit code: a crash that Wine's debugger catches
# can end the process with 0.
set_tests_properties(so_win32 PROPERTIES TIMEOUT 900 PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ test"
                     FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\];Unhandled exception")
