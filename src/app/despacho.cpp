#include "app/despacho.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <optional>

#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "casca/casca.hpp"
#include "comandos/emissor.hpp"
#include "comandos/tarefas.hpp"
#include "estado/estado.hpp"
#include "so/falhas.hpp"

namespace quelmo::app {

bool despachar(casca::ChamadaDeComando chamada, AppState* estado, const TabelaDeComandos& tabela,
               RuntimeDeTarefas& rt) {
  // Only the console page has a command channel; the FPS card and the crosshair have none.
  if (chamada.janela != casca::JANELA_PRINCIPAL) return false;
  const LinhaDeComando* linha = tabela.achar(chamada.nome);
  if (linha == nullptr) return false;
  rt.lancar(linha->nome, [linha, estado, c = std::move(chamada)]() mutable {
    executar_comando(*linha, std::move(c), estado);
  });
  return true;
}

namespace {

bool so_brancos(std::string_view t) {
  return std::all_of(t.begin(), t.end(), [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

std::string_view tipo_do_valor(const nlohmann::json& j) {
  if (j.is_array()) return "uma lista";
  if (j.is_string()) return "um texto";
  if (j.is_number()) return "um número";
  if (j.is_boolean()) return "um valor lógico";
  return "null";
}

// Arguments are an object of keys; the page shows this for anything else, JSON or not.
std::string texto_de_argumentos_sem_objeto(std::string_view comando, std::string_view veio) {
  return fmt::format("argumentos inválidos para o comando {}: esperado um objeto JSON com as chaves, veio {}", comando,
                     veio);
}

Resultado<nlohmann::ordered_json> rodar_tratador(const LinhaDeComando& linha, ContextoDoComando& ctx) {
  try {
    if (!linha.tratador) return falha(fmt::format("o comando {} não tem tratador", linha.nome));
    return linha.tratador(ctx);
  } catch (...) {
    // A handler that throws is a fault of its task: recorded like a crash, and the page still
    // gets its one answer.
    base::registrar_excecao(std::current_exception());
    return falha(fmt::format("o comando {} parou por um erro interno", linha.nome));
  }
}

}  // namespace

void executar_comando(const LinhaDeComando& linha, casca::ChamadaDeComando chamada, AppState* estado) {
  auto responder = std::move(chamada.responder);
  auto enviar = [&](bool ok, std::string texto) {
    if (responder) responder(ok, std::move(texto));
  };

  const bool pede_estado = std::find(linha.entradas.begin(), linha.entradas.end(), "AppState") != linha.entradas.end();
  if (pede_estado && estado == nullptr) {
    enviar(false, texto_de_argumento_invalido(linha.nome, "state", "state not managed"));
    return;
  }

  nlohmann::json objeto = nlohmann::json::object();
  if (!so_brancos(chamada.argumentos_json)) {
    auto lido = json::analisar(chamada.argumentos_json);
    if (!lido) {
      enviar(false, texto_de_argumentos_sem_objeto(linha.nome, "um texto que não é JSON"));
      return;
    }
    // Keys are read from an object only: anything else would read as an empty one and run the
    // command with its defaults.
    if (!lido->is_object()) {
      enviar(false, texto_de_argumentos_sem_objeto(linha.nome, tipo_do_valor(*lido)));
      return;
    }
    objeto = std::move(*lido);
  }

  // Only tests dispatch without a state, and then only to commands that do not read it: such a call
  // is a run of its own.
  std::optional<AppState> sem_estado;
  if (!estado) estado = &sem_estado.emplace();
  ArgumentosDoComando argumentos(linha.nome, objeto);
  ContextoDoComando ctx{*estado, std::move(chamada.aplicacao), argumentos, *estado->execucao};

  auto r = rodar_tratador(linha, ctx);
  if (!r) {
    enviar(false, std::move(r.error()));
    return;
  }
  std::string texto;
  try {
    texto = json::escrever_json_compacto(*r);
  } catch (const std::exception& e) {
    enviar(false, e.what());
    return;
  }
  enviar(true, std::move(texto));
}

std::function<bool(casca::ChamadaDeComando)> criar_despachante(AppState& estado) {
  const TabelaDeComandos& tabela = tabela_de_comandos();
  RuntimeDeTarefas& rt = runtime();
  return [&estado, &tabela, &rt](casca::ChamadaDeComando c) { return despachar(std::move(c), &estado, tabela, rt); };
}

EmissorDeEventos saida_da_janela(std::shared_ptr<casca::Aplicacao> aplicacao) {
  if (!aplicacao) return {};
  return [aplicacao = std::move(aplicacao)](std::string_view nome, const std::string& carga) {
    aplicacao->emitir(nome, carga);
  };
}

}  // namespace quelmo::app
