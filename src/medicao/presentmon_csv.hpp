#pragma once
// PresentMon's CSV output (2.x, "--v2_metrics") turned into rows. A long capture is hundreds of
// thousands of lines, so the rows hold no text of their own: the few distinct texts of a capture
// (swap chains, presentation modes, runtimes, generator names) are kept once in the capture and the
// rows carry their index.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"

namespace quelmo::medicao {

inline constexpr std::string_view VERSAO_TESTADA_DO_PRESENTMON = "2.6.0";

// Index of a text in CapturaDoPresentMon::textos; 0 is always the empty text.
using IdDeTexto = std::uint32_t;
inline constexpr IdDeTexto TEXTO_VAZIO = 0;

struct TipoDeQuadro {
  enum class Tipo : std::uint8_t {
    DoJogo,    // the game's own frame
    Repetido,  // "Repeated": neither a game frame nor a generated one
    Gerado,    // made by a frame generator; `gerador` holds the cell's text
  };
  Tipo tipo = Tipo::DoJogo;
  IdDeTexto gerador = TEXTO_VAZIO;

  static TipoDeQuadro do_jogo() { return {}; }
  static TipoDeQuadro repetido() { return {Tipo::Repetido, TEXTO_VAZIO}; }
  static TipoDeQuadro gerado(IdDeTexto nome) { return {Tipo::Gerado, nome}; }
  bool e_do_jogo() const { return tipo == Tipo::DoJogo; }
  bool e_gerado() const { return tipo == Tipo::Gerado; }
  bool operator==(const TipoDeQuadro&) const = default;
};

// One parsed row; times in milliseconds.
struct LinhaDoPresentMon {
  std::optional<std::int64_t> CPUStartQPC;
  std::optional<double> FrameTime;             // only when > 0 and finite
  std::optional<double> CPUBusy;               // the four: when finite
  std::optional<double> GPUBusy;
  std::optional<double> DisplayedTime;
  std::optional<double> DisplayLatency;
  std::optional<double> ClickToPhotonLatency;  // only when strictly between 0 and 1000
  IdDeTexto SwapChainAddress = TEXTO_VAZIO;
  IdDeTexto PresentMode = TEXTO_VAZIO;
  IdDeTexto PresentRuntime = TEXTO_VAZIO;      // empty when the column is absent
  TipoDeQuadro FrameType;
  bool operator==(const LinhaDoPresentMon&) const = default;
};

// The rows of one capture in output order, with the texts they point at.
struct CapturaDoPresentMon {
  std::vector<std::string> textos{std::string()};
  std::vector<LinhaDoPresentMon> linhas;
  // Rows left out because they had more cells than the header has columns (an application name
  // holding a comma would otherwise shift every later column).
  std::uint64_t linhas_com_celulas_a_mais = 0;
  // Rows left out because they had fewer cells (a line cut short).
  std::uint64_t linhas_com_celulas_a_menos = 0;

  const std::string& texto(IdDeTexto id) const { return textos[id]; }
  // The index of `t`, adding it when new. Linear: for building small captures by hand.
  IdDeTexto internar(std::string_view t);
};

// Accepts the cell as the game's own frame: missing, or (trimmed) empty, "NA", "NotSet",
// "Application" or "Unspecified", case-sensitive.
bool e_quadro_do_jogo(std::optional<std::string_view> celula);

// Reads PresentMon's standard output: blank lines skipped, the first other line is the header
// (a UTF-8 byte-order mark before it is dropped), then one row per line. Fails with
// "o PresentMon não devolveu nada" when there is no header, or with the missing-columns text
// quoting the header. A header without rows is an empty capture, not an error.
Resultado<CapturaDoPresentMon> ler_csv_do_presentmon(std::string_view saida);

// Pieces for readers of a live stream, which go line by line.
// The cell at `indice` of a line split at every ",", untrimmed; none when the line is shorter.
std::optional<std::string_view> celula_da_linha(std::string_view linha, std::size_t indice);
// The first column of a header line (split as it stands, compared byte for byte) named `nome`.
std::optional<std::size_t> indice_da_coluna(std::string_view cabecalho, std::string_view nome);
// A trimmed cell as a decimal signed 64-bit integer with an optional "+" or "-"; none otherwise.
std::optional<std::int64_t> ler_inteiro_da_celula(std::string_view celula);
// A trimmed cell as a decimal floating-point number (optional sign); none when it is not one.
// "NaN" and "inf" parse as such; callers keep only what their column allows.
std::optional<double> ler_numero_da_celula(std::string_view celula);

}  // namespace quelmo::medicao
