#include <chrono>
#include <nlohmann/json.hpp>

#include "acesso/sondas.hpp"
#include "comandos/comandos.hpp"
#include "hardware/comandos.hpp"
#include "comandos/tarefas.hpp"
#include "hardware/diagnostico_de_tela.hpp"
#include "hardware/edid.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// Registry reads only: the limit just keeps a stuck registry from holding the page for good.
constexpr so::Duracao LIMITE_DAS_TELAS = std::chrono::hours(1);

JsonOrdenado monitor_para_json(const acesso::MonitorAtivo& m) {
  JsonOrdenado j = JsonOrdenado::object();
  j["dispositivo"] = m.dispositivo;
  j["descricao"] = m.descricao;
  j["principal"] = m.principal;
  j["largura"] = m.largura;
  j["altura"] = m.altura;
  j["hz_atual"] = m.hz_atual;
  j["hz_disponiveis"] = m.hz_disponiveis;
  j["adaptador"] = m.adaptador;
  return j;
}

Resultado<JsonOrdenado> monitores(ContextoDoComando&) {
  JsonOrdenado r = JsonOrdenado::array();
  for (const auto& m : acesso::listar_monitores(/*com_nomes=*/true)) r.push_back(monitor_para_json(m));
  return r;
}

Resultado<JsonOrdenado> vrr_dos_monitores(ContextoDoComando&) {
  auto telas = rodar_bloqueante("vrr_dos_monitores", LIMITE_DAS_TELAS, [] { return hardware::listar_telas(); });
  if (!telas) return falha("Falha ao ler os monitores: " + telas.error());
  JsonOrdenado r = JsonOrdenado::array();
  for (const auto& t : *telas) r.push_back(hardware::edid_do_monitor_para_json(t));
  return r;
}

Resultado<JsonOrdenado> tela_diagnostico(ContextoDoComando&) { return hardware::diagnosticar_telas(); }

}  // namespace

void registrar_comandos_de_monitores(TabelaDeComandos& t) {
  t.registrar("monitores", monitores);
  t.registrar("vrr_dos_monitores", vrr_dos_monitores);
  t.registrar("tela_diagnostico", tela_diagnostico);
}

}  // namespace quelmo::app
