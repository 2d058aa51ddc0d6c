#pragma once
// Picking and building a host. QUELMO_CASCA=terminal|http|janela; without it, terminal when there is
// no display, janela otherwise (on Windows, always janela: the session has its desktop).
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "casca/casca.hpp"
#include "casca/contexto_da_aplicacao.hpp"

namespace quelmo::casca {

class Nucleo;

enum class TipoDeCasca : std::uint8_t { Terminal, Http, Janela };

// The host asked for by the environment's values (absent = unset). Unknown names fail with a
// one-line text.
Resultado<TipoDeCasca> escolher_casca(std::optional<std::string_view> quelmo_casca,
                                      std::optional<std::string_view> display,
                                      std::optional<std::string_view> wayland_display);

// The host this process's environment asks for.
Resultado<TipoDeCasca> casca_do_ambiente();

// The host for this process, read from the process environment. `argumentos`: the command line
// after the program's path, for the restart. Fails with a one-line text (an unknown name, or the
// window host without a display); the caller prints it and exits with 101.
Resultado<std::unique_ptr<Casca>> criar_casca(std::vector<std::string> argumentos);

// The window host shows its main window and starts the page now, on the thread that will run the
// loop, so the page's processes start while the rest of the start-up runs; rodar does it otherwise.
// Other hosts have nothing to open.
void abrir_janela_cedo(Casca& casca);

// The terminal host over given streams (tests) or stdin/stdout.
std::unique_ptr<Casca> criar_casca_terminal(std::istream& entrada, std::ostream& saida,
                                            std::vector<std::string> argumentos = {});

struct OpcoesDoHttp {
  std::optional<std::uint16_t> porta;  // QUELMO_PORTA; an ephemeral port when absent
  std::vector<std::string> argumentos;
  // The application context a host over this one built already (built here otherwise).
  std::optional<ContextoDaAplicacao> contexto;
  // Where the one start line with the address goes (stdout when null).
  std::ostream* saida = nullptr;
  // Told the port and the secret once the socket is bound (tests connect with them).
  std::function<void(std::uint16_t porta, const std::string& segredo)> ao_abrir;
  // A host built over this one (the console in an app window on Windows): given the core once the
  // address is known, before setup, answers the handlers the loop runs with.
  std::function<Manipuladores(const std::shared_ptr<Nucleo>& nucleo, Manipuladores m)> sobre_o_nucleo;
};
std::unique_ptr<Casca> criar_casca_http(OpcoesDoHttp opcoes);

// The platform's answer for a call nobody took: "Command <name> not found".
std::string texto_de_comando_nao_encontrado(std::string_view nome);

// Hands one call to the registered dispatcher, answering "not found" when it is not taken.
void entregar_chamada(const Manipuladores& m, ChamadaDeComando chamada);

// Handlers run on the window thread; one that throws is recorded and the loop goes on.
void proteger(const std::function<void()>& f);

// The exit a host was asked for: the handlers hear of the first request only, and its code is what
// the run answers. Window thread only.
class PedidoDeSaida {
 public:
  // Answers whether this was the first request.
  bool pedir(const Manipuladores& m, std::optional<std::int32_t> codigo);
  bool pedida() const { return pedida_; }
  std::int32_t codigo() const { return codigo_.value_or(0); }

 private:
  bool pedida_ = false;
  std::optional<std::int32_t> codigo_;
};

}  // namespace quelmo::casca
