// Over the game: the FPS card's settings and switch, the crosshair's commands and CS2 line, the
// shell's windows handed to the overlay area, and the thermal guard's roster piece.
#include <chrono>

#include "comandos/execucao.hpp"
#include "ajustes/ajuste_quente.hpp"
#include "ajustes/comandos/registro_do_overlay.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/emissor.hpp"
#include "comandos/tarefas.hpp"
#include "estado/flags.hpp"
#include "hardware/jogo_aberto.hpp"
#include "overlay/cartao_de_fps.hpp"
#include "overlay/guarda_termica.hpp"
#include "overlay/mira.hpp"
#include "overlay/portao_da_sobreposicao.hpp"

namespace quelmo::json {
// Lets overlay_gravar read `modo` straight as an enum. It has to stay above that use, because a
// specialisation declared after the code that would instantiate it is ill-formed.
template <>
struct Leitura<overlay::ModoDoOverlay> {
  static Resultado<overlay::ModoDoOverlay> ler(const Valor& v) {
    return ler_enum<overlay::ModoDoOverlay>(v, {"Desligado", "Minimo", "Detalhado"});
  }
};
// Same arrangement for `canto`. The corner is checked while it is read, so overlay_gravar assigns
// it to the config without testing it again.
template <>
struct Leitura<overlay::CantoDoOverlay> {
  static Resultado<overlay::CantoDoOverlay> ler(const Valor& v) {
    return ler_enum<overlay::CantoDoOverlay>(v, {"SuperiorEsquerdo", "SuperiorDireito", "InferiorEsquerdo", "InferiorDireito"});
  }
};
}  // namespace quelmo::json

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

// ---- The FPS card ----

JsonOrdenado config_em_json(const overlay::Config& c) {
  JsonOrdenado j;
  j["modo"] = overlay::nome_do_modo(c.modo);
  j["canto"] = overlay::nome_do_canto(c.canto);
  j["confirmados"] = c.confirmados;
  j["com_frame_boost"] = c.com_frame_boost;
  j["versao"] = c.versao;
  return j;
}

JsonOrdenado estado_em_json(const overlay::EstadoDoOverlay& e) {
  JsonOrdenado j;
  j["config"] = config_em_json(e.config);
  j["ligado"] = e.ligado;
  // With no game the key is still written, holding null, so a reader can count on `jogo` being
  // there.
  j["jogo"] = e.jogo ? JsonOrdenado(*e.jogo) : JsonOrdenado(nullptr);
  return j;
}

// Saves the card's settings. The three arguments are read before the config is altered, so a bad
// one leaves the saved settings as they were. Desligado also stops a running card, but a visible
// mode is only saved here: opening the card is left to overlay_ligar.
Resultado<JsonOrdenado> overlay_gravar(ContextoDoComando& c) {
  auto modo = c.argumentos.ler<overlay::ModoDoOverlay>("modo");
  if (!modo) return std::unexpected(std::move(modo.error()));
  auto canto = c.argumentos.ler<overlay::CantoDoOverlay>("canto");
  if (!canto) return std::unexpected(std::move(canto.error()));
  auto boost = c.argumentos.ler<std::optional<bool>>("comFrameBoost");
  if (!boost) return std::unexpected(std::move(boost.error()));
  // The change is made on the config handed to the lambda, and only in these fields. The consents
  // in `confirmados` come through a change of mode or corner untouched.
  auto salvo = overlay::alterar_config_do_overlay([&](overlay::Config& config) {
    config.modo = *modo;
    config.canto = *canto;
    // `*boost` tells whether a value was given and `**boost` is that value: an empty optional
    // keeps the stored choice, while a given false overwrites it.
    if (*boost) config.com_frame_boost = **boost;
    return true;
  });
  if (!salvo) return std::unexpected(std::move(salvo.error()));
  // The card is stopped only once the save has worked, so a failed save returns its error with the
  // card still running and the old mode still stored.
  if (*modo == overlay::ModoDoOverlay::Desligado) {
    auto alca = overlay::alca_global();
    if (!alca) return std::unexpected(std::move(alca.error()));
    overlay::parar_overlay(*alca);
  }
  return estado_em_json(overlay::estado_do_overlay());
}

