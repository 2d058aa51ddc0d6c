// Which frame generation the PC offers: the options each card family gets, the game kind from the
// process found or the text typed, the primary monitor and where Lossless Scaling is looked for.
#include <gtest/gtest.h>

#include "frame_boost/deteccao.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::testes {
namespace {

using namespace frame_boost;
using enum hardware::FamiliaDaPlaca;
using D = Disponibilidade;
namespace sim = so::simulado;

// DLSS generation is offered from Rtx40 on and just Rtx50 gets 3× and 4×. SemConfirmacao differs
// from NaoSuportada: the option stays open with its multiplier listed, for older cards and for a
// family that was not recognised.
TEST(OpcoesDeGeracao, PelaFamiliaDaPlaca) {
  struct Caso {
    hardware::FamiliaDaPlaca familia;
    D dlss;
    std::vector<std::uint8_t> dlss_mult;
    D fsr, smooth, afmf;
  } casos[] = {
      {Rtx50, D::DependeDoJogo, {2, 3, 4}, D::DependeDoJogo, D::DependeDoDriver, D::NaoSuportada},
      {Rtx40, D::DependeDoJogo, {2}, D::DependeDoJogo, D::DependeDoDriver, D::NaoSuportada},
      {Rtx30, D::NaoSuportada, {}, D::DependeDoJogo, D::NaoSuportada, D::NaoSuportada},
      {Rtx20, D::NaoSuportada, {}, D::DependeDoJogo, D::NaoSuportada, D::NaoSuportada},
      {GtxOuAnterior, D::NaoSuportada, {}, D::SemConfirmacao, D::NaoSuportada, D::NaoSuportada},
      {Rx9000, D::NaoSuportada, {}, D::DependeDoJogo, D::NaoSuportada, D::DependeDoDriver},
      {Rx7000, D::NaoSuportada, {}, D::DependeDoJogo, D::NaoSuportada, D::DependeDoDriver},
      {Rx6000, D::NaoSuportada, {}, D::DependeDoJogo, D::NaoSuportada, D::DependeDoDriver},
      {RxAnterior, D::NaoSuportada, {}, D::SemConfirmacao, D::NaoSuportada, D::NaoSuportada},
      {Arc, D::NaoSuportada, {}, D::DependeDoJogo, D::NaoSuportada, D::NaoSuportada},
      {IntelIntegrada, D::NaoSuportada, {}, D::SemConfirmacao, D::NaoSuportada, D::NaoSuportada},
      {Desconhecida, D::NaoSuportada, {}, D::SemConfirmacao, D::NaoSuportada, D::NaoSuportada},
  };
  using T = TecnologiaDeGeracao;
  for (const auto& c : casos) {
    SCOPED_TRACE(static_cast<int>(c.familia));
    // GtaVEnhanced makes both native options carry true in the last field. The false says Lossless
    // Scaling was not found, which the sixth option reflects.
    const auto o = opcoes_de_geracao(c.familia, JogoGta::GtaVEnhanced, false);
    ASSERT_EQ(o.size(), 6u);
    // A driver option lists 2× when the card supports it and no multiplier otherwise. FSR and
    // Lossless Scaling keep their lists whatever their availability.
    const auto driver = [](D d) { return d == D::NaoSuportada ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>{2}; };
    // Options are checked by position, and the tests below index them the same way: 0 and 1
    // native, 2 and 3 driver, 4 and 5 external. A new option in the middle would shift those
    // checks.
    EXPECT_EQ(o[0], (OpcaoDeGeracao{T::DlssFg, TipoDeGeracao::Nativa, c.dlss, c.dlss_mult, true}));
    EXPECT_EQ(o[1], (OpcaoDeGeracao{T::FsrFg, TipoDeGeracao::Nativa, c.fsr, {2}, true}));
    EXPECT_EQ(o[2], (OpcaoDeGeracao{T::SmoothMotion, TipoDeGeracao::Driver, c.smooth, driver(c.smooth), std::nullopt}));
    EXPECT_EQ(o[3], (OpcaoDeGeracao{T::Afmf, TipoDeGeracao::Driver, c.afmf, driver(c.afmf), std::nullopt}));
    EXPECT_EQ(o[4], (OpcaoDeGeracao{T::QUELMO, TipoDeGeracao::Externa, D::Integrado, {2, 3, 4}, std::nullopt}));
    EXPECT_EQ(o[5], (OpcaoDeGeracao{T::LosslessScaling, TipoDeGeracao::Externa, D::NaoEncontrado, {2, 3, 4}, std::nullopt}));
  }
}

// The rules overlap, so their order decides. "fivem gta5_enhanced" fits two and must be FiveM;
// "GTA5_Enhanced.exe" also contains gta5 and must not become Legacy. The launcher shows that
// starting with gta5 is not enough. Upper and lower case make no difference.
TEST(IdentificarJogoGta, PelaOrdemDasRegras) {
  const struct {
    const char* texto;
    std::optional<JogoGta> jogo;
  } casos[] = {
      {"FiveM_b2944_GTAProcess.exe", JogoGta::FiveM},
      {"fivem gta5_enhanced", JogoGta::FiveM},
      {"GTA5_Enhanced.exe", JogoGta::GtaVEnhanced},
      {"GTA5.exe", JogoGta::GtaVLegacy},
      {"gta5", JogoGta::GtaVLegacy},
      {"gta5launcher.exe", std::nullopt},
      {"cs2", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(identificar_jogo_gta(c.texto), c.jogo) << c.texto;
}

class Deteccao : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp also runs in the middle of a test. Assigning over a live guard would build the new one
    // before destroying the old, so the old one is released first, while its machine still exists.
    guarda_.reset();
    pc_ = sim::MaquinaDeTeste().criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
  }
  FontesDaDeteccao fontes(std::vector<std::string> processos, std::vector<acesso::MonitorAtivo> monitores = {}) {
    FontesDaDeteccao f;
    f.placa = [] { return PlacaDetectada{"NVIDIA GeForce RTX 4070", "Nvidia", Rtx40, "32.0.15.6094"}; };
    f.monitores = [monitores] { return monitores; };
    // Finds the first process containing the text, ignoring case, and returns it as written in the
    // list. The lower-case names expected below are therefore the work of detectar_geracao.
    f.achar_processo = [processos](std::string_view t) -> std::optional<std::string> {
      for (const auto& p : processos)
        if (base_minusculas(p).find(base_minusculas(t)) != std::string::npos) return p;
      return std::nullopt;
    };
    return f;
  }
  static std::string base_minusculas(std::string_view s) {
    std::string r(s);
    // The cast matters: std::tolower is undefined for a negative char, which accented bytes can
    // be.
    for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
  }
  const std::string pasta_do_lossless = R"(C:\Program Files (x86)\Steam\steamapps\common\Lossless Scaling)";
  sim::MaquinaPronta pc_;
  // Declared after pc_, so it is destroyed before the machine whose platform it was given.
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

TEST_F(Deteccao, JogoEProcessoPeloQueRodaOuPeloTexto) {
  struct Caso {
    const char* nome;
    std::optional<std::string> pedido;
    std::vector<std::string> rodando;
    std::optional<std::string> processo;
    std::optional<JogoGta> jogo;
    // Three answers: Enhanced offers native generation, Legacy does not, and empty means the game
    // kind is unknown.
    std::optional<bool> oferece;
  } casos[] = {
      {"sem jogo", std::nullopt, {"GTA5.exe"}, std::nullopt, std::nullopt, std::nullopt},
      {"em branco não procura", "   ", {"GTA5.exe"}, std::nullopt, std::nullopt, std::nullopt},
      {"gta5 sem processo vem do texto", "gta5", {}, std::nullopt, JogoGta::GtaVLegacy, false},
      {"gta5 achando o Enhanced", "gta5", {"GTA5_Enhanced.exe"}, "gta5_enhanced.exe", JogoGta::GtaVEnhanced, true},
      {"processo achado sem tipo cai no texto", "gta5", {"GTA5Launcher.exe"}, "gta5launcher.exe", JogoGta::GtaVLegacy, false},
      {"outro jogo", "cs2", {"cs2.exe"}, "cs2.exe", std::nullopt, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto d = detectar_geracao(c.pedido, fontes(c.rodando));
    EXPECT_EQ(d.processo, c.processo);
    EXPECT_EQ(d.jogo, c.jogo);
    ASSERT_EQ(d.opcoes.size(), 6u);
    EXPECT_EQ(d.opcoes[0].o_jogo_oferece, c.oferece);
    EXPECT_EQ(d.opcoes[1].o_jogo_oferece, c.oferece);
    for (std::size_t i = 2; i < 6; ++i) EXPECT_EQ(d.opcoes[i].o_jogo_oferece, std::nullopt);
  }
}

TEST_F(Deteccao, LosslessPeloProcessoOuPelaPastaDoSteam) {
  struct Caso {
    const char* nome;
    std::function<void()> preparar;
    std::vector<std::string> rodando;
    // Empty means it could not be checked: the program is not running and the variable that leads
    // to the Steam folder is missing. A running process settles the question without the folder.
    std::optional<bool> esperado;
  } casos[] = {
      {"nem rodando nem instalado", [] {}, {}, false},
      {"rodando sem estar instalado", [] {}, {"LosslessScaling.exe"}, true},
      {"instalado na pasta do Steam", [&] { ASSERT_TRUE(so::arquivos().criar_pastas(pasta_do_lossless)); }, {}, true},
      {"um arquivo com o nome da pasta", [&] {
         ASSERT_TRUE(so::arquivos().criar_pastas(R"(C:\Program Files (x86)\Steam\steamapps\common)"));
         ASSERT_TRUE(so::arquivos().escrever(pasta_do_lossless, "x"));
       }, {}, false},
      {"sem a pasta de programas de 32 bits", [] { so::sistema().definir_ambiente("ProgramFiles(x86)", std::nullopt); }, {}, std::nullopt},
      {"sem a pasta mas rodando", [] { so::sistema().definir_ambiente("ProgramFiles(x86)", std::nullopt); },
       {"LosslessScaling.exe"}, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Starts each case on a new machine. Without it the folder created by one case would still
    // exist in the next, where a plain file has to take its place.
    SetUp();
    c.preparar();
    const auto d = detectar_geracao(std::nullopt, fontes(c.rodando));
    EXPECT_EQ(d.lossless_scaling, c.esperado);
    // The option does not separate "not installed" from "could not check": an empty optional
    // compared with true is false, so both become NaoEncontrado.
    EXPECT_EQ(d.opcoes[5].disponibilidade, c.esperado == true ? D::Instalado : D::NaoEncontrado);
  }
}

TEST_F(Deteccao, TelaPrincipalComOMaiorHzOferecido) {
  acesso::MonitorAtivo lateral{R"(\\.\DISPLAY2)", "Lateral", false, 1920, 1080, 60, {60, 75}, "placa"};
  // The highest rate sits neither first nor last, so taking an end of the list would give 60 or
  // 144 instead of 165.
  acesso::MonitorAtivo principal{R"(\\.\DISPLAY1)", "Principal", true, 2560, 1440, 144, {60, 120, 165, 144}, "placa"};
  acesso::MonitorAtivo sem_lista = principal;
  sem_lista.hz_disponiveis.clear();
  const struct {
    const char* nome;
    std::vector<acesso::MonitorAtivo> monitores;
    std::optional<TelaDetectada> tela;
  } casos[] = {
      {"a principal, não a primeira", {lateral, principal}, TelaDetectada{2560, 1440, 144, 165}},
      {"sem taxas oferecidas", {sem_lista}, TelaDetectada{2560, 1440, 144, 144}},
      {"nenhuma principal", {lateral}, std::nullopt},
      {"nenhum monitor", {}, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    EXPECT_EQ(detectar_geracao(std::nullopt, fontes({}, c.monitores)).tela, c.tela);
  }
}

}  // namespace
}  // namespace quelmo::testes
