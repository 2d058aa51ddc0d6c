/*
 * Builds the table of commands once and gives every caller the same constant copy. Each area's
 * registration function adds its commands to one local table, which is checked for defects before
 * it is handed out. Two areas need something from this layer: optimisation takes the
 * undo-everything neighbours and support takes the shell's state, so one-argument overloads here
 * supply them and let both be registered like the rest.
 */
#include "app/registro_de_comandos.hpp"

#include <cstdio>
#include <cstdlib>

#include "app/pagina.hpp"
#include "app/restaurar_tudo.hpp"
#include "app/sessao.hpp"
#include "comandos/comandos.hpp"

namespace quelmo::app {

namespace {
relatorios::EstadoDaCasca estado_da_casca() {
  // One call supplies both safe-mode fields, which are the values of this moment, not those of the
  // start.
  const ModoSeguro seguro = estado_do_modo_seguro();
  relatorios::EstadoDaCasca casca;
  casca.abertura_ms = abertura_da_pagina().tempo_de_abertura();
  casca.quedas_seguidas = seguro.quedas_seguidas;
  casca.modo_seguro = seguro.ativo;
  return casca;
}
}  // namespace

// Passes the function itself, not its result, so this line builds no neighbours. The two-argument
// call picks the other overload and does not come back here.
void registrar_comandos_de_otimizacao(TabelaDeComandos& t) { registrar_comandos_de_otimizacao(t, vizinhos_do_restaurar_tudo); }
void registrar_comandos_de_suporte(TabelaDeComandos& t) { registrar_comandos_de_suporte(t, estado_da_casca); }

const TabelaDeComandos& tabela_de_comandos() {
  // A local static is initialised on the first call, and the language makes other threads arriving
  // meanwhile wait for it. The registration functions must therefore not call tabela_de_comandos
  // themselves, as that would re-enter the unfinished initialisation.
  static const TabelaDeComandos tabela = [] {
    TabelaDeComandos t;
    registrar_comandos_do_app(t);
    registrar_comandos_de_ajustes(t);
    registrar_comandos_de_aplicar_ajustes(t);
    registrar_comandos_de_mudancas(t);
    registrar_comandos_de_hardware(t);
    registrar_comandos_de_jogos(t);
    registrar_comandos_de_arquivos_de_jogos(t);
    registrar_comandos_de_biblioteca(t);
    registrar_comandos_de_medicao(t);
    registrar_comandos_de_otimizacao(t);
    registrar_comandos_de_catalogo_de_mudancas(t);
    registrar_comandos_de_modo_jogo(t);
    registrar_comandos_de_troca_de_hz(t);
    registrar_comandos_de_monitores(t);
    registrar_comandos_de_placa_e_memoria(t);
    registrar_comandos_de_bios(t);
    registrar_comandos_de_prova(t);
    registrar_comandos_de_provas(t);
    registrar_comandos_de_monitor(t);
    registrar_comandos_de_retratos(t);
    registrar_comandos_do_fivem(t);
    registrar_comandos_de_explicacao(t);
    registrar_comandos_de_desempenho(t);
    registrar_comandos_do_driver(t);
    registrar_comandos_de_energia(t);
    registrar_comandos_de_energia_de_jogo(t);
    registrar_comandos_de_calibracao(t);
    registrar_comandos_de_passos_de_energia(t);
    registrar_comandos_do_gerador(t);
    registrar_comandos_de_nucleos(t);
    registrar_comandos_do_turbo(t);
    registrar_comandos_de_cores(t);
    registrar_comandos_de_framegen(t);
    registrar_comandos_do_frame_boost(t);
    registrar_comandos_de_rede(t);
    registrar_comandos_de_ajudas_de_rede(t);
    registrar_comandos_de_testes_de_rede(t);
    registrar_comandos_de_suporte(t);
    registrar_comandos_de_diagnostico(t);
    registrar_comandos_de_relatorio(t);
    registrar_comandos_de_latencia(t);
    registrar_comandos_de_travadas(t);
    registrar_comandos_de_manutencao(t);
    registrar_comandos_do_overlay(t);
    registrar_comandos_da_comunidade(t);
    // A wiring fault of the build, not something to serve around: each one named, then no program.
    const auto defeitos = t.defeitos();
    for (const auto& d : defeitos) std::fprintf(stderr, "tabela de comandos: %s\n", d.c_str());
    if (!defeitos.empty()) std::abort();
    return t;
  }();
  return tabela;
}

}  // namespace quelmo::app