// Opens the card over the running game. The game and the verdict come first, then the config is
// saved, and the window is opened last, so a refusal leaves the stored mode and consents alone.
Resultado<JsonOrdenado> overlay_ligar(ContextoDoComando& c) {
  auto confirmado = c.argumentos.ler<bool>("confirmado");
  if (!confirmado) return std::unexpected(std::move(confirmado.error()));
  const auto jogo = hardware::ler_jogo_aberto();
  if (!jogo) return falha("Abra o jogo primeiro: o FPS fica no canto da janela dele.");
  // A text here is the reason to refuse, and no text lets the command go on. The verdict weighs
  // the game's profile, the anti-cheat finding and this call's confirmation together.
  if (const auto texto = overlay::texto_do_veredito_da_sobreposicao(jogo->perfil.sobreposicao,
                                                                    overlay::recusa_por_anticheat(), *confirmado))
    return falha(*texto);
  auto salvo = overlay::alterar_config_do_overlay([&](overlay::Config& config) {
    // Turning the card on while the stored mode is Desligado would leave nothing to show, so it
    // becomes Minimo. A stored Detalhado is kept.
    if (config.modo == overlay::ModoDoOverlay::Desligado) config.modo = overlay::ModoDoOverlay::Minimo;
    // Each consent is stored at most once: confirming the same key a second time finds it and adds
    // nothing. A call with `confirmado` false neither adds a key nor removes one given earlier.
    const std::string chave = overlay::chave_do_consentimento(*jogo);
    if (*confirmado && std::find(config.confirmados.begin(), config.confirmados.end(), chave) == config.confirmados.end())
      config.confirmados.push_back(chave);
    return true;
  });
  if (!salvo) return std::unexpected(std::move(salvo.error()));
  auto alca = overlay::alca_global();
  if (!alca) return std::unexpected(std::move(alca.error()));
  // By now the mode and the consent are saved, so if the window fails to open the command returns
  // the error but the next attempt starts from those settings.
  if (auto r = overlay::abrir_overlay(*alca, jogo->pid, jogo->nome, false); !r) return std::unexpected(std::move(r.error()));
  return estado_em_json(overlay::estado_do_overlay());
}

// ---- The crosshair ----

JsonOrdenado estado_da_mira_em_json(const overlay::EstadoDaMira& e) {
  JsonOrdenado j;
  j["ligada"] = e.ligada;
  j["jogo"] = e.jogo ? JsonOrdenado(*e.jogo) : JsonOrdenado(nullptr);
  return j;
}

// Reads the crosshair in two steps, raw JSON first and then its fields, so that an error in a
// field is reported as an invalid `mira` argument of the calling command. It only parses: the
// callers still pass the result through conferir_mira before using it.
Resultado<overlay::Mira> ler_mira(const ArgumentosDoComando& a) {
  auto bruto = a.ler<nlohmann::json>("mira");
  if (!bruto) return std::unexpected(std::move(bruto.error()));
  auto m = overlay::mira_de_json(*bruto);
  if (!m) return falha(texto_de_argumento_invalido(a.comando(), "mira", m.error()));
  return m;
}

