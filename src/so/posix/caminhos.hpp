#pragma once
// Windows paths (UTF-8) onto a host folder: with root R, "C:\Users\ana\x.txt" is R/C/Users/ana/x.txt
// and "\\srv\share\x" is R/UNC/srv/share/x. With an empty root only absolute host paths ("/tmp/x")
// are accepted, unchanged: that is the posix platform working on real host files.
#include <string>
#include <string_view>
#include <vector>

#include "so/erros.hpp"

namespace quelmo::so::posix {

// A Windows path taken apart: the first host folder under the root ("C", "D", "UNC") and the
// segments below it, already checked and normalised ("." and empty segments dropped).
struct CaminhoWindows {
  std::string raiz;
  std::vector<std::string> segmentos;
};

// ERRO_NOME_INVALIDO for a path that is not absolute in the Windows sense or holds characters Windows
// refuses; ERRO_CAMINHO_NAO_ENCONTRADO for ".." segments.
ResultadoDoSo<CaminhoWindows> decompor_caminho_windows(std::string_view caminho);

// Whether two names are the same name for Windows (simple Unicode case folding; bytes that are not
// valid UTF-8 compare as they are).
bool mesmo_nome_sem_caixa(std::string_view a, std::string_view b);

// A host path and one more name below it.
std::string juntar_no_host(const std::string& pasta, std::string_view nome);

struct CaminhoNoHost {
  std::string caminho;  // the whole host path
  std::string pasta;    // host path of the parent folder ("" when the path is the root itself)
  std::string nome;     // last segment as stored on the host when it exists, else as given
  std::string nome_dado;  // last segment as the caller spelled it
};

class MapaDeCaminhos {
 public:
  // `sem_caixa`: each segment is resolved to an existing host entry whose name matches without regard
  // to case, keeping the stored case; missing entries keep the case given (new files are created so).
  explicit MapaDeCaminhos(std::string raiz = "", bool sem_caixa = false);

  ResultadoDoSo<std::string> mapear(std::string_view caminho) const;
  ResultadoDoSo<CaminhoNoHost> mapear_detalhado(std::string_view caminho) const;

  const std::string& raiz() const { return raiz_; }
  bool sem_caixa() const { return sem_caixa_; }

 private:
  std::string raiz_;
  bool sem_caixa_;
};

}  // namespace quelmo::so::posix
