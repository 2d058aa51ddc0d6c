#include "relatorios/levantamento.hpp"

#include "relatorios/verificacoes_da_maquina.hpp"

namespace quelmo::relatorios {

Resultado<LevantamentoDaMaquina> levantar_dados_da_maquina() {
  LevantamentoDaMaquina l;
  // One probe after the other: each starts only when the previous one has answered.
  l.inicializacao = examinar_inicializacao();
  l.limite_do_processador = diagnostico::examinar_limite_do_processador();
  l.disco_e_bateria = examinar_disco_e_bateria();
  l.memoria_e_paginacao = examinar_memoria_e_paginacao();
  l.navegadores = levantar_navegadores();
  l.programas_de_inicializacao = manutencao::read_startup_entries();
  auto d = diagnosticar_maquina();
  if (!d) return std::unexpected(std::move(d.error()));
  l.diagnostico = std::move(*d);
  return l;
}

}  // namespace quelmo::relatorios
