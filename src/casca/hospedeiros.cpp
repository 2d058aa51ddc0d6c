/*
 * Chooses the host from environment variables and builds it, and holds helpers for handing over
 * command calls, containing exceptions and recording an exit request. Reading the environment is
 * kept apart from the choice, which depends on its arguments alone; an error in either the choice
 * or the port goes back to the caller before a host is built.
 */
#include "casca/hospedeiros.hpp"
#include "base/textos.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cstdlib>
#include <iostream>

#include "casca/janela.hpp"
#include "so/falhas.hpp"

namespace quelmo::casca {

TipoDeFalhaDoWebView tipo_de_falha_do_webview(std::uint32_t codigo) {
  switch (codigo) {
    case 0: return TipoDeFalhaDoWebView::NavegadorSaiu;
    case 1: return TipoDeFalhaDoWebView::RenderizadorSaiu;
    case 2: return TipoDeFalhaDoWebView::RenderizadorTravou;
    case 3: return TipoDeFalhaDoWebView::FrameRenderizadorSaiu;
    case 4: return TipoDeFalhaDoWebView::Utilitario;
    // An unknown code is not an error: it becomes Outro, and needs a case of its own to be told
    // apart.
    default: return TipoDeFalhaDoWebView::Outro;
  }
}

std::string texto_de_comando_nao_encontrado(std::string_view nome) {
  return fmt::format("Command {} not found", base::citavel(nome));
}

void entregar_chamada(const Manipuladores& m, ChamadaDeComando chamada) {
  // The dispatcher takes the call by value; the answer for a call it does not take needs the name
  // and the reply channel, so both are kept aside first.
  auto responder = chamada.responder;
  std::string nome = chamada.nome;
  // An empty dispatcher counts as not taking the call, since invoking an empty std::function would
  // throw. Once the call is taken, answering it is the dispatcher's job.
  const bool tomada = m.despachar && m.despachar(std::move(chamada));
  if (!tomada && responder) responder(false, texto_de_comando_nao_encontrado(nome));
}

void proteger(const std::function<void()>& f) {
  try {
    f();
  } catch (...) {
    base::registrar_excecao(std::current_exception());
  }
}

bool PedidoDeSaida::pedir(const Manipuladores& m, std::optional<std::int32_t> codigo) {
  if (pedida_) return false;
  // Set before the handler runs, so a handler that asks for the exit again gets false instead of
  // being called recursively. If the first request has no code and a second brings 3, codigo()
  // stays 0.
  pedida_ = true;
  codigo_ = codigo;
  if (m.evento_de_execucao) {
    EventoDeExecucao e{TipoDeEventoDeExecucao::SaidaPedida, codigo};
    // A handler that throws does not undo the request: it stays recorded and the answer is still
    // true.
    proteger([&] { m.evento_de_execucao(e); });
  }
  return true;
}

Resultado<TipoDeCasca> escolher_casca(std::optional<std::string_view> quelmo_casca,
                                      std::optional<std::string_view> display,
                                      std::optional<std::string_view> wayland_display) {
  // An empty value counts as unset. Names must match exactly, so "HTTP" is refused rather than
  // read as http.
  if (quelmo_casca && !quelmo_casca->empty()) {
    if (*quelmo_casca == "terminal") return TipoDeCasca::Terminal;
    if (*quelmo_casca == "http") return TipoDeCasca::Http;
    if (*quelmo_casca == "janela") return TipoDeCasca::Janela;
    return falha(fmt::format("QUELMO_CASCA={} não é uma casca: use terminal, http ou janela", *quelmo_casca));
  }
  const bool tela = (display && !display->empty()) || (wayland_display && !wayland_display->empty());
  return tela ? TipoDeCasca::Janela : TipoDeCasca::Terminal;
}

namespace {
std::optional<std::string_view> ambiente(const char* nome) {
  const char* v = std::getenv(nome);
  // A string_view must not be built from a null pointer, so an unset variable leaves here. The
  // view points into the environment and holds only while that variable is unchanged.
  if (v == nullptr) return std::nullopt;
  return std::string_view(v);
}
}  // namespace

Resultado<TipoDeCasca> casca_do_ambiente() {
#if defined(_WIN32)
  // No DISPLAY there: a Windows session always has its desktop for the console's window.
  return escolher_casca(ambiente("QUELMO_CASCA"), "desktop", std::nullopt);
#else
  return escolher_casca(ambiente("QUELMO_CASCA"), ambiente("DISPLAY"), ambiente("WAYLAND_DISPLAY"));
#endif
}

Resultado<std::unique_ptr<Casca>> criar_casca(std::vector<std::string> argumentos) {
  auto tipo = casca_do_ambiente();
  if (!tipo) return std::unexpected(std::move(tipo.error()));
  switch (*tipo) {
    case TipoDeCasca::Terminal:
      return criar_casca_terminal(std::cin, std::cout, std::move(argumentos));
    case TipoDeCasca::Http: {
      OpcoesDoHttp o;
      o.argumentos = std::move(argumentos);
      if (auto p = ambiente("QUELMO_PORTA"); p && !p->empty()) {
        unsigned valor = 0;
        auto [fim, erro] = std::from_chars(p->data(), p->data() + p->size(), valor);
        // from_chars stops at the first character it cannot use: "80a" gives 80 without an error,
        // and only the check on `fim` refuses it. 70000 parses whole but would not fit the 16-bit
        // port.
        if (erro != std::errc() || fim != p->data() + p->size() || valor > 65535)
          return falha(fmt::format("QUELMO_PORTA={} não é uma porta", *p));
        // 0 leaves the port absent, so it means the same as no QUELMO_PORTA: an ephemeral port.
        if (valor != 0) o.porta = static_cast<std::uint16_t>(valor);
      }
      return criar_casca_http(std::move(o));
    }
    case TipoDeCasca::Janela:
      break;
  }
  return criar_casca_janela(std::move(argumentos));
}

}  // namespace quelmo::casca
