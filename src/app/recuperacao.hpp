#pragma once
// Start-up recovery of interrupted work. Features that change the machine for a while leave a
// marker file while they run; if the program ended in the middle, the next start finds the marker
// and undoes the work through the feature's own operation. One background task, eight steps in a
// fixed order, the log as its only output.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/textos.hpp"
#include "comandos/desfecho_da_etapa.hpp"

namespace quelmo::app {

class Execucao;

class RuntimeDeTarefas;

// A work whose undo failed keeps its marker for the next start, but not for ever: after this many
// starts in a row that failed on the same marker, the marker is set aside.
inline constexpr std::uint32_t MAXIMO_DE_TENTATIVAS = 3;

// Markers, relative to the data folder.
inline constexpr std::string_view MARCADOR_DO_TESTE_DO_MOTOR = "energia\\teste_em_andamento";
inline constexpr std::string_view MARCADOR_DA_PROVA_ALTERNADA = "prova_alternada_em_andamento.txt";
inline constexpr std::string_view MARCADOR_DA_ESCALA = "escala_janela.json";
inline constexpr std::string_view MARCADOR_DA_PROVA_DO_TURBO = "turbo_prova_em_andamento.json";
inline constexpr std::string_view MARCADOR_DA_TRAVADA = "teste_da_travada.json";
// Consecutive failed starts per marker.
inline constexpr std::string_view ARQUIVO_DE_TENTATIVAS = "recuperacao_tentativas.json";

// Ok("…"), Ok(()) or Err("…"), the text quoted with \" \\ and control characters escaped.
std::string em_forma_de_resultado(const DesfechoDaEtapa& desfecho);
std::string entre_aspas_escapado(std::string_view texto);

using base::e_guid;

// The alternating proof's marker holds the GUID of the plan to put back. Only a GUID reaches
// powercfg; anything else is nothing to do and the marker goes. A failed activation keeps the marker.
// In safe mode nothing is switched and the marker waits.
DesfechoDaEtapa reativar_plano_da_prova_alternada(bool modo_seguro);

// The operations behind the steps, replaceable by tests.
struct EtapasDaRecuperacao {
  std::function<DesfechoDaEtapa()> teste_do_motor;   // desfazer_teste_interrompido
  std::function<DesfechoDaEtapa()> prova_alternada;  // reativar_plano_da_prova_alternada
  std::function<void()> cursor;                      // the system mouse pointer shown again
  std::function<DesfechoDaEtapa()> escala;           // devolver_janela_da_escala
  std::function<DesfechoDaEtapa()> prova_do_turbo;   // desfazer_prova_do_turbo_interrompida
  std::function<DesfechoDaEtapa()> travada;          // devolver_anotacao_da_travada
  std::function<DesfechoDaEtapa()> prova_da_placa;   // devolver_prova_da_placa_interrompida
  std::function<DesfechoDaEtapa()> captura;          // encerrar_captura_deixada, run first
};
EtapasDaRecuperacao etapas_da_recuperacao(Execucao& execucao);

// The task body: the eight steps, each on the blocking pool and awaited before the next.
void recuperar_trabalho_interrompido(Execucao& execucao);
void recuperar_trabalho_interrompido(const EtapasDaRecuperacao& etapas, RuntimeDeTarefas& rt);

// Puts the task's body into the roster of background pieces.
void registrar_recuperacao(Execucao& execucao);

}  // namespace quelmo::app
