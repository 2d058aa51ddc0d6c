// The desktop duplication of the simulated PC as the generator meets it: the pointer's position and shape
// reported the way Windows does, and the desktop in the format the duplication asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>

#include "gerador/comparacao.hpp"
#include "gerador/cursor.hpp"
#include "so/plataforma.hpp"
#include "simulado/quadros/cena.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/quadros/placa_gravadora.hpp"

namespace quelmo::gerador {
namespace {

namespace sim = so::simulado;
using namespace std::chrono_literals;
using so::FormatoDaTela;

class CapturaSimulada : public ::testing::Test {
 protected:
  // The platform guard must be in place before so::captura() is called, since that call goes
  // through the installed platform. The hardware is cut to one 1920×1080 screen first, so the card
  // opened at the end belongs to the output the tests duplicate.
  void SetUp() override {
    pc_ = sim::MaquinaDeTeste().criar();
    guarda_.emplace(pc_.plataforma);
    sim::HardwareSimulado h = sim::ler_hardware(*pc_.maquina);
    h.telas.resize(1);
    h.telas[0].atual = so::ModoDeTela{1920, 1080, 32, 60, 0, 0};
    h.telas[0].modos = {*h.telas[0].atual};
    ASSERT_TRUE(sim::definir_hardware(*pc_.maquina, h));
    dispositivo_ = h.telas[0].dispositivo;
    placa_ = *so::captura()->abrir_placa(dispositivo_);
  }

  // Reads the current hardware, changes one flag and writes it back, so the screen set up above is
  // kept. The tests call it before duplicar, so the duplication starts on a desktop already in the
  // wanted mode.
  void definir_hdr(bool hdr) {
    sim::HardwareSimulado h = sim::ler_hardware(*pc_.maquina);
    h.telas[0].hdr = hdr;
    ASSERT_TRUE(sim::definir_hardware(*pc_.maquina, h));
  }

  void ponteiro(const std::function<void(sim::PonteiroSimulado&)>& f) {
    ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      f(e.janelas.ponteiro);
      return {};
    }));
  }

  // An empty list selects the old duplication call, which takes no formats; otherwise the list
  // goes to the newer one in the caller's order.
  std::unique_ptr<so::DuplicacaoDaTela> duplicar(std::span<const FormatoDaTela> formatos = {}) {
    auto d = formatos.empty() ? so::captura()->duplicar(dispositivo_, placa_)
                              : so::captura()->duplicar_com_formatos(dispositivo_, placa_, formatos);
    // A fatal assertion cannot be used in a function that returns a value, so a failure gives null
    // and the callers assert on the pointer.
    EXPECT_TRUE(d);
    return d ? std::move(*d) : nullptr;
  }

  // Members are destroyed in reverse order: the card goes first, then the platform guard, and the
  // machine the guard was built from goes last.
  sim::MaquinaPronta pc_;
  std::optional<so::GuardaDePlataforma> guarda_;
  std::string dispositivo_;
  std::shared_ptr<so::DispositivoDaPlaca> placa_;
};

