/*
 * Judges watched changes and undecided governors by comparing matches from two sides, and reverses
 * what made a game worse. decidir_com_historico loads the saved state under its lock, prepares the
 * measurements, judges the watched changes and then the governors, and saves the state only if it
 * changed. An undo that must wait for a game to close is kept in the caller's adiados list, which
 * concluir_desfazer_adiados works through later. Both routes gather decisions inside com_historico
 * and hand them to anunciar_decisoes once it has returned.
 */
#include "partida/passo_do_portao.hpp"

#include <algorithm>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/textos.hpp"
#include "jogos/catalogo.hpp"
#include "mudancas/desfazer.hpp"
#include "partida/governador.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::partida {
namespace {

// A governor has no history entry of its own, so its decisions get an id made of this prefix and
// the process. do_governador relies on it to choose the event name.
constexpr std::string_view PREFIXO_DO_GOVERNADOR = "governador:";

bool do_governador(const Decidido& d) { return d.vigiado.id.starts_with(PREFIXO_DO_GOVERNADOR); }

// The pointer leads into h.entradas, so use it before anything alters the history, as an undo
// does.
const mudancas::AppliedOptimization* entrada_de(const mudancas::HistoricoCarregado& h, std::string_view id) {
  for (const auto& e : h.entradas)
    if (e.optimization_id == id) return &e;
  return nullptr;
}

bool mexe_em_arquivo_de_jogo(const mudancas::AppliedOptimization& e) {
  return std::any_of(e.changes.begin(), e.changes.end(),
                     [](const mudancas::ChangeRecord& c) { return std::holds_alternative<mudancas::GameConfig>(c); });
}

// False both when the id is not listed and when the record has no list. antes_de accepts either
// case; depois_de has to test for the missing list itself, or it would drop the older records.
bool lista(const MedicaoAutomatica& m, std::string_view id) {
  return m.aplicadas && std::find(m.aplicadas->begin(), m.aplicadas->end(), id) != m.aplicadas->end();
}

// Before: measured before the change was applied and not with it in place. After: measured after,
// and with it in place when the record says what was in place.
std::vector<MedicaoAutomatica> antes_de(const std::vector<MedicaoAutomatica>& ms, const Vigiado& v) {
  std::vector<MedicaoAutomatica> r;
  for (const auto& m : ms)
    if (partida_do_jogo(m, v.processo) && m.quando < v.aplicado_em && !lista(m, v.id)) r.push_back(m);
  // Newest first, so the cut keeps the matches closest to the change. With a limit of 3, a change
  // at 50 and matches at 10, 20, 30 and 40, it keeps 40, 30 and 20.
  std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.quando > b.quando; });
  if (r.size() > PARTIDAS_POR_LADO) r.resize(PARTIDAS_POR_LADO);
  return r;
}

std::vector<MedicaoAutomatica> depois_de(const std::vector<MedicaoAutomatica>& ms, const Vigiado& v) {
  std::vector<MedicaoAutomatica> r;
  for (const auto& m : ms)
    if (partida_do_jogo(m, v.processo) && m.quando > v.aplicado_em && (!m.aplicadas || lista(m, v.id))) r.push_back(m);
  // Oldest first, the mirror of antes_de: with a limit of 3 and a change at 50, matches at 60, 70,
  // 80 and 90 keep 60, 70 and 80. A match stamped exactly 50 is on neither side.
  std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.quando < b.quando; });
  if (r.size() > PARTIDAS_POR_LADO) r.resize(PARTIDAS_POR_LADO);
  return r;
}

// Copies the averages only for the measures the comparison produced. The error is left unset, for
// the caller to fill in after trying the undo.
Decidido decisao(const Vigiado& v, Veredito veredito, std::uint64_t agora, const ComparacaoDoPortao& r) {
  Decidido d;
  d.vigiado = v;
  d.veredito = veredito;
  d.quando = agora;
  if (r.fps) {
    d.fps_antes = r.fps->media_antes;
    d.fps_depois = r.fps->media_depois;
  }
  if (r.low) {
    d.low_antes = r.low->media_antes;
    d.low_depois = r.low->media_depois;
  }
  if (r.trancos) {
    d.trancos_antes = r.trancos->media_antes;
    d.trancos_depois = r.trancos->media_depois;
  }
  d.piora_forte = r.piora_forte;
  return d;
}

