# The WebView2 window under Wine, where no runtime runs: a WebView2Loader.dll of the tests' own
# (tests/windows/substituto_do_webview2.cpp) stands in for the SDK's, with the same exports, and
# records what quelmo.exe asks of the runtime; controle_do_webview2.exe raises the runtime's events
# through it and acts on the window from outside, as a person would.
if(QUELMO_PROGRAMA)
  set(cabecalhos_do_webview2 ${QUELMO_WEBVIEW2_SDK}/build/native/include ${CMAKE_SOURCE_DIR}/src/so/win32/webview2)
  add_library(substituto_do_webview2 SHARED ${CMAKE_SOURCE_DIR}/tests/windows/substituto_do_webview2.cpp)
  # Beside nothing else: the build's own WebView2Loader.dll is the SDK's.
  set_target_properties(substituto_do_webview2 PROPERTIES PREFIX "" OUTPUT_NAME WebView2Loader
                        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/substituto_do_webview2)
  target_include_directories(substituto_do_webview2 SYSTEM PRIVATE ${cabecalhos_do_webview2})
  target_link_libraries(substituto_do_webview2 PRIVATE ole32 uuid user32)

  add_executable(controle_do_webview2 ${CMAKE_SOURCE_DIR}/tests/windows/controle_do_webview2.cpp)
  target_link_options(controle_do_webview2 PRIVATE -municode)
  target_include_directories(controle_do_webview2 SYSTEM PRIVATE ${cabecalhos_do_webview2})
  target_link_libraries(controle_do_webview2 PRIVATE ole32 uuid user32)

  # The stand-in alone, driven by a host of the test's own: its exports against the SDK's loader, what
  # it records and what it raises.
  add_test(NAME substituto_do_webview2 COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/substituto_do_webview2_no_wine.sh
           ${CMAKE_SOURCE_DIR}/cmake/wine.sh ${QUELMO_PREFIXO_DO_WINE} $<TARGET_FILE:controle_do_webview2>
           $<TARGET_FILE:substituto_do_webview2> ${QUELMO_WEBVIEW2_SDK}/build/native/x64/WebView2Loader.dll)
  set_tests_properties(substituto_do_webview2 PROPERTIES TIMEOUT 300 RUN_SERIAL ON)

  # quelmo.exe as a player starts it, the stand-in beside it.
  add_test(NAME janela_webview2_no_wine COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/janela_webview2_no_wine.sh
           ${CMAKE_SOURCE_DIR}/cmake/wine.sh ${QUELMO_PREFIXO_DO_WINE} $<TARGET_FILE:quelmo>
           $<TARGET_FILE:substituto_do_webview2> $<TARGET_FILE:controle_do_webview2> $<TARGET_FILE:jogo_substituto>
           $<BOOL:${QUELMO_OFICIAL}>)
  set_tests_properties(janela_webview2_no_wine PROPERTIES TIMEOUT 900 RUN_SERIAL ON)
endif()
