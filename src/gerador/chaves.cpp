/*
 * Turns environment text into the generator's settings, with a default for whatever is absent or
 * unreadable. The parsers are pure functions over an optional view; the functions at the end fetch
 * the variables from the installed platform and pass them through. The tuning is read once and
 * kept with the platform's belongings, while the variant switches are read again at each call. A
 * bound that changes a number raises a flag beside the result, and the one-time reader turns that
 * flag into a warning.
 */
#include "gerador/chaves.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "base/textos.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::gerador {

namespace {

// Bytes that are not UTF-8 count as an absent variable, so every parser below falls back to its
// default for them.
std::optional<std::string_view> como_texto(ValorDoAmbiente v) {
  if (!v || !base::utf8_valido(*v)) return std::nullopt;
  return v;
}

std::string_view sem_brancos(std::string_view s) {
  const auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && branco(s.front())) s.remove_prefix(1);
  while (!s.empty() && branco(s.back())) s.remove_suffix(1);
  return s;
}

// The whole trimmed text must be one number: "2.5x" and out-of-range values give nothing. "inf"
// and "nan" do parse, so callers that can't use them must test for them.
std::optional<float> numero_da_chave(std::string_view s) {
  s = sem_brancos(s);
  // from_chars takes a leading minus but no plus, so the plus is dropped by hand. The second sign
  // is checked because "+-1" would otherwise read as -1.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (!s.empty() && (s.front() == '-' || s.front() == '+')) return std::nullopt;
  }
  if (s.empty()) return std::nullopt;
  float f = 0;
  const auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), f);
  if (erro != std::errc{} || fim != s.data() + s.size()) return std::nullopt;
  return f;
}

// Empty items are kept, so positions hold: "4,,9" gives three parts, and an empty text gives one
// empty part.
std::vector<std::string_view> partes_por_virgula(std::string_view s) {
  std::vector<std::string_view> partes;
  for (;;) {
    const auto p = s.find(',');
    partes.push_back(s.substr(0, p));
    if (p == std::string_view::npos) return partes;
    s.remove_prefix(p + 1);
  }
}

// Reads the first n comma-separated numbers; text after the n-th item's comma is ignored.
template <std::size_t N>
std::optional<std::array<float, N>> n_numeros(ValorDoAmbiente v) {
  // All or nothing: too few items, or one bad number among the first N, discards the whole
  // reading.
  const auto texto = como_texto(v);
  if (!texto) return std::nullopt;
  const auto partes = partes_por_virgula(*texto);
  if (partes.size() < N) return std::nullopt;
  std::array<float, N> r{};
  for (std::size_t i = 0; i < N; ++i) {
    const auto n = numero_da_chave(partes[i]);
    if (!n) return std::nullopt;
    r[i] = *n;
  }
  return r;
}

// The flag is only ever raised here, never cleared, so one flag can gather the outcome of several
// calls. NaN must be ruled out first, since clamp would let it through.
float limitar_chave(float v, float maximo, bool& limitado) {
  const float r = std::clamp(v, 0.0f, maximo);
  if (r != v) limitado = true;
  return r;
}

std::optional<std::string> ambiente_fg(const char* nome) { return so::sistema().ambiente(nome); }

// The view borrows the string's bytes, so the optional it came from must outlive every use. A
// temporary passed within a single call expression lasts long enough.
ValorDoAmbiente vista_do_ambiente(const std::optional<std::string>& v) {
  return v ? ValorDoAmbiente(std::string_view(*v)) : std::nullopt;
}

}  // namespace

// Whole numbers from 1 to 4 are taken; anything else gives 3 instead of the nearest bound, so "5"
// reads as 3, not 4. Spaces are not trimmed here: " 2" also gives 3.
std::uint32_t ler_niveis_dis(ValorDoAmbiente v) {
  auto texto = como_texto(v);
  if (!texto || texto->empty()) return 3;
  std::string_view s = *texto;
  if (s.front() == '+') s.remove_prefix(1);
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return 3;
  std::uint64_t n = 0;
  const auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (erro != std::errc{} || fim != s.data() + s.size()) return 3;
  return n >= 1 && n <= 4 ? static_cast<std::uint32_t>(n) : 3;
}

Lido<std::array<float, 4>> ler_raios_dis(ValorDoAmbiente v) {
  Lido<std::array<float, 4>> r{{2, 2, 0, 0}};
  const auto texto = como_texto(v);
  if (!texto) return r;
  const auto partes = partes_por_virgula(*texto);
  for (std::size_t k = 0; k < 4 && k < partes.size(); ++k) {
    const auto n = numero_da_chave(partes[k]);
    // Each radius stands alone: a bad item keeps its own default and the others still count.
    // "4,,9" gives 4, 2, 8, 0, with the flag raised for the 9.
    if (!n || std::isnan(*n)) continue;
    r.valor[k] = limitar_chave(*n, RAIO_MAXIMO_DIS, r.limitado);
  }
  return r;
}

