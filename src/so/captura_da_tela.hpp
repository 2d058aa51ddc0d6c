#pragma once
// Desktop duplication of one display (DXGI output duplication), at the level the generator's loop
// decides on: whether a new desktop image came, when the game presented it and which parts changed.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "so/erros.hpp"
#include "so/gpu.hpp"
#include "so/janelas.hpp"
#include "so/relogio.hpp"

namespace quelmo::so {

inline constexpr CodigoDoSo ERRO_DXGI_ACESSO_PERDIDO = 0x887A0026;      // DXGI_ERROR_ACCESS_LOST
inline constexpr CodigoDoSo ERRO_DXGI_ESPERA_ESGOTADA = 0x887A0027;     // DXGI_ERROR_WAIT_TIMEOUT
inline constexpr CodigoDoSo ERRO_DXGI_INDISPONIVEL = 0x887A0022;        // DXGI_ERROR_NOT_CURRENTLY_AVAILABLE
inline constexpr CodigoDoSo ERRO_DXGI_NAO_SUPORTADO = 0x887A0004;       // DXGI_ERROR_UNSUPPORTED
inline constexpr CodigoDoSo ERRO_DXGI_MAIS_DADOS = 0x887A0003;          // DXGI_ERROR_MORE_DATA
inline constexpr CodigoDoSo ERRO_DXGI_CHAMADA_INVALIDA = 0x887A0001;    // DXGI_ERROR_INVALID_CALL
inline constexpr CodigoDoSo ERRO_SEM_INTERFACE = 0x80004002;            // E_NOINTERFACE

enum class FormatoDaTela : std::uint8_t { Bgra8, Rgba16f };
enum class GiroDaSaida : std::uint8_t { Nenhum, G90, G180, G270 };

// DXGI_OUTDUPL_POINTER_SHAPE_TYPE, by its values.
enum class TipoDoPonteiro : std::uint32_t { Monocromatico = 1, Colorido = 2, ColoridoComMascara = 4 };

// DXGI_OUTDUPL_POINTER_POSITION: the top-left corner of the shape, in the output's desktop coordinates.
struct PosicaoDoPonteiro {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool visivel = false;
  friend bool operator==(const PosicaoDoPonteiro&, const PosicaoDoPonteiro&) = default;
};

// DXGI_OUTDUPL_POINTER_SHAPE_INFO, as the driver reports it (nothing in it is checked).
struct FormaDoPonteiro {
  std::uint32_t tipo = 0;    // a TipoDoPonteiro value, or whatever the driver says
  std::uint32_t largura = 0;
  std::uint32_t altura = 0;  // for the monochrome kind: both masks, so twice the image
  std::uint32_t passo = 0;   // bytes per row
  std::int32_t quente_x = 0;
  std::int32_t quente_y = 0;
  friend bool operator==(const FormaDoPonteiro&, const FormaDoPonteiro&) = default;
};

struct QuadroDaTela {
  std::int64_t ultima_apresentacao_qpc = 0;  // 0: only the pointer changed
  bool com_metadados = true;
  std::vector<Retangulo> sujos;              // in the output's own (unrotated) coordinates
  std::vector<Retangulo> destinos_movidos;
  FormatoDaTela formato = FormatoDaTela::Bgra8;
  std::int64_t atualizacao_do_ponteiro_qpc = 0;  // LastMouseUpdateTime; 0: `ponteiro` brings nothing new
  PosicaoDoPonteiro ponteiro;
  std::uint32_t tamanho_da_forma = 0;  // PointerShapeBufferSize; not 0: a new shape to fetch
};

struct FormaLida {
  FormaDoPonteiro forma;
  std::uint32_t escritos = 0;  // bytes the capture says it wrote
};

class DuplicacaoDaTela {
 public:
  virtual ~DuplicacaoDaTela() = default;
  // AcquireNextFrame: a frame, or ERRO_DXGI_ESPERA_ESGOTADA, ERRO_DXGI_ACESSO_PERDIDO or another code.
  // Every frame taken is released before the next acquire.
  virtual ResultadoDoSo<QuadroDaTela> adquirir(Duracao limite) = 0;
  virtual void liberar() = 0;
  virtual GiroDaSaida giro() = 0;
  // The desktop image of the frame acquired last, a texture of the duplication's device (0: none);
  // good until the release.
  virtual IdDaPlaca textura() = 0;
  // GetFramePointerShape of the frame acquired last into `buffer`; ERRO_DXGI_MAIS_DADOS when the shape
  // does not fit.
  virtual ResultadoDoSo<FormaLida> forma_do_ponteiro(std::span<std::uint8_t> buffer) = 0;
};

class CapturaDaTela {
 public:
  virtual ~CapturaDaTela() = default;
  // DuplicateOutput of the display with that device name ("\\.\DISPLAY1") on the device of its adapter.
  virtual ResultadoDoSo<std::unique_ptr<DuplicacaoDaTela>> duplicar(std::string_view dispositivo,
                                                                   std::shared_ptr<DispositivoDaPlaca> placa) = 0;
  // IDXGIOutput5::DuplicateOutput1 (flags 0) taking the desktop only in `formatos`; ERRO_SEM_INTERFACE
  // when the output has no IDXGIOutput5.
  virtual ResultadoDoSo<std::unique_ptr<DuplicacaoDaTela>> duplicar_com_formatos(
      std::string_view dispositivo, std::shared_ptr<DispositivoDaPlaca> placa,
      std::span<const FormatoDaTela> formatos) = 0;
  // A graphics device on the adapter that drives that display (D3D11CreateDevice on it).
  virtual ResultadoDaPlaca<std::shared_ptr<DispositivoDaPlaca>> abrir_placa(std::string_view dispositivo) = 0;
  // The adapter that drives that display, as its index in Contadores::adaptadores_dxgi.
  virtual std::optional<std::uint32_t> adaptador_da_saida(std::string_view dispositivo) = 0;
};

}  // namespace quelmo::so
