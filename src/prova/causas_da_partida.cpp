/*
 * Judges the latest match of the most recently measured game and ranks up to three likely causes
 * of its frame rate, each with evidence, what helps and what does not. Windows are grouped into
 * matches, FPS ceilings come from a timed cache and are filtered to the game, and a judge counts
 * how many windows show each sign. Most causes need more than half of the windows that have
 * PresentMon data. What couldn't be measured is listed as gaps. Groups hold pointers into the
 * caller's windows, which must outlive them.
 */
#include "prova/causas_da_partida.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/textos.hpp"
#include "driver/nvidia_com_prazo.hpp"
#include "jogos/titulo_do_jogo.hpp"
#include "so/plataforma.hpp"

namespace quelmo::prova {
namespace {

using medicao::Gargalo;
using partida::MedicaoAutomatica;

constexpr std::string_view LACUNA_CANAL_ANTIGO = "A última partida foi medida pelo canal antigo, que não separa processador de placa.";
constexpr std::string_view LACUNA_MONITOR = "Não deu para ler a taxa do monitor.";
constexpr std::string_view LACUNA_FREIO_ANTIGO =
    "Estas partidas foram medidas antes de o QUELMO registrar o freio da placa: a próxima partida já traz.";
constexpr std::string_view LACUNA_FREIO_NAO_LIDO = "Freio da placa não lido (só placas NVIDIA informam).";
constexpr std::string_view LACUNA_DISCO = "Parte dos trancos não foi cruzada com o disco nesta partida.";
// Ten minutes: a search 599 s old is reused, one 600 s old is repeated.
constexpr auto VALIDADE_DOS_TETOS = std::chrono::seconds(600);

// Strictly more than half: 2 of 3 passes, 2 of 4 does not. With n at zero it is false, so no
// majority cause can come from an empty match.
bool mais_da_metade(std::uint64_t contagem, std::uint64_t n) { return n > 0 && 2 * contagem > n; }

// Reduces a name to a comparison key: "Counter-Strike 2" becomes "counterstrike2". Bytes outside
// ASCII letters and digits are dropped, so a name made only of those gives an empty key.
std::string alfanumerico_minusculo(std::string_view texto) {
  std::string r;
  for (char c : base::minusculas_ascii(texto))
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) r.push_back(c);
  return r;
}

// Averages, over the windows, the share of the frame spent busy; campo picks processor or graphics
// card. Each pointer must have presentmon. With frames of 10 ms, busy times of 8 and 12 ms count
// as 80% and 100% (capped), giving 90%.
std::optional<double> media_da_parte(std::span<const MedicaoAutomatica* const> lidas,
                                     std::optional<double> medicao::Resumo::*campo) {
  double soma = 0;
  std::size_t n = 0;
  for (const auto* j : lidas) {
    const auto& p = *j->presentmon;
    // Written as a negated comparison so that a NaN frame time is skipped along with zero and
    // negative ones, before the division.
    if (!(p.quadro_medio_ms > 0) || !(p.*campo)) continue;
    soma += std::min(100.0, *(p.*campo) / p.quadro_medio_ms * 100.0);
    ++n;
  }
  if (n == 0) return std::nullopt;
  return soma / static_cast<double>(n);
}

std::string detalhe_da_ocupacao(std::span<const MedicaoAutomatica* const> lidas) {
  const auto cpu = media_da_parte(lidas, &medicao::Resumo::cpu_ocupada_media_ms);
  const auto gpu = media_da_parte(lidas, &medicao::Resumo::gpu_ocupada_media_ms);
  // Both shares are needed for the sentence; with one missing it falls back to naming the source
  // alone.
  if (!cpu || !gpu) return "pelo PresentMon";
  return fmt::format("processador ocupado em {:.0f}% de cada quadro, placa de vídeo em {:.0f}%", *cpu, *gpu);
}

// Each alternative of the variant needs its own branch: one that matches none would run off the
// end of a lambda that must return a string.
std::string descrever_teto(const jogos::TetoEscondido& t) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, jogos::LimiteGlobalNvidia>) return fmt::format("limite de {} FPS no painel da NVIDIA", x.fps);
        if constexpr (std::is_same_v<T, jogos::VsyncForcadoNvidia>) return "V-Sync forçado no painel da NVIDIA";
        if constexpr (std::is_same_v<T, jogos::Rtss>) return "RivaTuner (RTSS) aberto, que costuma limitar o FPS";
        if constexpr (std::is_same_v<T, jogos::LimiteNoJogo>) return fmt::format("limite de {} FPS na configuração do jogo", x.fps);
        if constexpr (std::is_same_v<T, jogos::VsyncNoJogo>) return "V-Sync ligado na configuração do jogo";
        if constexpr (std::is_same_v<T, jogos::RobloxLimitado>) {
          if (x.fps) return fmt::format("limite de {} FPS no Roblox", *x.fps);
          return "o limite padrão do Roblox";
        }
      },
      t);
}