std::array<std::uint8_t, 4> pixel_da_seta(const FormaDoCursor& f, std::uint32_t x, std::uint32_t y) {
  // Rows are packed at largura · 4 bytes. Widening y first keeps the product from wrapping at 32
  // bits.
  const auto* p = f.pixels.data() + (std::size_t{y} * f.largura + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

// Position whenever the pointer moved, the shape whenever it changed, both on the first frame; a
// frame with pointer news alone has no present time.
TEST_F(CapturaSimulada, PonteiroChegaComoOWindowsODa) {
  ponteiro([](sim::PonteiroSimulado& p) { p.x = 100, p.y = 50; });
  auto dup = duplicar();
  ASSERT_TRUE(dup);
  std::vector<std::uint8_t> buffer;

  auto q = dup->adquirir(100ms);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->ultima_apresentacao_qpc, 0);
  EXPECT_NE(q->atualizacao_do_ponteiro_qpc, 0);
  EXPECT_EQ(q->ponteiro, (so::PosicaoDoPonteiro{100, 50, true}));
  // 256 bytes is a 32×32 monochrome shape: 4 bytes a row over 64 rows, the AND mask followed by
  // the XOR mask.
  ASSERT_EQ(q->tamanho_da_forma, 256u);
  // A buffer short of the shape is told so.
  std::vector<std::uint8_t> curto(255);
  EXPECT_EQ(dup->forma_do_ponteiro(curto).error(), so::ERRO_DXGI_MAIS_DADOS);
  // The shape belongs to the frame being held, so it is read before liberar.
  const auto seta = capturar_forma_do_cursor(*dup, q->tamanho_da_forma, buffer);
  ASSERT_TRUE(seta);
  EXPECT_EQ(seta->largura, 32u);
  EXPECT_EQ(seta->altura, 32u);
  EXPECT_EQ(pixel_da_seta(*seta, 0, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 255})) << "the black rim at the tip";
  EXPECT_EQ(pixel_da_seta(*seta, 2, 10), (std::array<std::uint8_t, 4>{255, 255, 255, 255})) << "white inside";
  EXPECT_EQ(pixel_da_seta(*seta, 31, 0), (std::array<std::uint8_t, 4>{0, 0, 0, 0})) << "the screen beside it";
  dup->liberar();

  EXPECT_EQ(dup->adquirir(30ms).error(), so::ERRO_DXGI_ESPERA_ESGOTADA) << "nothing new";

  ponteiro([](sim::PonteiroSimulado& p) { p.x = 300, p.y = 200; });
  q = dup->adquirir(100ms);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->ponteiro, (so::PosicaoDoPonteiro{300, 200, true}));
  // A move alone brings no shape, so the size is 0 and the caller keeps the cursor it already has.
  EXPECT_EQ(q->tamanho_da_forma, 0u);
  EXPECT_EQ(dup->forma_do_ponteiro(buffer).error(), so::ERRO_DXGI_CHAMADA_INVALIDA) << "no shape in this frame";
  dup->liberar();

  // A shape whose hot spot is its middle: the corner the capture reports moves with it.
  sim::FormaDoPonteiroSimulada mira{
      .tipo = 2, .largura = 16, .altura = 16, .passo = 64, .quente_x = 8, .quente_y = 8, .bytes = {}};
  // 16 rows of 64 bytes make 1024. Multiplying by 7 runs through all 256 byte values before
  // repeating, so misplaced bytes within a row show up.
  for (std::size_t i = 0; i < 16 * 64; ++i) mira.bytes.push_back(static_cast<std::uint8_t>(i * 7));
  ponteiro([&](sim::PonteiroSimulado& p) { p.forma = mira; });
  q = dup->adquirir(100ms);
  ASSERT_TRUE(q);
  // The hot spot is still at (300, 200); the reported corner is 300 - 8 = 292 and 200 - 8 = 192.
  EXPECT_EQ(q->ponteiro, (so::PosicaoDoPonteiro{292, 192, true}));
  ASSERT_EQ(q->tamanho_da_forma, 1024u);
  const auto cor = capturar_forma_do_cursor(*dup, q->tamanho_da_forma, buffer);
  ASSERT_TRUE(cor);
  // A colour shape whose pitch is exactly 16 · 4 has no row padding to drop, so its bytes come
  // through unchanged.
  EXPECT_EQ(cor->pixels, mira.bytes);
  EXPECT_EQ(cor->quente_x, 8);
  dup->liberar();

  ponteiro([](sim::PonteiroSimulado& p) { p.visivel = false; });
  q = dup->adquirir(100ms);
  ASSERT_TRUE(q);
  EXPECT_FALSE(q->ponteiro.visivel);
  dup->liberar();
  // Columns run from 0 to 1919, so 1920 is the first one outside. The corner, 1920 - 8 = 1912,
  // would still be on the screen: visibility follows the hot spot, not the corner.
  ponteiro([](sim::PonteiroSimulado& p) { p.visivel = true, p.x = 1920; });
  q = dup->adquirir(100ms);
  ASSERT_TRUE(q);
  EXPECT_FALSE(q->ponteiro.visivel) << "on no pixel of this output";
  dup->liberar();
}

// The machine file keeps the pointer for the other processes on the machine, shape bytes and all.
TEST(PonteiroSimulado, VoltaIgualDoArquivoDaMaquina) {
  sim::EstadoDasJanelas j;
  EXPECT_FALSE(sim::janelas_para_json(j).contains("ponteiro")) << "the default is not written";
  // Each field differs from a plain on-screen arrow: a negative x, a y below the screen, hidden,
  // an off-corner hot spot, and bytes on both sides of 0x80 that would expose a sign or digit
  // error.
  j.ponteiro = {-40, 1200, false,
                sim::FormaDoPonteiroSimulada{4, 2, 1, 8, 1, 0, {0, 1, 0x7F, 0x80, 0xAB, 0xCD, 0xEF, 0xFF}}};
  sim::EstadoDasJanelas lido;
  // Goes through the dumped text, not the JSON object, so the written form itself is tested.
  sim::janelas_de_json(nlohmann::ordered_json::parse(sim::janelas_para_json(j).dump()), lido);
  EXPECT_EQ(lido.ponteiro, j.ponteiro);
  auto torto = sim::janelas_para_json(j);
  // The length is still even, so the only thing wrong is g, which is not a hexadecimal digit.
  torto["ponteiro"]["forma"]["bytes"] = "0g";
  EXPECT_THROW(sim::janelas_de_json(torto, lido), std::runtime_error);
}

