/*
 * Turns a Windows path into a place on the host in two steps: the text is split into a root, a
 * drive letter or "UNC", and checked segments, and these are then joined under the map's own root.
 * Splitting reads nothing from disk; joining may search folders for entries stored in another
 * case. With an empty root the map accepts absolute host paths instead and does not split them.
 * The result keeps both the spelling asked for and the one found, which a rename that changes only
 * case depends on.
 */
#include "so/posix/caminhos.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <utf8proc.h>

#include <algorithm>
#include <optional>

namespace quelmo::so::posix {
namespace {

// Both slashes are absent because they have become separators before a segment gets here. The
// parameter is unsigned because a signed char would make UTF-8 bytes from 0x80 up negative, and
// the first test would refuse them.
bool caractere_proibido(unsigned char c) {
  if (c < 0x20) return true;
  switch (c) {
    case '<': case '>': case ':': case '"': case '|': case '?': case '*':
      return true;
    default:
      return false;
  }
}

// Win32 drops trailing dots and spaces of each segment, except under the "\\?\" prefix.
ResultadoDoSo<void> aceitar_segmento(std::string segmento, bool literal, std::vector<std::string>& saida) {
  // Doubled or trailing backslashes give empty segments; like ".", they add nothing to the path.
  if (segmento.empty() || segmento == ".") return {};
  // Refused, not resolved, so a path cannot climb above the map's root. This comes before the
  // trimming, which would eat the dots.
  if (segmento == "..") return std::unexpected(ERRO_CAMINHO_NAO_ENCONTRADO);
  if (!literal) {
    while (!segmento.empty() && (segmento.back() == '.' || segmento.back() == ' ')) segmento.pop_back();
    // Names made of just dots and spaces, such as "...", have nothing left by now.
    if (segmento.empty()) return std::unexpected(ERRO_NOME_INVALIDO);
  }
  for (unsigned char c : segmento)
    if (caractere_proibido(c)) return std::unexpected(ERRO_NOME_INVALIDO);
  saida.push_back(std::move(segmento));
  return {};
}

// For "a\\b\" the pieces are "a", "", "b" and "", of which "a" and "b" are kept. On an error
// `saida` may already hold earlier segments, and the callers drop it.
ResultadoDoSo<void> aceitar_segmentos(std::string_view resto, bool literal, std::vector<std::string>& saida) {
  while (true) {
    const auto fim = resto.find('\\');
    auto r = aceitar_segmento(std::string(resto.substr(0, fim)), literal, saida);
    if (!r) return r;
    if (fim == std::string_view::npos) return {};
    resto.remove_prefix(fim + 1);
  }
}

bool letra(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Key under which two names are equal for Windows: each code point upper-cased by its simple mapping.
std::string chave_sem_caixa(std::string_view nome) {
  std::string chave;
  chave.reserve(nome.size());
  const auto* p = reinterpret_cast<const utf8proc_uint8_t*>(nome.data());
  utf8proc_ssize_t resta = static_cast<utf8proc_ssize_t>(nome.size());
  while (resta > 0) {
    // Plain ASCII is upper-cased here without going through the library.
    if (*p < 0x80) {
      chave.push_back(static_cast<char>((*p >= 'a' && *p <= 'z') ? *p - 32 : *p));
      ++p;
      --resta;
      continue;
    }
    utf8proc_int32_t cp = 0;
    const auto n = utf8proc_iterate(p, resta, &cp);
    // A byte that is not valid UTF-8 is kept as it is and passed alone, so the loop advances and
    // such names still compare.
    if (n <= 0) {
      chave.push_back(static_cast<char>(*p));
      ++p;
      --resta;
      continue;
    }
    utf8proc_uint8_t buf[4];
    // The upper-case form can differ in length: dotless "ı" takes two bytes and becomes "I" with
    // one. So `n` advances the input and `m` counts the output.
    const auto m = utf8proc_encode_char(utf8proc_toupper(cp), buf);
    chave.append(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(m));
    p += n;
    resta -= n;
  }
  return chave;
}

// `v` must begin with a letter and a colon; the caller has checked this.
ResultadoDoSo<CaminhoWindows> decompor_unidade(std::string_view v, bool literal) {
  CaminhoWindows c;
  // Upper-cased so that "c:\x" and "C:\x" lead to the same host folder.
  c.raiz = std::string(1, static_cast<char>(v[0] >= 'a' ? v[0] - 32 : v[0]));
  // Drops "C:\". A bare "C:" has two characters, and removing three would be undefined.
  v.remove_prefix(std::min<std::size_t>(v.size(), 3));
  if (auto r = aceitar_segmentos(v, literal, c.segmentos); !r) return std::unexpected(r.error());
  return c;
}

ResultadoDoSo<CaminhoWindows> decompor_unc(std::string_view v, bool literal) {
  CaminhoWindows c;
  // Becomes the first folder under the root: "\\srv\dados\x" lives at "UNC/srv/dados/x".
  c.raiz = "UNC";
  // A server and a share are the least a UNC path names.
  if (v.starts_with('\\')) return std::unexpected(ERRO_NOME_INVALIDO);
  if (auto r = aceitar_segmentos(v, literal, c.segmentos); !r) return std::unexpected(r.error());
  // Counted after empty segments are dropped, so "srv\" has one and fails.
  if (c.segmentos.size() < 2) return std::unexpected(ERRO_NOME_INVALIDO);
  return c;
}


// Does not follow links, so a dangling link exists too.
bool existe(const std::string& caminho) {
  struct stat st;
  return ::lstat(caminho.c_str(), &st) == 0;
}

// The stored name of the entry of `pasta` that matches `nome` without regard to case.
std::optional<std::string> resolver(const std::string& pasta, const std::string& nome) {
  // The exact name comes first: it saves reading the folder, and where both "a" and "A" are stored
  // the one asked for wins.
  if (existe(juntar_no_host(pasta, nome))) return nome;
  DIR* d = ::opendir(pasta.c_str());
  // A folder that cannot be read counts as having no match.
  if (!d) return std::nullopt;
  const auto chave = chave_sem_caixa(nome);
  std::optional<std::string> achado;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    // Among several spellings on the host (made behind our back), the smallest wins, so that the
    // answer does not depend on the order of the folder.
    if (chave_sem_caixa(n) == chave && (!achado || n < *achado)) achado = std::string(n);
  }
  ::closedir(d);
  return achado;
}

}  // namespace

std::string juntar_no_host(const std::string& pasta, std::string_view nome) {
  std::string r = pasta;
  // A root of "/" gets no second slash; an empty folder gives "/nome".
  if (r.empty() || r.back() != '/') r.push_back('/');
  r.append(nome);
  return r;
}

ResultadoDoSo<CaminhoWindows> decompor_caminho_windows(std::string_view caminho) {
  // A NUL would cut the path short once it is passed to a system call.
  if (caminho.find('\0') != std::string_view::npos) return std::unexpected(ERRO_NOME_INVALIDO);
  std::string s(caminho);
  std::replace(s.begin(), s.end(), '/', '\\');
  std::string_view v(s);
  const auto unidade = [](std::string_view v) {
    // The third character, if there is one, must be a separator.
    return v.size() >= 2 && letra(v[0]) && v[1] == ':' && (v.size() == 2 || v[2] == '\\');
  };
  if (v.starts_with("\\\\?\\") || v.starts_with("\\\\.\\")) {
    // Only "?" switches off the trimming of dots and spaces.
    const bool literal = v[2] == '?';
    v.remove_prefix(4);
    // "\\?\UNC\srv\dados" is the prefixed form of "\\srv\dados".
    if (v.size() >= 4 && mesmo_nome_sem_caixa(v.substr(0, 4), "UNC\\")) return decompor_unc(v.substr(4), literal);
    if (!unidade(v)) return std::unexpected(ERRO_NOME_INVALIDO);
    return decompor_unidade(v, literal);
  }
  // Tested after the prefixes, which also begin with two backslashes and would otherwise be read
  // as a server name.
  if (v.starts_with("\\\\")) return decompor_unc(v.substr(2), false);
  // "x.txt", "\x" and "C:x" depend on a current folder, which nothing here has.
  if (v.size() < 3 || !unidade(v)) return std::unexpected(ERRO_NOME_INVALIDO);
  return decompor_unidade(v, false);
}

bool mesmo_nome_sem_caixa(std::string_view a, std::string_view b) {
  // Equal bytes settle it without building keys. Different lengths do not rule out a match, since
  // upper-casing may change the byte count.
  if (a.size() == b.size() && a == b) return true;
  return chave_sem_caixa(a) == chave_sem_caixa(b);
}

// Trailing slashes are removed from the root, but a lone "/" stays: an empty root would switch the
// map to plain host paths.
MapaDeCaminhos::MapaDeCaminhos(std::string raiz, bool sem_caixa) : raiz_(std::move(raiz)), sem_caixa_(sem_caixa) {
  while (raiz_.size() > 1 && raiz_.back() == '/') raiz_.pop_back();
}

ResultadoDoSo<std::string> MapaDeCaminhos::mapear(std::string_view caminho) const {
  auto r = mapear_detalhado(caminho);
  if (!r) return std::unexpected(r.error());
  return std::move(r->caminho);
}

ResultadoDoSo<CaminhoNoHost> MapaDeCaminhos::mapear_detalhado(std::string_view caminho) const {
  if (raiz_.empty()) {
    if (caminho.find('\0') != std::string_view::npos) return std::unexpected(ERRO_NOME_INVALIDO);
    if (!caminho.starts_with('/')) {
      // A Windows path names a drive this machine does not have.
      if (decompor_caminho_windows(caminho)) return std::unexpected(ERRO_CAMINHO_NAO_ENCONTRADO);
      return std::unexpected(ERRO_NOME_INVALIDO);
    }
    CaminhoNoHost h;
    h.caminho = std::string(caminho);
    while (h.caminho.size() > 1 && h.caminho.back() == '/') h.caminho.pop_back();
    // "/a/b.txt" gives folder "/a" and name "b.txt"; "/x" gives folder "/". The root "/" has no
    // parent and leaves the folder empty.
    const auto barra = h.caminho.rfind('/');
    if (h.caminho == "/") {
      h.nome = "/";
    } else {
      h.pasta = barra == 0 ? "/" : h.caminho.substr(0, barra);
      h.nome = h.caminho.substr(barra + 1);
    }
    h.nome_dado = h.nome;
    return h;
  }

  auto w = decompor_caminho_windows(caminho);
  if (!w) return std::unexpected(w.error());
  std::vector<std::string> partes;
  partes.reserve(w->segmentos.size() + 1);
  // The drive or "UNC" is the first part, so there is at least one and back() below is valid.
  partes.push_back(std::move(w->raiz));
  for (auto& s : w->segmentos) partes.push_back(std::move(s));

  CaminhoNoHost h;
  h.nome_dado = partes.back();
  std::string pasta = raiz_;
  std::string direto = raiz_;
  for (std::size_t i = 0; i < partes.size(); ++i) {
    // Taken just before the last join: for root "/r" and parts C, a, b the folder is "/r/C/a" and
    // the full path "/r/C/a/b".
    if (i + 1 == partes.size()) pasta = direto;
    direto = juntar_no_host(direto, partes[i]);
  }
  // The exact spelling is found by one lstat; only a miss walks the folders.
  if (!sem_caixa_ || existe(direto)) {
    h.caminho = std::move(direto);
    h.pasta = std::move(pasta);
    h.nome = h.nome_dado;
    return h;
  }

  // Walks again part by part, using stored names. With "Users" on disk, "C:\USERS\new.txt" becomes
  // "C/Users/new.txt" under the root.
  std::string atual = raiz_;
  bool presente = true;
  for (std::size_t i = 0; i < partes.size(); ++i) {
    std::string nome = partes[i];
    // Below a missing part nothing can exist, so the remaining parts keep the spelling asked for
    // and no folder is read.
    if (presente) {
      if (auto achado = resolver(atual, nome)) nome = std::move(*achado);
      else presente = false;
    }
    // `atual` is still the parent here; the join below moves it on.
    if (i + 1 == partes.size()) {
      h.pasta = atual;
      h.nome = nome;
    }
    atual = juntar_no_host(atual, nome);
  }
  h.caminho = std::move(atual);
  return h;
}

}  // namespace quelmo::so::posix