// Only ceilings with a known FPS can be compared with the measured rate. V-Sync, RTSS and a Roblox
// limit without a number return none and appear only in the description.
std::optional<std::uint32_t> numero_do_teto(const jogos::TetoEscondido& t) {
  if (const auto* x = std::get_if<jogos::LimiteGlobalNvidia>(&t)) return x->fps;
  if (const auto* x = std::get_if<jogos::LimiteNoJogo>(&t)) return x->fps;
  if (const auto* x = std::get_if<jogos::RobloxLimitado>(&t)) return x->fps;
  return std::nullopt;
}

CausaDaPartida causa(TipoDeCausa tipo, ConfiancaDaCausa confianca, std::string evidencia, std::vector<Ajuda> ajuda,
                     std::vector<Ajuda> nao_ajuda, std::uint64_t janelas) {
  return CausaDaPartida{tipo, confianca, std::move(evidencia), std::move(ajuda), std::move(nao_ajuda), janelas};
}

// Chooses between three strengths of evidence: no ceiling known gives a hypothesis, a ceiling
// whose number matches most windows gives medium or high, and a ceiling that doesn't match gives
// medium with a text that says so.
CausaDaPartida causa_do_limite(const std::vector<jogos::TetoEscondido>& tetos,
                               std::span<const MedicaoAutomatica* const> lidas, std::uint64_t n_espera) {
  const std::uint64_t n = lidas.size();
  const std::vector<Ajuda> ajuda{Ajuda::TirarLimiteDeFps};
  const std::vector<Ajuda> nao_ajuda{Ajuda::PlanoDeEnergiaQuelmo, Ajuda::FecharProgramasPesados,
                                     Ajuda::PerfilGraficoMaisLeve};
  if (tetos.empty())
    return causa(TipoDeCausa::LimiteDeFps, ConfiancaDaCausa::Hipotese,
                 fmt::format("Em {} de {} janelas nem o processador nem a placa estavam no limite, e nenhum limite "
                             "conhecido foi encontrado: pode ser V-Sync ou limite do próprio jogo.",
                             n_espera, n),
                 ajuda, nao_ajuda, n_espera);
  std::vector<std::string> descricoes;
  for (const auto& t : tetos) descricoes.push_back(descrever_teto(t));
  const std::string descr = base::juntar(descricoes, " e ");
  std::optional<std::uint32_t> melhor;
  std::uint64_t melhor_contagem = 0;
  for (const auto& t : tetos) {
    const auto valor = numero_do_teto(t);
    if (!valor) continue;
    const double v = *valor;
    // A window matches when it was waiting and its average FPS is within 3% of the ceiling: for 60
    // FPS, from 58.2 to 61.8.
    const auto contagem = static_cast<std::uint64_t>(std::count_if(lidas.begin(), lidas.end(), [&](const auto* j) {
      return j->presentmon->gargalo == Gargalo::Espera && std::abs(j->presentmon->fps_do_jogo_medio - v) <= 0.03 * v;
    }));
    // On equal counts the later ceiling in the list wins.
    if (!melhor || contagem >= melhor_contagem) {
      melhor = valor;
      melhor_contagem = contagem;
    }
  }
  // The majority is taken over all read windows, not only the waiting ones. With a single window
  // the confidence stays medium; 2 matches of 3 already give high.
  if (melhor && mais_da_metade(melhor_contagem, n))
    return causa(TipoDeCausa::LimiteDeFps, melhor_contagem < 2 ? ConfiancaDaCausa::Media : ConfiancaDaCausa::Alta,
                 fmt::format("Em {} de {} janelas o jogo ficou em {} FPS com o processador e a placa folgados, o mesmo "
                             "número do limite encontrado ({}).",
                             melhor_contagem, n, *melhor, descr),
                 ajuda, nao_ajuda, n_espera);
  return causa(TipoDeCausa::LimiteDeFps, ConfiancaDaCausa::Media,
               fmt::format("Em {} de {} janelas nem o processador nem a placa estavam no limite, e há {}; o FPS medido "
                           "não confirma que é ele.",
                           n_espera, n, descr),
               ajuda, nao_ajuda, n_espera);
}

