#include "so/win32/janela_do_gerador_win32.hpp"

#include "so/win32/windows.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "so/win32/comum_win32.hpp"
#include "so/win32/janela_em_camada_win32.hpp"
#include "so/win32/sistema_win32.hpp"

namespace quelmo::so::win32 {
namespace {

constexpr DWORD EXCLUIR_DA_CAPTURA = 0x11;  // WDA_EXCLUDEFROMCAPTURE, Windows 10 2004 and later

float meia_para_float_local(std::uint16_t h) {
  const int e = (h >> 10) & 0x1F, f = h & 0x3FF;
  const float s = (h & 0x8000) ? -1.0f : 1.0f;
  if (e == 0) return s * std::ldexp(static_cast<float>(f), -24);
  if (e == 31) return f ? 0.0f : s * 65504.0f;
  return s * std::ldexp(static_cast<float>(f | 0x400), e - 25);
}

class JanelaDoGeradorWin32 final : public JanelaDoGerador {
 public:
  JanelaDoGeradorWin32(std::shared_ptr<DispositivoDaPlaca> placa, HWND janela, std::uint32_t largura,
                       std::uint32_t altura, bool hdr, IdDaPlaca back_buffer, IdDaPlaca copia,
                       std::unique_ptr<QuadroDaCamada> quadro)
      : placa_(std::move(placa)), janela_(janela), largura_(largura), altura_(altura), hdr_(hdr),
        back_buffer_(back_buffer), copia_(copia), quadro_(std::move(quadro)), bits_(quadro_->bits()) {}
  ~JanelaDoGeradorWin32() override {
    DestroyWindow(janela_);
    quadro_.reset();
    placa_->liberar(copia_);
    placa_->liberar(back_buffer_);
  }

  IdDaPlaca back_buffer() override { return back_buffer_; }
  bool tem_espera() override { return false; }
  void esperar(Duracao) override {}
  void mostrar(bool mostrar) override {
    ShowWindow(janela_, mostrar ? SW_SHOWNOACTIVATE : SW_HIDE);
    bombear();
  }

  void apresentar(std::uint32_t, NotaDoQuadro) override {
    placa_->copiar(back_buffer_, {0, 0, largura_, altura_}, copia_);
    const std::size_t pixels = std::size_t{largura_} * altura_;
    if (!hdr_) {
      if (!placa_->ler_em(copia_, std::span(reinterpret_cast<std::byte*>(bits_), pixels * 4))) return;
    } else {
      meias_.resize(pixels * 4);
      if (!placa_->ler_em(copia_, std::as_writable_bytes(std::span(meias_)))) return;
      static const auto tabela = [] {
        std::vector<std::uint8_t> t(65536);
        for (std::uint32_t h = 0; h < t.size(); ++h) t[h] = meia_para_srgb8(static_cast<std::uint16_t>(h));
        return t;
      }();
      for (std::size_t i = 0; i < pixels; ++i) {
        bits_[4 * i + 0] = tabela[meias_[4 * i + 2]];
        bits_[4 * i + 1] = tabela[meias_[4 * i + 1]];
        bits_[4 * i + 2] = tabela[meias_[4 * i + 0]];
        bits_[4 * i + 3] = 255;
      }
    }
    // Opaque: the generated image covers the game's whole area.
    quadro_->entregar(janela_, nullptr, true);
    bombear();
  }

 private:
  // The window's messages, on the thread that made it (the generator's).
  void bombear() {
    MSG m;
    while (PeekMessageW(&m, janela_, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }

  std::shared_ptr<DispositivoDaPlaca> placa_;
  HWND janela_;
  std::uint32_t largura_, altura_;
  bool hdr_;
  IdDaPlaca back_buffer_, copia_;
  std::unique_ptr<QuadroDaCamada> quadro_;
  std::uint8_t* bits_;
  std::vector<std::uint16_t> meias_;
};

}  // namespace

std::uint8_t meia_para_srgb8(std::uint16_t meia) {
  const float v = meia_para_float_local(meia);
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  const float s = v <= 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1 / 2.4f) - 0.055f;
  return static_cast<std::uint8_t>(std::lround(s * 255));
}

ResultadoDaPlaca<std::unique_ptr<JanelaDoGerador>> JanelasDoGeradorWin32::abrir(
    std::shared_ptr<DispositivoDaPlaca> placa, const PedidoDaJanelaDoGerador& pedido) {
  const auto recusa = [](std::string_view o_que, DWORD codigo) {
    return std::unexpected(std::string(o_que) + SistemaWin32().texto_do_erro(codigo));
  };
  const LONG l = pedido.area.direita - pedido.area.esquerda, a = pedido.area.baixo - pedido.area.topo;
  if (!placa || l <= 0 || a <= 0) return recusa("a janela do gerador não abriu: ", ERROR_INVALID_PARAMETER);
  const auto largura = static_cast<std::uint32_t>(l), altura = static_cast<std::uint32_t>(a);
  const FormatoDaPlaca formato = pedido.hdr ? FormatoDaPlaca::Rgba16f : FormatoDaPlaca::Bgra8;
  auto back = placa->criar_textura({.largura = largura, .altura = altura, .formato = formato}, {}, "back buffer");
  if (!back) return std::unexpected("swap chain: " + back.error());
  auto copia = placa->criar_textura(
      {.largura = largura, .altura = altura, .formato = formato, .alvo = false, .leitura = true}, {}, "apresentacao");
  if (!copia) {
    placa->liberar(*back);
    return std::unexpected("swap chain: " + copia.error());
  }
  HWND janela = criar_janela_em_camada(CLASSE_DA_JANELA_DO_GERADOR, L"QUELMO",
                                       RECT{pedido.area.esquerda, pedido.area.topo, pedido.area.direita, pedido.area.baixo});
  if (!janela) {
    const DWORD e = GetLastError();
    placa->liberar(*copia);
    placa->liberar(*back);
    return recusa("a janela do gerador não abriu: ", e);
  }
  // Kept out of screen capture (and so out of the duplication that feeds the generator) unless asked.
  if (!pedido.mostrar_na_captura) SetWindowDisplayAffinity(janela, EXCLUIR_DA_CAPTURA);
  // Top-down, the card's row order.
  auto quadro = std::make_unique<QuadroDaCamada>();
  if (const auto q = quadro->criar(l, a); !q) {
    DestroyWindow(janela);
    placa->liberar(*copia);
    placa->liberar(*back);
    return recusa("swap chain: ", q.error());
  }
  return std::unique_ptr<JanelaDoGerador>(std::make_unique<JanelaDoGeradorWin32>(
      std::move(placa), janela, largura, altura, pedido.hdr, *back, *copia, std::move(quadro)));
}

}  // namespace quelmo::so::win32
