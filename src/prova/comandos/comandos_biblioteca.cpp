// Rows of the command table for the game library screen: the measured library, covers and the play
// button, the graphics profile asked for the next match, the engine settings of Fortnite, Counter-
// Strike 2 and Apex Legends, and the heavy-settings analysis of GTA V and FiveM.
#include <fmt/core.h>

#include <nlohmann/json.hpp>

#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/tarefas.hpp"
#include "estado/estado.hpp"
#include "frame_boost/biblioteca.hpp"
#include "gerador/processo_pelo_nome.hpp"
#include "hardware/jogo_aberto.hpp"
#include "jogos/analise_da_config.hpp"
#include "jogos/capas_e_jogar.hpp"
#include "jogos/catalogo.hpp"
#include "jogos/config_do_motor.hpp"
#include "mudancas/historico.hpp"
#include "partida/medicoes.hpp"
#include "prova/comandos/registro.hpp"
#include "prova/comparacao_por_jogo.hpp"
#include "prova/midia_dos_discos.hpp"
#include "turbo/pedido_de_perfil.hpp"

namespace quelmo::app {
namespace {

using Json = nlohmann::ordered_json;

// Two disk scripts of 120 s each at most, then the game list.
constexpr so::Duracao LIMITE_DA_MIDIA = std::chrono::minutes(5);

// Reduces the lookup to yes or no, the shape `montar_painel_do_motor` and `aplicar_perfil_leve`
// take as their process check.
bool ha_processo_com_nome(std::string_view trecho) { return gerador::achar_processo_pelo_nome(trecho).has_value(); }

// Before or after the program's changes by the ids recorded with the match against those in place now.
frame_boost::PartidaDaBiblioteca partida_da_biblioteca(const partida::MedicaoAutomatica& m,
                                                       std::span<const prova::MudancaEmVigor> em_vigor) {
  // The base conversion fills the record; `depois` and `fora` are then overwritten here, since
  // they depend on the changes in place now and not on the match alone.
  auto p = partida::partida_da_biblioteca(m);
  // With nothing in place now a match without changes is also "exactly what is in place": it stays before.
  const auto lado = prova::lado_da_partida(m, em_vigor);
  // The recorded id list decides when there is one, even if it is empty; the plain count is used
  // only without a list. No list and a count of 0 means no changes, no list and a count of 3 means
  // some.
  const bool sem_mudancas = m.aplicadas ? m.aplicadas->empty() : m.mudancas_aplicadas == 0;
  // Example: nothing is in place and the match recorded an empty list. The side comes out as
  // `Depois`, `sem_mudancas` is true, so `depois` is false, and `fora` is false too: the match
  // counts as before.
  p.depois = lado == prova::LadoDaPartida::Depois && !sem_mudancas;
  p.fora = lado == prova::LadoDaPartida::Fora;
  return p;
}

// Both cover commands share this body and differ only in the finder passed in. A missing or
// malformed `appid` is an error, while a cover that isn't found is a successful null, so the page
// must handle null.
Resultado<Json> capa(ContextoDoComando& c, std::optional<std::string> (*buscar)(std::uint32_t)) {
  auto appid = c.argumentos.ler<std::uint32_t>("appid");
  if (!appid) return std::unexpected(std::move(appid.error()));
  auto url = buscar(*appid);
  return url ? Json(*url) : Json(nullptr);
}

// Answers both the query and the request command, so the page gets the same three fields after
// asking for a profile as when it merely looks.
Json estado_do_perfil_do_jogo(AppState& estado) {
  bool oferece = false;
  // Stays false with no game open as well as with a game identified as anything else.
  if (auto j = hardware::ler_jogo_aberto()) oferece = jogos::identificar_jogo_do_executavel(j->executavel).id == "fivem";
  // The search follows the order of the profile names, not the age of the entries: with both
  // `config_jogo_sem_teto` and `config_jogo_competitivo` in the history, the answer is
  // `competitivo`. The result is an owned string, so nothing points into the history once `com`
  // returns.
  std::optional<std::string> aplicado = estado.historico.com([](mudancas::HistoricoCarregado& h) -> std::optional<std::string> {
    for (const char* perfil : {"competitivo", "equilibrado", "sem_teto"}) {
      const std::string id = std::string("config_jogo_") + perfil;
      for (const auto& e : h.entradas)
        if (e.optimization_id == id) return std::string(perfil);
    }
    return std::nullopt;
  });
  const auto pendente = turbo::ler_pedido_de_perfil_do_jogo();
  Json j;
  j["oferece"] = oferece;
  j["pendente"] = pendente ? Json(*pendente) : Json(nullptr);
  j["aplicado"] = aplicado ? Json(*aplicado) : Json(nullptr);
  return j;
}

}  // namespace

void registrar_comandos_de_biblioteca(TabelaDeComandos& t) {
  t.registrar("biblioteca_de_jogos", [](ContextoDoComando&) -> Resultado<Json> {
    // An unreadable history ends the command with its error, so the page can tell it from a
    // library with no matches.
    auto medicoes = partida::carregar_medicoes_comparaveis();
    if (!medicoes) return std::unexpected(std::move(medicoes.error()));
    // The command holds no history lock: the saved history is read as it stands.
    const auto em_vigor = prova::mudancas_em_vigor(mudancas::ler_historico_de_mudancas());
    std::vector<frame_boost::PartidaDaBiblioteca> partidas;
    partidas.reserve(medicoes->size());
    // All matches are judged against the one `em_vigor` read above, so their before and after
    // sides agree within a single answer.
    for (const auto& m : *medicoes) partidas.push_back(partida_da_biblioteca(m, em_vigor));
    return frame_boost::biblioteca_para_json(frame_boost::resumir_medicoes_por_jogo(partidas));
  });

  t.registrar("onde_os_jogos_moram", [](ContextoDoComando&) -> Resultado<Json> {
    // The only failure handled here is the worker's own, such as passing the limit; what the
    // reading returns goes to the page as it is.
    auto r = rodar_bloqueante("onde_os_jogos_moram", LIMITE_DA_MIDIA, [] { return prova::ler_midia_dos_discos(); });
    if (!r) return falha("Falha ao ler os discos: " + r.error());
    return prova::midias_para_json(*r);
  });

  t.registrar("capa_do_jogo", [](ContextoDoComando& c) { return capa(c, jogos::capa_do_jogo); });
  t.registrar("capa_larga_do_jogo", [](ContextoDoComando& c) { return capa(c, jogos::capa_larga_do_jogo); });
  t.registrar("jogar", [](ContextoDoComando& c) -> Resultado<Json> {
    auto nome = c.argumentos.ler<std::string>("nome");
    if (!nome) return std::unexpected(std::move(nome.error()));
    auto l = jogos::jogar(*nome);
    if (!l) return std::unexpected(std::move(l.error()));
    return Json{{"jogo", l->jogo}, {"caminho", jogos::nome_de(l->como)}};
  });

  t.registrar("turbo_perfil_do_jogo",
              [](ContextoDoComando& c) -> Resultado<Json> { return estado_do_perfil_do_jogo(c.estado); });
  t.registrar("turbo_perfil_do_jogo_pedir", [](ContextoDoComando& c) -> Resultado<Json> {
    // Two layers: the outer one fails on a bad argument, the inner one is empty when no profile is
    // named, and that empty value is passed on to the writer.
    auto perfil = c.argumentos.ler<std::optional<std::string>>("perfil");
    if (!perfil) return std::unexpected(std::move(perfil.error()));
    // The request must be stored before the state is built, because `pendente` is read back from
    // the store and not taken from the argument.
    if (auto r = turbo::gravar_pedido_de_perfil_do_jogo(*perfil); !r) return std::unexpected(std::move(r.error()));
    return estado_do_perfil_do_jogo(c.estado);
  });

  t.registrar("config_motor_painel", [](ContextoDoComando& c) -> Resultado<Json> {
    // The panel is built before the history is taken, so the process lookups don't hold up other
    // users of the history; only the `aplicado` marks are filled in under it.
    auto painel = jogos::montar_painel_do_motor(ha_processo_com_nome);
    c.estado.historico.com([&](mudancas::HistoricoCarregado& h) {
      for (auto& p : painel)
        p.aplicado = std::any_of(h.entradas.begin(), h.entradas.end(),
                                 [&](const auto& e) { return e.optimization_id == p.historico; });
    });
    return json::escrever(painel);
  });
  t.registrar("config_motor_aplicar", [](ContextoDoComando& c) -> Resultado<Json> {
    auto jogo = c.argumentos.ler<std::string>("jogo");
    if (!jogo) return std::unexpected(std::move(jogo.error()));
    // The whole application runs inside `com`, because it works on the loaded history by
    // reference. Other users of the history wait until it ends, so nothing in this callback may
    // ask for the history again.
    auto chaves = c.estado.historico.com(
        [&](mudancas::HistoricoCarregado& h) { return jogos::aplicar_perfil_leve(*jogo, h, ha_processo_com_nome); });
    if (!chaves) return std::unexpected(std::move(chaves.error()));
    return Json(*chaves);
  });

  t.registrar("analyze_game_config", [](ContextoDoComando&) -> Resultado<Json> {
    return jogos::analise_da_config_para_json(jogos::avaliar_config_grafica_pesada());
  });
}

}  // namespace quelmo::app