Lido<TriploDis> ler_triplo_dis(ValorDoAmbiente v) {
  Lido<TriploDis> r{};
  const auto lidos = n_numeros<3>(v);
  if (!lidos) return r;
  const auto [amortecimento, iteracoes, folga] = *lidos;
  // An infinite iteration count is let through because the bound below brings it to 32; the other
  // two have no such practical ceiling and must be finite. "0.1,100,-1" ends as 0.1, 32, 0.
  if (!std::isfinite(amortecimento) || !std::isfinite(folga) || std::isnan(iteracoes)) return r;
  r.valor.amortecimento = limitar_chave(amortecimento, std::numeric_limits<float>::max(), r.limitado);
  r.valor.iteracoes = limitar_chave(iteracoes, ITERACOES_MAXIMAS_DIS, r.limitado);
  r.valor.folga = limitar_chave(folga, std::numeric_limits<float>::max(), r.limitado);
  return r;
}

// No bounds apply here: two readable numbers are passed on as they are, otherwise both defaults
// stand.
ParDaBusca ler_par_da_busca(ValorDoAmbiente v) {
  const auto lidos = n_numeros<2>(v);
  if (!lidos) return {};
  return {(*lidos)[0], (*lidos)[1]};
}

FlagsDeVariante flags_de_variante(ValorDoAmbiente busca, ValorDoAmbiente final, ValorDoAmbiente oclusao) {
  const auto b = como_texto(busca), f = como_texto(final), o = como_texto(oclusao);
  FlagsDeVariante r;
  // Matches are exact and case-sensitive. "blocos" selects the block search, "antiga" leaves both
  // this and dis off, and any other text or none selects dis.
  r.busca_por_blocos = b == "blocos";
  r.dis = !(b == "antiga" || b == "blocos");
  r.final_suave = f == "suave";
  r.oclusao = !(o == "0");
  return r;
}

// Only the exact text "0" turns it off; an absent or unreadable value leaves it on.
bool propagacao_ligada(ValorDoAmbiente propaga) { return !(como_texto(propaga) == "0"); }

namespace {
// The run's settings, read once outside the belongings' lock (a warning may be logged on the way).
struct AjustesDoPc {
  std::once_flag lidos;
  AjustesDoProcesso ajustes;
};
}  // namespace

const AjustesDoProcesso& ajustes_do_processo() {
  auto& pc = so::plataforma().pertences.obter<AjustesDoPc>([] { return std::make_shared<AjustesDoPc>(); });
  // Threads arriving together wait here until the first has filled the settings; after that
  // nothing writes them, so the returned reference can be read without a lock.
  std::call_once(pc.lidos, [&pc] {
    AjustesDoProcesso& a = pc.ajustes;
    a.niveis_dis = ler_niveis_dis(vista_do_ambiente(ambiente_fg("QUELMO_FG_DIS_NIVEIS")));
    const auto raios = ler_raios_dis(vista_do_ambiente(ambiente_fg("QUELMO_FG_DIS_RAIO")));
    const auto triplo = ler_triplo_dis(vista_do_ambiente(ambiente_fg("QUELMO_FG_DIS")));
    a.raios_dis = raios.valor;
    a.triplo_dis = triplo.valor;
    a.par_da_busca = ler_par_da_busca(vista_do_ambiente(ambiente_fg("QUELMO_FG_AJUSTE")));
    // Presence alone counts: even "0" turns this on.
    a.inverter = ambiente_fg("QUELMO_FG_INVERTER").has_value();
    if (raios.limitado) {
      base::log_aviso(fmt::format("gerador: QUELMO_FG_DIS_RAIO limitado a {}, {}, {}, {}", a.raios_dis[0], a.raios_dis[1],
                            a.raios_dis[2], a.raios_dis[3]));
    }
    if (triplo.limitado) {
      base::log_aviso(fmt::format("gerador: QUELMO_FG_DIS limitado a {}, {}, {}", a.triplo_dis.amortecimento,
                            a.triplo_dis.iteracoes, a.triplo_dis.folga));
    }
  });
  return pc.ajustes;
}

FlagsDeVariante flags_de_variante_do_ambiente() {
  // The three strings are held in named variables because the views made from them are used in the
  // next statement.
  const auto b = ambiente_fg("QUELMO_FG_BUSCA"), f = ambiente_fg("QUELMO_FG_FINAL"), o = ambiente_fg("QUELMO_FG_OCLUSAO");
  return flags_de_variante(vista_do_ambiente(b), vista_do_ambiente(f), vista_do_ambiente(o));
}

bool propagacao_ligada_no_ambiente() { return propagacao_ligada(vista_do_ambiente(ambiente_fg("QUELMO_FG_PROPAGA"))); }

bool ver_vetores_no_ambiente() { return ambiente_fg("QUELMO_FG_VER_VETORES").has_value(); }

}  // namespace quelmo::gerador
