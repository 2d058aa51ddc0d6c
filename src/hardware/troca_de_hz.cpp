/*
 * Puts a new refresh rate on screen, parks it in a one-place slot with a token and a deadline, and
 * lets one of four paths finish it: confirmation, return, the deadline thread or program exit.
 * Each path takes the change out of the slot under the lock before acting, so no two of them can
 * finish the same change. trocar_hz opens a journal with the previous mode before touching the
 * screen, and the path that ends the change closes it. Only confirmar_troca writes to the history.
 */
#include "hardware/troca_de_hz.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/textos.hpp"
#include "comandos/tarefas.hpp"
#include "hardware/monitores.hpp"
#include "mudancas/pendencia.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::hardware {

using mudancas::ErroDeTaxa;
using mudancas::ResultadoDeTaxa;

namespace {

// Everything here is read and written under `trava`. Whoever takes `troca` out becomes responsible
// for storing or undoing it and for closing its journal.
struct VagaDaTroca {
  std::mutex trava;
  std::condition_variable mudou;  // the slot was emptied or refilled: deadline threads look again
  std::optional<TrocaPendente> troca;
  // Grows by one per change, so a late call or an old thread carrying token 1 cannot act on change
  // 2. Starting at 1 keeps the default token 0 of a TrocaPendente from naming a waiting change.
  std::uint64_t proximo_token = 1;
  // The last change its deadline took back: a confirmation that comes after still hears why.
  std::optional<std::uint64_t> vencida;

  // Under `trava`.
  std::optional<TrocaPendente> tirar() {
    // Moving out of an optional leaves it engaged with a moved-from value, so the reset is what
    // really empties the slot.
    std::optional<TrocaPendente> t = std::move(troca);
    troca.reset();
    mudou.notify_all();
    return t;
  }
};

// The run's slot; a deadline thread pins its run's platform, so the slot outlives it.
VagaDaTroca& vaga_da_troca() {
  return so::plataforma().pertences.obter<VagaDaTroca>([] { return std::make_shared<VagaDaTroca>(); });
}

std::string nome_da_mudanca(std::string_view nome, std::uint32_t hz) { return fmt::format("{} em {} Hz", nome, hz); }

// Looks for the display under both id prefixes, "tela:" first, and answers the id that was found.
// A display \\.\DISPLAY1 is searched as tela:\\.\display1 and then monitor:\\.\display1, so
// entries must carry the lower-case form to match.
std::optional<std::string> id_ja_registrado(const mudancas::HistoricoCarregado& historico,
                                            std::string_view dispositivo) {
  const std::string minusculo = base::minusculas(dispositivo);
  for (const std::string& id : {"tela:" + minusculo, "monitor:" + minusculo})
    for (const auto& e : historico.entradas)
      if (e.optimization_id == id) return id;
  return std::nullopt;
}

// Ends as soon as the slot no longer holds its change; otherwise once the monotonic clock reaches the
// deadline it takes the change out and puts the previous mode back, still under the lock, so no new
// change starts before that is done. The clock is held here: the platform may be replaced meanwhile.
void vigiar(const std::shared_ptr<so::Relogio>& relogio, std::uint64_t token) {
  std::unique_lock g(vaga_da_troca().trava);
  for (;;) {
    auto& troca = vaga_da_troca().troca;
    // Checked again after each wake-up: the change may have been confirmed or returned during the
    // wait, and another may already fill the slot. The thread of token 1 leaves when it finds
    // token 2.
    if (!troca || troca->token != token) return;
    const so::Duracao agora = relogio->monotonico();
    if (agora >= troca->prazo) break;
    // Looked at again at least every second, for clocks that jump ahead.
    relogio->esperar_ate(vaga_da_troca().mudou, g, std::min<so::Duracao>(troca->prazo, agora + std::chrono::seconds(1)));
  }
  if (!so::ha_plataforma()) return;
  // The optional cannot be empty here: the loop saw this token under the same lock, which only the
  // wait releases.
  TrocaPendente t = std::move(*vaga_da_troca().tirar());
  vaga_da_troca().vencida = token;
  base::anotar_no_log(base::NivelDoLog::Warn, fmt::format("tela: {} não foi confirmada em {} s; voltando a {} Hz",
                                                          base::escapar_controles(t.dispositivo), 15, t.anterior.hz));
  voltar_troca_pendente(t);
}

}  // namespace

