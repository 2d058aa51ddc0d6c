/*
 * Finds a usable Edge path in the registry and builds the texts needed to start it. The search
 * reads the machine's key, then the user's, and puts a value through decoding, expansion,
 * unquoting and a look at the disk before answering it. The functions for the arguments, profile
 * folder and message only build strings; they start nothing.
 */
#include "casca/app_no_edge.hpp"

#include <fmt/format.h>

#include "base/textos.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::casca {

namespace {

// %NOME% replaced by the environment's value; a name that is unset stays as written, as
// ExpandEnvironmentStringsW leaves it.
std::string expandir(std::string_view texto) {
  std::string r;
  while (!texto.empty()) {
    const auto a = texto.find('%');
    const auto b = a == std::string_view::npos ? a : texto.find('%', a + 1);
    if (b == std::string_view::npos) {
      r += texto;
      break;
    }
    r += texto.substr(0, a);
    const auto nome = texto.substr(a + 1, b - a - 1);
    auto valor = nome.empty() ? std::nullopt : so::sistema().ambiente(nome);
    if (valor) {
      r += *valor;
      texto.remove_prefix(b + 1);
    } else {
      // Only the text before the closing % is copied, since that % may open the next name: with A
      // unset and B=x, "%A%B%" gives "%Ax". An empty name comes here too, so "%%" stays "%%".
      r += texto.substr(a, b - a);
      texto.remove_prefix(b);
    }
  }
  return r;
}

std::optional<std::string> caminho_em(so::Raiz raiz) {
  auto v = so::registro().ler(raiz, CHAVE_DO_CAMINHO_DO_EDGE, "");
  if (!v || (v->tipo != so::REG_SZ && v->tipo != so::REG_EXPAND_SZ)) return std::nullopt;
  std::string caminho = base::utf16le_de_bytes(v->dados);
  if (v->tipo == so::REG_EXPAND_SZ) caminho = expandir(caminho);
  // Quotes go after expansion and before the checks below, which need the bare path.
  if (caminho.size() >= 2 && caminho.front() == '"' && caminho.back() == '"') caminho = caminho.substr(1, caminho.size() - 2);
  if (!base::e_absoluto_windows(caminho)) return std::nullopt;
  auto m = so::arquivos().metadados(caminho);
  if (!m || m->pasta) return std::nullopt;
  return caminho;
}

}  // namespace

std::optional<std::string> achar_o_edge() {
  // A machine-wide value that fails a check, such as a path whose file is gone, also falls through
  // to the user's key.
  if (auto c = caminho_em(so::Raiz::HKLM)) return c;
  return caminho_em(so::Raiz::HKCU);
}

std::vector<std::string> argumentos_do_edge(std::string_view endereco, std::string_view pasta_do_perfil,
                                            const std::optional<LugarDaJanela>& lugar) {
  std::vector<std::string> a = {
      fmt::format("--app={}", endereco),
      fmt::format("--user-data-dir={}", pasta_do_perfil),
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-sync",
      "--disable-background-mode",
  };
  if (lugar && lugar->largura > 0 && lugar->altura > 0) {
    a.push_back(fmt::format("--window-size={},{}", lugar->largura, lugar->altura));
    // A position needs both coordinates and a valid size; x alone is ignored.
    if (lugar->x && lugar->y) a.push_back(fmt::format("--window-position={},{}", *lugar->x, *lugar->y));
  }
  return a;
}

std::string pasta_do_perfil_do_edge() { return base::obter_pasta_de_dados() + "\\perfil-do-edge"; }

std::string texto_sem_edge(std::string_view endereco) {
  return fmt::format(
      "O Microsoft Edge não foi encontrado neste PC, e é nele que o QUELMO abre a sua janela. Instale o Edge, "
      "ou abra este endereço no seu navegador enquanto o QUELMO estiver aberto: {}",
      endereco);
}

}  // namespace quelmo::casca
