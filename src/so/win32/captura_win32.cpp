#include "so/win32/captura_win32.hpp"

#include "so/win32/windows.hpp"

#include <d3d11.h>
#include <dxgi1_5.h>
#include <wrl/client.h>
// The COM headers' keyword macro would rename the seam's parameters of that name in the rest of the batch.
#undef interface

#include <cstring>
#include <vector>

#include "so/vulkan/placa_vulkan.hpp"
#include "so/win32/comum_win32.hpp"

namespace quelmo::so::win32 {
namespace {

using Microsoft::WRL::ComPtr;

std::unexpected<CodigoDoSo> falhou(HRESULT hr) { return std::unexpected(static_cast<CodigoDoSo>(hr)); }

struct SaidaAchada {
  ComPtr<IDXGIAdapter1> adaptador;
  ComPtr<IDXGIOutput> saida;
  UINT indice_do_adaptador = 0;
  LUID luid{};
};

// The output with that device name, its adapter and the adapter's place in the factory's order (the
// order Contadores::adaptadores_dxgi lists).
ResultadoDoSo<SaidaAchada> achar_saida(std::string_view dispositivo) {
  ComPtr<IDXGIFactory1> fabrica;
  if (HRESULT hr = CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(fabrica.GetAddressOf()));
      FAILED(hr))
    return falhou(hr);
  const std::wstring nome = largo(dispositivo);
  for (UINT a = 0;; ++a) {
    ComPtr<IDXGIAdapter1> adaptador;
    if (FAILED(fabrica->EnumAdapters1(a, adaptador.GetAddressOf()))) break;
    for (UINT o = 0;; ++o) {
      ComPtr<IDXGIOutput> saida;
      if (FAILED(adaptador->EnumOutputs(o, saida.GetAddressOf()))) break;
      DXGI_OUTPUT_DESC d{};
      if (FAILED(saida->GetDesc(&d)) || nome != d.DeviceName) continue;
      DXGI_ADAPTER_DESC1 da{};
      adaptador->GetDesc1(&da);
      return SaidaAchada{adaptador, saida, a, da.AdapterLuid};
    }
  }
  return falhou(static_cast<HRESULT>(0x887A0002));  // DXGI_ERROR_NOT_FOUND
}

GiroDaSaida giro_de(DXGI_MODE_ROTATION r) {
  switch (r) {
    case DXGI_MODE_ROTATION_ROTATE90: return GiroDaSaida::G90;
    case DXGI_MODE_ROTATION_ROTATE180: return GiroDaSaida::G180;
    case DXGI_MODE_ROTATION_ROTATE270: return GiroDaSaida::G270;
    default: return GiroDaSaida::Nenhum;
  }
}

Retangulo retangulo_de(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

class DuplicacaoWin32 final : public DuplicacaoDaTela {
 public:
  DuplicacaoWin32(ComPtr<ID3D11Device> d3d, ComPtr<IDXGIOutputDuplication> dup,
                  std::shared_ptr<DispositivoDaPlaca> placa)
      : d3d_(std::move(d3d)), dup_(std::move(dup)), placa_(std::move(placa)) {
    d3d_->GetImmediateContext(contexto_.GetAddressOf());
    dup_->GetDesc(&desc_);
  }
  ~DuplicacaoWin32() override {
    liberar();
    if (placa_ && textura_) placa_->liberar(textura_);
  }

  ResultadoDoSo<QuadroDaTela> adquirir(Duracao limite) override {
    liberar();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(limite).count();
    DXGI_OUTDUPL_FRAME_INFO info{};
    ComPtr<IDXGIResource> recurso;
    if (HRESULT hr = dup_->AcquireNextFrame(static_cast<UINT>(std::max<long long>(ms, 0)), &info,
                                            recurso.GetAddressOf());
        FAILED(hr))
      return falhou(hr);
    adquirido_ = true;
    QuadroDaTela q;
    q.ultima_apresentacao_qpc = info.LastPresentTime.QuadPart;
    q.atualizacao_do_ponteiro_qpc = info.LastMouseUpdateTime.QuadPart;
    q.ponteiro = {info.PointerPosition.Position.x, info.PointerPosition.Position.y,
                  info.PointerPosition.Visible != FALSE};
    q.tamanho_da_forma = info.PointerShapeBufferSize;
    q.com_metadados = ler_metadados(info.TotalMetadataBufferSize, q);
    ComPtr<ID3D11Texture2D> imagem;
    if (FAILED(recurso.As(&imagem))) return q;
    D3D11_TEXTURE2D_DESC d{};
    imagem->GetDesc(&d);
    q.formato = d.Format == DXGI_FORMAT_R16G16B16A16_FLOAT ? FormatoDaTela::Rgba16f : FormatoDaTela::Bgra8;
    // Only a new desktop image is carried over; a pointer-only frame keeps the last one.
    if (q.ultima_apresentacao_qpc != 0 || !textura_) subir(imagem.Get(), d);
    return q;
  }

  void liberar() override {
    if (adquirido_) dup_->ReleaseFrame();
    adquirido_ = false;
  }

  GiroDaSaida giro() override { return giro_de(desc_.Rotation); }
  IdDaPlaca textura() override { return textura_; }

  ResultadoDoSo<FormaLida> forma_do_ponteiro(std::span<std::uint8_t> buffer) override {
    UINT escritos = 0;
    DXGI_OUTDUPL_POINTER_SHAPE_INFO info{};
    if (HRESULT hr = dup_->GetFramePointerShape(static_cast<UINT>(buffer.size()), buffer.data(), &escritos, &info);
        FAILED(hr))
      return falhou(hr);
    return FormaLida{{info.Type, info.Width, info.Height, info.Pitch, info.HotSpot.x, info.HotSpot.y}, escritos};
  }

 private:
  bool ler_metadados(UINT tamanho, QuadroDaTela& q) {
    if (tamanho == 0) return true;
    metadados_.resize(tamanho);
    UINT usados = 0;
    if (FAILED(dup_->GetFrameMoveRects(tamanho, reinterpret_cast<DXGI_OUTDUPL_MOVE_RECT*>(metadados_.data()),
                                       &usados)))
      return false;
    const auto* movidos = reinterpret_cast<const DXGI_OUTDUPL_MOVE_RECT*>(metadados_.data());
    for (UINT i = 0; i < usados / sizeof(DXGI_OUTDUPL_MOVE_RECT); ++i)
      q.destinos_movidos.push_back(retangulo_de(movidos[i].DestinationRect));
    if (FAILED(dup_->GetFrameDirtyRects(tamanho, reinterpret_cast<RECT*>(metadados_.data()), &usados))) return false;
    const auto* sujos = reinterpret_cast<const RECT*>(metadados_.data());
    for (UINT i = 0; i < usados / sizeof(RECT); ++i) q.sujos.push_back(retangulo_de(sujos[i]));
    return true;
  }

  // The image through a CPU-readable copy onto the card: the two devices share no memory.
  void subir(ID3D11Texture2D* imagem, const D3D11_TEXTURE2D_DESC& d) {
    if (!placa_) return;
    if (!intermediaria_ || intermediaria_desc_.Width != d.Width || intermediaria_desc_.Height != d.Height ||
        intermediaria_desc_.Format != d.Format) {
      intermediaria_.Reset();
      D3D11_TEXTURE2D_DESC s = d;
      s.MipLevels = s.ArraySize = 1;
      s.SampleDesc = {1, 0};
      s.Usage = D3D11_USAGE_STAGING;
      s.BindFlags = 0;
      s.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
      s.MiscFlags = 0;
      if (FAILED(d3d_->CreateTexture2D(&s, nullptr, intermediaria_.GetAddressOf()))) return;
      intermediaria_desc_ = d;
    }
    contexto_->CopyResource(intermediaria_.Get(), imagem);
    D3D11_MAPPED_SUBRESOURCE m{};
    if (FAILED(contexto_->Map(intermediaria_.Get(), 0, D3D11_MAP_READ, 0, &m))) return;
    const bool meia = d.Format == DXGI_FORMAT_R16G16B16A16_FLOAT;
    const std::size_t linha = std::size_t{d.Width} * (meia ? 8 : 4);
    bytes_.resize(linha * d.Height);
    for (UINT y = 0; y < d.Height; ++y)
      std::memcpy(bytes_.data() + linha * y, static_cast<const std::byte*>(m.pData) + std::size_t{m.RowPitch} * y,
                  linha);
    contexto_->Unmap(intermediaria_.Get(), 0);
    if (textura_) placa_->liberar(textura_);
    textura_ = placa_
                   ->criar_textura({.largura = d.Width, .altura = d.Height,
                                    .formato = meia ? FormatoDaPlaca::Rgba16f : FormatoDaPlaca::Bgra8},
                                   bytes_, "area de trabalho")
                   .value_or(0);
  }

  ComPtr<ID3D11Device> d3d_;
  ComPtr<ID3D11DeviceContext> contexto_;
  ComPtr<IDXGIOutputDuplication> dup_;
  DXGI_OUTDUPL_DESC desc_{};
  std::shared_ptr<DispositivoDaPlaca> placa_;
  bool adquirido_ = false;
  ComPtr<ID3D11Texture2D> intermediaria_;
  D3D11_TEXTURE2D_DESC intermediaria_desc_{};
  std::vector<std::byte> bytes_;
  std::vector<std::uint8_t> metadados_;
  IdDaPlaca textura_ = 0;
};

// The output, and a Direct3D 11 device on its adapter for the duplication.
struct SaidaComDispositivo {
  ComPtr<IDXGIOutput> saida;
  ComPtr<ID3D11Device> d3d;
};

ResultadoDoSo<SaidaComDispositivo> abrir_saida(std::string_view dispositivo) {
  auto achada = achar_saida(dispositivo);
  if (!achada) return std::unexpected(achada.error());
  const D3D_FEATURE_LEVEL nivel = D3D_FEATURE_LEVEL_11_0;
  ComPtr<ID3D11Device> d3d;
  if (HRESULT hr = D3D11CreateDevice(achada->adaptador.Get(), D3D_DRIVER_TYPE_UNKNOWN, nullptr,
                                     D3D11_CREATE_DEVICE_BGRA_SUPPORT, &nivel, 1, D3D11_SDK_VERSION,
                                     d3d.GetAddressOf(), nullptr, nullptr);
      FAILED(hr))
    return falhou(hr);
  return SaidaComDispositivo{achada->saida, d3d};
}

}  // namespace

ResultadoDoSo<std::unique_ptr<DuplicacaoDaTela>> CapturaWin32::duplicar(std::string_view dispositivo,
                                                                        std::shared_ptr<DispositivoDaPlaca> placa) {
  auto aberta = abrir_saida(dispositivo);
  if (!aberta) return std::unexpected(aberta.error());
  ComPtr<IDXGIOutput1> saida1;
  if (HRESULT hr = aberta->saida.As(&saida1); FAILED(hr)) return falhou(hr);
  ComPtr<IDXGIOutputDuplication> dup;
  if (HRESULT hr = saida1->DuplicateOutput(aberta->d3d.Get(), dup.GetAddressOf()); FAILED(hr)) return falhou(hr);
  return std::unique_ptr<DuplicacaoDaTela>(std::make_unique<DuplicacaoWin32>(aberta->d3d, dup, std::move(placa)));
}

ResultadoDoSo<std::unique_ptr<DuplicacaoDaTela>> CapturaWin32::duplicar_com_formatos(
    std::string_view dispositivo, std::shared_ptr<DispositivoDaPlaca> placa, std::span<const FormatoDaTela> formatos) {
  auto aberta = abrir_saida(dispositivo);
  if (!aberta) return std::unexpected(aberta.error());
  ComPtr<IDXGIOutput5> saida5;
  if (FAILED(aberta->saida.As(&saida5))) return std::unexpected(ERRO_SEM_INTERFACE);
  std::vector<DXGI_FORMAT> dxgi;
  for (FormatoDaTela f : formatos)
    dxgi.push_back(f == FormatoDaTela::Rgba16f ? DXGI_FORMAT_R16G16B16A16_FLOAT : DXGI_FORMAT_B8G8R8A8_UNORM);
  ComPtr<IDXGIOutputDuplication> dup;
  if (HRESULT hr = saida5->DuplicateOutput1(aberta->d3d.Get(), 0, static_cast<UINT>(dxgi.size()), dxgi.data(),
                                            dup.GetAddressOf());
      FAILED(hr))
    return falhou(hr);
  return std::unique_ptr<DuplicacaoDaTela>(std::make_unique<DuplicacaoWin32>(aberta->d3d, dup, std::move(placa)));
}

ResultadoDaPlaca<std::shared_ptr<DispositivoDaPlaca>> CapturaWin32::abrir_placa(std::string_view dispositivo) {
  IdentidadeDaPlaca identidade;
  if (auto achada = achar_saida(dispositivo))
    identidade.luid = LuidDaPlaca{achada->luid.HighPart, achada->luid.LowPart};
  auto placa = vulkan::abrir_placa_vulkan(identidade);
  if (!placa) return std::unexpected(placa.error());
  return std::shared_ptr<DispositivoDaPlaca>(std::move(*placa));
}

std::optional<std::uint32_t> CapturaWin32::adaptador_da_saida(std::string_view dispositivo) {
  auto achada = achar_saida(dispositivo);
  if (!achada) return std::nullopt;
  return achada->indice_do_adaptador;
}

}  // namespace quelmo::so::win32