// The id is written only for a kept change; one that went back has no history entry to name.
json::JsonOrdenado desfecho_da_troca_para_json(const DesfechoDaTroca& d) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  if (d.estado == DesfechoDaTroca::Estado::Mantida) {
    j["estado"] = "Mantida";
    j["id"] = d.id;
  } else {
    j["estado"] = "Voltou";
  }
  j["hz"] = d.hz;
  return j;
}

bool ha_troca_de_hz_esperando() {
  std::lock_guard g(vaga_da_troca().trava);
  return vaga_da_troca().troca.has_value();
}

std::optional<std::uint64_t> prazo_restante_da_troca(std::uint64_t token) {
  std::lock_guard g(vaga_da_troca().trava);
  const auto& troca = vaga_da_troca().troca;
  if (!troca || troca->token != token) return std::nullopt;
  const so::Duracao agora = so::relogio().monotonico();
  if (agora >= troca->prazo) return 0;
  // The check above keeps the difference positive, so the cast to unsigned cannot wrap. Fractions
  // of a millisecond are dropped.
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(troca->prazo - agora).count());
}

// Refusals come first, and the journal is written only when the mode is known to be listed and has
// passed its test. From there a failure has to close the journal, and success hands it to the
// slot.
ResultadoDeTaxa<RespostaDaTroca> trocar_hz(mudancas::HistoricoCarregado& historico, std::string_view dispositivo,
                                           std::uint32_t hz) {
  // One recorded change per display: a second would take the already changed mode as its previous
  // one.
  if (auto id = id_ja_registrado(historico, dispositivo))
    return std::unexpected(ErroDeTaxa::JaAlteradaPeloQuelmo{std::move(*id)});
  if (mudancas::jogo_em_tela_cheia_exclusiva()) return std::unexpected(ErroDeTaxa::JogoEmTelaCheia{});

  // Held through the listing and the display calls, so two starts cannot both find the slot empty.
  std::unique_lock g(vaga_da_troca().trava);
  if (vaga_da_troca().troca) return std::unexpected(ErroDeTaxa::OutraTrocaEsperandoConfirmacao{});

  const auto monitores = listar_monitores_com_modos();
  const auto m = std::find_if(monitores.begin(), monitores.end(), [&](const MonitorComModos& x) {
    return base::iguais_sem_caixa_ascii(x.dispositivo, dispositivo);
  });
  if (m == monitores.end()) return std::unexpected(ErroDeTaxa::MonitorNaoEncontrado{std::string(dispositivo)});
  if (!m->atual) return std::unexpected(ErroDeTaxa::LeituraFalhou{"o Windows não devolveu o modo atual"});
  // Copied whole, since it serves as the mode to go back to, as the base of the new mode and as
  // the filter for the rates on offer.
  const mudancas::ModoDeVideo anterior = *m->atual;
  if (anterior.hz == hz) return std::unexpected(ErroDeTaxa::JaEstaNessaTaxa{anterior.hz});

  // Only rates at the current size and colour depth count, because the change touches nothing but
  // the rate. Windows uses 0 and 1 for the hardware's default rate, hence the lower bound of 2. At
  // 1920x1080, modes of 60, 144 and 144 Hz plus 2560x1440 at 165 Hz give {60, 144}, so asking for
  // 165 fails and the error carries that list.
  std::vector<std::uint32_t> taxas;
  for (const auto& modo : m->modos)
    if (!modo.entrelacado && modo.hz >= 2 && modo.largura == anterior.largura && modo.altura == anterior.altura &&
        modo.bits == anterior.bits)
      taxas.push_back(modo.hz);
  // Sorting has to come first: unique removes only neighbouring duplicates and binary_search needs
  // order.
  std::sort(taxas.begin(), taxas.end());
  taxas.erase(std::unique(taxas.begin(), taxas.end()), taxas.end());
  if (!std::binary_search(taxas.begin(), taxas.end(), hz))
    return std::unexpected(ErroDeTaxa::HzIndisponivel{hz, anterior.largura, anterior.altura, std::move(taxas)});

  mudancas::ModoDeVideo novo = anterior;
  novo.hz = hz;
  if (auto t = mudancas::testar_modo_de_video(m->dispositivo, novo); !t) return std::unexpected(std::move(t.error()));

  // The same form that id_ja_registrado searches and confirmar_troca records; all three must
  // change together.
  const std::string id = "tela:" + base::minusculas(m->dispositivo);
  auto diario = mudancas::gravar_diario_de_aplicar(id, nome_da_mudanca(nome_do_monitor(*m), hz),
                                                   {mudancas::ModoDeTela{m->dispositivo, anterior}});
  if (!diario) return std::unexpected(ErroDeTaxa::HistoricoFalhou{std::move(diario.error())});

  // When the mode does not take, there is nothing left to undo, so the journal is closed before
  // the error goes back.
  if (auto a = mudancas::aplicar_modo_com_teste(m->dispositivo, novo); !a) {
    (void)mudancas::fechar_diario(*diario);
    return std::unexpected(std::move(a.error()));
  }

  TrocaPendente troca;
  troca.dispositivo = m->dispositivo;
  troca.nome = nome_do_monitor(*m);
  troca.diario = *diario;
  troca.anterior = anterior;
  troca.novo = novo;
  // Counted from after the display call, so a slow mode switch does not eat into the user's time.
  troca.prazo = so::relogio().monotonico() + PRAZO_DA_TROCA;
  troca.token = vaga_da_troca().proximo_token++;
  const std::uint64_t token = troca.token;
  // The slot must be filled before the thread starts, since vigiar ends at once when it does not
  // find its token.
  vaga_da_troca().troca = std::move(troca);
  vaga_da_troca().mudou.notify_all();
  g.unlock();

  // The rate goes back on the machine it was changed on, whatever a test installs meanwhile.
  app::lancar_thread([relogio = so::plataforma().relogio, token] { vigiar(relogio, token); });
  // 15000 is PRAZO_DA_TROCA in milliseconds, written out here, as is the 15 in the deadline's log
  // message; a new deadline has to reach both.
  return RespostaDaTroca{token, m->dispositivo, anterior.hz, hz, 15000};
}

