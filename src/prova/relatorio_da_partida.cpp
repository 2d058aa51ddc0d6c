/*
 * Builds the summary of the last match from measurement windows and network records that were
 * saved earlier. relatar_partida does the computing on data it is handed: the newest window picks
 * the game, that game's windows are split into matches, the last match fills the report and the
 * earlier ones give the range it is compared with. montar_relatorio_da_partida reads the files and
 * adds the title and the clock. An empty optional in the report means the value could not be
 * known, which is different from a measured zero.
 */
#include "prova/relatorio_da_partida.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <compare>
#include <limits>
#include <map>

#include "base/numeros.hpp"
#include "base/textos.hpp"
#include "jogos/catalogo.hpp"
#include "jogos/titulo_do_jogo.hpp"
#include "partida/rede_partidas.hpp"
#include "prova/causas_da_partida.hpp"
#include "so/tempo.hpp"

namespace quelmo::prova {
namespace {

using partida::MedicaoAutomatica;

// Keeps an average to windows taken by one meter, told apart by whether the window carries a
// presentmon summary.
bool passa_no_medidor(const MedicaoAutomatica& j, Medidor m) {
  switch (m) {
    case Medidor::SoPresentMon: return j.presentmon.has_value();
    case Medidor::SoCanalAntigo: return !j.presentmon;
    case Medidor::Qualquer: return true;
  }
  return true;
}

// Rounds to the nearest integer and clamps. The negated test also sends NaN to 0, and the upper
// bound is 2^64, because casting a double outside the target's range is undefined behaviour.
std::uint64_t para_u64(double v) {
  const double r = std::round(v);
  if (!(r > 0)) return 0;
  if (r >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(r);
}

// Each window with a presentmon summary casts one vote. Counts of 4 and 3 give the first
// bottleneck; 4 and 4 give NaoDeuParaSaber, since a tie names no single culprit. With no votes the
// result is empty.
std::optional<medicao::Gargalo> gargalo_mais_frequente(std::span<const MedicaoAutomatica* const> partida) {
  std::map<medicao::Gargalo, std::uint64_t> contagem;
  for (const auto* j : partida)
    if (j->presentmon) ++contagem[j->presentmon->gargalo];
  if (contagem.empty()) return std::nullopt;
  std::uint64_t maior = 0;
  for (const auto& [g, n] : contagem) maior = std::max(maior, n);
  std::optional<medicao::Gargalo> r;
  for (const auto& [g, n] : contagem) {
    if (n != maior) continue;
    if (r) return medicao::Gargalo::NaoDeuParaSaber;
    r = g;
  }
  return r;
}

bool evento_de_freio(const partida::Evento& e) {
  return e.tipo == partida::TipoDeEvento::FreioTermico || e.tipo == partida::TipoDeEvento::FreioDeHardware;
}

// Reads r.jogo, r.inicio and r.fim, so those must be filled before the call. Both ends of the
// match are inclusive. Loss is judged before variation: 3% loss with 20 ms of variation is Perdeu,
// not Oscilou.
std::optional<RedeDaPartida> rede_da_partida(const RelatorioDaPartida& r, std::span<const rede::JanelaDeRede> rede) {
  std::vector<double> pings;
  double variacao = 0, perda = 0;
  for (const auto& w : rede) {
    if (!base::iguais_sem_caixa_ascii(w.jogo, r.jogo) || w.quando < r.inicio || w.quando > r.fim) continue;
    pings.push_back(w.ping_ms);
    variacao += w.variacao_ms;
    perda += w.perda_pct;
  }
  if (pings.empty()) return std::nullopt;
  const double n = static_cast<double>(pings.size());
  // strong_order is a total order even over NaN, whereas a plain < would break what std::sort
  // requires of its comparison.
  std::sort(pings.begin(), pings.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
  RedeDaPartida d;
  d.janelas = pings.size();
  // The upper middle for an even count: 20, 30, 40, 90 gives 40. Variation and loss are plain
  // means instead.
  d.ping_ms = pings[pings.size() / 2];
  d.variacao_ms = variacao / n;
  d.perda_pct = perda / n;
  if (d.perda_pct >= 2) {
    d.firmeza = Firmeza::Perdeu;
    d.frase = fmt::format("A rede perdeu {}% dos pacotes até a internet. Tiro que não registra e teleporte podem "
                          "ter sido dela.",
                          base::decimal_br(d.perda_pct));
  } else if (d.variacao_ms >= 15) {
    d.firmeza = Firmeza::Oscilou;
    d.frase = fmt::format("A rede oscilou: o ping pulava {:.0f} ms entre um pacote e outro. Teleporte e atraso podem "
                          "ter sido dela.",
                          d.variacao_ms);
  } else {
    d.firmeza = Firmeza::Firme;
    d.frase = fmt::format("Rede firme: {:.0f} ms até a internet, sem perda. Se travou, não foi a rede.", d.ping_ms);
  }
  return d;
}

}  // namespace

bool janela_comparavel(const MedicaoAutomatica& j) { return j.geracao == partida::GeracaoVista::NenhumaVisivel; }

// Every accepted window weighs the same. With none accepted the answer is empty, which also avoids
// dividing by zero.
std::optional<double> media_das_janelas_comparaveis(std::span<const MedicaoAutomatica* const> partida, Medidor medidor) {
  double soma = 0;
  std::size_t n = 0;
  for (const auto* j : partida) {
    if (!janela_comparavel(*j) || !passa_no_medidor(*j, medidor)) continue;
    soma += j->fps;
    ++n;
  }
  if (n == 0) return std::nullopt;
  return soma / static_cast<double>(n);
}

std::optional<RelatorioDaPartida> relatar_partida(std::span<const MedicaoAutomatica> janelas,
                                                  std::span<const rede::JanelaDeRede> rede) {
  const auto* ultima = janela_mais_recente(janelas);
  if (!ultima) return std::nullopt;
  const auto partidas = separar_partidas_do_jogo(ultima->jogo, janelas);
  if (partidas.empty()) return std::nullopt;
  const auto& p = partidas.back();
  RelatorioDaPartida r;
  // The code relies on each match being non-empty with its oldest window first: front gives the
  // start, back the end and the name.
  r.jogo = p.back()->jogo;
  r.chave = jogos::obter_chave_do_jogo(p.back()->jogo);
  r.titulo = jogos::titulo_do_jogo(r.jogo, {});
  r.inicio = p.front()->quando;
  r.fim = p.back()->quando;
  r.janelas = p.size();
  for (const auto* j : p) {
    if (!janela_comparavel(*j)) continue;
    ++r.janelas_comparaveis;
    // A window not marked confiavel still counts as comparable, but its 1% low is left out of the
    // worst one.
    if (j->confiavel && (!r.pior_low_1pct || std::strong_order(j->low_1pct, *r.pior_low_1pct) < 0))
      r.pior_low_1pct = j->low_1pct;
  }
  r.fps_medio = media_das_janelas_comparaveis(p, Medidor::Qualquer);
  r.gargalo = gargalo_mais_frequente(p);

  bool disco_conhecido = true;
  std::uint64_t trancos = 0, com_disco = 0, freios = 0;
  for (const auto* j : p) {
    if (!j->eventos) continue;
    const auto& e = *j->eventos;
    ++r.janelas_com_trancos;
    trancos += e.trancos_com_instante;
    // The share is turned back into a count per window: 8 stutters at 25% add 2.
    if (j->trancos_medidos && j->trancos_com_disco_pct)
      com_disco += para_u64(static_cast<double>(*j->trancos_medidos) * *j->trancos_com_disco_pct / 100.0);
    else if (!(j->trancos_medidos == std::optional<std::uint64_t>(0) || e.trancos_com_instante == 0))
      disco_conhecido = false;
    // Stutters and brakes are counted over separate sets of windows, since a window can have
    // events without its brakes having been read.
    if (!e.freios_lidos) continue;
    ++r.janelas_com_freio_lido;
    freios += static_cast<std::uint64_t>(std::count_if(e.lista.begin(), e.lista.end(), evento_de_freio));
    r.ja_freava = r.ja_freava || e.freando_no_inicio;
  }
  if (r.janelas_com_trancos > 0) {
    r.trancos = trancos;
    if (disco_conhecido) r.trancos_com_disco = com_disco;
  }
  if (r.janelas_com_freio_lido > 0) r.freios = freios;

  // Earlier matches are averaged only over windows from the meter that took this match's last
  // window.
  const Medidor medidor = p.back()->presentmon ? Medidor::SoPresentMon : Medidor::SoCanalAntigo;
  std::vector<double> medias;
  // The condition decrements i before the body runs, so the walk starts at the match just before
  // the last and goes back. Matches without a usable window are skipped and do not use up one of
  // the five places.
  for (std::size_t i = partidas.size() - 1; i-- > 0 && medias.size() < 5;)
    if (auto m = media_das_janelas_comparaveis(partidas[i], medidor)) medias.push_back(*m);
  if (medias.size() >= 2) {
    std::sort(medias.begin(), medias.end(), [](double a, double b) { return std::strong_order(a, b) < 0; });
    const std::size_t n = medias.size();
    // For 90, 100, 110 and 130 the median is (100 + 110) / 2 = 105.
    const double mediana = n % 2 ? medias[n / 2] : (medias[n / 2 - 1] + medias[n / 2]) / 2.0;
    r.anteriores = AnterioresDaPartida{n, mediana, medias.front(), medias.back()};
  }
  for (const auto* j : p)
    r.pontos.push_back(
        PontoDaPartida{j->quando, j->fps, j->confiavel ? std::optional(j->low_1pct) : std::nullopt, janela_comparavel(*j)});
  r.rede = rede_da_partida(r, rede);
  return r;
}

// An unreadable history is an error, while an empty one is a success holding no report.
Resultado<std::optional<RelatorioDaPartida>> montar_relatorio_da_partida() {
  auto janelas = partida::ler_historico_de_medicoes(partida::montar_caminho_das_medicoes());
  if (!janelas) return std::unexpected(std::move(janelas.error()));
  if (janelas->empty()) return std::optional<RelatorioDaPartida>();
  auto r = relatar_partida(*janelas, partida::ler_rede_partidas());
  if (r) {
    // Replaces the title relatar_partida made with an empty second argument, and stamps the clock
    // that relatar_partida itself never reads.
    r->titulo = jogos::titulo_do_jogo(r->jogo);
    r->agora = base::agora_unix();
  }
  return r;
}

json::JsonOrdenado relatorio_para_json(const RelatorioDaPartida& r) { return json::escrever(r); }

}  // namespace quelmo::prova
