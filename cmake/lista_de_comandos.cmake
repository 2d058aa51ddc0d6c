# The page commands' list (src/comandos/lista_de_comandos.json) read into comandos/lista_de_comandos.hpp
# at build time by scripts/lista_de_comandos.py; `alvo` carries the generated folder to everything built
# on it, and their sources wait for the header. The step is a target of its own: as a source of `alvo`
# it would first wait for every library `alvo` links.
set(QUELMO_PASTA_DA_LISTA ${CMAKE_BINARY_DIR}/gerado/incluir)
function(quelmo_lista_de_comandos alvo)
  find_program(QUELMO_PYTHON3 python3 REQUIRED)
  set(lista ${CMAKE_SOURCE_DIR}/src/comandos/lista_de_comandos.json)
  set(gerador ${CMAKE_SOURCE_DIR}/scripts/lista_de_comandos.py)
  set(cabecalho ${QUELMO_PASTA_DA_LISTA}/comandos/lista_de_comandos.hpp)
  add_custom_command(OUTPUT ${cabecalho} COMMAND ${QUELMO_PYTHON3} ${gerador} ${lista} ${cabecalho}
                     DEPENDS ${gerador} ${lista} COMMENT "A lista de comandos" VERBATIM)
  add_custom_target(lista_de_comandos DEPENDS ${cabecalho})
  add_dependencies(${alvo} lista_de_comandos)
  target_include_directories(${alvo} PUBLIC ${QUELMO_PASTA_DA_LISTA})
endfunction()
