#pragma once
// PresentMon's CSV output (2.x, "--v2_metrics") turned into rows. A long capture is hundreds of
// thousands of lines, so the rows hold no text of their own: the few distinct texts of a capture
// (swap chains, presentation modes, runtimes, generator names) are kept once in the capture and the
// rows carry their index.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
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

struct GravacaoDeLinhas;

// The rows of a capture, kept by column: 64 bytes a row, written once by the parser into a block
// that a reused capture keeps. A row read back is assembled from its columns.
class LinhasDoPresentMon {
 public:
  // Absent values of the double columns: a signalling NaN that no arithmetic produces and the
  // parser never keeps (a row given by hand with exactly this value reads back without it).
  static constexpr std::uint64_t BITS_DO_AUSENTE = 0x7FF4'0000'0000'A115ull;
  static constexpr std::int64_t QPC_AUSENTE = INT64_MIN;

  struct Clique {
    std::size_t linha = 0;
    double valor = 0;
  };

  LinhasDoPresentMon() = default;
  LinhasDoPresentMon(const LinhasDoPresentMon& o);
  LinhasDoPresentMon(LinhasDoPresentMon&& o) noexcept;
  LinhasDoPresentMon& operator=(const LinhasDoPresentMon& o);
  LinhasDoPresentMon& operator=(LinhasDoPresentMon&& o) noexcept;

  std::size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  // Keeps the buffers.
  void clear();
  void reserve(std::size_t n);
  void push_back(const LinhaDoPresentMon& l);

  LinhaDoPresentMon operator[](std::size_t i) const;
  LinhaDoPresentMon at(std::size_t i) const;
  LinhaDoPresentMon front() const { return (*this)[0]; }
  LinhaDoPresentMon back() const { return (*this)[size() - 1]; }

  class const_iterator {
   public:
    using value_type = LinhaDoPresentMon;
    using difference_type = std::ptrdiff_t;
    const_iterator() = default;
    LinhaDoPresentMon operator*() const;
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    const_iterator operator++(int) {
      auto c = *this;
      ++i_;
      return c;
    }
    bool operator==(const const_iterator& o) const { return i_ == o.i_; }

   private:
    friend class LinhasDoPresentMon;
    const_iterator(const LinhasDoPresentMon* l, std::size_t i) : linhas_(l), i_(i) {}
    const LinhasDoPresentMon* linhas_ = nullptr;
    std::size_t i_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  // Column reads for the summaries, which walk one or two columns of every row.
  IdDeTexto SwapChainAddress(std::size_t i) const { return cadeia_[i]; }
  IdDeTexto PresentMode(std::size_t i) const { return modo_[i]; }
  IdDeTexto PresentRuntime(std::size_t i) const { return runtime_[i]; }
  TipoDeQuadro FrameType(std::size_t i) const {
    const std::uint32_t t = tipo_[i];
    return t == TIPO_DO_JOGO ? TipoDeQuadro::do_jogo()
           : t == TIPO_REPETIDO ? TipoDeQuadro::repetido()
                                : TipoDeQuadro::gerado(t - TIPO_GERADO);
  }
  bool e_do_jogo(std::size_t i) const { return tipo_[i] == TIPO_DO_JOGO; }
  std::optional<std::int64_t> CPUStartQPC(std::size_t i) const {
    const std::int64_t q = qpc_[i];
    if (q != QPC_AUSENTE || std::binary_search(qpc_minimo_.begin(), qpc_minimo_.end(), i)) return q;
    return std::nullopt;
  }
  std::optional<double> FrameTime(std::size_t i) const { return ler(tempo_, i); }
  std::optional<double> CPUBusy(std::size_t i) const { return ler(cpu_, i); }
  std::optional<double> GPUBusy(std::size_t i) const { return ler(gpu_, i); }
  std::optional<double> DisplayedTime(std::size_t i) const { return ler(exibido_, i); }
  std::optional<double> DisplayLatency(std::size_t i) const { return ler(latencia_, i); }
  // Rows with a ClickToPhotonLatency, in row order: few rows have one.
  const std::vector<Clique>& cliques() const { return cliques_; }

  // The columns themselves, for a walk over every row that reads several of them: the FrameType codes
  // below, CPUStartQPC as above (QPC_AUSENTE when absent, but for the rows of CPUStartQPC(i)), times
  // where `ausente` says.
  static constexpr std::uint32_t TIPO_DO_JOGO = 0;
  static constexpr std::uint32_t TIPO_REPETIDO = 1;
  static constexpr std::uint32_t TIPO_GERADO = 2;  // + the generator's text id
  static bool ausente(double x) { return std::bit_cast<std::uint64_t>(x) == BITS_DO_AUSENTE; }
  struct Colunas {
    const IdDeTexto* SwapChainAddress;
    const IdDeTexto* PresentMode;
    const IdDeTexto* PresentRuntime;
    const std::uint32_t* FrameType;
    const double* FrameTime;
    const double* CPUBusy;
    const double* GPUBusy;
    const double* DisplayedTime;
    const double* DisplayLatency;
  };
  Colunas colunas() const {
    return {cadeia_, modo_, runtime_, tipo_, tempo_, cpu_, gpu_, exibido_, latencia_};
  }

  // Bytes the columns hold for the rows they have.
  std::size_t bytes_em_uso() const;

 private:
  static double guardar(const std::optional<double>& x) {
    return x ? *x : std::bit_cast<double>(BITS_DO_AUSENTE);
  }
  static std::optional<double> ler(const double* coluna, std::size_t i) {
    const double x = coluna[i];
    if (ausente(x)) return std::nullopt;
    return x;
  }
  // The parser writes its rows into the columns directly.
  friend struct GravacaoDeLinhas;
  // Every column to `capacidade` rows, the first n_ kept.
  void crescer(std::size_t capacidade);
  void copiar_de(const LinhasDoPresentMon& o);

  // Every column of capacidade_ rows in one block: a row appended is one check and a store a column.
  struct Devolver {
    void operator()(void* p) const noexcept { ::operator delete(p); }
  };
  std::size_t n_ = 0;
  std::size_t capacidade_ = 0;
  std::unique_ptr<void, Devolver> bloco_;
  IdDeTexto *cadeia_ = nullptr, *modo_ = nullptr, *runtime_ = nullptr;
  std::uint32_t* tipo_ = nullptr;
  std::int64_t* qpc_ = nullptr;
  double *tempo_ = nullptr, *cpu_ = nullptr, *gpu_ = nullptr, *exibido_ = nullptr, *latencia_ = nullptr;
  std::vector<std::size_t> qpc_minimo_;  // rows whose start really is QPC_AUSENTE's value
  std::vector<Clique> cliques_;
};

// The rows of one capture in output order, with the texts they point at.
struct CapturaDoPresentMon {
  std::vector<std::string> textos{std::string()};
  LinhasDoPresentMon linhas;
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
// The same into `destino`, whose buffers are kept and grown only when the output is longer than any
// before: a reader of many captures fills warm memory. On failure `destino` is an empty capture.
Resultado<void> ler_csv_do_presentmon(std::string_view saida, CapturaDoPresentMon& destino);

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
