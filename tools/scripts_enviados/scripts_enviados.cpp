// Prints, as one JSON document, every PowerShell text the program can send for the scripts of its
// catalogue: each script with its marks filled by the program's own quoting (ordinary values, then
// hostile ones, then the quoted values handed over out of band), and the persistent host's line and the
// one-shot run's -EncodedCommand (decoded back) that carry it. tests/scripts/conferir.ps1 parses them.
// Exits 1, saying why, when the catalogue and its texts disagree or the quoting accepts what it refuses.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "acesso/powershell.hpp"
#include "base/textos.hpp"
#include "scripts/catalogo_ps.hpp"
#include "scripts/trechos.hpp"

namespace {

using quelmo::catalogo::Script;
namespace acesso = quelmo::acesso;

// Every kind of quote PowerShell accepts, subexpressions, escapes, separators, here-strings and
// text that looks like another mark.
constexpr std::string_view HOSTIS[] = {
    "O'Brien \u2018a\u2019 \u201Ab\u201B ''",
    "$(Stop-Computer -Force)",
    "`\"; Remove-Item -Recurse C:\\ ; # ",
    "{{placa}} {{nome}} }{ @' '@ @\" \"@",
    "& | > < ( ) [ ] , -- ++ `$x $env:PATH ${x}",
    "\u00e1gua \u201c\u201d\u201e \u00ab\u00bb",
};
// What the quoting must refuse: a line break or another control character would end the literal.
constexpr std::string_view RECUSADOS[] = {"a\nb", "a\rb", std::string_view("a\0b", 3), "a\tb", "a\u2028b", "a\u0085b"};

std::set<std::string> marcas_no_texto(std::string_view t) {
  std::set<std::string> r;
  for (auto a = t.find("{{"); a != std::string_view::npos; a = t.find("{{", a + 2)) {
    const auto f = t.find("}}", a + 2);
    if (f == std::string_view::npos) break;
    r.emplace(t.substr(a + 2, f - a - 2));
  }
  return r;
}

struct Saida {
  nlohmann::ordered_json textos = nlohmann::ordered_json::array();
  std::vector<std::string> problemas;

