// The frame generator's part of the Win32 back end: the Vulkan loader found at run time (and refused by
// a text when absent), desktop duplication over DXGI, and the layered output window. Under Wine's null
// driver there is neither Vulkan nor DXGI (both need a display); what it cannot show is skipped by
// name after the refusal is checked.
#include "so/win32/windows.hpp"

#include <map>
#include <vector>

#include "so/win32/apoio.hpp"
#include "so/win32/captura_win32.hpp"
#include "so/win32/janela_do_gerador_win32.hpp"
#include "so/vulkan/spirv_embutido.hpp"
#include "so/win32/vulkan_win32.hpp"

namespace quelmo::testes {
namespace {

using namespace std::chrono_literals;
namespace w32 = so::win32;

constexpr std::string_view CONTEXTO_DA_PLACA = "a placa não criou o dispositivo Direct3D 11: ";

TEST(Win32Placa, SemOCarregadorARecusaEUmTexto) {
  struct Caso {
    const wchar_t* dll;
    std::string_view nome;
  } casos[] = {
      {L"quelmo-nenhum-vulkan.dll", "quelmo-nenhum-vulkan.dll"},  // not on this PC
      {L"kernel32.dll", "kernel32.dll"},                          // there, without the loader's entry
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.nome));
    const auto r = w32::carregar_vulkan(c.dll);
    ASSERT_FALSE(r);
    const std::string esperado = std::string(CONTEXTO_DA_PLACA) + std::string(c.nome) + ": ";
    EXPECT_EQ(r.error().rfind(esperado, 0), 0u) << r.error();
    EXPECT_GT(r.error().size(), esperado.size()) << "sem a mensagem do sistema";
  }
}

// The loader of this PC runs the generator's own program, compiled ahead, on a device.
TEST(Win32Placa, OProgramaDoGeradorNaPlacaDoSistema) {
  auto fonte = so::vulkan::fonte_do_sistema();
  if (!fonte) {
    EXPECT_EQ(fonte.error().rfind(CONTEXTO_DA_PLACA, 0), 0u) << fonte.error();
    GTEST_SKIP() << "sem vulkan-1.dll: " << fonte.error();
  }
  auto placa = so::vulkan::abrir_placa_vulkan(*fonte);
  if (!placa && sob_o_wine()) {
    // winevulkan needs a graphics driver with Vulkan; the null driver has none.
    EXPECT_EQ(placa.error(), "sem Vulkan: VkResult -3");
    GTEST_SKIP() << "o driver nulo do Wine não tem Vulkan: " << placa.error();
  }
  ASSERT_TRUE(placa) << placa.error();
  // Every entry of the program built in, straight from the table: the device takes each module, and each
  // pixel entry draws (which makes its pipeline).
  auto direto = so::vulkan::abrir_placa_vulkan(
      {fonte->obter,
       [](std::string_view, std::string_view entrada,
          so::EstagioDoShader estagio) -> std::expected<so::vulkan::SpirV, so::FalhaDoShader> {
         for (const auto& s : so::vulkan::programa_embutido().shaders)
           if (s.entrada == entrada && s.estagio == estagio) return so::vulkan::SpirV(s.spirv.begin(), s.spirv.end());
         return std::unexpected(so::FalhaDoShader{});
       }});
  ASSERT_TRUE(direto) << direto.error();
  const so::IdDaPlaca destino = (*direto)->criar_textura({.largura = 4, .altura = 4}, {}, "destino").value_or(0);
  for (const auto& s : so::vulkan::programa_embutido().shaders) {
    SCOPED_TRACE(std::string(s.entrada));
    const auto id = (*direto)->criar_shader("", s.entrada, s.estagio);
    ASSERT_TRUE(id);
    if (s.estagio == so::EstagioDoShader::Pixel)
      (*direto)->desenhar({.shader = *id, .alvo = destino, .viewport = {0, 0, 4, 4}});
  }
  // The draws reach the device and finish: a read waits for them.
  const so::IdDaPlaca lida =
      (*direto)->criar_textura({.largura = 4, .altura = 4, .alvo = false, .leitura = true}, {}, "l").value_or(0);
  (*direto)->copiar(destino, {0, 0, 4, 4}, lida);
  ASSERT_TRUE((*direto)->ler(lida)) << "o dispositivo não terminou os passes";
  const so::IdDaPlaca alvo = (*placa)->criar_textura({.largura = 2, .altura = 1}, {}, "alvo").value_or(0);
  const so::IdDaPlaca copia =
      (*placa)->criar_textura({.largura = 2, .altura = 1, .alvo = false, .leitura = true}, {}, "l").value_or(0);
  ASSERT_TRUE(alvo && copia);
  (*placa)->limpar(alvo, {1, 0, 0, 1});
  (*placa)->copiar(alvo, {0, 0, 2, 1}, copia);
  const auto bytes = (*placa)->ler(copia);
  ASSERT_TRUE(bytes) << bytes.error();
  const std::vector<std::byte> vermelho = {std::byte{0}, std::byte{0}, std::byte{255}, std::byte{255}};
  EXPECT_EQ(*bytes, (std::vector<std::byte>{vermelho[0], vermelho[1], vermelho[2], vermelho[3], vermelho[0],
                                            vermelho[1], vermelho[2], vermelho[3]}));
}

