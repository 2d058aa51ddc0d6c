#pragma once
// The graphics card as the frame generator uses it: textures by id, one-target draws of a full-screen
// triangle, one-output dispatches, copies, mips, read-back and timestamp queries. No graphics API header
// is reached from here; each back end keeps its own.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::so {

// The error side is the system's message for the failure.
template <class T>
using ResultadoDaPlaca = std::expected<T, std::string>;

// A DXGI adapter LUID (AdapterLuid.HighPart, LowPart).
struct LuidDaPlaca {
  std::int32_t alto = 0;
  std::uint32_t baixo = 0;
  friend bool operator==(const LuidDaPlaca&, const LuidDaPlaca&) = default;
};

// The adapter a device should be made on, as the capture knows it; neither: any device.
struct IdentidadeDaPlaca {
  std::optional<LuidDaPlaca> luid;
  std::optional<std::array<std::uint8_t, 16>> uuid;
};

enum class FormatoDaPlaca : std::uint8_t { Bgra8, Rgba16f, R16f };

// 0 is "no object" for every id below.
using IdDaPlaca = std::uint32_t;

struct DescricaoDeTextura {
  std::uint32_t largura = 1;
  std::uint32_t altura = 1;
  FormatoDaPlaca formato = FormatoDaPlaca::Bgra8;
  std::uint32_t mips = 1;  // 0 = the full chain
  bool alvo = true;        // drawn into by pixel passes
  bool escrita = false;    // written by compute passes
  bool leitura = false;    // CPU read-back copy: no binding at all
  bool gerar_mips = false;
};

enum class EstagioDoShader : std::uint8_t { Vertice, Pixel, Computacao };

// A shader that was not made: a compile that failed (the system's message and the compiler's own text)
// or a compiled entry the device refused (`compilou`, the message alone).
struct FalhaDoShader {
  bool compilou = false;
  std::string mensagem;
  std::string texto_do_compilador;
};

struct Caixa {
  std::uint32_t esquerda = 0, topo = 0, direita = 0, base = 0;
};

struct Janela2d {
  std::uint32_t x = 0, y = 0, largura = 0, altura = 0;
  friend bool operator==(const Janela2d&, const Janela2d&) = default;
};

enum class MisturaDaPlaca : std::uint8_t { Nenhuma, Premultiplicada };

struct PasseDePixel {
  IdDaPlaca shader = 0;
  IdDaPlaca alvo = 0;
  Janela2d viewport;
  std::array<IdDaPlaca, 5> origens{};  // t0..t4
  std::array<std::byte, 80> parametros{};
  MisturaDaPlaca mistura = MisturaDaPlaca::Nenhuma;
};

struct PasseDeComputacao {
  IdDaPlaca shader = 0;
  IdDaPlaca saida = 0;  // u0
  std::uint32_t grupos_x = 1, grupos_y = 1;
  std::array<IdDaPlaca, 4> origens{};  // t0..t3
  std::array<std::byte, 80> parametros{};
};

enum class EstadoDaLeitura : std::uint8_t { Pronta, NaoPronta, Falhou };

enum class TipoDeConsulta : std::uint8_t { Disjunta, Carimbo };

struct LeituraDisjunta {
  EstadoDaLeitura estado = EstadoDaLeitura::Falhou;
  std::uint64_t frequencia = 0;
  bool disjunta = false;
};

struct LeituraDeCarimbo {
  EstadoDaLeitura estado = EstadoDaLeitura::Falhou;
  std::uint64_t valor = 0;
};

// One device with its single queue; used from one thread.
class DispositivoDaPlaca {
 public:
  virtual ~DispositivoDaPlaca() = default;

  virtual std::expected<IdDaPlaca, FalhaDoShader> criar_shader(std::string_view programa, std::string_view entrada,
                                                               EstagioDoShader estagio) = 0;
  virtual ResultadoDaPlaca<IdDaPlaca> criar_textura(const DescricaoDeTextura& d, std::span<const std::byte> inicial,
                                             std::string_view papel) = 0;
  virtual void liberar(IdDaPlaca id) = 0;

  // Mip 0 of `origem`, inside the box, to (0, 0) of `destino`.
  virtual void copiar(IdDaPlaca origem, Caixa caixa, IdDaPlaca destino) = 0;
  // One mip of `origem`, whole, to mip 0 of `destino`.
  virtual void copiar_mip(IdDaPlaca origem, std::uint32_t mip, IdDaPlaca destino) = 0;
  virtual void desenhar(const PasseDePixel& p) = 0;
  virtual void despachar(const PasseDeComputacao& p) = 0;
  virtual void gerar_mips(IdDaPlaca textura) = 0;
  virtual void limpar(IdDaPlaca alvo, std::array<float, 4> cor) = 0;
  // Waits for the card; rows packed without padding.
  virtual ResultadoDaPlaca<std::vector<std::byte>> ler(IdDaPlaca textura) = 0;
  // The same into memory the caller keeps (as much as fits), so a read that repeats touches no fresh
  // pages; a back end that can, copies once.
  virtual ResultadoDaPlaca<void> ler_em(IdDaPlaca textura, std::span<std::byte> destino) {
    auto lido = ler(textura);
    if (!lido) return std::unexpected(lido.error());
    std::copy_n(lido->begin(), std::min(lido->size(), destino.size()), destino.begin());
    return {};
  }
  // Mip 0 of an image (not a read-back copy), inside the box, rows packed, straight into memory the
  // caller keeps, which must hold it all; waits for the card. A back end that cannot says so, and the
  // caller copies into a read-back copy and reads that.
  virtual ResultadoDaPlaca<void> ler_imagem_em(IdDaPlaca, Caixa, std::span<std::byte>) {
    return std::unexpected("sem leitura direta");
  }

  virtual ResultadoDaPlaca<IdDaPlaca> criar_consulta(TipoDeConsulta tipo) = 0;
  virtual void comecar(IdDaPlaca consulta) = 0;
  virtual void terminar(IdDaPlaca consulta) = 0;
  // Never flushes nor waits.
  virtual LeituraDisjunta ler_disjunta(IdDaPlaca consulta) = 0;
  virtual LeituraDeCarimbo ler_carimbo(IdDaPlaca consulta) = 0;
};

}  // namespace quelmo::so
