// The quick bottleneck's counter script, answered from the same load model as the performance
// counters: the main card's 3D engines summed, the most dedicated memory any card uses (both null
// without a card), the disks' percent time. Fault rule "script.gargalo" ("*"): a code makes the
// script fail, an output effect prints that text instead (null members, say).
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "scripts/gargalo_ps.hpp"
#include "simulado/hardware/contadores_simulados.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::so::simulado {
namespace {

std::uint32_t contadores_do_gargalo(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  if (auto f = m.falha_para("script.gargalo", "*")) {
    if (f->tipo == EfeitoDeFalha::Tipo::Saida) {
      saida.escrever_texto(f->saida);
      return f->codigo_de_saida;
    }
    if (f->tipo == EfeitoDeFalha::Tipo::Travar) m.travar();
    saida.escrever_erro_texto("Get-CimInstance : Falha genérica\r\n");
    return 1;
  }
  const HardwareSimulado h = ler_hardware(m);
  const auto agora = m.agora_utc_ns();
  const CargaDaMaquina c = m.consultar([&](const EstadoDaMaquina& e) { return carga_da_maquina(e, h, agora); });
  // A machine without a card has no GPU counters: the script prints null for both.
  std::string gpu_e_vram = "\"Gpu\":null,\"VramMb\":null";
  if (!h.placas.empty()) {
    double gpu = 0;
    for (const auto& motor : c.motores)
      if (motor.tipo == "3D") gpu += motor.pct;
    double vram = 0;
    for (const auto& p : c.placas) vram = std::max(vram, p.vram_usada_mb);
    gpu_e_vram = fmt::format("\"Gpu\":{},\"VramMb\":{}", std::min(100.0, gpu), std::round(vram));
  }
  saida.escrever_texto(fmt::format("{{{},\"Disco\":{}}}\r\n", gpu_e_vram, std::min(100.0, c.disco_ocupado_pct)));
  return 0;
}

}  // namespace

void registrar_substituto_gargalo() {
  registrar_script(std::string(monitor::ID_SCRIPT_DO_GARGALO), std::string(monitor::SCRIPT_DO_GARGALO),
                   contadores_do_gargalo);
}

}  // namespace quelmo::so::simulado
