#pragma once
// Whether this machine can take the product plan, and who really steers the processor's clock. It
// reads only; every probe that cannot run shows in its own flag or warning, never as a failure.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acesso/resumo_do_sistema.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"
#include "energia/powercfg.hpp"

namespace quelmo::energia {

enum class GovernoDoProcessador : std::uint8_t { OProcessador, OWindows, NaoDeuParaLer };
std::string_view nome_do_governo(GovernoDoProcessador g);

struct DiagnosticoDeEnergia {
  acesso::TipoDaMaquina maquina;
  bool elevado = false;
  bool powercfg_responde = false;
  bool planos_legiveis = false;
  std::vector<PlanoDaLista> planos;
  bool plano_quelmo_existe = false;
  bool registro_de_energia_legivel = false;
  std::uint32_t ajustes_suportados = 0;
  std::uint32_t ajustes_totais = 0;
  std::vector<std::string> ajustes_ausentes;
  GovernoDoProcessador governo = GovernoDoProcessador::NaoDeuParaLer;
  std::string explicacao_do_governo;
  std::vector<std::string> avisos;
};

// The autonomous-mode AC index: 1 the processor, 0 Windows, anything else or nothing unreadable.
GovernoDoProcessador governo_pelo_indice(std::optional<std::uint32_t> autonomo);
// The Intel Core generation from an "iN-" model number of 4 or 5 digits ("i7-8700" 8, "i7-12700" 12).
std::optional<std::uint32_t> geracao_intel_pelo_nome(std::string_view nome);
// The governor's text followed by the note for this processor's maker and generation.
std::string explicar_o_governo(GovernoDoProcessador g, const acesso::TipoDaMaquina& maquina);

// Blocking: runs powercfg and reads the registry.
DiagnosticoDeEnergia diagnosticar_energia();

}  // namespace quelmo::energia

QUELMO_VARIANTES(quelmo::energia::GovernoDoProcessador, "OProcessador", "OWindows", "NaoDeuParaLer");
QUELMO_DESCRICAO(quelmo::energia::DiagnosticoDeEnergia) {
  static inline const auto campos = std::tuple{
      campo("maquina", &R::maquina),
      campo("elevado", &R::elevado),
      campo("powercfg_responde", &R::powercfg_responde),
      campo("planos_legiveis", &R::planos_legiveis),
      escrito<R>("planos",
                 [](const R& d) {
                   JsonOrdenado planos = JsonOrdenado::array();
                   for (const auto& p : d.planos) planos.push_back(JsonOrdenado::array({p.guid, p.nome}));
                   return planos;
                 }),
      campo("plano_quelmo_existe", &R::plano_quelmo_existe),
      campo("registro_de_energia_legivel", &R::registro_de_energia_legivel),
      campo("ajustes_suportados", &R::ajustes_suportados),
      campo("ajustes_totais", &R::ajustes_totais),
      campo("ajustes_ausentes", &R::ajustes_ausentes),
      escrito<R>("processo_64_bits", [](const R&) { return JsonOrdenado(true); }),
      campo("governo_do_processador", &R::governo),
      campo("explicacao_do_governo", &R::explicacao_do_governo),
      campo("avisos", &R::avisos),
  };
};