class Win32Captura : public NaPlataformaWin32 {};

TEST_F(Win32Captura, DuplicacaoDaTelaPrincipal) {
  w32::CapturaWin32 captura;
  auto dup = captura.duplicar("\\\\.\\DISPLAY1", nullptr);
  if (!dup && sob_o_wine()) {
    // Wine's DXGI needs a GL display: on the null driver the factory answers DXGI_ERROR_UNSUPPORTED,
    // which the generator shows as the text of a monitor on the other adapter. Over a display Wine 8
    // finds the output and its adapter but has no duplication (E_NOTIMPL).
    const bool sem_fabrica = dup.error() == so::ERRO_DXGI_NAO_SUPORTADO;
    EXPECT_TRUE(sem_fabrica || dup.error() == 0x80004001u) << std::hex << dup.error();
    EXPECT_EQ(captura.adaptador_da_saida("\\\\.\\DISPLAY1").has_value(), !sem_fabrica);
    const std::array formatos{so::FormatoDaTela::Bgra8};
    const auto com_formatos = captura.duplicar_com_formatos("\\\\.\\DISPLAY1", nullptr, formatos);
    ASSERT_FALSE(com_formatos);
    EXPECT_EQ(com_formatos.error(), dup.error());
    GTEST_SKIP() << "o DXGI do Wine não duplica a saída: " << std::hex << dup.error();
  }
  ASSERT_TRUE(dup) << std::hex << dup.error();
  EXPECT_TRUE(captura.adaptador_da_saida("\\\\.\\DISPLAY1").has_value());
  // A display that is not there is DXGI_ERROR_NOT_FOUND, not a busy one.
  const auto outra = captura.duplicar("\\\\.\\DISPLAY99", nullptr);
  ASSERT_FALSE(outra);
  EXPECT_EQ(outra.error(), 0x887A0002u);
  // The first frame of a duplication brings the whole desktop.
  const auto q = (*dup)->adquirir(1s);
  ASSERT_TRUE(q) << std::hex << q.error();
  (*dup)->liberar();
}

// A card that keeps what the window asks of it.
class PlacaDeRegistro final : public so::DispositivoDaPlaca {
 public:
  std::map<so::IdDaPlaca, so::DescricaoDeTextura> texturas;
  std::vector<std::pair<so::IdDaPlaca, so::IdDaPlaca>> copias;
  std::vector<so::IdDaPlaca> lidas;
  so::IdDaPlaca proximo = 1;

  std::expected<so::IdDaPlaca, so::FalhaDoShader> criar_shader(std::string_view, std::string_view,
                                                               so::EstagioDoShader) override {
    return std::unexpected(so::FalhaDoShader{});
  }
  so::ResultadoDaPlaca<so::IdDaPlaca> criar_textura(const so::DescricaoDeTextura& d, std::span<const std::byte>,
                                                    std::string_view) override {
    texturas[proximo] = d;
    return proximo++;
  }
  void liberar(so::IdDaPlaca id) override { texturas.erase(id); }
  void copiar(so::IdDaPlaca o, so::Caixa, so::IdDaPlaca d) override { copias.emplace_back(o, d); }
  void copiar_mip(so::IdDaPlaca, std::uint32_t, so::IdDaPlaca) override {}
  void desenhar(const so::PasseDePixel&) override {}
  void despachar(const so::PasseDeComputacao&) override {}
  void gerar_mips(so::IdDaPlaca) override {}
  void limpar(so::IdDaPlaca, std::array<float, 4>) override {}
  so::ResultadoDaPlaca<std::vector<std::byte>> ler(so::IdDaPlaca id) override {
    lidas.push_back(id);
    const auto& d = texturas.at(id);
    return std::vector<std::byte>(std::size_t{d.largura} * d.altura * 4, std::byte{0x40});
  }
  so::ResultadoDaPlaca<so::IdDaPlaca> criar_consulta(so::TipoDeConsulta) override { return proximo++; }
  void comecar(so::IdDaPlaca) override {}
  void terminar(so::IdDaPlaca) override {}
  so::LeituraDisjunta ler_disjunta(so::IdDaPlaca) override { return {}; }
  so::LeituraDeCarimbo ler_carimbo(so::IdDaPlaca) override { return {}; }
};