// Opens the crosshair over the running game. The arguments, the handle and the crosshair itself
// are settled before the game is looked for, so a bad crosshair is reported even with no game
// open.
Resultado<JsonOrdenado> mira_ligar(ContextoDoComando& c) {
  auto mira = ler_mira(c.argumentos);
  if (!mira) return std::unexpected(std::move(mira.error()));
  auto confirmado = c.argumentos.ler<bool>("confirmado");
  if (!confirmado) return std::unexpected(std::move(confirmado.error()));
  auto alca = overlay::alca_global();
  if (!alca) return std::unexpected(std::move(alca.error()));
  auto conferida = overlay::conferir_mira(*mira);
  if (!conferida) return std::unexpected(std::move(conferida.error()));
  const auto jogo = hardware::ler_jogo_aberto();
  if (!jogo) return falha("Abra o jogo primeiro: a mira fica no centro da janela dele.");
  // Two answers come back: an error means the check could not be completed and ends the command,
  // while the value inside is what the check found and goes to the verdict. The lambda captures
  // nothing, so a check that outlasts the minute holds no reference into a call that has already
  // returned.
  auto recusa = rodar_bloqueante("mira_ligar", std::chrono::minutes(1), [] { return overlay::recusa_por_anticheat(); });
  if (!recusa) return std::unexpected(std::move(recusa.error()));
  // Consent counts for this call only: the crosshair keeps no list of its own.
  if (const auto texto = overlay::texto_do_veredito_da_sobreposicao(jogo->perfil.sobreposicao, *recusa, *confirmado))
    return falha(*texto);
  // The window gets the crosshair that conferir_mira returned, not the one read from the
  // arguments. mira_atualizar and `mira_cs2` do the same.
  if (auto r = overlay::abrir_janela_da_mira(*alca, jogo->pid, jogo->nome, *conferida); !r)
    return std::unexpected(std::move(r.error()));
  return estado_da_mira_em_json(overlay::estado_da_mira());
}

// Changes the crosshair without looking for a game or asking for consent again, since those belong
// to mira_ligar. It answers null, so a caller that wants the state asks `mira_estado`.
Resultado<JsonOrdenado> mira_atualizar(ContextoDoComando& c) {
  auto mira = ler_mira(c.argumentos);
  if (!mira) return std::unexpected(std::move(mira.error()));
  auto alca = overlay::alca_global();
  if (!alca) return std::unexpected(std::move(alca.error()));
  auto conferida = overlay::conferir_mira(*mira);
  if (!conferida) return std::unexpected(std::move(conferida.error()));
  if (auto r = overlay::atualizar_mira(*alca, *conferida); !r) return std::unexpected(std::move(r.error()));
  return JsonOrdenado(nullptr);
}

}  // namespace

void registrar_comandos_do_overlay(TabelaDeComandos& t) {
  t.registrar("overlay_estado", [](ContextoDoComando&) -> Resultado<JsonOrdenado> {
    return estado_em_json(overlay::estado_do_overlay());
  });
  QUELMO_TRATADORES(t, overlay_gravar, overlay_ligar, mira_ligar, mira_atualizar);
  t.registrar("mira_estado", [](ContextoDoComando&) -> Resultado<JsonOrdenado> {
    return estado_da_mira_em_json(overlay::estado_da_mira());
  });
  // Looks for no game and reads no argument, so the crosshair can be turned off after the game has
  // closed.
  t.registrar("mira_desligar", [](ContextoDoComando&) -> Resultado<JsonOrdenado> {
    auto alca = overlay::alca_global();
    if (!alca) return std::unexpected(std::move(alca.error()));
    overlay::parar_mira(*alca);
    return JsonOrdenado(nullptr);
  });
  // Only turns the crosshair argument into text. It needs neither the overlay's handle nor an open
  // game, so it works while the crosshair is off.
  t.registrar("mira_cs2", [](ContextoDoComando& c) -> Resultado<JsonOrdenado> {
    auto mira = ler_mira(c.argumentos);
    if (!mira) return std::unexpected(std::move(mira.error()));
    auto conferida = overlay::conferir_mira(*mira);
    if (!conferida) return std::unexpected(std::move(conferida.error()));
    return JsonOrdenado(overlay::texto_cs2_da_mira(*conferida));
  });
}

void registrar_guarda_termica(Execucao& execucao) {
  (void)execucao.registrar_tarefa("rodar_guarda_termica", [](Execucao&, const std::shared_ptr<casca::Aplicacao>& aplicacao) {
    // The guard receives a function rather than a value, so every call of it looks up the latest
    // hot tweak again, including one applied after the guard started.
    overlay::vigiar_temperaturas(
        [] {
          // With no hot tweak on record this stays default-built; otherwise it carries that
          // tweak's deadline and name.
          overlay::VigiaDoAjuste v;
          if (const auto a = ajustes::ultimo_ajuste_quente()) v = {a->prazo, a->nome};
          return v;
        },
        saida_da_janela(aplicacao));
  });
}

}  // namespace quelmo::app
