/*
 * Turns the rounds of an A/B proof into a verdict with its explanation. The rounds are split by
 * side and summarised, and the two summaries are compared for FPS and for the 1% low. Before those
 * signs count, the rounds must agree on configuration, frame generation and measuring channel, and
 * each side must have enough of them. The whole judgement works on the values it receives and
 * measures nothing itself.
 */
#include "turbo/julgamento_da_prova.hpp"

#include <variant>

namespace quelmo::turbo {
namespace {

namespace rep = medicao::repeticoes;

// True when two present values differ. Each is compared with the first one present, which is
// enough: if all equal the first, they equal one another. Absent values are skipped, so "high",
// none, "high" agree, while "high", none, "low" diverge.
template <class T, class F>
bool diverge(const std::vector<ObservacaoDaRodada>& obs, F&& valor) {
  std::optional<T> primeiro;
  for (const auto& o : obs) {
    const std::optional<T> v = valor(o);
    if (!v) continue;
    if (!primeiro)
      primeiro = v;
    else if (*v != *primeiro)
      return true;
  }
  return false;
}

std::vector<double> fps_do_lado(const std::vector<Rodada>& rodadas, LadoDaRodada lado) {
  std::vector<double> v;
  for (const auto& r : rodadas)
    if (r.lado == lado) v.push_back(r.fps_do_jogo);
  return v;
}

// None when a round of the side lacks its 1% low: a side of mixed rounds would compare unlike samples.
std::optional<std::vector<double>> lows_do_lado(const std::vector<Rodada>& rodadas, LadoDaRodada lado) {
  std::vector<double> v;
  for (const auto& r : rodadas) {
    if (r.lado != lado) continue;
    if (!r.low_1pct) return std::nullopt;
    v.push_back(*r.low_1pct);
  }
  return v;
}

// The order matters: the side without QUELMO goes first, and the verdict reads a negative delta as
// a loss for the product. Swapping the arguments would turn wins into losses.
std::optional<rep::Diferenca> comparar(const std::optional<rep::Resumo>& sem, const std::optional<rep::Resumo>& com) {
  if (!sem || !com) return std::nullopt;
  return rep::comparar_resumos(*sem, *com);
}

// The sign of a difference beyond the noise; 0 for any other kind.
int sinal_real(const std::optional<rep::Diferenca>& d) {
  if (!d) return 0;
  const auto* r = std::get_if<rep::Diferenca::Real>(&d->valor);
  if (!r) return 0;
  return r->delta < 0 ? -1 : (r->delta > 0 ? 1 : 0);
}

}  // namespace

std::vector<Divergencia> achar_divergencias_entre_rodadas(const std::vector<ObservacaoDaRodada>& obs) {
  std::vector<Divergencia> r;
  if (diverge<std::string>(obs, [](const ObservacaoDaRodada& o) { return o.configuracao; }))
    r.push_back(Divergencia::Configuracao);
  if (diverge<GeracaoVista>(obs, [](const ObservacaoDaRodada& o) { return o.geracao; })) r.push_back(Divergencia::Geracao);
  if (diverge<bool>(obs, [](const ObservacaoDaRodada& o) { return o.pelo_presentmon; })) r.push_back(Divergencia::Canal);
  return r;
}

ResultadoDaProva julgar_rodadas_da_prova(std::string jogo, std::uint64_t quando, std::uint64_t segundos_por_rodada,
                                         std::vector<Rodada> rodadas, bool contra_o_equilibrado) {
  ResultadoDaProva r;
  r.jogo = std::move(jogo);
  r.quando = quando;
  r.segundos_por_rodada = segundos_por_rodada;
  r.contra_o_equilibrado = contra_o_equilibrado;
  const auto fps_sem = fps_do_lado(rodadas, LadoDaRodada::SemQuelmo);
  const auto fps_com = fps_do_lado(rodadas, LadoDaRodada::ComQuelmo);
  r.fps_sem = rep::resumir_repeticoes("sem", fps_sem);
  r.fps_com = rep::resumir_repeticoes("com", fps_com);
  // When a round of the side lacks its 1% low, no summary is made for it, and the FPS comparison
  // still stands.
  if (auto l = lows_do_lado(rodadas, LadoDaRodada::SemQuelmo)) r.low_sem = rep::resumir_repeticoes("sem", *l);
  if (auto l = lows_do_lado(rodadas, LadoDaRodada::ComQuelmo)) r.low_com = rep::resumir_repeticoes("com", *l);
  r.diferenca_fps = comparar(r.fps_sem, r.fps_com);
  r.diferenca_low = comparar(r.low_sem, r.low_com);

  std::vector<ObservacaoDaRodada> obs;
  for (const auto& x : rodadas) obs.push_back({x.configuracao_do_jogo, x.geracao, x.pelo_presentmon});
  const auto divergencias = achar_divergencias_entre_rodadas(obs);
  auto achou = [&](Divergencia d) {
    for (auto x : divergencias)
      if (x == d) return true;
    return false;
  };
  // Each side is counted on its own, so with a minimum of 3, four rounds without and two with are
  // too few despite the total of six.
  const bool faltaram = fps_sem.size() < rep::REPETICOES_MINIMAS || fps_com.size() < rep::REPETICOES_MINIMAS;
  const int fps = sinal_real(r.diferenca_fps), low = sinal_real(r.diferenca_low);

  auto decidir = [&](DesfechoDaProva d, std::string_view leitura) {
    r.desfecho = d;
    r.leitura = std::string(leitura);
  };
  // The order of this chain is the rule. Unlike rounds are ruled out before any sign is read, and
  // the loss test precedes the gain test: FPS up (1) with the 1% low down (-1) is Piorou, not
  // Ganhou.
  if (achou(Divergencia::Configuracao))
    decidir(DesfechoDaProva::SemComparacaoJusta, LEITURA_CONFIGURACAO_MUDOU);
  else if (achou(Divergencia::Geracao))
    decidir(DesfechoDaProva::SemComparacaoJusta, LEITURA_GERACAO_MUDOU);
  else if (achou(Divergencia::Canal))
    decidir(DesfechoDaProva::SemComparacaoJusta, LEITURA_CANAL_MUDOU);
  else if (faltaram)
    decidir(DesfechoDaProva::SemComparacaoJusta, LEITURA_FALTARAM);
  else if (fps < 0 || low < 0)
    decidir(DesfechoDaProva::Piorou, LEITURA_PIOROU);
  else if (fps > 0 || low > 0)
    decidir(DesfechoDaProva::Ganhou, LEITURA_GANHOU);
  else
    decidir(DesfechoDaProva::Indistinguivel, LEITURA_INDISTINGUIVEL);
  // Only a proven loss gives the plan up; an unfair comparison or one within the noise keeps it.
  r.ficou_com_quelmo = r.desfecho != DesfechoDaProva::Piorou;
  // Moved last, because the side lists and the observations above are built from the parameter.
  r.rodadas = std::move(rodadas);
  return r;
}

}  // namespace quelmo::turbo
