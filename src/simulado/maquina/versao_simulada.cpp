/*
 * Changes the simulated machine's driver or Windows version from text a person typed. The text is
 * checked in full before the machine is touched, so a malformed value leaves the state as it was.
 * The new numbers are then written inside one mudar() call, and the caller gets none on success or
 * a Portuguese message to show.
 */
#include "simulado/maquina/versao_simulada.hpp"

#include <fmt/format.h>

#include <charconv>

#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

std::optional<std::uint32_t> numero_de_versao(std::string_view s) {
  std::uint32_t n = 0;
  if (s.empty()) return std::nullopt;
  // from_chars stops at the first non-digit and still reports success, so the end pointer must be
  // checked too: "12a" is refused, as are signs, spaces and numbers beyond 32 bits.
  const auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (erro != std::errc() || fim != s.data() + s.size()) return std::nullopt;
  return n;
}

bool quatro_partes(std::string_view v) {
  for (int i = 0; i < 4; ++i) {
    const auto ponto = v.find('.');
    // A dot must follow the first three parts and be absent after the fourth, so "1.2.3" fails at
    // i = 2 and "1.2.3.4.5" at i = 3.
    if ((ponto == std::string_view::npos) != (i == 3)) return false;
    const auto parte = v.substr(0, ponto);
    const auto n = numero_de_versao(parte);
    if (!n || *n > 0xFFFF) return false;
    v = ponto == std::string_view::npos ? std::string_view() : v.substr(ponto + 1);
  }
  return true;
}

}  // namespace

std::optional<std::string> mudar_versao(Maquina& maquina, std::string_view campo, std::string_view valor) {
  if (campo == "driver") {
    if (!quatro_partes(valor)) return fmt::format("versão do driver inválida: {} (quatro números, como 32.0.15.6094)", valor);
    const HardwareSimulado h = ler_hardware(maquina);
    auto r = maquina.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      for (const auto& p : h.placas)
        definir_valor(e.registro, Raiz::HKLM, fmt::format("{}\\{}", CHAVE_DA_CLASSE_DE_VIDEO, p.classe), "DriverVersion",
                      valor_sz(valor));
      return {};
    });
    if (!r) return fmt::format("não foi possível gravar a máquina (código {})", r.error());
    return std::nullopt;
  }
  if (campo == "windows") {
    const auto ponto = valor.find('.');
    const auto build = numero_de_versao(valor.substr(0, ponto));
    // "26100" alone sets the revision to 0, while "26100." is refused because the part after the
    // dot is empty.
    const auto revisao = ponto == std::string_view::npos ? std::optional<std::uint32_t>(0) : numero_de_versao(valor.substr(ponto + 1));
    if (!build || !revisao) return fmt::format("build do Windows inválido: {} (como 26100 ou 26100.2605)", valor);
    auto r = maquina.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      // The state's own fields and the registry values are changed together so that both ways of
      // reading the version agree.
      e.windows.build = *build;
      e.windows.revisao = *revisao;
      const std::string cv = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)";
      definir_valor(e.registro, Raiz::HKLM, cv, "CurrentBuild", valor_sz(std::to_string(*build)));
      definir_valor(e.registro, Raiz::HKLM, cv, "CurrentBuildNumber", valor_sz(std::to_string(*build)));
      definir_valor(e.registro, Raiz::HKLM, cv, "UBR", valor_dword(*revisao));
      return {};
    });
    if (!r) return fmt::format("não foi possível gravar a máquina (código {})", r.error());
    return std::nullopt;
  }
  return fmt::format("campo desconhecido: {} (driver ou windows)", campo);
}

}  // namespace quelmo::so::simulado