bool e_freio(const partida::Evento& e) {
  return e.tipo == partida::TipoDeEvento::FreioTermico || e.tipo == partida::TipoDeEvento::FreioDeHardware;
}

// Adds each gap once, so loops may call it for every window.
void anotar(std::vector<std::string>& lacunas, std::string_view texto) {
  if (std::find(lacunas.begin(), lacunas.end(), texto) == lacunas.end()) lacunas.emplace_back(texto);
}

}  // namespace

const MedicaoAutomatica* janela_mais_recente(std::span<const MedicaoAutomatica> janelas) {
  const MedicaoAutomatica* r = nullptr;
  // On equal times the later element wins, the same one that the stable sort in
  // separar_partidas_do_jogo puts last. Returns null for an empty span.
  for (const auto& j : janelas)
    if (!r || j.quando >= r->quando) r = &j;
  return r;
}

// Filters by game name ignoring ASCII case, sorts by time and cuts the sequence into matches,
// oldest first. No group is ever empty, so callers may use back() on each.
std::vector<JanelasDaPartida> separar_partidas_do_jogo(std::string_view jogo, std::span<const MedicaoAutomatica> janelas) {
  JanelasDaPartida do_jogo;
  for (const auto& j : janelas)
    if (base::iguais_sem_caixa_ascii(j.jogo, jogo)) do_jogo.push_back(&j);
  std::stable_sort(do_jogo.begin(), do_jogo.end(), [](const auto* a, const auto* b) { return a->quando < b->quando; });
  std::vector<JanelasDaPartida> partidas;
  const MedicaoAutomatica* anterior = nullptr;
  for (const auto* j : do_jogo) {
    // The comparison avoids an unsigned subtraction below zero; equal times give a gap of 0.
    const std::uint64_t intervalo = anterior && j->quando > anterior->quando ? j->quando - anterior->quando : 0;
    // A game closed and opened again is another match, however soon.
    const bool outro_processo = anterior && anterior->pid && j->pid && *anterior->pid != *j->pid;
    // A gap exactly equal to the maximum still belongs to the same match. A missing pid on either
    // side never splits by process; only the gap decides then.
    if (!anterior || intervalo > INTERVALO_MAXIMO_DA_PARTIDA || outro_processo) partidas.emplace_back();
    partidas.back().push_back(j);
    anterior = j;
  }
  return partidas;
}

// Keeps ceilings that can apply to this game: limits from a game's settings need a matching owner,
// the Roblox one needs "roblox" in the name, and the others stay because they aren't tied to one
// game. Without a game only those last ones remain.
std::vector<jogos::TetoEscondido> tetos_do_jogo(std::span<const jogos::TetoEscondido> tetos,
                                                std::optional<std::string_view> jogo) {
  const std::string nome = jogo ? alfanumerico_minusculo(*jogo) : std::string();
  const bool roblox = jogo && base::minusculas_ascii(*jogo).find("roblox") != std::string::npos;
  auto do_jogo = [&](std::string_view dono) {
    const std::string d = alfanumerico_minusculo(dono);
    // The owner's key must appear inside the game's key, not the reverse: "gtav" is found in
    // "gtavlegacy". An empty key is refused because find would match it in any name.
    return jogo && !d.empty() && nome.find(d) != std::string::npos;
  };
  std::vector<jogos::TetoEscondido> r;
  for (const auto& t : tetos) {
    const bool fica = std::visit(
        [&](const auto& x) {
          using T = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<T, jogos::LimiteNoJogo> || std::is_same_v<T, jogos::VsyncNoJogo>)
            return do_jogo(x.jogo);
          else if constexpr (std::is_same_v<T, jogos::RobloxLimitado>)
            return roblox;
          else
            return true;
        },
        t);
    if (fica) r.push_back(t);
  }
  return r;
}

