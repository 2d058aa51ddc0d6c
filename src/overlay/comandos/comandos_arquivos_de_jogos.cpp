// Rows of the command table for the installed games and the games' own files: the installed list,
// the Counter-Strike 2 integration, FiveM's field of view and FPS counter, and the GTA V / FiveM
// graphics profiles.
#include <nlohmann/json.hpp>

#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/execucao.hpp"
#include "estado/estado.hpp"
#include "jogos/configuracoes_gta.hpp"
#include "jogos/cs2_gsi.hpp"
#include "jogos/fivem.hpp"
#include "jogos/instalados.hpp"
#include "overlay/comandos/registro.hpp"
#include "overlay/config_do_overlay.hpp"

namespace quelmo::app {
namespace {

using Json = nlohmann::ordered_json;

// Runs f at once and turns its Resultado into the command's answer: a failure passes its error on
// unchanged, a success is written as JSON. The error can be moved out because p is a local that
// nobody reads afterwards.
template <class F>
Resultado<Json> painel(F&& f) {
  auto p = f();
  if (!p) return std::unexpected(std::move(p.error()));
  return json::escrever(*p);
}

// The result is only borrowed here, so its error is copied, not moved as in painel. Setting the
// field of view and giving it back both end here, so the page gets the same form of answer from
// either.
Resultado<Json> situacao_do_fov(const Resultado<jogos::SituacaoDoFovFivem>& s) {
  if (!s) return std::unexpected(s.error());
  return json::escrever(*s);
}

// The counter's three fields as the page knows them.
Json contador_para_pagina(const jogos::EstadoDoContador& e) {
  Json j;
  j["ligado"] = e.ligado;
  // When the inner antes is empty the key is still written, as null, so the page always finds it.
  j["antes"] = e.antes.antes ? Json(*e.antes.antes) : Json(nullptr);
  j["pendente"] = e.pendente;
  return j;
}

// Answers with the state the request itself returned, without a second call to ler_contador_fivem.
Resultado<Json> pedir_contador(bool ligado) {
  auto r = jogos::pedir_contador_fivem(ligado);
  if (!r) return std::unexpected(std::move(r.error()));
  return contador_para_pagina(*r);
}

}  // namespace

// The lambdas capture nothing, so no row depends on this call's locals; whatever a command needs
// reaches it through its ContextoDoComando.
void registrar_comandos_de_arquivos_de_jogos(TabelaDeComandos& t) {
  t.registrar("jogos_instalados", [](ContextoDoComando&) -> Resultado<Json> {
    return jogos::lista_de_jogos_instalados(jogos::listar_jogos_instalados());
  });

  t.registrar("cs2_painel", [](ContextoDoComando&) -> Resultado<Json> {
    return json::escrever(jogos::painel_do_cs2());
  });
  t.registrar("cs2_ligar", [](ContextoDoComando&) { return painel([] { return jogos::ligar_cs2(); }); });
  t.registrar("cs2_desligar", [](ContextoDoComando&) { return painel([] { return jogos::desligar_cs2(); }); });

  t.registrar("fov_fivem", [](ContextoDoComando&) -> Resultado<Json> {
    return json::escrever(jogos::situacao_do_fov_fivem());
  });
  t.registrar("fov_fivem_definir", [](ContextoDoComando& c) -> Resultado<Json> {
    // Read before anything is asked of jogos, so a bad argument ends the command with nothing
    // changed.
    auto posicao = c.argumentos.ler<std::uint8_t>("posicao");
    if (!posicao) return std::unexpected(std::move(posicao.error()));
    return situacao_do_fov(jogos::pedir_fov_fivem(*posicao));
  });
  // Giving back uses the same function as setting: std::nullopt asks for it, whereas 0 would be
  // sent as a position.
  t.registrar("fov_fivem_devolver",
              [](ContextoDoComando&) { return situacao_do_fov(jogos::pedir_fov_fivem(std::nullopt)); });

  t.registrar("contador_fivem_estado",
              [](ContextoDoComando&) -> Resultado<Json> { return contador_para_pagina(jogos::ler_contador_fivem()); });
  t.registrar("contador_fivem_ligar", [](ContextoDoComando&) -> Resultado<Json> {
    // FiveM's counter goes away only when the card is there to show the frame rate instead.
    auto r = overlay::alterar_config_do_overlay([](overlay::Config& config) {
      // False means no write, so a card already in Minimo or Detalhado keeps its mode. With no
      // file yet, the default Desligado becomes Minimo and is saved.
      if (config.modo != overlay::ModoDoOverlay::Desligado) return false;
      config.modo = overlay::ModoDoOverlay::Minimo;
      return true;
    });
    // The card's setting comes first: if it can't be saved, the counter is never touched. A later
    // failure in pedir_contador leaves the saved mode in place.
    if (!r) return std::unexpected(std::move(r.error()));
    return pedir_contador(true);
  });
  // The card's mode stays as it is, even a Minimo that contador_fivem_ligar wrote.
  t.registrar("contador_fivem_desligar", [](ContextoDoComando&) { return pedir_contador(false); });

  t.registrar("preview_game_profile", [](ContextoDoComando& c) -> Resultado<Json> {
    auto perfil = c.argumentos.ler<std::string>("perfil");
    if (!perfil) return std::unexpected(std::move(perfil.error()));
    // Unlike apply_game_profile, the preview is handed no history and takes no lock on it.
    auto linhas = jogos::prever_perfil_grafico(*perfil, c.execucao.de<jogos::GanchosDoPerfilGrafico>());
    if (!linhas) return std::unexpected(std::move(linhas.error()));
    Json lista = Json::array();
    // The page reads each row by position: name, current value, new value, effect. Both values are
    // worded with the same key, so they can be compared.
    for (const auto& m : *linhas)
      lista.push_back(
          Json::array({jogos::nome_do_ajuste_grafico(m.chave), jogos::valor_grafico_para_o_jogador(m.chave, m.atual),
                       jogos::valor_grafico_para_o_jogador(m.chave, m.novo), m.efeito}));
    return lista;
  });
  t.registrar("apply_game_profile", [](ContextoDoComando& c) -> Resultado<Json> {
    auto perfil = c.argumentos.ler<std::string>("perfil");
    if (!perfil) return std::unexpected(std::move(perfil.error()));
    // The history's lock for the whole write: no other change is recorded or undone in between.
    const auto& ganchos = c.execucao.de<jogos::GanchosDoPerfilGrafico>();
    // The lambda's result comes back through com, so linhas carries the profile's own error or its
    // lines. Capturing perfil and ganchos by reference works because both outlive this call.
    auto linhas = c.estado.historico.com(
        [&](mudancas::HistoricoCarregado& h) { return jogos::aplicar_perfil_grafico_gta(*perfil, h, ganchos); });
    if (!linhas) return std::unexpected(std::move(linhas.error()));
    return Json(*linhas);
  });
}

}  // namespace quelmo::app
