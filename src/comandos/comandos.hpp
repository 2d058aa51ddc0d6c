#pragma once
// The command table: one row per page command, fixed at build time. A row's name, subsystem, answer
// form and inputs come from the list (src/comandos/lista_de_comandos.json, read into the generated
// comandos/lista_de_comandos.hpp); each area gives its handlers through one `registrar_comandos_de_<area>`
// function that the table builder calls.
#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "comandos/comando_da_lista.hpp"
#include "comandos/lista_de_comandos.hpp"

namespace quelmo::casca {
class Aplicacao;
}

namespace quelmo::app {

struct AppState;
class Execucao;

// The page's arguments of one call, read by camelCase key with the dispatch layer's texts:
// "invalid args `<key>` for command `<name>`: <reason>", the reason for a missing key being
// "command <name> missing required key <key>".
class ArgumentosDoComando {
 public:
  ArgumentosDoComando(std::string_view comando, const nlohmann::json& objeto);
  // A required argument. T: bool, std::string, integers, double, nlohmann::json, vectors, optionals
  // (an optional takes a missing key or null as absent), and records with a json::Leitura<T>
  // specialisation. Defined in comandos/argumentos.hpp.
  template <class T>
  Resultado<T> ler(std::string_view chave) const;
  // An argument that names an executable or a folder (T: std::string or its optional): a network or
  // device path is refused before anything looks it up. Defined in comandos/argumentos.hpp.
  template <class T = std::string>
  Resultado<T> ler_caminho(std::string_view chave) const;
  const nlohmann::json& objeto() const { return objeto_; }
  std::string_view comando() const { return comando_; }

 private:
  std::string comando_;
  const nlohmann::json& objeto_;
};

// What a handler gets besides its page arguments.
struct ContextoDoComando {
  AppState& estado;
  // The calling window's application handle (the three commands that take it read it here).
  std::shared_ptr<casca::Aplicacao> aplicacao;
  const ArgumentosDoComando& argumentos;
  // The run the call belongs to: the services and callbacks the areas hand each other.
  Execucao& execucao;
};

// A handler answers a JSON value or an error text shown unchanged by the page.
// ordered_json: answers keep the field order their records specify.
using Tratador = std::function<Resultado<nlohmann::ordered_json>(ContextoDoComando&)>;

struct LinhaDeComando {
  std::string nome;
  int subsistema = 1;
  Forma forma = Forma::SincronoValorOuErro;
  std::vector<std::string> entradas;  // "AppState", "application handle", then argument keys, in order
  Tratador tratador;
};

constexpr const ComandoDaLista* achar_na_lista(std::string_view nome) {
  for (const auto& c : LISTA_DE_COMANDOS)
    if (c.nome == nome) return &c;
  return nullptr;
}

// Never defined: a literal that names no listed command reaches it while compiling, and the build
// stops at that call.
void comando_fora_da_lista_de_comandos();

// A command's name as a handler is registered under it.
class NomeListado {
 public:
  // A literal is looked up as the row is compiled: a handler for a name the list lacks does not build.
  template <std::size_t N>
  consteval NomeListado(const char (&nome)[N]) : nome_(nome, N - 1), comando_(achar_na_lista(nome_)) {
    if (!comando_) comando_fora_da_lista_de_comandos();
  }
  // A name known only at run time; the table refuses it when the list lacks it.
  explicit constexpr NomeListado(std::string_view nome) : nome_(nome), comando_(achar_na_lista(nome)) {}
  std::string_view texto() const { return nome_; }
  const ComandoDaLista* comando() const { return comando_; }

 private:
  std::string_view nome_;
  const ComandoDaLista* comando_;
};

class TabelaDeComandos {
 public:
  // The listed row of `nome`, answered by `tratador`.
  void registrar(NomeListado nome, Tratador tratador);
  // Exact, byte-for-byte match of the whole name.
  const LinhaDeComando* achar(std::string_view nome) const;
  const std::vector<LinhaDeComando>& linhas() const { return linhas_; }
  // What keeps this table from being the program's, one text each: a name registered twice or one the
  // list lacks (neither is kept), a listed name with no handler.
  std::vector<std::string> defeitos() const;

 private:
  std::vector<LinhaDeComando> linhas_;
  std::vector<std::string> recusados_;
};

// Handlers named as their commands, each name written once so a row cannot pair a name with another
// handler: `QUELMO_TRATADORES(t, dpc_capturar, mouse_taxa);` is `t.registrar("dpc_capturar", dpc_capturar);
// t.registrar("mouse_taxa", mouse_taxa);`, in order. `#nome` stays a literal, so each name is still checked
// against the list while compiling.
#define QUELMO_TRATADORES(t, ...) __VA_OPT__(QUELMO_REPASSAR(QUELMO_TRATADORES_UM(t, __VA_ARGS__)))
#define QUELMO_TRATADORES_UM(t, nome, ...) \
  t.registrar(#nome, nome) __VA_OPT__(; QUELMO_TRATADORES_DE_NOVO QUELMO_PARENTESES(t, __VA_ARGS__))
// A macro is never expanded inside its own expansion, so each step leaves the next as
// `QUELMO_TRATADORES_DE_NOVO ()(...)`, a call only on a later rescan. The nested QUELMO_REPASSAR
// levels rescan enough for 86 names; a longer call leaves a step unexpanded and does not compile.
#define QUELMO_PARENTESES ()
#define QUELMO_TRATADORES_DE_NOVO() QUELMO_TRATADORES_UM
#define QUELMO_REPASSAR(...) QUELMO_REPASSAR3(QUELMO_REPASSAR3(QUELMO_REPASSAR3(QUELMO_REPASSAR3(__VA_ARGS__))))
#define QUELMO_REPASSAR3(...) QUELMO_REPASSAR2(QUELMO_REPASSAR2(QUELMO_REPASSAR2(QUELMO_REPASSAR2(__VA_ARGS__))))
#define QUELMO_REPASSAR2(...) QUELMO_REPASSAR1(QUELMO_REPASSAR1(QUELMO_REPASSAR1(QUELMO_REPASSAR1(__VA_ARGS__))))
#define QUELMO_REPASSAR1(...) __VA_ARGS__

// The program's one table, built on first use from every area's handlers (app/tabela_de_comandos.cpp).
// A table with any defect stops the program there, each defect written to stderr.
const TabelaDeComandos& tabela_de_comandos();

// "invalid args `<chave>` for command `<comando>`: <motivo>"
std::string texto_de_argumento_invalido(std::string_view comando, std::string_view chave, std::string_view motivo);
// "command <comando> missing required key <chave>"
std::string texto_de_chave_faltando(std::string_view comando, std::string_view chave);

}  // namespace quelmo::app
