/*
 * Loads portao.json as an ordered document, takes entries out of its watch list and writes the
 * whole document back. tirar_vigiados changes only the state in memory, so its result lasts only
 * after gravar_portao.
 */
#include "ajustes/portao_minimo.hpp"

#include "acesso/programas.hpp"
#include "base/pastas.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::ajustes {

std::string caminho_do_portao() { return base::obter_pasta_de_dados() + "\\portao.json"; }

EstadoDoPortao carregar_portao() {
  EstadoDoPortao e;
  auto texto = so::arquivos().ler(caminho_do_portao());
  if (!texto) return e;
  // With exceptions turned off, malformed text comes back as a discarded value, checked next.
  auto j = json::JsonOrdenado::parse(*texto, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return e;
  e.documento = std::move(j);
  return e;
}

Resultado<void> gravar_portao(const EstadoDoPortao& estado) {
  const std::string caminho = caminho_do_portao();
  if (auto pasta = base::pasta_de(caminho)) (void)so::arquivos().criar_pastas(*pasta);
  if (auto r = base::salvar_atomicamente(caminho, json::escrever_json_indentado(estado.documento)); !r)
    return falha("não consegui gravar " + caminho + ": " + acesso::texto_do_erro_do_so(r.error()));
  return {};
}

// Entries that are not objects or have no text `id` stay. With ids a, b, a, removing a leaves b
// and answers 2.
std::size_t tirar_vigiados(EstadoDoPortao& estado, std::string_view id) {
  auto it = estado.documento.find("vigiados");
  if (it == estado.documento.end() || !it->is_array()) return 0;
  json::JsonOrdenado ficam = json::JsonOrdenado::array();
  std::size_t tirados = 0;
  for (auto& v : *it) {
    const bool mesmo = v.is_object() && v.contains("id") && v["id"].is_string() && v["id"].get_ref<const std::string&>() == id;
    if (mesmo)
      ++tirados;
    else
      ficam.push_back(std::move(v));
  }
  *it = std::move(ficam);
  return tirados;
}

}  // namespace quelmo::ajustes
