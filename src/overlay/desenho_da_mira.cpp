/*
 * Builds the crosshair in two stages: a JSON table is parsed into a GeometriaDaMira, then a Mira's
 * settings and a scale turn that table into shapes. The reader stops at the first fault and passes
 * it up. It reads pieces before styles and refuses a style that names an absent piece, which the
 * drawing stage relies on when it looks names up. Each table measure is a weighted sum that medida
 * evaluates, and forma_da_peca turns the results into a shape or nothing.
 */
#include "overlay/desenho_da_mira.hpp"

#include <fmt/format.h>

#include <cmath>
#include <numbers>

#include <nlohmann/json.hpp>

#include "base/json.hpp"

namespace quelmo::overlay {

// ---- The table ----

namespace {

using J = nlohmann::json;

// A term left out stays 0, so {} is a valid measure of zero. `onde` only labels the error text.
Resultado<Termos> ler_termos(const J& j, std::string_view onde) {
  if (!j.is_object()) return falha(fmt::format("{}: uma medida é um objeto de termos", onde));
  Termos k;
  for (const auto& [nome, v] : j.items()) {
    // An unknown name leaves a null pointer and is refused, so a misspelt term cannot pass as a
    // silent 0.
    double* alvo = nome == "t" ? &k.t : nome == "g" ? &k.g : nome == "e" ? &k.e : nome == "n" ? &k.n : nullptr;
    if (!alvo) return falha(fmt::format("{}: termo desconhecido {}", onde, nome));
    if (!v.is_number()) return falha(fmt::format("{}: o termo {} precisa ser um número", onde, nome));
    *alvo = v.get<double>();
  }
  return k;
}

Resultado<std::pair<Termos, Termos>> ler_ponto(const J& j, std::string_view onde) {
  if (!j.is_array() || j.size() != 2) return falha(fmt::format("{}: um ponto é [x, y]", onde));
  auto x = ler_termos(j[0], onde);
  if (!x) return std::unexpected(std::move(x.error()));
  auto y = ler_termos(j[1], onde);
  if (!y) return std::unexpected(std::move(y.error()));
  return std::pair{*x, *y};
}

// Only the fields the form uses are filled. A square carries no measure of its own: its side is
// the stroke width given when it is drawn.
Resultado<PecaDaMira> ler_peca(const J& j, const std::string& nome) {
  const std::string onde = "peça " + nome;
  // contains has to come before the lookup: operator[] on a const json with an absent key is
  // undefined behaviour.
  if (!j.is_object() || !j.contains("forma") || !j["forma"].is_string())
    return falha(onde + ": falta a forma");
  PecaDaMira p;
  const auto forma = j["forma"].get<std::string>();
  if (forma == "linha") {
    p.forma = FormaDaPeca::Linha;
    if (!j.contains("de") || !j.contains("ate")) return falha(onde + ": uma linha vai de um ponto até outro");
    auto de = ler_ponto(j["de"], onde);
    if (!de) return std::unexpected(std::move(de.error()));
    auto ate = ler_ponto(j["ate"], onde);
    if (!ate) return std::unexpected(std::move(ate.error()));
    std::tie(p.x1, p.y1) = *de;
    std::tie(p.x2, p.y2) = *ate;
  } else if (forma == "quadrado") {
    p.forma = FormaDaPeca::Quadrado;
  } else if (forma == "anel") {
    p.forma = FormaDaPeca::Anel;
    if (!j.contains("raio")) return falha(onde + ": um anel tem raio");
    auto r = ler_termos(j["raio"], onde);
    if (!r) return std::unexpected(std::move(r.error()));
    p.raio = *r;
  } else {
    return falha(onde + ": forma desconhecida " + forma);
  }
  return p;
}

}  // namespace

Resultado<GeometriaDaMira> ler_geometria_da_mira(std::string_view texto) {
  auto lido = quelmo::json::analisar(texto);
  if (!lido) return std::unexpected(std::move(lido.error()));
  const J& j = *lido;
  if (!j.is_object()) return falha("a tabela da mira é um objeto");
  // Checked up front because the lookups below are on a const json and need the keys to exist.
  for (const char* chave : {"padrao", "largura", "cor_do_contorno", "pecas", "estilos"})
    if (!j.contains(chave)) return falha(fmt::format("falta {} na tabela da mira", chave));
  GeometriaDaMira g;
  auto padrao = mira_de_json(j["padrao"]);
  if (!padrao) return falha("padrao: " + padrao.error());
  g.padrao = *padrao;
  // desenho_da_mira falls back to this colour when a setting's own does not parse, so it has to
  // parse here.
  if (!base::rgba_de_hex(g.padrao.cor)) return falha("padrao: a cor precisa ser #rrggbb");
  const J& largura = j["largura"];
  if (!largura.is_object() || !largura.contains("cor") || !largura.contains("contorno"))
    return falha("largura: cor e contorno");
  auto cor = ler_termos(largura["cor"], "largura");
  if (!cor) return std::unexpected(std::move(cor.error()));
  auto contorno = ler_termos(largura["contorno"], "largura");
  if (!contorno) return std::unexpected(std::move(contorno.error()));
  g.largura_da_cor = *cor;
  g.largura_do_contorno = *contorno;
  if (!j["cor_do_contorno"].is_string() || !base::rgba_de_hex(j["cor_do_contorno"].get<std::string>()))
    return falha("cor_do_contorno precisa ser #rrggbb");
  g.cor_do_contorno = j["cor_do_contorno"].get<std::string>();
  if (!j["pecas"].is_object()) return falha("pecas é um objeto");
  for (const auto& [nome, p] : j["pecas"].items()) {
    auto peca = ler_peca(p, nome);
    if (!peca) return std::unexpected(std::move(peca.error()));
    g.pecas.emplace(nome, *peca);
  }
  if (!j["estilos"].is_object()) return falha("estilos é um objeto");
  for (const auto& [estilo, lista] : j["estilos"].items()) {
    if (!lista.is_array()) return falha("estilo " + estilo + ": uma lista de peças");
    // Creates the entry even when the list is empty, so such a style is known and simply has no
    // pieces.
    auto& nomes = g.estilos[estilo];
    for (const auto& n : lista) {
      // A name may appear twice in a list and is then drawn twice. List order is kept, as it
      // decides what lies on top.
      if (!n.is_string() || !g.pecas.contains(n.get<std::string>()))
        return falha("estilo " + estilo + ": peça desconhecida " + n.dump());
      nomes.push_back(n.get<std::string>());
    }
  }
  return g;
}

const GeometriaDaMira& geometria_da_mira() {
  // A table that does not read is a build's fault, which the tests catch; the program draws nothing.
  static const GeometriaDaMira g = [] {
    auto r = ler_geometria_da_mira(texto_da_geometria_da_mira());
    return r ? std::move(*r) : GeometriaDaMira{};
  }();
  return g;
}

// ---- The picture ----

namespace {

// The values that the terms of a Termos multiply; t, g and e arrive here already multiplied by n.
struct Medidas {
  double t, g, e, n;
};

// Summed in the page's order, so both sides round alike.
double medida(const Termos& k, const Medidas& v) {
  double soma = 0;
  // With k.t = 0.5, k.g = 1 and v.t = 10, v.g = 4 the sum is 5 + 4 = 9. Zero coefficients are
  // skipped, so a value that overflowed to infinity cannot turn an unused term into NaN.
  for (const auto& [c, x] : {std::pair{k.t, v.t}, {k.g, v.g}, {k.e, v.e}, {k.n, v.n}})
    if (c != 0) soma += c * x;
  return soma;
}

double finito(double x, double padrao) { return std::isfinite(x) ? x : padrao; }

// As SVG draws it: a line's stroke has butt ends; nothing for a stroke, side or radius that is not
// positive.
std::optional<base::Forma> forma_da_peca(const PecaDaMira& p, const Medidas& v, double largura, base::Rgba cor) {
  // The table's coordinates are relative to the centre, so 110 is added to each.
  constexpr double C = LADO_DA_MIRA / 2.0;
  // Written as a negation so that NaN, which compares false, is refused too.
  if (!(largura > 0)) return std::nullopt;
  base::Forma f;
  switch (p.forma) {
    case FormaDaPeca::Linha: {
      // An upright line from (0, -14) to (0, -4) with width 2 has length 10, so its box is centred
      // at (110, 101) with half sides 1 and 5.
      const double x1 = medida(p.x1, v), y1 = medida(p.y1, v), x2 = medida(p.x2, v), y2 = medida(p.y2, v);
      const double dx = x2 - x1, dy = y2 - y1;
      const double comprimento = std::hypot(dx, dy);
      if (!(comprimento > 0)) return std::nullopt;
      f.cx = C + (x1 + x2) / 2;
      f.cy = C + (y1 + y2) / 2;
      // Upright and level lines stay unturned, so their edges fall where the page's do.
      if (dx == 0) {
        f.meia_largura = largura / 2;
        f.meia_altura = comprimento / 2;
      } else {
        // Here the length lies along x and the angle turns it: from (0, 0) to (10, 10) gives 45
        // degrees. A level line keeps the default angle, whichever way it runs.
        f.meia_largura = comprimento / 2;
        f.meia_altura = largura / 2;
        if (dy != 0) f.angulo_graus = std::atan2(dy, dx) * 180 / std::numbers::pi;
      }
      f.preenchimento = cor;
      break;
    }
    case FormaDaPeca::Quadrado:
      // The stroke width is the side, so a wider outline makes a larger square behind the coloured
      // one.
      f.cx = f.cy = C;
      f.meia_largura = f.meia_altura = largura / 2;
      f.preenchimento = cor;
      break;
    case FormaDaPeca::Anel: {
      // The radius runs to the middle of the stroke's path in SVG terms, and only the stroke is
      // coloured.
      const double r = medida(p.raio, v);
      if (!(r > 0)) return std::nullopt;
      f.cx = f.cy = C;
      f.meia_largura = f.meia_altura = f.raio = r;
      f.traco = cor;
      f.espessura_do_traco = largura;
      break;
    }
  }
  return f;
}

}  // namespace

base::Desenho desenho_da_mira(const GeometriaDaMira& geo, const Mira& m, double escala) {
  const Mira& p = geo.padrao;
  // A finite scale of 0 is kept: each measure becomes 0 and no shape results.
  const double n = finito(escala, 1);
  // At scale 1.5 a size of 6 becomes 9, while a table term of 2n becomes 3. The scale is applied
  // only here, so applying it again later would count it twice.
  const Medidas v{finito(m.tamanho, p.tamanho) * n, finito(m.abertura, p.abertura) * n,
                  finito(m.espessura, p.espessura) * n, n};
  base::Desenho d{.largura = LADO_DA_MIRA, .altura = LADO_DA_MIRA, .opacidade = finito(m.opacidade, p.opacidade)};
  const auto cor = base::rgba_de_hex(m.cor).or_else([&] { return base::rgba_de_hex(p.cor); });
  const auto preto = base::rgba_de_hex(geo.cor_do_contorno);
  const auto estilo = geo.estilos.find(m.estilo);
  // An unknown style or unreadable colour still gives a picture of the full window size, only
  // without pieces.
  if (estilo == geo.estilos.end() || !cor || !preto) return d;
  for (const auto& nome : estilo->second) {
    // at throws on a missing name. The reader rules that out, but a geometry filled by hand must
    // keep the same rule.
    const PecaDaMira& peca = geo.pecas.at(nome);
    if (m.contorno)
      if (auto f = forma_da_peca(peca, v, medida(geo.largura_do_contorno, v), *preto)) d.pecas.emplace_back(*f);
    // Pushed after its own outline to lie over it. Outlines are not all laid first, so a later
    // piece's outline can cover an earlier piece's colour.
    if (auto f = forma_da_peca(peca, v, medida(geo.largura_da_cor, v), *cor)) d.pecas.emplace_back(*f);
  }
  return d;
}

base::Desenho desenho_da_mira(const Mira& m, double escala) { return desenho_da_mira(geometria_da_mira(), m, escala); }

}  // namespace quelmo::overlay