// Failure comes in two forms, an error from the call or a result with success false; both become
// the returned text. No value means the change was undone.
std::optional<std::string> desfazer(mudancas::HistoricoCarregado& h, const std::string& id) {
  auto r = mudancas::desfazer_do_historico(id, h);
  if (!r) return r.error();
  if (!r->success) return r->message;
  return std::nullopt;
}

// The history a step judges by: nothing dated after now (a restored backup may carry a clock from
// elsewhere; a record from the future would sit on the "after" side of every change).
std::vector<MedicaoAutomatica> sem_futuro(std::vector<MedicaoAutomatica> ms, std::uint64_t agora) {
  std::erase_if(ms, [&](const MedicaoAutomatica& m) { return m.quando > agora; });
  return ms;
}

// Each watched change ends in one of three ways: dropped because its history entry is gone, kept
// in ficam because it is waiting, or turned into a decision. ficam then replaces the watch list,
// so a change not pushed there is no longer watched.
std::vector<Decidido> decidir_vigiados(Estado& e, mudancas::HistoricoCarregado& h, std::uint64_t agora,
                                       const std::vector<MedicaoAutomatica>& comparaveis,
                                       const std::vector<MedicaoAutomatica>& sem_geracao,
                                       std::vector<DesfazerAdiado>& adiados) {
  std::vector<Decidido> decisoes;
  std::vector<Vigiado> ficam;
  for (const Vigiado& v : e.vigiados) {
    const auto* entrada = entrada_de(h, v.id);
    if (!entrada) {
      std::erase_if(adiados, [&](const DesfazerAdiado& a) { return a.decisao.vigiado.id == v.id; });
      continue;
    }
    const auto antes = antes_de(comparaveis, v);
    const auto depois = depois_de(comparaveis, v);
    const ComparacaoDoPortao r = comparar_partidas_do_portao(antes, depois);
    Veredito veredito = r.veredito;
    if (veredito.tipo == Veredito::Tipo::Aguardando) {
      // comparaveis holds only matches measured like the game's newest one. If the earlier matches
      // lack a PresentMon summary and the newest has one, the before side is empty there while
      // sem_geracao still shows them. New matches are dated after the change and cannot fill that
      // side, so the watch closes as SemBase. With no earlier match at all it keeps waiting.
      const bool havia_antes = std::any_of(sem_geracao.begin(), sem_geracao.end(), [&](const MedicaoAutomatica& m) {
        return partida_do_jogo(m, v.processo) && m.quando < v.aplicado_em && !lista(m, v.id);
      });
      if (veredito.antes != 0 || !havia_antes) {
        ficam.push_back(v);
        continue;
      }
      veredito = {Veredito::Tipo::SemBase, 0, 0};
    }
    Decidido d = decisao(v, veredito, agora, r);
    if (veredito.tipo == Veredito::Tipo::Desfazer) {
      if (mexe_em_arquivo_de_jogo(*entrada) && jogo_rodando(v.processo)) {
        // Postponing the same id again replaces the stored decision, so the later undo reports the
        // latest comparison.
        auto it = std::find_if(adiados.begin(), adiados.end(),
                               [&](const DesfazerAdiado& a) { return a.decisao.vigiado.id == v.id; });
        if (it == adiados.end())
          adiados.push_back({std::move(d)});
        else
          it->decisao = std::move(d);
        ficam.push_back(v);
        continue;
      }
      std::erase_if(adiados, [&](const DesfazerAdiado& a) { return a.decisao.vigiado.id == v.id; });
      // A failed undo still counts as a decision: the error travels in d.erro and the change
      // leaves the watch list. The entrada pointer must not be used after this call.
      d.erro = desfazer(h, v.id);
    }
    decisoes.push_back(std::move(d));
  }
  e.vigiados = std::move(ficam);
  return decisoes;
}