// Expects the windows of one match, oldest first, and ceilings already filtered to its game. An
// empty match gives only gaps and no causes.
DiagnosticoDaPartida julgar_partida(std::span<const MedicaoAutomatica* const> partida, const TetosConhecidos& tetos) {
  DiagnosticoDaPartida d;
  // Only windows with presentmon enter here, which is what lets the counters and helpers below
  // dereference it untested. Shares are out of these n windows, while the brake and stutter loops
  // go through the whole match.
  JanelasDaPartida lidas;
  for (const auto* j : partida)
    if (j->presentmon) lidas.push_back(j);
  const std::uint64_t n = lidas.size();
  d.janelas_lidas = n;
  if (partida.empty()) {
    anotar(d.lacunas, LACUNA_SEM_PARTIDA);
  } else {
    d.jogo = partida.back()->jogo;
    d.titulo = jogos::titulo_do_jogo(*d.jogo, {});
    if (lidas.empty()) anotar(d.lacunas, LACUNA_CANAL_ANTIGO);
  }
  auto contar = [&](auto pred) {
    return static_cast<std::uint64_t>(std::count_if(lidas.begin(), lidas.end(), [&](const auto* j) { return pred(*j->presentmon); }));
  };
  const auto n_cpu = contar([](const medicao::Resumo& p) { return p.gargalo == Gargalo::Cpu; });
  const auto n_gpu = contar([](const medicao::Resumo& p) { return p.gargalo == Gargalo::Gpu; });
  const auto n_espera = contar([](const medicao::Resumo& p) { return p.gargalo == Gargalo::Espera; });
  const auto n_copiada =
      contar([](const medicao::Resumo& p) { return p.apresentacao == medicao::ModoDeApresentacao::Copiada; });
  const std::string detalhe = detalhe_da_ocupacao(lidas);

  // Each window has a single gargalo, so processor and graphics card can't both hold a majority.
  if (mais_da_metade(n_cpu, n))
    d.causas.push_back(causa(TipoDeCausa::Processador, n_cpu == 1 ? ConfiancaDaCausa::Media : ConfiancaDaCausa::Alta,
                             fmt::format("Em {} de {} janelas: {}.", n_cpu, n, detalhe),
                             {Ajuda::MenosCargaNoProcessador, Ajuda::PlanoDeEnergiaQuelmo, Ajuda::FecharProgramasPesados},
                             {Ajuda::BaixarResolucao}, n_cpu));
  if (mais_da_metade(n_gpu, n))
    d.causas.push_back(causa(TipoDeCausa::PlacaDeVideo, n_gpu == 1 ? ConfiancaDaCausa::Media : ConfiancaDaCausa::Alta,
                             fmt::format("Em {} de {} janelas: {}.", n_gpu, n, detalhe),
                             {Ajuda::PerfilGraficoMaisLeve, Ajuda::BaixarResolucao},
                             {Ajuda::FecharProgramasPesados, Ajuda::MenosCargaNoProcessador}, n_gpu));

  bool preso_no_monitor = false;
  // An unknown rate is a gap; a rate of 0 is neither a gap nor tested.
  if (!tetos.monitor_hz) {
    if (!partida.empty()) anotar(d.lacunas, LACUNA_MONITOR);
  } else if (const std::uint32_t hz = *tetos.monitor_hz; hz > 0) {
    const double h = hz;
    const auto n_tela = contar([&](const medicao::Resumo& p) {
      // From 6% below to 2% above the refresh rate: at 144 Hz, from 135.36 to 146.88 FPS.
      return p.gargalo == Gargalo::Espera && 0.94 * h <= p.fps_do_jogo_medio && p.fps_do_jogo_medio <= 1.02 * h;
    });
    if (mais_da_metade(n_tela, n)) {
      preso_no_monitor = true;
      d.causas.push_back(causa(
          TipoDeCausa::PresoNaTaxaDoMonitor, n_tela < 2 ? ConfiancaDaCausa::Media : ConfiancaDaCausa::Alta,
          fmt::format("Em {} de {} janelas o jogo ficou na taxa do monitor ({} Hz) ou logo abaixo dela, com o "
                      "processador e a placa folgados ({}). A tela já mostra o máximo que consegue: vazezevr aqui não "
                      "aparece como FPS a mais.",
                      n_tela, n, hz, detalhe),
          {}, {Ajuda::PlanoDeEnergiaQuelmo, Ajuda::PerfilGraficoMaisLeve, Ajuda::FecharProgramasPesados}, n_tela));
    }
  }
  // Skipped when the monitor already explains the waiting windows, so the same windows don't
  // produce two causes.
  if (!preso_no_monitor && mais_da_metade(n_espera, n))
    d.causas.push_back(causa_do_limite(tetos.tetos, lidas, n_espera));

  std::uint64_t freios_lidos = 0, n_freio = 0;
  bool algum_evento = false;
  for (const auto* j : partida) {
    if (!j->eventos) continue;
    algum_evento = true;
    // freios_lidos counts windows where the brake could be read, and it is the denominator of the
    // evidence text.
    if (!j->eventos->freios_lidos) continue;
    ++freios_lidos;
    const bool freou = j->eventos->freando_no_inicio ||
                       std::any_of(j->eventos->lista.begin(), j->eventos->lista.end(), e_freio);
    // A brake counts only in a window where the graphics card was the bottleneck; braking while
    // something else held the frame back isn't taken as a cause.
    if (j->presentmon && j->presentmon->gargalo == Gargalo::Gpu && freou) ++n_freio;
  }
  // Reported only if no window had a brake reading: with events present the reading itself is
  // missing, and without events the windows carry no such record at all.
  if (n_freio == 0 && freios_lidos == 0 && !partida.empty())
    anotar(d.lacunas, algum_evento ? LACUNA_FREIO_NAO_LIDO : LACUNA_FREIO_ANTIGO);
  // Unlike the majority causes, one window is enough here, but the confidence never goes above
  // medium.
  if (n_freio > 0)
    d.causas.push_back(causa(TipoDeCausa::CalorOuEnergia, ConfiancaDaCausa::Media,
                             fmt::format("Com a placa de vídeo no limite, ela freou por calor ou energia em {} de {} "
                                         "janelas lidas.",
                                         n_freio, freios_lidos),
                             {Ajuda::ConferirRefrigeracao}, {Ajuda::PerfilGraficoMaisLeve}, n_freio));

  std::uint64_t total = 0, com_trancos_medidos = 0;
  double com_disco = 0;
  for (const auto* j : partida) {
    if (j->trancos_medidos) ++com_trancos_medidos;
    if (j->trancos_medidos && j->trancos_com_disco_pct) {
      total += *j->trancos_medidos;
      // Turns each window's percentage back into a number of stutters, so windows weigh by how
      // many they had: 10 at 30% and 30 at 50% give 3 + 15 = 18 of 40.
      com_disco += static_cast<double>(*j->trancos_medidos) * *j->trancos_com_disco_pct / 100.0;
    }
    if (!j->trancos_medidos && j->eventos && j->eventos->trancos_com_instante > 0) anotar(d.lacunas, LACUNA_DISCO);
  }
  // Needs at least 10 stutters and 40% of them with the disk busy. The example above gives 45% and
  // passes; 9 stutters never do, whatever the share.
  if (total >= 10 && com_disco / static_cast<double>(total) * 100.0 >= 40.0)
    d.causas.push_back(causa(TipoDeCausa::DiscoNosTrancos, ConfiancaDaCausa::Media,
                             fmt::format("{:.0f} de {} trancos aconteceram com o disco ocupado: é carregamento "
                                         "(textura, shader, mapa), não falta de FPS.",
                                         com_disco, total),
                             {Ajuda::JogoNoSsd}, {Ajuda::PerfilGraficoMaisLeve, Ajuda::PlanoDeEnergiaQuelmo},
                             com_trancos_medidos));

  // One window with a frame generator seen is enough to drop the copied-frame cause for the whole
  // match.
  const bool sem_geracao = std::all_of(partida.begin(), partida.end(), [](const auto* j) {
    return j->geracao == partida::GeracaoVista::NenhumaVisivel;
  });
  if (sem_geracao && mais_da_metade(n_copiada, n))
    d.causas.push_back(causa(TipoDeCausa::QuadroCopiado, ConfiancaDaCausa::Media,
                             fmt::format("Em {} de {} janelas o Windows copiou cada quadro antes de mostrar (mais "
                                         "atraso até a tela).",
                                         n_copiada, n),
                             {Ajuda::TelaCheiaOuSemBordaComFlip}, {Ajuda::PerfilGraficoMaisLeve}, n_copiada));

  // Lower enumerator values of the confidence come first, so the order in which ConfiancaDaCausa
  // is declared decides the ranking. Then more windows win, and full ties keep the order in which
  // the causes were added above.
  std::stable_sort(d.causas.begin(), d.causas.end(), [](const CausaDaPartida& a, const CausaDaPartida& b) {
    if (a.confianca != b.confianca) return a.confianca < b.confianca;
    return a.janelas > b.janelas;
  });
  if (d.causas.size() > 3) d.causas.resize(3);
  return d;
}

