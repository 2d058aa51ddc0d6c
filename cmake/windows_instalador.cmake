# The Windows installer (windows/instalador.nsi, built by scripts/pacote_windows.sh with makensis) and
# its test under Wine. The facts it needs come from where the program has them, written once here into
# build-windows/instalador.nsh: the versions, the icon, the data folder's and the result file's names,
# the undo-everything start's switches and exit codes.
function(quelmo_valor_do_fonte arquivo nome saida)
  file(STRINGS ${CMAKE_SOURCE_DIR}/${arquivo} linha REGEX " ${nome} = ")
  string(REGEX MATCH " ${nome} = \"?([^\";\\]+)" achado "${linha}")
  set(valor "${CMAKE_MATCH_1}")
  if(NOT achado)
    message(FATAL_ERROR "${arquivo}: sem ${nome}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${arquivo})
  set(${saida} "${valor}" PARENT_SCOPE)
endfunction()

if(QUELMO_PROGRAMA)
  set(definicoes "; Written by cmake/windows_instalador.cmake.\n")
  foreach(par "VERSAO_EXIBIDA|${QUELMO_VERSAO_EXIBIDA}" "VERSAO_DO_ARQUIVO|${PROJECT_VERSION}" "ICONE|${QUELMO_ICONE}")
    string(REPLACE "|" ";" par "${par}")
    list(GET par 0 nome)
    list(GET par 1 valor)
    string(APPEND definicoes "!define ${nome} \"${valor}\"\n")
  endforeach()
  foreach(fato "src/so/pastas.hpp|NOME_DA_PASTA_DE_DADOS|PASTA_DE_DADOS"
               "src/mudancas/restaurar_tudo.hpp|ARQUIVO_DO_RESULTADO|ARQUIVO_DO_RESULTADO"
               "src/app/inicio.cpp|ARG_RESTAURAR_TUDO|ARG_RESTAURAR_TUDO" "src/app/inicio.cpp|ARG_DADOS|ARG_DADOS"
               "src/mudancas/restaurar_tudo.hpp|CODIGO_TUDO_VOLTOU|CODIGO_TUDO_VOLTOU"
               "src/mudancas/restaurar_tudo.hpp|CODIGO_ALGO_NAO_VOLTOU|CODIGO_ALGO_NAO_VOLTOU"
               "src/mudancas/restaurar_tudo.hpp|CODIGO_SEM_ADMINISTRADOR|CODIGO_SEM_ADMINISTRADOR"
               "src/mudancas/restaurar_tudo.hpp|CODIGO_PROGRAMA_ABERTO|CODIGO_PROGRAMA_ABERTO"
               "src/mudancas/restaurar_tudo.hpp|CODIGO_OUTRA_CONTA|CODIGO_OUTRA_CONTA"
               "src/mudancas/restaurar_tudo.hpp|CODIGO_RECUSADO|CODIGO_RECUSADO")
    string(REPLACE "|" ";" fato "${fato}")
    list(GET fato 0 arquivo)
    list(GET fato 1 nome)
    list(GET fato 2 define)
    quelmo_valor_do_fonte(${arquivo} ${nome} valor)
    string(APPEND definicoes "!define ${define} \"${valor}\"\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/instalador.nsh CONTENT "${definicoes}" @ONLY)

  # Installed silently, the program started from where it went, one change made and the silent
  # uninstall's undo of it, with the stand-ins Wine lacks: powercfg.exe, and the reader of the
  # program's message box.
  add_executable(leitor_de_aviso ${CMAKE_SOURCE_DIR}/tests/windows/leitor_de_aviso.cpp)
  target_link_options(leitor_de_aviso PRIVATE -municode)
  target_link_libraries(leitor_de_aviso PRIVATE user32)
  add_executable(powercfg_substituto ${CMAKE_SOURCE_DIR}/tests/windows/powercfg_substituto.cpp)
  target_link_options(powercfg_substituto PRIVATE -municode)
  add_test(NAME instalador_no_wine COMMAND bash ${CMAKE_SOURCE_DIR}/tests/windows/instalador_no_wine.sh
           ${CMAKE_SOURCE_DIR}/cmake/wine.sh ${QUELMO_PREFIXO_DO_WINE} $<TARGET_FILE:quelmo> ${CMAKE_SOURCE_DIR}
           $<TARGET_FILE:leitor_de_aviso> $<TARGET_FILE:powercfg_substituto>)
  set_tests_properties(instalador_no_wine PROPERTIES TIMEOUT 600 RUN_SERIAL ON)
endif()
