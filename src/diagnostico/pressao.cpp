/*
 * Stores and restores the hourly memory window kept in pressao.json. Writing goes through the
 * field descriptions, while reading checks each field by hand, so a renamed or added field must be
 * changed in both places. One bad hour makes the whole window refused, and the stored-window
 * reader turns that into an empty one.
 */
#include "diagnostico/pressao.hpp"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::diagnostico {
namespace {

bool numero(const nlohmann::json& o, const char* chave, double& saida) {
  auto it = o.find(chave);
  if (it == o.end() || !it->is_number()) return false;
  saida = it->get<double>();
  return std::isfinite(saida);
}

// Refuses a negative, a fraction or a number above 32 bits instead of cutting it down: 4294967296
// would otherwise become 0.
bool contagem(const nlohmann::json& o, const char* chave, std::uint32_t& saida) {
  auto it = o.find(chave);
  if (it == o.end() || !it->is_number_unsigned() || it->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
    return false;
  saida = static_cast<std::uint32_t>(it->get<std::uint64_t>());
  return true;
}

}  // namespace

std::string obter_arquivo_de_pressao() { return base::juntar_caminho(base::obter_pasta_de_dados(), "pressao.json"); }

std::string texto_da_janela(const Janela& j) { return json::escrever_json_compacto(json::escrever(j)); }

bool ler_texto_da_janela(std::string_view texto, Janela& saida) {
  auto j = json::analisar(texto);
  if (!j || !j->is_object()) return false;
  auto horas = j->find("horas");
  if (horas == j->end() || !horas->is_array()) return false;
  // Built aside and moved out at the end, so a failure halfway leaves the caller's window
  // untouched.
  Janela w;
  for (const auto& o : *horas) {
    if (!o.is_object()) return false;
    Hora h;
    auto q = o.find("quando");
    if (q == o.end() || !q->is_string()) return false;
    h.quando = q->get<std::string>();
    if (!numero(o, "commit_max_gb", h.commit_max_gb) || !numero(o, "disponivel_min_gb", h.disponivel_min_gb) ||
        !contagem(o, "amostras_apertadas", h.amostras_apertadas) || !contagem(o, "amostras", h.amostras))
      return false;
    auto p = o.find("piores");
    if (p == o.end() || !p->is_array()) return false;
    for (const auto& par : *p) {
      // Each pair must be exactly a name and a number, such as ["chrome.exe",1.2].
      if (!par.is_array() || par.size() != 2 || !par[0].is_string() || !par[1].is_number()) return false;
      h.piores.emplace_back(par[0].get<std::string>(), par[1].get<double>());
    }
    w.horas.push_back(std::move(h));
  }
  saida = std::move(w);
  return true;
}

Janela ler_janela_de_pressao() {
  Janela j;
  // Read only (capped, a link never followed): the match area's next save sets a damaged one aside.
  const auto lido = base::ler_estado(obter_arquivo_de_pressao(), LIMITE_DA_PRESSAO);
  // A file that could not be read gives the same empty window as one with no hours.
  if (!lido.lido()) return j;
  if (!ler_texto_da_janela(lido.texto, j)) return {};
  return j;
}

}  // namespace quelmo::diagnostico
