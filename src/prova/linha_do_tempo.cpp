/*
 * Groups the stored match measurements by game and builds, for each game, a dated list of
 * milestones plus a verdict on its frame rate, which can then be written as JSON.
 * montar_linha_do_tempo reads the measurements and passes them to linhas_do_tempo, which sorts
 * each group oldest first, compares neighbouring matches to find swaps, adds the applied changes
 * and only then turns the milestones newest first. The verdict is worked out separately by julgar
 * from the same group, not from the milestones.
 */
#include "prova/linha_do_tempo.hpp"

#include <algorithm>

#include "base/textos.hpp"
#include "prova/relatorio_da_partida.hpp"

namespace quelmo::prova {
namespace {

using partida::MedicaoAutomatica;

// Works for whichever alternative is held because each one has a `quando`; a new alternative of
// Marco without that field would not compile here.
std::uint64_t quando_do_marco(const Marco& m) {
  return std::visit([](const auto& x) { return x.quando; }, m);
}

std::string_view nome_do_campo(CampoDaTroca c) {
  switch (c) {
    case CampoDaTroca::Driver: return "Driver";
    case CampoDaTroca::Windows: return "Windows";
    case CampoDaTroca::Placa: return "Placa";
    case CampoDaTroca::Bios: return "Bios";
    case CampoDaTroca::Quelmo: return "QUELMO";
  }
  return "Driver";
}

Julgamento julgar(std::string_view jogo, const std::vector<const MedicaoAutomatica*>& do_jogo) {
  // Copies, not pointers, because the filter below takes over a whole vector of measurements.
  std::vector<MedicaoAutomatica> comparaveis;
  for (const auto* j : do_jogo)
    if (janela_comparavel(*j)) comparaveis.push_back(*j);
  const auto mesmas = partida::filtrar_medicoes_do_mesmo_tipo(std::move(comparaveis));
  // Counted after both filters: 5 matches left give PoucasPartidas{5}, while 6 go on to be judged,
  // however many the game has in total.
  if (mesmas.size() < PARTIDAS_PARA_JULGAR) return PoucasPartidas{mesmas.size()};
  std::vector<const MedicaoAutomatica*> ponteiros;
  // These point into `mesmas`, which is const and lives until the function returns, so they stay
  // valid during the detection.
  for (const auto& m : mesmas) ponteiros.push_back(&m);
  if (auto q = detectar_queda_apos_mudanca(jogo, ponteiros)) return std::move(*q);
  return NaoCaiu{};
}

}  // namespace

std::vector<Troca> trocas_entre_ambientes(const partida::Ambiente& antigo, const partida::Ambiente& novo) {
  // The order of the rows is the order in which swaps of the same pair of matches come out.
  const std::pair<CampoDaTroca, std::optional<std::string> partida::Ambiente::*> CAMPOS[] = {
      {CampoDaTroca::Driver, &partida::Ambiente::driver}, {CampoDaTroca::Windows, &partida::Ambiente::windows},
      {CampoDaTroca::Placa, &partida::Ambiente::placa},   {CampoDaTroca::Bios, &partida::Ambiente::bios},
      {CampoDaTroca::Quelmo, &partida::Ambiente::quelmo},
  };
  std::vector<Troca> r;
  for (const auto& [campo, membro] : CAMPOS) {
    const auto& a = antigo.*membro;
    const auto& b = novo.*membro;
    // A field must be known on both sides to count: "A" to "B" is a swap, but unknown to "B" is
    // not, since nothing shows that it changed.
    if (a && b && *a != *b) r.push_back(Troca{campo, *a, *b});
  }
  return r;
}

void ordenar_marcos(std::vector<Marco>& marcos) {
  std::stable_sort(marcos.begin(), marcos.end(), [](const Marco& a, const Marco& b) {
    const auto qa = quando_do_marco(a), qb = quando_do_marco(b);
    if (qa != qb) return qa > qb;
    // A swap carries the time of the later match that revealed it, so ties are normal. Putting the
    // match first gives, from the top: match at 200, swap at 200, match at 100, with the swap
    // between the two matches it separates. Other ties keep the order of insertion.
    return std::holds_alternative<MarcoDePartida>(a) && !std::holds_alternative<MarcoDePartida>(b);
  });
}

std::vector<LinhaDoTempoDoJogo> linhas_do_tempo(std::span<const MedicaoAutomatica> janelas,
                                                const AplicadasNoHistorico& aplicadas) {
  struct Jogo {
    std::string nome;
    std::uint64_t mais_nova = 0;
  };
  std::vector<Jogo> jogos;
  for (const auto& j : janelas) {
    // Names differing only in ASCII case are one game; the pass that collects its matches must use
    // the same comparison.
    auto it = std::find_if(jogos.begin(), jogos.end(), [&](const Jogo& g) { return base::iguais_sem_caixa_ascii(g.nome, j.jogo); });
    if (it == jogos.end()) jogos.push_back(Jogo{j.jogo, j.quando});
    else it->mais_nova = std::max(it->mais_nova, j.quando);
  }
  std::stable_sort(jogos.begin(), jogos.end(), [](const Jogo& a, const Jogo& b) { return a.mais_nova > b.mais_nova; });

  std::vector<LinhaDoTempoDoJogo> r;
  for (const auto& g : jogos) {
    std::vector<const MedicaoAutomatica*> do_jogo;
    for (const auto& j : janelas)
      if (base::iguais_sem_caixa_ascii(j.jogo, g.nome)) do_jogo.push_back(&j);
    // Oldest first is what the rest of the loop relies on: neighbours are consecutive matches,
    // front() is the first and back() the latest. The group is never empty, because each game came
    // from one of these same windows.
    std::stable_sort(do_jogo.begin(), do_jogo.end(), [](const auto* a, const auto* b) { return a->quando < b->quando; });
    LinhaDoTempoDoJogo l;
    l.jogo = do_jogo.back()->jogo;
    l.partidas = do_jogo.size();
    for (const auto* j : do_jogo)
      l.marcos.push_back(MarcoDePartida{j->quando, j->fps, j->low_1pct,
                                        j->presentmon ? FonteDaPartida::PresentMon : FonteDaPartida::CanalAntigo,
                                        janela_comparavel(*j)});
    for (std::size_t i = 1; i < do_jogo.size(); ++i) {
      const auto* antigo = do_jogo[i - 1];
      const auto* novo = do_jogo[i];
      // Only direct neighbours are compared. A match without an environment therefore hides a
      // change across it: driver "A", unknown, "B" gives no swap.
      if (!antigo->ambiente || !novo->ambiente) continue;
      for (auto& t : trocas_entre_ambientes(*antigo->ambiente, *novo->ambiente))
        l.marcos.push_back(MarcoDeTroca{novo->quando, std::move(t)});
    }
    const std::uint64_t t0 = do_jogo.front()->quando;
    // Applied changes are not tied to a game, so one entry can appear in several timelines. With a
    // first match at 100, an entry at 90 is only counted and one at 100 becomes a milestone.
    for (const auto& [quando, nome] : aplicadas) {
      if (quando >= t0) l.marcos.push_back(MarcoDoQuelmo{quando, nome});
      else ++l.quelmo_antes_da_primeira;
    }
    ordenar_marcos(l.marcos);
    l.julgamento = julgar(g.nome, do_jogo);
    r.push_back(std::move(l));
  }
  return r;
}

Resultado<std::vector<LinhaDoTempoDoJogo>> montar_linha_do_tempo(const AplicadasNoHistorico& aplicadas) {
  auto janelas = partida::ler_historico_de_medicoes(partida::montar_caminho_das_medicoes());
  // Only a failed read is an error; a history with no measurements gives an empty list.
  if (!janelas) return std::unexpected(std::move(janelas.error()));
  return linhas_do_tempo(*janelas, aplicadas);
}

json::JsonOrdenado linha_do_tempo_para_json(const LinhaDoTempoDoJogo& l) {
  using J = json::JsonOrdenado;
  J marcos = J::array();
  for (const auto& m : l.marcos) {
    J x = J::object();
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          // The last branch takes whatever is neither a swap nor an applied change, so a new kind
          // of milestone needs its own branch before it.
          if constexpr (std::is_same_v<T, MarcoDeTroca>) {
            x["tipo"] = "Troca";
            x["quando"] = v.quando;
            J t = J::object();
            t["campo"] = nome_do_campo(v.troca.campo);
            t["de"] = v.troca.de;
            t["para"] = v.troca.para;
            x["troca"] = std::move(t);
          } else if constexpr (std::is_same_v<T, MarcoDoQuelmo>) {
            x["tipo"] = "QUELMO";
            x["quando"] = v.quando;
            x["nome"] = v.nome;
          } else {
            x["tipo"] = "Partida";
            x["quando"] = v.quando;
            x["fps"] = v.fps;
            x["low_1pct"] = v.low_1pct;
            x["fonte"] = v.fonte == FonteDaPartida::PresentMon ? "PresentMon" : "CanalAntigo";
            x["comparavel"] = v.comparavel;
          }
        },
        m);
    marcos.push_back(std::move(x));
  }
  J julgamento = J::object();
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, PoucasPartidas>) {
          julgamento["estado"] = "PoucasPartidas";
          // Sent with the required number so that a reader can show progress, such as 4 of 6.
          julgamento["comparaveis"] = v.comparaveis;
          julgamento["precisa"] = PARTIDAS_PARA_JULGAR;
        } else if constexpr (std::is_same_v<T, NaoCaiu>) {
          julgamento["estado"] = "NaoCaiu";
        } else {
          julgamento["estado"] = "Caiu";
          julgamento["queda"] = serializar_queda(v);
        }
      },
      l.julgamento);
  J j = J::object();
  j["jogo"] = l.jogo;
  j["marcos"] = std::move(marcos);
  j["julgamento"] = std::move(julgamento);
  j["partidas"] = l.partidas;
  j["quelmo_antes_da_primeira"] = l.quelmo_antes_da_primeira;
  return j;
}

}  // namespace quelmo::prova
