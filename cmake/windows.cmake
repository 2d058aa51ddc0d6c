# The Windows build (cross-compiled with cmake/mingw-w64-x86_64.cmake): the base library, the seam
# with its Win32 back end, the seam's contract suites and quelmo.exe, run under Wine by ctest.
# Only headers come from the build machine (nlohmann, fmt, whose few out-of-line functions are built from
# Debian's sources, the test framework built from Debian's sources); utf8proc is replaced by the Windows API.
# -O1: nothing here is timed, and the build has to fit CI's budget on two cores.
set(CMAKE_C_FLAGS_RELEASE "-O1 -DNDEBUG")
set(CMAKE_CXX_FLAGS_RELEASE "-O1 -DNDEBUG")
add_compile_options(-Wall -Wextra)
# As in the Linux build: fields left to their defaults on purpose, and the batches' own
# anonymous-namespace types.
add_compile_options(-Wno-missing-field-initializers $<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
# Fewer garbage collections in GCC, as in the Linux build.
add_compile_options(--param=ggc-min-expand=100 --param=ggc-min-heapsize=1048576)
# The build machine's folders stay out of the program: a source file's name (__FILE__, a
# source_location) reaches players' logs and crash files as its path in the tree, not as this machine's.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/= -ffile-prefix-map=${CMAKE_BINARY_DIR}/=)
# Windows 10 and its wide-character API; no min/max macros over std::min.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
# Every program is self-contained: no libstdc++/winpthread DLLs to ship beside it.
add_link_options(-static -static-libgcc -static-libstdc++)
# GCC 12's libstdc++.a defines std::type_info::operator== out of line, and C++23 units define it
# inline too (GCC bug 110572, mended in 13.3): the two are the same comparison.
add_link_options(-Wl,--allow-multiple-definition)
# lld, when the machine has it, links a PE program in a fraction of ld's time.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld QUELMO_TEM_LLD)
if(QUELMO_TEM_LLD)
  add_link_options(-fuse-ld=lld)
endif()
find_package(Threads REQUIRED)

# The build machine's header-only libraries, seen through a folder of their own: /usr/include as a
# whole would bring glibc's headers into a Windows compile.
set(QUELMO_CABECALHOS_DO_HOST ${CMAKE_BINARY_DIR}/cabecalhos-do-host)
file(MAKE_DIRECTORY ${QUELMO_CABECALHOS_DO_HOST})
# Vulkan's headers are the API's own, the same for every system; the card loads vulkan-1.dll at run time.
foreach(d nlohmann fmt vulkan vk_video)
  if(NOT EXISTS /usr/include/${d})
    message(FATAL_ERROR "/usr/include/${d} ausente: rode scripts/dependencias.sh")
  endif()
  file(CREATE_LINK /usr/include/${d} ${QUELMO_CABECALHOS_DO_HOST}/${d} SYMBOLIC)
endforeach()
set(QUELMO_GTEST /usr/src/googletest)
if(NOT EXISTS ${QUELMO_GTEST}/googletest/src/gtest-all.cc)
  message(FATAL_ERROR "${QUELMO_GTEST} ausente: rode scripts/dependencias.sh")
endif()

# Debian's sources (scripts/fontes_debian.sh): fmt's out-of-line functions, and for quelmo.exe cpp-httplib and Brotli.
set(QUELMO_FONTES_DEBIAN ${CMAKE_SOURCE_DIR}/build-fontes CACHE PATH "Debian sources (scripts/fontes_debian.sh)")
if(NOT EXISTS ${QUELMO_FONTES_DEBIAN}/fmtlib/src/format.cc)
  message(FATAL_ERROR "${QUELMO_FONTES_DEBIAN}/fmtlib/src/format.cc ausente: rode scripts/testar_windows.sh "
                      "(ou scripts/fontes_debian.sh ${QUELMO_FONTES_DEBIAN} fmtlib)")
endif()
# fmt's header-only form compiled its implementation into every batch (a quarter of this build): it is
# compiled once here, against the build machine's headers of the same version.
add_library(q_fmt STATIC ${QUELMO_FONTES_DEBIAN}/fmtlib/src/format.cc)
target_include_directories(q_fmt SYSTEM PUBLIC ${QUELMO_CABECALHOS_DO_HOST})
target_compile_options(q_fmt PRIVATE -w)

# Case mapping and character classes in place of utf8proc.
add_library(q_unicode_win32 STATIC ${CMAKE_SOURCE_DIR}/src/base/win32/unicode_win32.cpp)
target_include_directories(q_unicode_win32 PUBLIC ${CMAKE_SOURCE_DIR}/src/base/win32/utf8proc)

file(GLOB fontes_base CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/base/*.cpp)
add_library(q_base STATIC ${fontes_base})
target_include_directories(q_base PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_include_directories(q_base SYSTEM PUBLIC ${QUELMO_CABECALHOS_DO_HOST})
target_link_libraries(q_base PUBLIC q_unicode_win32 q_fmt)
# Every library shares one precompiled header with nlohmann's and fmt's.
target_precompile_headers(q_base PRIVATE <nlohmann/json.hpp> <fmt/format.h> <string> <vector> <optional> <functional>
                          <memory> <mutex>)
set_target_properties(q_base PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
# The command list's generated header rides on the library everything links: the areas' object
# libraries do not link one another.
include(${CMAKE_SOURCE_DIR}/cmake/lista_de_comandos.cmake)
quelmo_lista_de_comandos(q_base)

# The seam's interfaces and its services (log, crash files, data folders, local time, state files).
file(GLOB fontes_so CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/so/*.cpp)
add_library(q_so STATIC ${fontes_so})
target_link_libraries(q_so PUBLIC q_base Threads::Threads)
target_precompile_headers(q_so REUSE_FROM q_base)

file(GLOB fontes_win32 CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/so/win32/*.cpp)
# The generator's Vulkan card, its calls fetched from vulkan-1.dll, with the program's SPIR-V that the
# Linux build compiles (its target gerado/spirv_do_gerador.cpp; scripts/testar_windows.sh brings it up to date).
set(QUELMO_SPIRV_DO_GERADOR ${CMAKE_SOURCE_DIR}/build/gerado/spirv_do_gerador.cpp CACHE FILEPATH
    "the Linux build's SPIR-V of the generator's program")
if(NOT EXISTS ${QUELMO_SPIRV_DO_GERADOR})
  message(FATAL_ERROR "${QUELMO_SPIRV_DO_GERADOR} ausente: rode scripts/testar_windows.sh, que o gera")
endif()
foreach(f placa_vulkan escolha_da_placa spirv_embutido)
  list(APPEND fontes_win32 ${CMAKE_SOURCE_DIR}/src/so/vulkan/${f}.cpp)
endforeach()
add_library(q_so_win32 STATIC ${fontes_win32} ${QUELMO_SPIRV_DO_GERADOR})
set_source_files_properties(${QUELMO_SPIRV_DO_GERADOR} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
target_link_libraries(q_so_win32 PUBLIC q_so advapi32 shell32 ole32 oleaut32 uuid user32 gdi32 comctl32 dwmapi winmm powrprof bcrypt crypt32
                      pdh dxgi d3d11 ntdll iphlpapi ws2_32 dbghelp winhttp shcore)
target_precompile_headers(q_so_win32 REUSE_FROM q_base)
# Only a test build's HTTPS client may trust the test authority.
target_compile_definitions(q_so_win32 PRIVATE QUELMO_OFICIAL=$<BOOL:${QUELMO_OFICIAL}>)
# In batches, as the program's areas; the clock shares a file-local constant's name with the files.
set_target_properties(q_so_win32 PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/so/win32/relogio_win32.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# A program stripped of its symbols, which go to <program>.exe.debug beside it (objcopy's debug link
# names it): the crash stack reads them from there (src/so/win32/simbolos_pe.hpp), and the zip leaves
# that file out.
find_program(QUELMO_OBJCOPY ${QUELMO_ALVO_MINGW}-objcopy REQUIRED)
function(quelmo_separar_simbolos alvo)
  add_custom_command(TARGET ${alvo} POST_BUILD
    COMMAND ${QUELMO_OBJCOPY} --only-keep-debug $<TARGET_FILE:${alvo}> $<TARGET_FILE:${alvo}>.debug
    COMMAND ${QUELMO_OBJCOPY} --strip-all --add-gnu-debuglink=$<TARGET_FILE:${alvo}>.debug $<TARGET_FILE:${alvo}>
    VERBATIM)
endfunction()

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
# The windows over a game that the program draws: a library of their own, which quelmo.exe's shell and
# their contract suite link.
add_library(q_janelas_sobre_o_jogo STATIC ${CMAKE_SOURCE_DIR}/src/casca/win32/janelas_sobre_o_jogo_win32.cpp)
target_link_libraries(q_janelas_sobre_o_jogo PUBLIC q_so_win32)
target_precompile_headers(q_janelas_sobre_o_jogo REUSE_FROM q_base)

add_executable(testes_so_win32 ${fontes_testes_win32} ${QUELMO_GTEST}/googletest/src/gtest_main.cc)
target_compile_options(testes_so_win32 PRIVATE -O0)
# Batches of four: at -O0 one object of every suite holds some 26 000 sections, and mingw-w64's ld
# takes time that grows with the square of an object's sections (a 100 s link, 17 s in four).
set_target_properties(testes_so_win32 PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
target_precompile_headers(testes_so_win32 PRIVATE <gtest/gtest.h> <string> <vector> <functional> <filesystem>)
target_include_directories(testes_so_win32 PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_compile_definitions(testes_so_win32 PRIVATE QUELMO_FIXTURES="${CMAKE_SOURCE_DIR}/fixtures")
target_link_libraries(testes_so_win32 PRIVATE q_so_win32 q_janelas_sobre_o_jogo q_gtest)
add_dependencies(testes_so_win32 filho_do_contrato)
# Stripped as quelmo.exe is, so the crash capture's test reads the names as a player's program does.
quelmo_separar_simbolos(testes_so_win32)
# With the HTTPS contract's stand-in server beside Wine.
add_test(NAME so_win32 COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/com_servidor_https.sh
         ${CMAKE_SOURCE_DIR}/cmake/wine.sh ${QUELMO_PREFIXO_DO_WINE} $<TARGET_FILE:testes_so_win32>)
# Judged by what the tests printed as well as by the exit code: a crash that Wine's debugger catches
# can end the process with 0.
set_tests_properties(so_win32 PROPERTIES TIMEOUT 900 PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] [0-9]+ test"
                     FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\];Unhandled exception")

# ---- quelmo.exe: every area over the Win32 back end, with the terminal and http hosts ----
# Not here: the simulated PC, the posix back end, the Vulkan card and the WebKitGTK window host
# (casca/janela*.cpp; casca/win32/ answers for it). What the build machine has only as Linux libraries
# or as split headers comes from Debian's sources, unpacked by scripts/fontes_debian.sh: cpp-httplib's
# single header (the http host; no TLS, which it does not need) and Brotli's decoder (the pages).
option(QUELMO_PROGRAMA "build quelmo.exe" ON)
if(QUELMO_PROGRAMA)
  foreach(f cpp-httplib/httplib.h brotli/c/dec/decode.c)
    if(NOT EXISTS ${QUELMO_FONTES_DEBIAN}/${f})
      message(FATAL_ERROR "${QUELMO_FONTES_DEBIAN}/${f} ausente: rode scripts/testar_windows.sh "
                          "(ou scripts/fontes_debian.sh ${QUELMO_FONTES_DEBIAN} cpp-httplib brotli)")
    endif()
  endforeach()
  # The pages are built once, by the Linux build (node, Vite and the embedding tool run there).
  set(QUELMO_PAGINAS_EMBUTIDAS ${CMAKE_SOURCE_DIR}/build/gerado/paginas_embutidas.cpp CACHE FILEPATH
      "the Linux build's table of embedded pages")
  if(NOT EXISTS ${QUELMO_PAGINAS_EMBUTIDAS})
    message(FATAL_ERROR "${QUELMO_PAGINAS_EMBUTIDAS} ausente: rode scripts/testar_windows.sh, que a gera")
  endif()

  set(b ${QUELMO_FONTES_DEBIAN}/brotli/c)
  file(GLOB fontes_brotli ${b}/common/*.c ${b}/dec/*.c)
  add_library(q_brotli_dec STATIC ${fontes_brotli})
  target_include_directories(q_brotli_dec SYSTEM PUBLIC ${b}/include)
  target_compile_options(q_brotli_dec PRIVATE -w)

  include(${CMAKE_SOURCE_DIR}/cmake/lotes.cmake)
  # And those that include Windows' headers, whose macros would reach the rest of their batch.
  quelmo_fora_do_lote(src/casca/aleatorio.cpp src/casca/http.cpp src/casca/win32/console_win32.cpp
                      src/casca/win32/webview2_win32.cpp src/jogos/cs2_gsi.cpp)

  # The WebView2 SDK: NuGet's Microsoft.Web.WebView2, restored into the build's folder by
  # scripts/sdk_do_webview2.sh (scripts/configurar_windows.sh runs it). Its header, with the one header
  # of Windows' it names that mingw-w64 lacks (src/so/win32/webview2/EventToken.h), and its loader,
  # which goes beside quelmo.exe.
  set(QUELMO_WEBVIEW2_SDK "" CACHE PATH "the Microsoft.Web.WebView2 package's folder (build/native/include/WebView2.h)")
  if(NOT EXISTS "${QUELMO_WEBVIEW2_SDK}/build/native/include/WebView2.h" OR
     NOT EXISTS "${QUELMO_WEBVIEW2_SDK}/build/native/x64/WebView2Loader.dll")
    message(FATAL_ERROR "QUELMO_WEBVIEW2_SDK (${QUELMO_WEBVIEW2_SDK}) não tem o SDK do WebView2: rode "
                        "scripts/configurar_windows.sh, que o restaura do NuGet (scripts/sdk_do_webview2.sh)")
  endif()
  file(STRINGS "${QUELMO_WEBVIEW2_SDK}/build/native/include/WebView2EnvironmentOptions.h" linha_da_versao_alvo
       REGEX "#define CORE_WEBVIEW_TARGET_PRODUCT_VERSION L\"[0-9.]+\"")
  string(REGEX MATCH "[0-9]+(\\.[0-9]+)+" QUELMO_VERSAO_ALVO_DO_WEBVIEW2 "${linha_da_versao_alvo}")
  if(NOT QUELMO_VERSAO_ALVO_DO_WEBVIEW2)
    message(FATAL_ERROR "${QUELMO_WEBVIEW2_SDK}: sem CORE_WEBVIEW_TARGET_PRODUCT_VERSION")
  endif()
  # Larger batches than Linux's: fewer parses of the heavy headers on CI's two cores.
  set(QUELMO_LOTE_WINDOWS 16 CACHE STRING "source files per unity batch of the program's areas")

  include(${CMAKE_SOURCE_DIR}/cmake/enderecos.cmake)
  # A test build ships no PresentMon.exe: it accepts only the tests' stand-in, by its digest.
  if(NOT QUELMO_OFICIAL AND NOT QUELMO_SHA256_DO_PRESENTMON)
    include(${CMAKE_SOURCE_DIR}/cmake/windows_presentmon.cmake)
  endif()

  # The rooms of src/camadas.txt but those built above (the seam, base, the Win32 back end with the
  # Vulkan card's files), the entry files (the program's own sources) and those a Windows program leaves
  # out: the posix back end and the simulated PC. A room with no sources yet has no library.
  include(${CMAKE_SOURCE_DIR}/cmake/camadas.cmake)
  set(QUELMO_AREAS ${QUELMO_CAMADAS})
  list(REMOVE_ITEM QUELMO_AREAS so base so/posix so/vulkan so/win32 simulado .)
  set(objetos_do_programa)
  foreach(area IN LISTS QUELMO_AREAS)
    quelmo_fontes_da_camada(${area} fontes)
    list(FILTER fontes EXCLUDE REGEX "/src/casca/janela[^/]*\\.cpp$|/src/casca/win32/janelas_sobre_o_jogo_win32\\.cpp$")
    if(NOT fontes)
      continue()
    endif()
    quelmo_alvo_da_camada(${area} alvo)
    add_library(${alvo} OBJECT ${fontes})
    target_link_libraries(${alvo} PUBLIC q_so_win32)
    target_precompile_headers(${alvo} REUSE_FROM q_base)
    list(APPEND objetos_do_programa ${alvo})
  endforeach()

  quelmo_enderecos_nas_areas()
  set(QUELMO_HLSL_DO_GERADOR ${CMAKE_SOURCE_DIR}/src/gerador/geracao.hlsl)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUELMO_HLSL_DO_GERADOR})
  file(READ ${QUELMO_HLSL_DO_GERADOR} QUELMO_GERACAO_HLSL)
  configure_file(${CMAKE_SOURCE_DIR}/src/gerador/programa_de_geracao.cpp.in
                 ${CMAKE_BINARY_DIR}/gerado/programa_de_geracao.cpp @ONLY)
  target_sources(q_gerador PRIVATE ${CMAKE_BINARY_DIR}/gerado/programa_de_geracao.cpp)
  include(${CMAKE_SOURCE_DIR}/cmake/geometria_da_mira.cmake)
  quelmo_geometria_da_mira(q_overlay)
  target_include_directories(q_casca SYSTEM PRIVATE ${QUELMO_FONTES_DEBIAN}/cpp-httplib)
  target_link_libraries(q_casca PRIVATE q_brotli_dec)
  target_link_libraries(q_casca PUBLIC q_janelas_sobre_o_jogo)
  target_include_directories(q_casca SYSTEM PRIVATE ${QUELMO_WEBVIEW2_SDK}/build/native/include
                             ${CMAKE_SOURCE_DIR}/src/so/win32/webview2)
  target_compile_definitions(q_casca PRIVATE QUELMO_OFICIAL=$<BOOL:${QUELMO_OFICIAL}>
                             "QUELMO_VERSAO_ALVO_DO_WEBVIEW2=L\"${QUELMO_VERSAO_ALVO_DO_WEBVIEW2}\"")
  target_sources(q_casca PRIVATE ${QUELMO_PAGINAS_EMBUTIDAS})
  set_source_files_properties(${QUELMO_PAGINAS_EMBUTIDAS} TARGET_DIRECTORY q_casca PROPERTIES
                              SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
  foreach(alvo IN LISTS objetos_do_programa)
    quelmo_agrupar(${alvo} ${QUELMO_LOTE_WINDOWS})
  endforeach()

  # A Windows program (the GUI subsystem: no console of its own; src/so/win32/terminal_win32.hpp gives
  # one to those who ask), with its icon, version information and manifest (windows/).
  set(QUELMO_ICONE ${CMAKE_BINARY_DIR}/gerado/quelmo.ico)
  set(QUELMO_MANIFESTO ${CMAKE_SOURCE_DIR}/windows/quelmo.manifest)
  find_program(QUELMO_PYTHON python3 REQUIRED)
  set(entradas_do_icone ${CMAKE_SOURCE_DIR}/front/public/quelmo-logo.svg ${CMAKE_SOURCE_DIR}/front/src/console/sistema/global.css)
  add_custom_command(OUTPUT ${QUELMO_ICONE}
    COMMAND ${QUELMO_PYTHON} ${CMAKE_SOURCE_DIR}/windows/desenhar_icone.py ${entradas_do_icone} ${QUELMO_ICONE}
    DEPENDS ${CMAKE_SOURCE_DIR}/windows/desenhar_icone.py ${entradas_do_icone}
    COMMENT "Desenhando o ícone do quelmo.exe" VERBATIM)
  configure_file(${CMAKE_SOURCE_DIR}/windows/quelmo.rc.in ${CMAKE_BINARY_DIR}/gerado/quelmo.rc @ONLY)
  set_source_files_properties(${CMAKE_BINARY_DIR}/gerado/quelmo.rc PROPERTIES
    OBJECT_DEPENDS "${QUELMO_ICONE};${QUELMO_MANIFESTO}" SKIP_UNITY_BUILD_INCLUSION ON)
  add_executable(quelmo WIN32 ${CMAKE_SOURCE_DIR}/src/main_windows.cpp ${CMAKE_BINARY_DIR}/gerado/quelmo.rc)
  target_link_options(quelmo PRIVATE -municode)
  target_precompile_headers(quelmo REUSE_FROM q_base)
  target_link_libraries(quelmo PRIVATE ${objetos_do_programa} q_brotli_dec)
  # What the link took in, archive member by archive member: the packing script names the libraries
  # whose notices travel with the program from it.
  target_link_options(quelmo PRIVATE -Wl,-Map=${CMAKE_BINARY_DIR}/quelmo.map)
  quelmo_separar_simbolos(quelmo)
  # The loader the program opens by its full path in its own folder.
  add_custom_command(TARGET quelmo POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QUELMO_WEBVIEW2_SDK}/build/native/x64/WebView2Loader.dll
            $<TARGET_FILE_DIR:quelmo>/WebView2Loader.dll VERBATIM)

  # The zip's LEIA-ME (windows/LEIA-ME.txt.in): the version, PresentMon's tested version (the one
  # place it is written, medicao/presentmon_csv.hpp), and a test build's own paragraph.
  file(STRINGS ${CMAKE_SOURCE_DIR}/src/medicao/presentmon_csv.hpp linha_do_presentmon
       REGEX "VERSAO_TESTADA_DO_PRESENTMON = \"[0-9.]+\"")
  string(REGEX MATCH "[0-9]+(\\.[0-9]+)+" QUELMO_VERSAO_DO_PRESENTMON "${linha_do_presentmon}")
  if(NOT QUELMO_VERSAO_DO_PRESENTMON)
    message(FATAL_ERROR "src/medicao/presentmon_csv.hpp: sem VERSAO_TESTADA_DO_PRESENTMON")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/windows/LEIA-ME.txt.in
               ${CMAKE_SOURCE_DIR}/src/medicao/presentmon_csv.hpp)
  # The version as the console shows it (comunidade::versao_exibida: the major less 3 from 4 on, the
  # patch only when not 0); tests/windows/pacote_windows.sh holds it to the program's own answer.
  if(PROJECT_VERSION_MAJOR GREATER_EQUAL 4)
    math(EXPR maior "${PROJECT_VERSION_MAJOR} - 3")
  else()
    set(maior ${PROJECT_VERSION_MAJOR})
  endif()
  set(QUELMO_VERSAO_EXIBIDA "${maior}.${PROJECT_VERSION_MINOR}")
  if(PROJECT_VERSION_PATCH)
    string(APPEND QUELMO_VERSAO_EXIBIDA ".${PROJECT_VERSION_PATCH}")
  endif()
  # A released build's own text between @OFICIAL@ and @FIM_DO_OFICIAL@, a test build's between @TESTE@
  # and @FIM_DO_TESTE@; the other's goes.
  file(READ ${CMAKE_SOURCE_DIR}/windows/LEIA-ME.txt.in leia_me)
  if(QUELMO_OFICIAL)
    set(fica OFICIAL)
    set(sai TESTE)
  else()
    set(fica TESTE)
    set(sai OFICIAL)
  endif()
  # Marks of one character each, so that a section (which holds other @NAMES@) ends at its own end.
  string(ASCII 30 comeco)
  string(ASCII 31 fim)
  string(REPLACE "@${sai}@" "${comeco}" leia_me "${leia_me}")
  string(REPLACE "@FIM_DO_${sai}@" "${fim}" leia_me "${leia_me}")
  string(REGEX REPLACE "${comeco}[^${fim}]*${fim}" "" leia_me "${leia_me}")
  string(REGEX REPLACE "@(FIM_DO_)?${fica}@" "" leia_me "${leia_me}")
  string(CONFIGURE "${leia_me}" leia_me @ONLY)
  file(WRITE ${CMAKE_BINARY_DIR}/LEIA-ME.txt "${leia_me}")
endif()

if(QUELMO_PROGRAMA)
  # quelmo.exe's terminal host against the prefix's registry (its answers, and one tweak applied and
  # undone read back with reg.exe), then its http host and the game-state listener.
  add_test(NAME quelmo_no_wine COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/quelmo_no_wine.sh
           ${CMAKE_SOURCE_DIR}/cmake/wine.sh ${QUELMO_PREFIXO_DO_WINE} $<TARGET_FILE:quelmo>)
  # The suites and this test share the prefix and its registry.
  set_tests_properties(quelmo_no_wine PROPERTIES TIMEOUT 600 RUN_SERIAL ON)

  # quelmo.exe started as Explorer starts it, with a stand-in for msedge.exe registered where Windows
  # looks for Edge: the app window asked for, a second copy, the tray, the window's close, a crash.
  add_executable(substituto_do_edge ${CMAKE_SOURCE_DIR}/tests/windows/substituto_do_edge.cpp)
  target_link_options(substituto_do_edge PRIVATE -municode)
  target_include_directories(substituto_do_edge PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(substituto_do_edge PRIVATE user32)
  add_test(NAME console_no_wine COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/console_no_wine.sh
           ${CMAKE_SOURCE_DIR}/cmake/wine.sh ${QUELMO_PREFIXO_DO_WINE} $<TARGET_FILE:quelmo>
           $<TARGET_FILE:substituto_do_edge>)
  set_tests_properties(console_no_wine PROPERTIES TIMEOUT 600 RUN_SERIAL ON)

  # quelmo.exe as a player starts it, with a stand-in game in the prefix: the FPS card and the crosshair
  # as the program's own windows over the game, placed on its client area, shown while it is in front,
  # and what they show.
  add_executable(jogo_substituto ${CMAKE_SOURCE_DIR}/tests/windows/jogo_substituto.cpp)
  target_link_options(jogo_substituto PRIVATE -municode)
  target_include_directories(jogo_substituto PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(jogo_substituto PRIVATE user32)
  # Loaded into quelmo.exe by the stand-in, it keeps what the windows hand to UpdateLayeredWindow.
  add_library(espiao_da_camada SHARED ${CMAKE_SOURCE_DIR}/tests/windows/espiao_da_camada.cpp)
  set_target_properties(espiao_da_camada PROPERTIES PREFIX "")
  target_link_libraries(espiao_da_camada PRIVATE user32 gdi32)
  add_test(NAME sobre_o_jogo_no_wine COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/sobre_o_jogo_no_wine.sh
           ${CMAKE_SOURCE_DIR}/cmake/wine.sh ${QUELMO_PREFIXO_DO_WINE} $<TARGET_FILE:quelmo>
           $<TARGET_FILE:jogo_substituto> $<TARGET_FILE:espiao_da_camada>)
  set_tests_properties(sobre_o_jogo_no_wine PROPERTIES TIMEOUT 600 RUN_SERIAL ON)

  # quelmo-windows.zip (scripts/pacote_windows.sh), made again in a folder of the test's own.
  add_test(NAME pacote_windows COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/pacote_windows.sh
           ${CMAKE_SOURCE_DIR}/cmake/wine.sh ${QUELMO_PREFIXO_DO_WINE} $<TARGET_FILE:quelmo> ${CMAKE_SOURCE_DIR})
  set_tests_properties(pacote_windows PROPERTIES TIMEOUT 600 RUN_SERIAL ON)
  # The WebView2 SDK's restore takes only the pinned package, and says what is missing without dotnet.
  add_test(NAME sdk_do_webview2 COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/sdk_do_webview2.sh ${CMAKE_SOURCE_DIR}
           ${QUELMO_WEBVIEW2_SDK})
  # The released zip is refused without its real settings.
  add_test(NAME pacote_oficial_recusado COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/pacote_oficial.sh ${CMAKE_SOURCE_DIR})
endif()
include(${CMAKE_SOURCE_DIR}/cmake/windows_nvidia.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/windows_partida.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/windows_instalador.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/windows_intel.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/windows_amd.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/windows_webview2.cmake)
