#pragma once
// Desktop duplication of one display (DXGI output duplication), at the level the generator's loop
// decides on: whether a new desktop image came, when the game presented it and which parts changed.
#include <cstdint>
#include <memory>
#include <optional>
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

enum class FormatoDaTela : std::uint8_t { Bgra8, Rgba16f };
enum class GiroDaSaida : std::uint8_t { Nenhum, G90, G180, G270 };

struct QuadroDaTela {
  std::int64_t ultima_apresentacao_qpc = 0;  // 0: only the pointer changed
  bool com_metadados = true;
  std::vector<Retangulo> sujos;              // in the output's own (unrotated) coordinates
  std::vector<Retangulo> destinos_movidos;
  FormatoDaTela formato = FormatoDaTela::Bgra8;
  bool ponteiro_mudou = false;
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
};

class CapturaDaTela {
 public:
  virtual ~CapturaDaTela() = default;
  // DuplicateOutput of the display with that device name ("\\.\DISPLAY1") on the device of its adapter.
  virtual ResultadoDoSo<std::unique_ptr<DuplicacaoDaTela>> duplicar(std::string_view dispositivo,
                                                                   std::shared_ptr<DispositivoDaPlaca> placa) = 0;
  // A graphics device on the adapter that drives that display (D3D11CreateDevice on it).
  virtual ResultadoDaPlaca<std::shared_ptr<DispositivoDaPlaca>> abrir_placa(std::string_view dispositivo) = 0;
  // The adapter that drives that display, as its index in Contadores::adaptadores_dxgi.
  virtual std::optional<std::uint32_t> adaptador_da_saida(std::string_view dispositivo) = 0;
};

}  // namespace quelmo::so
