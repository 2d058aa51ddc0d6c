// The window host's page-side contract (front/CONTRATO_DA_PAGINA.md), served at /__quelmo/internos.js.
#include <nlohmann/json.hpp>

#include "casca/janela.hpp"
#include "casca/regioes_de_arrasto.hpp"

namespace quelmo::casca {

namespace {

// Taken at load: a page script that later replaces window.webkit reaches nothing new.
constexpr std::string_view CORPO = R"((() => {
  'use strict';
  if (window.__QUELMO_INTERNOS__) return;
  const SEM_CANAL = @SEM_CANAL@;
  const mensagens = window.webkit && window.webkit.messageHandlers;
  const canal = mensagens && mensagens.quelmo;

  async function enviar(mensagem) {
    if (!canal) throw SEM_CANAL;
    const resposta = JSON.parse(await canal.postMessage(mensagem));
    if (Object.prototype.hasOwnProperty.call(resposta, 'erro')) throw resposta.erro;
    return resposta.ok;
  }

  const ouvintes = new Map();
  let proximo = 1;

  function invocar(nome, argumentos) {
    return enviar(['comando', String(nome), JSON.stringify(argumentos == null ? {} : argumentos)]);
  }
  async function ouvir(nome, f) {
    if (typeof f !== 'function') throw new TypeError('ouvir precisa de uma função');
    const id = proximo++;
    ouvintes.set(id, { nome: String(nome), f });
    return id;
  }
  async function soltar(nome, id) {
    const o = ouvintes.get(id);
    if (o && o.nome === String(nome)) ouvintes.delete(id);
  }
  function abrir(endereco) {
    return enviar(['abrir', String(endereco)]);
  }
  // The main window is undecorated: the page draws its title bar's buttons.
  const janela = Object.freeze({
    comMoldura: false,
    minimizar: () => enviar(['janela', 'minimizar']),
    alternarMaximizar: () => enviar(['janela', 'alternar_maximizar']),
    fechar: () => enviar(['janela', 'fechar']),
    arrastar: () => enviar(['janela', 'arrastar']),
    estado: () => enviar(['janela', 'estado']),
  });

  // The native side delivers each event here: the name, and the payload as JSON text.
  Object.defineProperty(window, '__QUELMO_ENTREGA__', {
    value(nome, texto) {
      let payload;
      try {
        payload = JSON.parse(texto);
      } catch {
        return;
      }
      for (const [id, o] of [...ouvintes]) {
        if (o.nome !== nome) continue;
        try {
          o.f({ nome, id, payload });
        } catch (e) {
          setTimeout(() => { throw e; });
        }
      }
    },
  });

  function pedirAJanela(acao) {
    if (canal) enviar(['janela', acao]).catch(() => {});
  }
@REGIOES_DE_ARRASTO@
  // Links that would open a new window, or clicked with Ctrl or Shift, go to the opener.
  const ESQUEMAS_DE_FORA = ['http:', 'https:', 'mailto:', 'tel:'];
  document.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.altKey || e.metaKey) return;
    const link = e.target instanceof Element ? e.target.closest('a[href]') : null;
    if (!link) return;
    if (link.target !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
    let url;
    try {
      url = new URL(link.href, location.href);
    } catch {
      return;
    }
    if (!ESQUEMAS_DE_FORA.includes(url.protocol)) return;
    e.preventDefault();
    abrir(url.href).catch(() => {});
  });

  Object.defineProperty(window, '__QUELMO_INTERNOS__', {
    value: Object.freeze({ invocar, ouvir, soltar, janela, abrir }),
    enumerable: false,
  });
})();
)";

}  // namespace

// Returns a view into a function-local static, so the text is built on the first call, even when
// several threads arrive together, and the view stays valid while the program runs. The script may
// be injected repeatedly into one page: from the second time on it returns at its
// `__QUELMO_INTERNOS__` test, and the listeners already registered stay.
std::string_view script_dos_internos() {
  static const std::string script = [] {
    // The newline matters: without it the leading `//` would swallow the first line of CORPO and
    // leave a script that doesn't parse.
    std::string s = "// The window host's channel to the QUELMO program.\n" + std::string(CORPO);
    const std::string marca = "@SEM_CANAL@";
    // dump() yields a quoted, escaped literal, so a text such as `a "b"` becomes `const SEM_CANAL
    // = "a \"b\"";`, the value enviar throws when the page has no channel. The marker has to stay
    // in CORPO: if find gives npos, replace throws std::out_of_range and no script is returned.
    s.replace(s.find(marca), marca.size(), nlohmann::json(std::string(TEXTO_SEM_CANAL)).dump());
    const std::string regioes = "@REGIOES_DE_ARRASTO@";
    // This goes in raw, as code and not as a string, inside the outer function and after
    // pedirAJanela, so it shares that scope and runs before `__QUELMO_INTERNOS__` is defined. Only
    // the first match is replaced, and the channel text already stands earlier in the script, so
    // that text must not contain this marker.
    s.replace(s.find(regioes), regioes.size(), SCRIPT_DAS_REGIOES_DE_ARRASTO);
    return s;
  }();
  return script;
}

}  // namespace quelmo::casca