// The sides are split by what the governor did, not by date: matches where it abstained are the
// before side, matches where it calmed programs the after side. Once decidido is set, that
// governor is not judged again.
std::vector<Decidido> decidir_vigilias_do_governador(Estado& e, std::uint64_t agora,
                                                     const std::vector<MedicaoAutomatica>& comparaveis) {
  std::vector<Decidido> decisoes;
  for (GovernadorNoJogo& g : e.governador) {
    if (g.decidido) continue;
    const auto antes = ultimas_partidas_com_governador(comparaveis, g.processo, AcaoDoGovernador::Absteve);
    const auto depois = ultimas_partidas_com_governador(comparaveis, g.processo, AcaoDoGovernador::Acalmou);
    const ComparacaoDoPortao r = comparar_partidas_do_portao(antes, depois);
    if (r.veredito.tipo == Veredito::Tipo::Aguardando) continue;
    // Built only so that the decision has the same shape as the others; it never joins e.vigiados.
    const Vigiado v{std::string(PREFIXO_DO_GOVERNADOR) + g.processo, "governador do modo jogo em " + g.nome, g.processo,
                    g.desde};
    Decidido d = decisao(v, r.veredito, agora, r);
    if (r.veredito.tipo == Veredito::Tipo::Desfazer) {
      auto& slot = slot_do_governador();
      std::lock_guard trava(slot.trava);
      // The slot may be empty or belong to another game by now. Then nothing is stopped or given
      // back, but the decision is still recorded.
      if (slot.estado && slot.estado->jogo &&
          jogos::obter_chave_do_jogo(*slot.estado->jogo) == jogos::obter_chave_do_jogo(g.processo)) {
        slot.estado->modo = MODO_PARADO;
        const DevolucaoDosAcalmados devolucao = devolver_tudo_do_governador(*slot.estado);
        if (!devolucao.nao_devolvidos.empty()) d.erro = descrever_acalmados_nao_devolvidos(devolucao);
      }
    }
    g.decidido = d;
    decisoes.push_back(std::move(d));
  }
  return decisoes;
}

// Drops the oldest decisions beyond the limit. With a limit of 3, three stored and two new make
// five, and the first two are erased.
void guardar_decisoes(Estado& e, const std::vector<Decidido>& decisoes) {
  e.decididos.insert(e.decididos.end(), decisoes.begin(), decisoes.end());
  if (e.decididos.size() > MAXIMO_DE_DECIDIDOS)
    e.decididos.erase(e.decididos.begin(), e.decididos.end() - static_cast<std::ptrdiff_t>(MAXIMO_DE_DECIDIDOS));
}

// A failed save is only logged, because the undos have already been carried out and their
// decisions still have to be announced.
void gravar_ou_avisar(const Estado& e) {
  if (auto g = gravar_portao(e); !g)
    base::anotar_no_log(base::NivelDoLog::Warn, base::escapar_controles("portão: não gravei: " + g.error()));
}

}  // namespace

bool partida_do_jogo(const MedicaoAutomatica& m, std::string_view processo) {
  return jogos::obter_chave_do_jogo(m.jogo) == jogos::obter_chave_do_jogo(processo);
}

bool jogo_rodando(std::string_view processo) {
  const auto lista = so::informacao().processos();
  if (!lista) return true;
  const std::string chave = jogos::obter_chave_do_jogo(processo);
  return std::any_of(lista->begin(), lista->end(),
                     [&](const so::InformacaoDeProcesso& p) { return jogos::obter_chave_do_jogo(p.nome) == chave; });
}

