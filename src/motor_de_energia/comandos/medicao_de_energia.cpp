/*
 * Gives the measuring machine its process finder and CPU and GPU load sampler as two callbacks
 * over gerador and monitor, so the engine's measuring code includes neither.
 */
#include "motor_de_energia/comandos/medicao_de_energia.hpp"

#include "gerador/processo_pelo_nome.hpp"
#include "monitor/gargalo_rapido.hpp"

namespace quelmo::app {

motor_de_energia::FerramentasDeMedicao ferramentas_de_medicao_de_energia() {
  namespace me = motor_de_energia;
  return me::ferramentas_da_maquina(
      [](std::string_view nome) -> std::optional<me::ProcessoMedido> {
        auto p = gerador::achar_processo_pelo_nome(nome);
        // medir_candidato turns this empty answer into its refusal that asks for the game to be
        // opened.
        if (!p) return std::nullopt;
        return me::ProcessoMedido{p->pid, p->nome};
      },
      [](std::uint64_t segundos) -> std::optional<me::UsoDuranteOJogo> {
        const auto a = monitor::sample_bottleneck(segundos);
        return me::UsoDuranteOJogo{a.cpu_total, a.gpu_percent};
      });
}

}  // namespace quelmo::app
