// The processor-limit queries answered from the machine: the battery from the chassis and the power
// source, the "_Total" counters record and the thermal log from the machine's counters state.
#include <fmt/format.h>

#include <algorithm>
#include <functional>

#include "scripts/limite_do_processador_ps.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/registro_de_eventos.hpp"
#include "simulado/processos/ferramentas.hpp"

namespace quelmo::so::simulado {
namespace {

std::uint32_t status_da_bateria(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const HardwareSimulado h = ler_hardware(m);
  const bool na_tomada = m.consultar([](const EstadoDaMaquina& e) { return e.energia.na_tomada; });
  // BatteryStatus 1 is discharging, 2 on mains; the script prints 2 itself when there is no battery.
  saida.escrever_texto(h.baterias > 0 && !na_tomada ? "1\r\n" : "2\r\n");
  return 0;
}

std::uint32_t contadores_do_processador(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const auto texto = m.consultar([](const EstadoDaMaquina& e) -> std::string {
    const auto& c = e.contadores;
    // Without the counter registry the class finds nothing, and ConvertTo-Json of nothing prints null.
    if (!c.pdh) return "null";
    return fmt::format(R"({{"PercentofMaximumFrequency":{},"PerformanceLimitFlags":{},"PercentPerformanceLimit":{}}})",
                       c.frequencia_maxima_pct, c.flags_de_limite, c.limite_pct);
  });
  saida.escrever_texto(texto + "\r\n");
  return 0;
}

std::uint32_t eventos_termicos(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const std::int64_t agora = m.agora_utc_ns();
  const std::int64_t inicio = agora - std::int64_t{30} * 86400 * 1'000'000'000;
  // Texts of the format "s" sort as the times they write.
  const std::string desde = em_formato_s(inicio / 1'000'000'000 + m.relogio().deslocamento_local_s(inicio));
  std::vector<std::string> eventos = m.consultar([](const EstadoDaMaquina& e) { return e.contadores.eventos_termicos; });
  std::erase_if(eventos, [&](const std::string& quando) { return quando < desde; });
  std::sort(eventos.begin(), eventos.end(), std::greater<>());
  if (eventos.size() > 40) eventos.resize(40);
  std::string r = "[";
  for (const auto& quando : eventos) r += fmt::format(R"({}{{"when":"{}"}})", r.size() > 1 ? "," : "", quando);
  saida.escrever_texto(r + "]\r\n");
  return 0;
}

}  // namespace

void registrar_substitutos_do_limite_do_processador() {
  namespace s = relatorios::scripts;
  registrar_script(std::string(s::ID_STATUS_DA_BATERIA), std::string(s::STATUS_DA_BATERIA), status_da_bateria);
  registrar_script(std::string(s::ID_CONTADORES_DO_PROCESSADOR), std::string(s::CONTADORES_DO_PROCESSADOR),
                   contadores_do_processador);
  registrar_script(std::string(s::ID_EVENTOS_TERMICOS), std::string(s::EVENTOS_TERMICOS), eventos_termicos);
}

}  // namespace quelmo::so::simulado
