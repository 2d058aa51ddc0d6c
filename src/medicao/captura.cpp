#include "medicao/captura.hpp"

#include "medicao/presentmon.hpp"

namespace quelmo::medicao {

Resultado<ResumosDaCaptura> medir_com_presentmon(std::uint32_t pid, std::string nome, std::uint32_t segundos) {
  auto captura = capturar_presentmon(pid, segundos);
  if (!captura) return falha(captura.error());
  return resumir_captura(*captura, std::move(nome), pid);
}

Resultado<CadeiaMedida> medir_cadeia_principal(std::optional<std::int64_t> frequencia_qpc, std::string nome,
                                               std::uint32_t segundos, std::uint32_t pid) {
  auto captura = capturar_presentmon(pid, segundos);
  if (!captura) return falha(captura.error());
  return resumir_cadeia_principal(*captura, frequencia_qpc, std::move(nome), pid);
}

}  // namespace quelmo::medicao