// Takes the change out first, so the deadline can no longer undo it, then stores the mode and
// records it. A failure in either step puts the previous mode back. The journal stays open until
// the history entry is saved, so the previous mode remains on record throughout.
ResultadoDeTaxa<DesfechoDaTroca> confirmar_troca(mudancas::HistoricoCarregado& historico, std::uint64_t token) {
  TrocaPendente troca;
  {
    std::lock_guard g(vaga_da_troca().trava);
    if (!vaga_da_troca().troca || vaga_da_troca().troca->token != token) {
      if (vaga_da_troca().vencida == token) return std::unexpected(ErroDeTaxa::PrazoVencido{});
      return std::unexpected(ErroDeTaxa::TrocaDesconhecida{});
    }
    // Past the deadline the change belongs to the deadline thread.
    if (so::relogio().monotonico() >= vaga_da_troca().troca->prazo) return std::unexpected(ErroDeTaxa::PrazoVencido{});
    troca = std::move(*vaga_da_troca().tirar());
  }

  // The screen already shows this mode: with CDS_NORESET, Windows writes it to the registry
  // without resetting the display.
  if (auto r = mudancas::aplicar_modo_testado(troca.dispositivo, troca.novo, so::CDS_UPDATEREGISTRY | so::CDS_NORESET);
      !r) {
    voltar_troca_pendente(troca);
    return std::unexpected(std::move(r.error()));
  }

  mudancas::AppliedOptimization entrada;
  entrada.optimization_id = "tela:" + base::minusculas(troca.dispositivo);
  entrada.name = nome_da_mudanca(troca.nome, troca.novo.hz);
  entrada.timestamp = base::agora_unix();
  entrada.changes.push_back(mudancas::ModoDeTela{troca.dispositivo, troca.anterior});
  // Kept apart because `entrada` is moved into the call below, while the cleanup and the answer
  // still need the id.
  const std::string id = entrada.optimization_id;
  // By now the registry holds the new rate, so undoing needs CDS_UPDATEREGISTRY too; putting back
  // the screen alone would leave the unrecorded rate stored.
  if (auto r = mudancas::registrar_no_historico(historico, std::move(entrada)); !r) {
    (void)mudancas::aplicar_modo_testado(troca.dispositivo, troca.anterior, so::CDS_UPDATEREGISTRY);
    // The save failed but the entry stayed in memory: it would describe a change no longer there.
    std::erase_if(historico.entradas,
                  [&](const mudancas::AppliedOptimization& e) { return e.optimization_id == id; });
    (void)mudancas::fechar_diario(troca.diario);
    return std::unexpected(ErroDeTaxa::HistoricoFalhou{std::move(r.error())});
  }
  (void)mudancas::fechar_diario(troca.diario);
  return DesfechoDaTroca{DesfechoDaTroca::Estado::Mantida, id, troca.novo.hz};
}

