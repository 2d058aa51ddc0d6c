// The card each program is pinned to: the value texts Windows accepts, the PCI cards, and the finding
// for a game left on the power-saving card of a machine with two.
#include "diagnostico/preferencia_de_placa.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "acesso/registro.hpp"
#include "jogos/instalados.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::diagnostico {
namespace {

namespace fs = std::filesystem;
namespace sim = so::simulado;

// The text is read as name=value pairs separated by semicolons. Names ignore case and must match
// in full, other pairs are skipped, and blanks, a plus sign and leading zeros are tolerated, so
// "002" is 2. A number that is out of range or too large to hold gives nullopt.
TEST(PreferenciaDoTexto, PrimeiroParDaPlacaDecide) {
  const struct {
    const char* texto;
    std::optional<PreferenciaDeGpu> p;
  } casos[] = {
      {"GpuPreference=2;", PreferenciaDeGpu::Desempenho},
      {"gpupreference=2;", PreferenciaDeGpu::Desempenho},
      {"SwapEffectUpgradeEnable=1;GpuPreference=1;", PreferenciaDeGpu::Economia},
      {" GpuPreference = +0 ", PreferenciaDeGpu::Automatica},
      {"GpuPreference=002;", PreferenciaDeGpu::Desempenho},
      {"GpuPreference=5;", std::nullopt},
      {"GpuPreference=5;GpuPreference=2;", std::nullopt},  // the first pair decides, even when it is bad
      {"GpuPreference=-1;", std::nullopt},
      {"GpuPreference=;", std::nullopt},
      {"GpuPreference=99999999999999999999999;", std::nullopt},
      {"GpuPreferenceX=2;", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(preferencia_do_texto(c.texto), c.p) << c.texto;
}

// The member order matters: pc has to exist before guarda, which is built from its platform, and
// since members are destroyed in reverse, the guard goes first at the end.
struct NaMaquina {
  sim::MaquinaPronta pc;
  so::GuardaDePlataforma guarda{pc.plataforma};
  explicit NaMaquina(const char* modelo = "desktop-nvidia") : pc(sim::MaquinaDeTeste(modelo).criar()) {
    // The templates pin a game of their own; each test starts from an empty key.
    const auto chave = jogos::CHAVE_DAS_PREFERENCIAS_DE_PLACA;
    // The names are collected in full before the first deletion, so removing values cannot disturb
    // the listing. If the key cannot be listed, there is nothing to clear and the loop is skipped.
    if (auto nomes = jogos::listar_valores_do_registro("HKCU", chave))
      for (const auto& n : *nomes) (void)acesso::apagar_valor_do_registro("HKCU", chave, n);
  }
  // "C:\Games\x.exe" on the machine's disk.
  void programa(const std::string& relativo) {
    // The simulated disk is a real folder in which drive C is a subfolder, so "Games/cs2.exe" is
    // what the program sees as C:\Games\cs2.exe.
    const fs::path p = fs::path(pc.maquina->pasta_do_disco()) / "C" / relativo;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "MZ";
  }
  void valor(const std::string& nome, const std::string& texto) {
    // A failed ASSERT leaves only this helper; the calling test goes on and reports its own
    // failures too.
    ASSERT_TRUE(acesso::gravar_texto_no_registro("HKCU", jogos::CHAVE_DAS_PREFERENCIAS_DE_PLACA, nome, texto));
  }
};

// Three filters are at work. The DWORD value and the out-of-range 5 never reach the list of pinned
// programs. The deleted program is listed but not accused. The one pinned to performance is listed
// and is no problem. That leaves cs2.exe as the single program in the finding.
TEST(AnaliseDePreferencia, JogoNaPlacaDeEconomiaNumaMaquinaComDuas) {
  NaMaquina m;
  m.programa("Games/cs2.exe");
  m.valor(R"(C:\Games\cs2.exe)", "SwapEffectUpgradeEnable=1;GpuPreference=1;");
  m.valor(R"(C:\Games\apagado.exe)", "GpuPreference=1;");  // listed, but gone from disk
  m.valor(R"(C:\Games\forte.exe)", "gpupreference=2;");
  m.valor(R"(C:\Games\cinco.exe)", "GpuPreference=5;");
  ASSERT_TRUE(acesso::gravar_dword_no_registro("HKCU", jogos::CHAVE_DAS_PREFERENCIAS_DE_PLACA, R"(C:\Games\d.exe)", 2));

  const auto a = analisar_preferencia_de_placa();
  ASSERT_EQ(a.placas.size(), 2u);
  EXPECT_TRUE(a.tem_placa_dupla);
  const auto j = json::escrever(a);
  std::vector<std::string> chaves;
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  // Compared as a sequence, so the order of the keys in the JSON is checked as well as their
  // names.
  EXPECT_EQ(chaves, (std::vector<std::string>{"placas", "tem_placa_dupla", "definidos", "findings", "erro_de_leitura"}));
  EXPECT_EQ(j["definidos"].dump(),
            R"([["C:\\Games\\cs2.exe","Economia"],["C:\\Games\\apagado.exe","Economia"],["C:\\Games\\forte.exe","Desempenho"]])");
  ASSERT_EQ(j["findings"].size(), 1u);
  const auto& f = j["findings"][0];
  EXPECT_EQ(f["id"], "jogo_na_placa_errada");
  EXPECT_EQ(f["measured"], "1 programa(s) estão fixados na placa de economia, numa máquina com 2 placas: cs2.exe.");
  EXPECT_EQ(f["severity"], "Critical");
  EXPECT_EQ(f["fix_location"], "Software");
  EXPECT_TRUE(j["erro_de_leitura"].is_null());
}

// The same pin that is a critical finding with two cards is harmless with one, as there is no
// other card to choose. The preference is still listed.
TEST(AnaliseDePreferencia, UmaPlacaSoNaoAcusaNada) {
  NaMaquina m("desktop-video-basico");
  m.programa("Games/cs2.exe");
  m.valor(R"(C:\Games\cs2.exe)", "GpuPreference=1;");
  const auto a = analisar_preferencia_de_placa();
  EXPECT_EQ(a.placas.size(), 1u);
  EXPECT_FALSE(a.tem_placa_dupla);
  EXPECT_EQ(a.definidos.size(), 1u);
  EXPECT_TRUE(a.findings.empty());
}

// A key with no values is a normal state and sets no error, whereas a failed read also gives an
// empty list but must say so, or the two would look alike.
TEST(AnaliseDePreferencia, ChaveAusenteOuIlegivel) {
  NaMaquina m;
  EXPECT_TRUE(analisar_preferencia_de_placa().definidos.empty());
  EXPECT_FALSE(analisar_preferencia_de_placa().erro_de_leitura);

  m.valor(R"(C:\Games\cs2.exe)", "GpuPreference=2;");
  (void)m.pc.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Added only after the value was written, so there is something to read and the empty list
    // below can come only from the failure.
    e.falhas.push_back({"registro.ler", "*", {}, 0});
    return {};
  });
  const auto a = analisar_preferencia_de_placa();
  EXPECT_TRUE(a.definidos.empty());
  ASSERT_TRUE(a.erro_de_leitura);
  EXPECT_NE(a.erro_de_leitura->find("UserGpuPreferences"), std::string::npos) << *a.erro_de_leitura;
}

}  // namespace
}  // namespace quelmo::diagnostico
