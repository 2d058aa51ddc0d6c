#include <nlohmann/json.hpp>

#include "acesso/sondas.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "hardware/comandos/registro.hpp"
#include "hardware/compatibilidade.hpp"
#include "hardware/perfil.hpp"
#include "hardware/sonda.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

Resultado<JsonOrdenado> hardware_perfil(ContextoDoComando& ctx) {
  auto atualizar = ctx.argumentos.ler<bool>("atualizar");
  if (!atualizar) return std::unexpected(std::move(atualizar.error()));
  const hardware::PerfilDeHardware p =
      *atualizar ? hardware::ler_perfil_de_hardware() : hardware::perfil_de_hardware_recente();
  return json::escrever(p);
}

Resultado<JsonOrdenado> hardware_ultimo(ContextoDoComando&) {
  if (auto p = hardware::ler_hardware_json()) return json::escrever(*p);
  return JsonOrdenado(nullptr);
}

Resultado<JsonOrdenado> get_hardware_profile(ContextoDoComando&) {
  const acesso::ResumoDeHardware r = acesso::resumo_de_hardware();
  JsonOrdenado j = JsonOrdenado::object();
  switch (r.disco_do_sistema) {
    case acesso::TipoDeDisco::Ssd: j["storage"] = "SSD"; break;
    case acesso::TipoDeDisco::Hdd: j["storage"] = "HD mecânico"; break;
    case acesso::TipoDeDisco::Desconhecido: j["storage"] = "não identificado"; break;
  }
  j["total_ram_gb"] = r.memoria_gb;
  j["logical_cores"] = r.processadores_logicos;
  j["cpu_name"] = r.processador;
  j["gpu_name"] = r.placa_de_video;
  return j;
}

Resultado<JsonOrdenado> compatibilidade(ContextoDoComando&) { return hardware::compatibilidade_da_maquina(); }

}  // namespace

void registrar_comandos_de_hardware(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, hardware_perfil, hardware_ultimo, get_hardware_profile, compatibilidade);
}

}  // namespace quelmo::app
