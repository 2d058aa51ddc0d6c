// The version, the release check, the invite link and the refresh of the published kill-list.
#include <nlohmann/json.hpp>

#include "ajustes/ajuste.hpp"
#include "ajustes/niveis.hpp"
#include "app/argumentos.hpp"
#include "app/comandos.hpp"
#include "app/registro_de_comandos.hpp"
#include "app/tarefas.hpp"
#include "base/json_opcional.hpp"
#include "comunidade/publicado.hpp"
#include "comunidade/versao.hpp"

namespace quelmo::app {
namespace {

using Json = nlohmann::ordered_json;

bool e_id_de_ajuste(std::string_view id) { return ajustes::achar_ajuste(id) != nullptr; }

Resultado<Json> versao_do_app(ContextoDoComando&) {
  const auto v = comunidade::versao_do_app();
  return Json{{"interna", v.interna}, {"exibida", v.exibida}, {"oficial", v.oficial}};
}

Resultado<Json> versao_mais_nova(ContextoDoComando&) {
  const auto v = comunidade::versao_mais_nova();
  return Json{{"comparacao", comunidade::nome_da_comparacao(v.comparacao)},
              {"versao_publicada", json::ou_nulo(v.versao_publicada)},
              {"versao_publicada_exibida", json::ou_nulo(v.versao_publicada_exibida)},
              {"pagina", json::ou_nulo(v.pagina)}};
}

Resultado<Json> convite_do_discord(ContextoDoComando& c) {
  auto embutido = c.argumentos.ler<std::string>("embutido");
  if (!embutido) return std::unexpected(std::move(embutido.error()));
  return Json(comunidade::convite_do_discord(std::move(*embutido), e_id_de_ajuste));
}

}  // namespace

void registrar_comandos_da_comunidade(TabelaDeComandos& t) {
  t.registrar({"versao_do_app", 23, Forma::SincronoValor, {}, versao_do_app});
  t.registrar({"versao_mais_nova", 23, Forma::AssincronoValor, {}, versao_mais_nova});
  t.registrar({"convite_do_discord", 23, Forma::AssincronoValorOuErro, {"embutido"}, convite_do_discord});
  t.registrar({"discord_disponivel", 23, Forma::SincronoValor, {},
               [](ContextoDoComando&) -> Resultado<Json> { return Json(comunidade::discord_disponivel()); }});
}

void registrar_configuracao_publicada() {
  (void)registrar_tarefa("atualizar_configuracao_publicada", [](const std::shared_ptr<casca::Aplicacao>&) {
    comunidade::atualizar_ajustes_desligados(e_id_de_ajuste, ajustes::filtrar_ajustes_desligados,
                                             ajustes::substituir_ajustes_desligados);
  });
}

}  // namespace quelmo::app