// What the driver may hand over, through the capture: shapes that do not add up give no cursor.
TEST_F(CapturaSimulada, FormasDoDriverIncoerentesNaoViramCursor) {
  auto dup = duplicar();
  ASSERT_TRUE(dup);
  const auto forma = [](std::uint32_t tipo, std::uint32_t l, std::uint32_t a, std::uint32_t passo, std::size_t bytes) {
    return sim::FormaDoPonteiroSimulada{tipo, l, a, passo, 0, 0, std::vector<std::uint8_t>(bytes, 0x5A)};
  };
  struct Caso {
    sim::FormaDoPonteiroSimulada f;
    bool vira_cursor;
    const char* porque;
  };
  // Types 2 and 4 take 4 bytes a pixel: 16 · 4 = 64 a row, 1024 for 16 rows. Type 1 takes one bit
  // a pixel and stacks two masks, so height 32 means 16 visible rows and 2 · 32 = 64 bytes; a
  // width of 17 would need 3 bytes a row. In the 2^20 case the pitch is right, but W·H·4 is 2^42,
  // which is 0 in 32 bits and would pass for a tiny size if multiplied that way.
  const Caso casos[] = {
      {forma(2, 16, 16, 64, 1024), true, "colorida certa"},
      {forma(4, 16, 16, 64, 1024), true, "colorida com máscara certa"},
      {forma(1, 16, 32, 2, 64), true, "monocromática certa"},
      {forma(2, 16, 16, 60, 1024), false, "passo menor que 4 × largura"},
      {forma(1, 17, 32, 2, 64), false, "passo menor que a linha da máscara"},
      {forma(1, 16, 31, 2, 64), false, "altura ímpar nas máscaras"},
      {forma(2, 16, 0, 64, 1024), false, "altura 0"},
      {forma(2, 16, 16, 64, 1000), false, "bytes de menos para as linhas"},
      {forma(2, 1u << 20, 1u << 20, 1u << 22, 1024), false, "W·H·4 que não cabe"},
      {forma(8, 16, 16, 64, 1024), false, "tipo que não existe"},
  };
  std::vector<std::uint8_t> buffer;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.porque);
    ponteiro([&](sim::PonteiroSimulado& p) { p.forma = c.f; });
    auto q = dup->adquirir(100ms);
    ASSERT_TRUE(q);
    // The duplication does announce the bad shape, so a missing cursor below comes from the checks
    // in capturar_forma_do_cursor and not from a frame without a shape.
    ASSERT_NE(q->tamanho_da_forma, 0u);
    EXPECT_EQ(capturar_forma_do_cursor(*dup, q->tamanho_da_forma, buffer).has_value(), c.vira_cursor);
    dup->liberar();
  }
  // A shape buffer size no pointer could have is not even allocated.
  struct Mentirosa final : so::DuplicacaoDaTela {
    // Set as soon as the shape is requested, which shows whether the size was refused before the
    // driver was asked.
    bool lida = false;
    so::ResultadoDoSo<so::QuadroDaTela> adquirir(so::Duracao) override { return so::QuadroDaTela{}; }
    void liberar() override {}
    so::GiroDaSaida giro() override { return so::GiroDaSaida::Nenhum; }
    so::IdDaPlaca textura() override { return 0; }
    so::ResultadoDoSo<so::FormaLida> forma_do_ponteiro(std::span<std::uint8_t>) override {
      lida = true;
      return std::unexpected(so::ERRO_DXGI_MAIS_DADOS);
    }
  } mentirosa;
  EXPECT_FALSE(capturar_forma_do_cursor(mentirosa, 0xFFFFFFFFu, buffer));
  EXPECT_FALSE(mentirosa.lida);
  // Capacity is checked because a buffer that had grown and then shrunk would still hold the
  // memory while its size looked small.
  EXPECT_LT(buffer.capacity(), std::size_t{1} << 20);
}

// DuplicateOutput1 hands the desktop over in its own format when the caller takes it, else converted
// to the first one it takes; the old duplication only ever in 8 bits.
TEST_F(CapturaSimulada, FormatoSegueOPedidoEAAreaDeTrabalho) {
  // Rgba16f comes first on purpose: an SDR desktop must still arrive as Bgra8, since the list's
  // order counts only when the desktop's own format is not in it.
  static constexpr FormatoDaTela ambos[] = {FormatoDaTela::Rgba16f, FormatoDaTela::Bgra8};
  static constexpr FormatoDaTela fp16[] = {FormatoDaTela::Rgba16f};
  static constexpr FormatoDaTela bgra[] = {FormatoDaTela::Bgra8};
  struct Caso {
    bool hdr;
    std::span<const FormatoDaTela> formatos;  // empty: the old duplication
    FormatoDaTela esperado;
  };
  // With both formats accepted the desktop's own one wins, 8-bit in SDR and FP16 in HDR. With a
  // single format the desktop is converted to it, in either direction. The last case is an HDR
  // desktop through the old call, which still gives 8 bits.
  for (const Caso& c : {Caso{false, ambos, FormatoDaTela::Bgra8}, Caso{true, ambos, FormatoDaTela::Rgba16f},
                        Caso{false, fp16, FormatoDaTela::Rgba16f}, Caso{true, bgra, FormatoDaTela::Bgra8},
                        Caso{true, {}, FormatoDaTela::Bgra8}}) {
    SCOPED_TRACE(::testing::Message() << "hdr " << c.hdr << ", " << c.formatos.size() << " formatos");
    definir_hdr(c.hdr);
    auto dup = duplicar(c.formatos);
    ASSERT_TRUE(dup);
    const auto q = dup->adquirir(100ms);  // the pointer's first report is a frame too
    ASSERT_TRUE(q);
    EXPECT_EQ(q->formato, c.esperado);
    dup->liberar();
  }
}

