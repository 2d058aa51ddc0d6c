// The shell's own rows of the command table.
#include <chrono>

#include <nlohmann/json.hpp>

#include "app/administrador.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "estado/flags.hpp"
#include "app/fundos.hpp"
#include "app/humor_da_bandeja.hpp"
#include "app/inicio.hpp"
#include "app/pagina.hpp"
#include "estado/preferencias.hpp"
#include "app/registro_de_comandos.hpp"
#include "app/sessao.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {
namespace {

using Json = nlohmann::ordered_json;

// Reads one argument and hands it on; the dispatch layer's error text when it cannot be read.
template <class T, class F>
Resultado<Json> com_argumento(ContextoDoComando& c, std::string_view chave, F&& f) {
  auto v = c.argumentos.ler<T>(chave);
  if (!v) return std::unexpected(std::move(v.error()));
  return f(std::move(*v));
}

Resultado<Json> nulo_ou_erro(const Resultado<void>& r) {
  if (!r) return std::unexpected(r.error());
  return Json(nullptr);
}

}  // namespace

void registrar_comandos_do_app(TabelaDeComandos& t) {
  t.registrar("abertura_pronta", [](ContextoDoComando& c) {
    return com_argumento<std::optional<double>>(c, "paginaMs", [](std::optional<double> ms) -> Resultado<Json> {
      const auto abertura = abertura_pronta(ms);
      return abertura ? Json(*abertura) : Json(nullptr);
    });
  });

  t.registrar("anotar_erro_da_tela", [](ContextoDoComando& c) {
    return com_argumento<std::string>(c, "texto", [](std::string texto) -> Resultado<Json> {
      anotar_erro_da_tela(texto);
      return Json(nullptr);
    });
  });

  t.registrar("bandeja_humor", [](ContextoDoComando& c) {
    return com_argumento<std::string>(c, "humor", [](std::string humor) { return nulo_ou_erro(bandeja_humor(humor)); });
  });

  t.registrar("flags_ler", [](ContextoDoComando&) -> Resultado<Json> { return json::escrever(ler_flags()); });

  t.registrar("flags_gravar", [](ContextoDoComando& c) {
    return com_argumento<Flags>(c, "flags", [](Flags f) { return nulo_ou_erro(gravar_flags(f)); });
  });

  t.registrar("fundos_listar", [](ContextoDoComando&) -> Resultado<Json> { return Json(fundos_listar()); });

  t.registrar("fundos_adicionar", [](ContextoDoComando& c) {
    return com_argumento<std::string>(c, "imagem", [](std::string imagem) -> Resultado<Json> {
      auto n = fundos_adicionar(imagem);
      if (!n) return std::unexpected(std::move(n.error()));
      return Json(*n);
    });
  });

  t.registrar("fundos_limpar", [](ContextoDoComando&) { return nulo_ou_erro(fundos_limpar()); });

  t.registrar("get_preferences",
              [](ContextoDoComando&) -> Resultado<Json> { return json::escrever(load_preferences()); });

  t.registrar("set_preferences", [](ContextoDoComando& c) {
    return com_argumento<Preferences>(c, "preferences", [](Preferences p) -> Resultado<Json> {
      auto r = set_preferences(p);
      if (!r) return std::unexpected(std::move(r.error()));
      return *r;
    });
  });

  t.registrar("is_elevated", [](ContextoDoComando&) -> Resultado<Json> { return Json(processo_elevado()); });

  t.registrar("relaunch_as_admin", [](ContextoDoComando& c) -> Resultado<Json> {
    std::shared_ptr<casca::Aplicacao> app = c.aplicacao;
    if (!app) {
      auto global = app_global();
      if (!global) return std::unexpected(std::move(global.error()));
      app = *global;
    }
    return nulo_ou_erro(relaunch_as_admin(*app));
  });

  t.registrar("modo_seguro", [](ContextoDoComando&) -> Resultado<Json> { return modo_seguro(); });

  t.registrar("sair_do_modo_seguro", [](ContextoDoComando&) -> Resultado<Json> {
    sair_do_modo_seguro();
    return Json(nullptr);
  });

  // The machine's monotonic clock in whole milliseconds, from an arbitrary origin.
  t.registrar("relogio_do_programa", [](ContextoDoComando&) -> Resultado<Json> {
    return Json(std::chrono::duration_cast<std::chrono::milliseconds>(so::relogio().monotonico()).count());
  });
}

}  // namespace quelmo::app
