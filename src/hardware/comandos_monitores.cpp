#include <chrono>
#include <nlohmann/json.hpp>

#include "acesso/sondas.hpp"
#include "base/registro.hpp"
#include "comandos/comandos.hpp"
#include "comandos/tarefas.hpp"
#include "hardware/comandos/registro.hpp"
#include "hardware/diagnostico_de_tela.hpp"
#include "hardware/edid.hpp"

// Written only by this answer, so described here rather than beside the probe.
QUELMO_DESCRICAO(quelmo::acesso::MonitorAtivo) {
  static inline const auto campos = std::tuple{
      campo("dispositivo", &R::dispositivo),
      campo("descricao", &R::descricao),
      campo("principal", &R::principal),
      campo("largura", &R::largura),
      campo("altura", &R::altura),
      campo("hz_atual", &R::hz_atual),
      campo("hz_disponiveis", &R::hz_disponiveis),
      campo("adaptador", &R::adaptador),
  };
};

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// Registry reads only: the limit just keeps a stuck registry from holding the page for good.
constexpr so::Duracao LIMITE_DAS_TELAS = std::chrono::hours(1);

Resultado<JsonOrdenado> monitores(ContextoDoComando&) {
  return json::escrever(acesso::listar_monitores(/*com_nomes=*/true));
}

Resultado<JsonOrdenado> vrr_dos_monitores(ContextoDoComando&) {
  auto telas = rodar_bloqueante("vrr_dos_monitores", LIMITE_DAS_TELAS, [] { return hardware::listar_telas(); });
  if (!telas) return falha("Falha ao ler os monitores: " + telas.error());
  return json::escrever(*telas);
}

Resultado<JsonOrdenado> tela_diagnostico(ContextoDoComando&) { return hardware::diagnosticar_telas(); }

}  // namespace

void registrar_comandos_de_monitores(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, monitores, vrr_dos_monitores, tela_diagnostico);
}

}  // namespace quelmo::app