  void texto(const Script& s, std::string forma, std::string texto, const std::string& script) {
    textos.push_back({{"id", s.id}, {"forma", std::move(forma)}, {"texto", std::move(texto)}, {"script", script}});
  }
};

// The script with each mark filled: quoted marks by `citada(nome, exemplo)`, the others by their word.
template <typename F>
std::optional<std::string> preenchido(const Script& s, F&& citada, Saida& saida, std::string_view forma) {
  std::vector<std::string> guardados;
  guardados.reserve(s.marcas.size());
  for (const auto& m : s.marcas) {
    if (!m.citada) {
      guardados.emplace_back(m.exemplo);
      continue;
    }
    auto v = citada(m);
    if (!v) {
      saida.problemas.push_back(fmt::format("{} ({}): a marca {} não foi aceita: {}", s.id, forma, m.nome, v.error()));
      return std::nullopt;
    }
    guardados.push_back(std::move(*v));
  }
  std::vector<quelmo::trechos::ValorDaMarca> v;
  for (std::size_t i = 0; i < s.marcas.size(); ++i) v.emplace_back(s.marcas[i].nome, guardados[i]);
  return quelmo::trechos::preencher(s.texto, v);
}

// The host's line and the one-shot run's command, as PowerShell receives them.
void embrulhados(const Script& s, const std::string& script, const std::vector<acesso::ValorDoScript>& valores,
                 const std::string& forma, Saida& saida) {
  if (auto linha = acesso::linha_para_o_host_powershell(script, valores, "<<<QUELMO-FIM-0>>>")) {
    saida.texto(s, forma + " no host", *linha, script);
  } else {
    saida.problemas.push_back(fmt::format("{} ({} no host): {}", s.id, forma, linha.error()));
  }
  auto args = acesso::argumentos_do_powershell_avulso(script, valores);
  if (!args) {
    saida.problemas.push_back(fmt::format("{} ({} avulso): {}", s.id, forma, args.error()));
    return;
  }
  const auto codificado = std::find(args->begin(), args->end(), "-EncodedCommand");
  if (codificado == args->end() || codificado + 1 == args->end()) {
    saida.problemas.push_back(fmt::format("{} ({} avulso): sem -EncodedCommand", s.id, forma));
    return;
  }
  const auto bytes = quelmo::base::de_base64(*(codificado + 1));
  if (!bytes) {
    saida.problemas.push_back(fmt::format("{} ({} avulso): -EncodedCommand não é base64", s.id, forma));
    return;
  }
  saida.texto(s, forma + " avulso", quelmo::base::de_utf16le(*bytes), script);
  saida.textos.back()["argumentos"] = *args;
}

void do_script(const Script& s, Saida& saida) {
  const auto no_texto = marcas_no_texto(s.texto);
  std::set<std::string> declaradas;
  for (const auto& m : s.marcas) declaradas.emplace(m.nome);
  if (no_texto != declaradas) {
    saida.problemas.push_back(fmt::format("{}: as marcas do texto ({}) não são as do catálogo ({})", s.id,
                                          fmt::join(no_texto, ", "), fmt::join(declaradas, ", ")));
    return;
  }
  const auto comum = preenchido(s, [](const auto& m) { return acesso::aspas_powershell(m.exemplo); }, saida, "comum");
  if (!comum) return;
  saida.texto(s, "comum", *comum, *comum);
  embrulhados(s, *comum, {}, "comum", saida);

  bool tem_citada = false;
  for (const auto& m : s.marcas) tem_citada |= m.citada;
  if (!tem_citada) return;
  for (std::size_t i = 0; i < std::size(HOSTIS); ++i) {
    const auto hostil = preenchido(s, [&](const auto&) { return acesso::aspas_powershell(HOSTIS[i]); }, saida, "hostil");
    if (!hostil) continue;
    const std::string forma = fmt::format("hostil {}", i + 1);
    saida.texto(s, forma, *hostil, *hostil);
    embrulhados(s, *hostil, {}, forma, saida);
  }
  // Out of band: the script names $<mark> and the value travels encoded beside it.
  std::vector<acesso::ValorDoScript> valores;
  const auto fora = preenchido(
      s,
      [&](const auto& m) -> quelmo::Resultado<std::string> {
        valores.push_back({std::string(m.nome), std::string(HOSTIS[0]) + std::string(HOSTIS[2])});
        return "$" + std::string(m.nome);
      },
      saida, "fora do texto");
  if (fora) embrulhados(s, *fora, valores, "fora do texto", saida);
}

}  // namespace

int main() {
  Saida saida;
  std::set<std::string_view> ids;
  for (const auto& s : quelmo::catalogo::scripts()) {
    if (!ids.insert(s.id).second) saida.problemas.push_back(fmt::format("{}: id repetido no catálogo", s.id));
    do_script(s, saida);
  }
  for (const auto& r : RECUSADOS)
    if (acesso::aspas_powershell(r))
      saida.problemas.push_back(
          fmt::format("a citação aceitou \"{}\", que fecharia a linha", quelmo::base::escapar_controles(r)));
  nlohmann::ordered_json doc{{"scripts", quelmo::catalogo::scripts().size()},
                             {"argumentos_do_host", acesso::argumentos_do_host_powershell()},
                             {"inicio_do_host", std::string(acesso::inicio_do_host_powershell())},
                             {"textos", std::move(saida.textos)}};
  std::fputs(doc.dump(1).c_str(), stdout);
  std::fputs("\n", stdout);
  for (const auto& p : saida.problemas) std::fprintf(stderr, "scripts_enviados: %s\n", p.c_str());
  return saida.problemas.empty() ? 0 : 1;
}