class Win32JanelaDoGerador : public NaPlataformaWin32 {};

TEST_F(Win32JanelaDoGerador, CamadaQueNaoPegaCliqueNemFoco) {
  auto placa = std::make_shared<PlacaDeRegistro>();
  const HWND antes = GetForegroundWindow();
  w32::JanelasDoGeradorWin32 janelas;
  {
    auto aberta = janelas.abrir(placa, {.area = {100, 50, 164, 98}});
    ASSERT_TRUE(aberta) << aberta.error();
    const HWND h = FindWindowW(w32::CLASSE_DA_JANELA_DO_GERADOR, nullptr);
    ASSERT_NE(h, nullptr);
    const auto estilo = static_cast<DWORD>(GetWindowLongPtrW(h, GWL_EXSTYLE));
    for (DWORD bit : {DWORD{WS_EX_LAYERED}, DWORD{WS_EX_TRANSPARENT}, DWORD{WS_EX_TOPMOST}, DWORD{WS_EX_NOACTIVATE}})
      EXPECT_EQ(estilo & bit, bit) << std::hex << bit;
    EXPECT_EQ(GetWindowLongPtrW(h, GWL_STYLE) & WS_POPUP, WS_POPUP);
    RECT r{};
    GetWindowRect(h, &r);
    EXPECT_EQ((so::Retangulo{r.left, r.top, r.right, r.bottom}), (so::Retangulo{100, 50, 164, 98}));
    EXPECT_EQ(SendMessageW(h, WM_NCHITTEST, 0, MAKELPARAM(120, 60)), HTTRANSPARENT);

    (*aberta)->mostrar(true);
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ(GetForegroundWindow(), antes);
    EXPECT_FALSE((*aberta)->tem_espera());

    // The back buffer is a drawable 8-bit texture of the area; a present reads it through a copy.
    const so::IdDaPlaca back = (*aberta)->back_buffer();
    ASSERT_TRUE(placa->texturas.contains(back));
    EXPECT_EQ(placa->texturas[back].largura, 64u);
    EXPECT_EQ(placa->texturas[back].altura, 48u);
    EXPECT_TRUE(placa->texturas[back].alvo);
    EXPECT_EQ(placa->texturas[back].formato, so::FormatoDaPlaca::Bgra8);
    (*aberta)->apresentar(0, {});
    ASSERT_EQ(placa->copias.size(), 1u);
    EXPECT_EQ(placa->copias[0].first, back);
    EXPECT_EQ(placa->lidas, std::vector<so::IdDaPlaca>{placa->copias[0].second});
    (*aberta)->mostrar(false);
    EXPECT_FALSE(IsWindowVisible(h));
  }
  // Dropped: the window and the card's textures are gone.
  EXPECT_EQ(FindWindowW(w32::CLASSE_DA_JANELA_DO_GERADOR, nullptr), nullptr);
  EXPECT_TRUE(placa->texturas.empty());
  // An empty area is refused by a text.
  const auto vazia = janelas.abrir(placa, {.area = {10, 10, 10, 40}});
  ASSERT_FALSE(vazia);
  EXPECT_EQ(vazia.error().rfind("a janela do gerador não abriu: ", 0), 0u);
}

TEST(Win32JanelaDoGeradorHdr, MeiaLinearParaSrgb) {
  struct Caso {
    std::uint16_t meia;
    std::uint8_t srgb;
  } casos[] = {
      {0x0000, 0},    // black
      {0xBC00, 0},    // scRGB below black
      {0x3800, 188},  // 0.5 linear
      {0x3C00, 255},  // SDR white
      {0x4800, 255},  // brighter than SDR white
      {0x7C00, 255},  // infinity
      {0x7E00, 0},    // not a number
  };
  for (const auto& c : casos) EXPECT_EQ(w32::meia_para_srgb8(c.meia), c.srgb) << std::hex << c.meia;
}

}  // namespace
}  // namespace quelmo::testes
