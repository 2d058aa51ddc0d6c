#include "medicao/captura.hpp"

#include "medicao/presentmon.hpp"

namespace quelmo::medicao {

Resultado<ResumosDaCaptura> medir_com_presentmon(std::uint32_t pid, std::string nome, std::uint32_t segundos) {
  Resultado<ResumosDaCaptura> r = falha(std::string());
  auto c = capturar_presentmon_e_usar(pid, segundos,
                                      [&](const CapturaDoPresentMon& captura) { r = resumir_captura(captura, nome, pid); });
  if (!c) return falha(c.error());
  return r;
}

Resultado<CadeiaMedida> medir_cadeia_principal(std::optional<std::int64_t> frequencia_qpc, std::string nome,
                                               std::uint32_t segundos, std::uint32_t pid) {
  Resultado<CadeiaMedida> r = falha(std::string());
  auto c = capturar_presentmon_e_usar(pid, segundos, [&](const CapturaDoPresentMon& captura) {
    r = resumir_cadeia_principal(captura, frequencia_qpc, nome, pid);
  });
  if (!c) return falha(c.error());
  return r;
}

}  // namespace quelmo::medicao
