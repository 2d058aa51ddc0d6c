// The version, the release check, the invite link, the refresh of the published kill-list and the
// cloud copy of the data folder's files.
#include <nlohmann/json.hpp>

#include "comandos/execucao.hpp"
#include "ajustes/ajuste.hpp"
#include "ajustes/comandos/donos_da_nuvem.hpp"
#include "ajustes/comandos/registro.hpp"
#include "ajustes/niveis.hpp"
#include "base/json_opcional.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/tarefas.hpp"
#include "comunidade/envio.hpp"
#include "comunidade/nuvem.hpp"
#include "comunidade/publicado.hpp"
#include "comunidade/versao.hpp"
#include "comunidade/zeb.hpp"
#include "estado/preferencias.hpp"
#include "partida/medicao_automatica.hpp"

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

Resultado<Json> como_texto(Resultado<std::string> r) {
  if (!r) return std::unexpected(std::move(r.error()));
  return Json(std::move(*r));
}

// Only this command changes `comunidade`, through the writers' lock; switching off also asks the back
// end to forget this PC (the switch stays off whatever it answers).
Resultado<Json> comunidade_participar(ContextoDoComando& c) {
  auto ligado = c.argumentos.ler<bool>("ligado");
  if (!ligado) return std::unexpected(std::move(ligado.error()));
  const bool sim = *ligado;
  if (auto r = alterar_preferencias([sim](Preferences& p) { p.comunidade = sim; }); !r) return std::unexpected(std::move(r.error()));
  if (sim) return Json(true);
  if (auto r = comunidade::pedir_para_esquecer(); !r) return std::unexpected(std::move(r.error()));
  return Json(false);
}

Resultado<Json> comunidade_parecidos(ContextoDoComando& c) {
  auto jogo = c.argumentos.ler<std::string>("jogo");
  if (!jogo) return std::unexpected(std::move(jogo.error()));
  return comunidade::receitas_parecidas(*jogo);
}

// historico: a list of {papel, texto}, oldest first; other keys of a turn are not read.
Resultado<std::vector<comunidade::TrocaComZeb>> ler_historico(const nlohmann::json& v) {
  const auto recusa = [] {
    return falha("invalid args `historico` for command `zeb_perguntar`: expected a sequence of {papel, texto}");
  };
  if (!v.is_array()) return recusa();
  std::vector<comunidade::TrocaComZeb> r;
  for (const auto& t : v) {
    if (!t.is_object() || !t.contains("papel") || !t.contains("texto") || !t["papel"].is_string() || !t["texto"].is_string())
      return recusa();
    r.push_back({t["papel"].get<std::string>(), t["texto"].get<std::string>()});
  }
  return r;
}

Resultado<Json> zeb_perguntar(ContextoDoComando& c) {
  auto pergunta = c.argumentos.ler<std::string>("pergunta");
  if (!pergunta) return std::unexpected(std::move(pergunta.error()));
  auto fatos = c.argumentos.ler<std::string>("fatos");
  if (!fatos) return std::unexpected(std::move(fatos.error()));
  auto bruto = c.argumentos.ler<nlohmann::json>("historico");
  if (!bruto) return std::unexpected(std::move(bruto.error()));
  auto historico = ler_historico(*bruto);
  if (!historico) return std::unexpected(std::move(historico.error()));
  return comunidade::zeb_perguntar(*pergunta, *fatos, *historico);
}

}  // namespace

Resultado<void> gravar_restaurado_com_o_dono(const comunidade::ArquivoDaNuvem& a, const comunidade::GravarArquivo& gravar) {
  if (a.nome == "preferences.json") return restaurar_preferencias(a.conteudo, gravar);
  if (a.nome == "medicoes.json") return partida::restaurar_medicoes(a.conteudo, gravar);
  return gravar(a.conteudo);
}

void registrar_comandos_da_comunidade(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, zeb_perguntar, comunidade_participar, comunidade_parecidos, versao_do_app, versao_mais_nova,
                    convite_do_discord);
  t.registrar("discord_disponivel",
              [](ContextoDoComando&) -> Resultado<Json> { return Json(comunidade::discord_disponivel()); });
  t.registrar("nuvem_guardar", [](ContextoDoComando&) { return como_texto(comunidade::nuvem_guardar()); });
  t.registrar("nuvem_restaurar",
              [](ContextoDoComando&) { return como_texto(comunidade::nuvem_restaurar(gravar_restaurado_com_o_dono)); });
}

void registrar_configuracao_publicada(Execucao& execucao) {
  (void)execucao.registrar_tarefa("atualizar_configuracao_publicada", [](Execucao&, const std::shared_ptr<casca::Aplicacao>&) {
    comunidade::atualizar_ajustes_desligados(e_id_de_ajuste, ajustes::filtrar_ajustes_desligados,
                                             ajustes::substituir_ajustes_desligados);
  });
}

}  // namespace quelmo::app