std::vector<Decidido> decidir_com_historico(mudancas::HistoricoCarregado& historico, std::uint64_t agora,
                                            std::vector<DesfazerAdiado>& adiados) {
  auto trava = travar_portao();
  Estado e = carregar_portao();
  const bool governador_a_julgar =
      std::any_of(e.governador.begin(), e.governador.end(), [](const GovernadorNoJogo& g) { return !g.decidido; });
  // Leaves before reading any measurements when there is nothing to judge.
  if (e.vigiados.empty() && !governador_a_julgar) return {};
  auto comparaveis = carregar_medicoes_comparaveis();
  // Without readable measurements nothing is judged or saved, so everything stays watched for the
  // next step.
  if (!comparaveis) return {};
  const auto medidas = sem_futuro(std::move(*comparaveis), agora);
  std::vector<MedicaoAutomatica> sem_geracao;
  // If this read fails, sem_geracao stays empty and no watch can close as SemBase; such watches go
  // on waiting.
  if (auto todas = ler_historico_de_medicoes(montar_caminho_das_medicoes())) {
    // A record without geracao compares unequal and is removed here, whereas
    // carregar_medicoes_comparaveis keeps it.
    std::erase_if(*todas, [](const MedicaoAutomatica& m) { return m.geracao != GeracaoVista::NenhumaVisivel; });
    sem_geracao = sem_futuro(std::move(*todas), agora);
  }
  // Kept for the comparison below, which avoids rewriting the file when every watch is still
  // waiting.
  const Estado lido = e;
  std::vector<Decidido> decisoes = decidir_vigiados(e, historico, agora, medidas, sem_geracao, adiados);
  auto do_governador = decidir_vigilias_do_governador(e, agora, medidas);
  decisoes.insert(decisoes.end(), do_governador.begin(), do_governador.end());
  guardar_decisoes(e, decisoes);
  if (!(e == lido)) gravar_ou_avisar(e);
  return decisoes;
}

void anunciar_decisoes(const std::vector<Decidido>& decisoes, const EmissorDeEventos& emitir) {
  for (const auto& d : decisoes) {
    base::anotar_no_log(base::NivelDoLog::Info,
                        base::escapar_controles("portão: " + d.vigiado.nome + " → " + texto_do_veredito(d.veredito)));
    // Without an emitter the log line is still written.
    if (!emitir) continue;
    emitir(do_governador(d) ? "gamemode:changed" : "portao:frase", json::JsonOrdenado(frase_do_veredito(d)));
    emitir("portao:decidido", json::escrever(d));
  }
}

void rodar_passo_do_portao(const ComHistorico& com_historico, const EmissorDeEventos& emitir, std::uint64_t agora,
                           std::vector<DesfazerAdiado>& adiados) {
  std::vector<Decidido> decisoes;
  // The callback must run before com_historico returns, since decisoes is captured by reference
  // and read on the next line.
  com_historico([&](mudancas::HistoricoCarregado& h) { decisoes = decidir_com_historico(h, agora, adiados); });
  anunciar_decisoes(decisoes, emitir);
}

void concluir_desfazer_adiados(const ComHistorico& com_historico, const EmissorDeEventos& emitir, std::uint64_t agora,
                               std::vector<DesfazerAdiado>& adiados) {
  if (adiados.empty()) return;
  std::vector<Decidido> decisoes;
  com_historico([&](mudancas::HistoricoCarregado& h) {
    auto trava = travar_portao();
    // Loaded afresh because the watches may have changed since the undo was postponed.
    Estado e = carregar_portao();
    const Estado lido = e;
    std::vector<DesfazerAdiado> ainda;
    for (auto& a : adiados) {
      const Vigiado& v = a.decisao.vigiado;
      const bool vigiado = std::any_of(e.vigiados.begin(), e.vigiados.end(), [&](const Vigiado& x) { return x.id == v.id; });
      const auto* entrada = entrada_de(h, v.id);
      if (!vigiado || !entrada) {
        // Undone by the player meanwhile, or no longer watched: nothing is left to decide.
        if (!entrada) std::erase_if(e.vigiados, [&](const Vigiado& x) { return x.id == v.id; });
        continue;
      }
      if (jogo_rodando(v.processo)) {
        ainda.push_back(std::move(a));
        continue;
      }
      // The stored verdict is used as it is, without a new comparison. It is copied, not moved,
      // because v still refers into a.decisao and is needed below.
      Decidido d = a.decisao;
      d.quando = agora;
      d.erro = desfazer(h, v.id);
      std::erase_if(e.vigiados, [&](const Vigiado& x) { return x.id == v.id; });
      decisoes.push_back(std::move(d));
    }
    // Only undos whose game is still running remain; the finished and the dropped ones leave the
    // caller's list here.
    adiados = std::move(ainda);
    guardar_decisoes(e, decisoes);
    if (!(e == lido)) gravar_ou_avisar(e);
  });
  anunciar_decisoes(decisoes, emitir);
}

}  // namespace quelmo::partida