// The FP16 desktop holds the game's 8-bit picture as linear light, SDR white at 1.0.
TEST_F(CapturaSimulada, AreaDeTrabalhoFp16TemAImagemDoJogoEmLuzLinear) {
  definir_hdr(true);
  constexpr std::uint32_t L = 320, A = 200;
  // The window sits at the desktop's origin, so a pixel has the same coordinates in the game's
  // picture and in the captured desktop.
  ASSERT_TRUE(pc_.maquina->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    (void)sim::abrir_programa_com_janela(e, "jogo.exe", "C:\\Jogos\\Jogo.exe", so::relogio().utc_ns(), 60,
                                         {0, 0, L, A}, true);
    sim::ModeloDeQuadros m;
    m.processo = "jogo.exe";
    m.limite_fps = 60;
    m.engasgos_por_minuto = 0;
    m.cena = "parada";
    e.quadros.jogos.push_back(m);
    return {};
  }));
  static constexpr FormatoDaTela ambos[] = {FormatoDaTela::Rgba16f, FormatoDaTela::Bgra8};
  auto dup = duplicar(ambos);
  ASSERT_TRUE(dup);
  std::optional<so::QuadroDaTela> q;
  // Frames with pointer news alone have a present time of 0; they are released and the wait goes
  // on, for at most 20 tries. The frame that ends the search is kept held, because its texture is
  // read below.
  for (int i = 0; i < 20 && (!q || q->ultima_apresentacao_qpc == 0); ++i) {
    auto x = dup->adquirir(100ms);
    ASSERT_TRUE(x);
    q = *x;
    if (q->ultima_apresentacao_qpc == 0) dup->liberar();
  }
  ASSERT_NE(q->ultima_apresentacao_qpc, 0);
  EXPECT_EQ(q->formato, FormatoDaTela::Rgba16f);
  // The reference cast throws if the card is of another type; this one keeps texture contents in
  // memory, so they can be read without a copy.
  auto& placa = dynamic_cast<sim::PlacaGravadora&>(*placa_);
  const auto& t = placa.texturas.at(dup->textura());
  ASSERT_EQ(t.descricao.formato, so::FormatoDaPlaca::Rgba16f);
  ASSERT_EQ(t.conteudo.size(), std::size_t{1920} * 1080 * 8);
  // Frame 0 stands for whichever frame was captured, so the comparison relies on the scene not
  // changing with time.
  const auto verdade = sim::Cena(*sim::cena_pelo_nome("parada"), L, A).quadro(0);
  double pior = 0;
  for (std::uint32_t y = 0; y < A; y += 3)
    for (std::uint32_t x = 0; x < L; x += 3) {
      std::uint16_t h[4];
      // The desktop's rows are 1920 texels wide and the game's only L, so the two indices use
      // different strides.
      std::memcpy(h, t.conteudo.data() + (std::size_t{y} * 1920 + x) * 8, 8);
      const std::uint8_t* b = &verdade[(std::size_t{y} * L + x) * 4];
      const std::uint8_t bgr[3] = {b[2], b[1], b[0]};  // the FP16 desktop is RGBA
      for (int c = 0; c < 3; ++c) {
        // A plain 2.2 power: 255 gives 1.0 and 128 gives about 0.22.
        const double esperado = std::pow(bgr[c] / 255.0, 2.2);
        // The error is relative, with the divisor held at 1e-3 or more so that black does not
        // divide by zero. For the darkest values the limit below then allows an absolute error of
        // 2e-6.
        pior = std::max(pior, std::abs(meia_para_float(h[c]) - esperado) / std::max(esperado, 1e-3));
      }
      ASSERT_EQ(meia_para_float(h[3]), 1.0f);
    }
  EXPECT_LT(pior, 2e-3) << "half precision is 1/1024 relative";
  dup->liberar();
}

}  // namespace
}  // namespace quelmo::gerador