CacheDeTetos::CacheDeTetos(Procura procurar) : procurar_(std::move(procurar)) {}

TetosConhecidos CacheDeTetos::obter() {
  // Held during the search too, so simultaneous callers wait and share one result instead of each
  // searching.
  std::lock_guard g(trava_);
  const so::Duracao agora = so::relogio().monotonico();
  // A clock that went back reuses what is stored.
  if (!quando_ || (agora >= *quando_ && agora - *quando_ >= VALIDADE_DOS_TETOS)) {
    auto novo = procurar_();
    ultimo_ = std::move(novo);
    // Set only after the search returns; if it throws, the old time stays and the next call
    // searches again.
    quando_ = agora;
  }
  return TetosConhecidos{ultimo_.tetos, ultimo_.monitor_hz};
}

CacheDeTetos& cache_de_tetos_da_execucao() {
  // One cache for the run, owned by the platform object, so every diagnosis without its own cache
  // shares the same search.
  return so::plataforma().pertences.obter<CacheDeTetos>(
      [] { return std::make_shared<CacheDeTetos>([] { return driver::procurar_tetos_escondidos(); }); });
}

// Takes the game from the newest window and its last match, then judges that match. The ceilings
// are fetched even with no windows at all.
DiagnosticoDaPartida diagnosticar_partida(std::span<const MedicaoAutomatica> janelas, CacheDeTetos& cache) {
  JanelasDaPartida partida;
  std::optional<std::string> jogo;
  if (const auto* ultima = janela_mais_recente(janelas)) {
    jogo = ultima->jogo;
    auto partidas = separar_partidas_do_jogo(*jogo, janelas);
    if (!partidas.empty()) partida = std::move(partidas.back());
  }
  TetosConhecidos tetos = cache.obter();
  // Filtered before judging, because causa_do_limite believes every ceiling it receives. The cache
  // returned a copy, so the stored list stays complete for other games.
  tetos.tetos = tetos_do_jogo(tetos.tetos, partida.empty() ? std::nullopt : std::optional<std::string_view>(partida.back()->jogo));
  auto d = julgar_partida(partida, tetos);
  // Replaces the title that julgar_partida filled in with an empty second argument.
  if (d.jogo) d.titulo = jogos::titulo_do_jogo(*d.jogo);
  return d;
}

DiagnosticoDaPartida diagnosticar_partida(std::span<const MedicaoAutomatica> janelas) {
  return diagnosticar_partida(janelas, cache_de_tetos_da_execucao());
}

}  // namespace quelmo::prova