// Has no deadline check: until the deadline thread takes the change out, the user's return still
// wins.
ResultadoDeTaxa<DesfechoDaTroca> voltar_troca(std::uint64_t token) {
  TrocaPendente troca;
  {
    std::lock_guard g(vaga_da_troca().trava);
    if (!vaga_da_troca().troca || vaga_da_troca().troca->token != token) return std::unexpected(ErroDeTaxa::TrocaDesconhecida{});
    troca = std::move(*vaga_da_troca().tirar());
  }
  return DesfechoDaTroca{DesfechoDaTroca::Estado::Voltou, {}, voltar_troca_pendente(troca)};
}

// Does not take the slot's lock, because vigiar and voltar_troca_esperando_ao_sair call it while
// holding that lock and a std::mutex cannot be locked twice by one thread.
std::uint32_t voltar_troca_pendente(const TrocaPendente& troca) {
  if (!mudancas::aplicar_modo_com_teste(troca.dispositivo, troca.anterior))
    (void)so::telas().mudar_modo(troca.dispositivo, nullptr, 0);
  (void)mudancas::fechar_diario(troca.diario);
  return troca.anterior.hz;
}

// Runs on the calling thread and blocks until the change is gone or its deadline has been handled.
void vigiar_prazo_da_troca(std::uint64_t token) { vigiar(so::plataforma().relogio, token); }

void voltar_troca_esperando_ao_sair() {
  std::lock_guard g(vaga_da_troca().trava);
  if (!vaga_da_troca().troca) return;
  TrocaPendente t = std::move(*vaga_da_troca().tirar());
  base::anotar_no_log(base::NivelDoLog::Info,
                      fmt::format("fechando: a troca de taxa de {} não foi confirmada; voltando a {} Hz",
                                  base::escapar_controles(t.dispositivo), t.anterior.hz));
  voltar_troca_pendente(t);
}

// The journal stays open and the previous mode is not restored; a waiting deadline thread wakes,
// finds the slot empty and ends.
void esquecer_troca_para_testes() {
  std::lock_guard g(vaga_da_troca().trava);
  (void)vaga_da_troca().tirar();
}

}  // namespace quelmo::hardware
