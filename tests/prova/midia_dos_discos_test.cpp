// Which disk each installed game lives on: the two storage outputs read line by line, and the whole
// reading over a simulated PC whose storage service answers, is off, or fails.
#include <gtest/gtest.h>

#include "prova/midia_dos_discos.hpp"
#include "scripts/midia_dos_discos_ps.hpp"
#include "so/plataforma.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::prova {
namespace {

namespace sim = so::simulado;
using M = TipoDeMidia;

TEST(MidiaDosDiscos, SaidaDoArmazenamentoLinhaPorLinha) {
  struct Caso {
    const char* saida;
    MapaDeUnidades esperado;
  };
  const Caso casos[] = {
      {"C=4\r\nD=3\r\nE=\r\n", {{'C', {M::Ssd, {}}}, {'D', {M::Mecanico, {}}}, {'E', {M::NaoDeuParaLer, {}}}}},
      // Names instead of numbers; "0" and "5" (unspecified, SCM) tell nothing.
      {" c = ssd \nD=Hdd\nF=0\nG=5", {{'C', {M::Ssd, {}}}, {'D', {M::Mecanico, {}}}, {'F', {M::NaoDeuParaLer, {}}},
                                       {'G', {M::NaoDeuParaLer, {}}}}},
      // Lines of another shape are skipped; a later line for a letter wins; "4 " trimmed, "44" not 4.
      {"aviso sem igual\n=4\n1=4\nC=3\nC=4 \nD=44\n", {{'C', {M::Ssd, {}}}, {'D', {M::NaoDeuParaLer, {}}}}},
      {"", {}},
      {"\r\n \r\n", {}},
  };
  for (const auto& c : casos) EXPECT_EQ(ler_saida_do_armazenamento(c.saida), c.esperado) << c.saida;
}

TEST(MidiaDosDiscos, ModeloSoProvaSsdNuncaMecanico) {
  const auto mapa = ler_saida_dos_modelos(
      "C:|Samsung SSD 870 EVO 1TB\r\nD:|ST2000DM008-2FR102\r\nE:|WD_BLACK nvme 1TB\r\nF:|  \r\nsem barra\r\n:|x\r\n");
  const MapaDeUnidades esperado = {{'C', {M::Ssd, "Samsung SSD 870 EVO 1TB"}},
                                   {'D', {M::NaoDeuParaLer, "ST2000DM008-2FR102"}},
                                   {'E', {M::Ssd, "WD_BLACK nvme 1TB"}},
                                   {'F', {M::NaoDeuParaLer, std::nullopt}}};
  EXPECT_EQ(mapa, esperado);
}

TEST(MidiaDosDiscos, JogoSemLetraOuForaDoMapaNuncaSomeDaLista) {
  auto jogo = [](std::string nome, std::string pasta) {
    jogos::JogoInstalado j;
    j.nome = std::move(nome);
    j.pasta = std::move(pasta);
    return j;
  };
  const MapaDeUnidades mapa = {{'D', {M::Mecanico, std::nullopt}}};
  const auto r = situar_jogos({jogo("Rede", R"(\\servidor\jogos\Rede)"), jogo("Minusculo", R"(d:\Jogos\X)"),
                               jogo("Outro", R"(E:\Y)"), jogo("Curto", "D")},
                              mapa);
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].unidade, std::nullopt);
  EXPECT_EQ(r[0].midia, M::NaoDeuParaLer);
  EXPECT_EQ(r[1].unidade, 'D');
  EXPECT_EQ(r[1].midia, M::Mecanico);
  EXPECT_EQ(r[2].unidade, 'E');
  EXPECT_EQ(r[2].midia, M::NaoDeuParaLer);
  EXPECT_EQ(r[3].unidade, std::nullopt);

  const auto j = midias_para_json(MidiasDosJogos{{r[0], r[1]}, {"x"}});
  EXPECT_EQ(j.dump(),
            R"({"jogos":[{"jogo":"Rede","caminho":"\\\\servidor\\jogos\\Rede","unidade":null,"midia":"NaoDeuParaLer",)"
            R"("modelo":null},{"jogo":"Minusculo","caminho":"d:\\Jogos\\X","unidade":"D","midia":"Mecanico",)"
            R"("modelo":null}],"lacunas":["x"]})");
}

// The reading over a whole machine: its games come from the template (installed on D:).
class MidiaNaMaquina : public ::testing::Test {
 protected:
  void usar(sim::MaquinaDeTeste m, std::function<void(sim::HardwareSimulado&)> discos = {}) {
    guarda_.reset();  // before the next one installs itself: the old one's end uninstalls the platform
    pc_ = m.criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
    if (discos) {
      auto h = sim::ler_hardware(*pc_.maquina);
      discos(h);
      ASSERT_TRUE(sim::definir_hardware(*pc_.maquina, h));
    }
    sim::zerar_contagem_de_execucoes();
  }
  void TearDown() override {
    guarda_.reset();
  }
  static std::uint64_t vezes(std::string_view id) {
    const auto c = sim::contagem_de_execucoes();
    const auto it = c.por_nome.find("script:" + std::string(id));
    return it == c.por_nome.end() ? 0 : it->second;
  }
  // The games of D:, which every case below looks at.
  static std::vector<MidiaDoJogo> do_d(const MidiasDosJogos& r) {
    std::vector<MidiaDoJogo> d;
    for (const auto& j : r.jogos)
      if (j.unidade == 'D') d.push_back(j);
    return d;
  }

  sim::MaquinaPronta pc_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

sim::RegraDeFalha saida_do_armazenamento(std::string texto) {
  sim::RegraDeFalha r;
  r.operacao = "powershell.script";
  r.alvo = std::string(scripts::ID_MIDIA_PELO_ARMAZENAMENTO);
  r.efeito.tipo = sim::EfeitoDeFalha::Tipo::Saida;
  r.efeito.saida = std::move(texto);
  return r;
}

TEST_F(MidiaNaMaquina, ServicoDeArmazenamentoRespondeSemCaminhoAntigo) {
  usar(sim::MaquinaDeTeste("desktop-gamer").falha(saida_do_armazenamento("C=4\r\nD=3\r\nE=\r\n")));
  const auto r = ler_midia_dos_discos();
  EXPECT_TRUE(r.lacunas.empty());
  ASSERT_FALSE(do_d(r).empty());
  for (const auto& j : do_d(r)) {
    EXPECT_EQ(j.midia, M::Mecanico) << j.jogo;
    EXPECT_EQ(j.modelo, std::nullopt);
  }
  EXPECT_EQ(vezes(scripts::ID_MIDIA_PELO_ARMAZENAMENTO), 1u);
  EXPECT_EQ(vezes(scripts::ID_MODELO_DOS_DISCOS), 0u);
}

TEST_F(MidiaNaMaquina, DiscosDaMaquinaPelasDuasVias) {
  // D: a spinning disk whose model says nothing either way.
  auto d_mecanico = [](sim::HardwareSimulado& h) {
    for (auto& d : h.discos)
      if (d.letras.find('D') != std::string::npos) {
        d.tipo_de_midia = 3;
        d.modelo = "ST2000DM008-2FR102";
      }
  };
  usar(sim::MaquinaDeTeste("desktop-gamer"), d_mecanico);
  auto r = ler_midia_dos_discos();
  EXPECT_TRUE(r.lacunas.empty());
  ASSERT_FALSE(do_d(r).empty());
  for (const auto& j : do_d(r)) EXPECT_EQ(j.midia, M::Mecanico);

  usar(sim::MaquinaDeTeste("desktop-gamer"), [&](sim::HardwareSimulado& h) {
    d_mecanico(h);
    h.servico_de_armazenamento = false;
  });
  r = ler_midia_dos_discos();
  EXPECT_EQ(r.lacunas, std::vector<std::string>{std::string(LACUNA_SEM_SERVICO_DE_ARMAZENAMENTO)});
  ASSERT_FALSE(do_d(r).empty());
  for (const auto& j : do_d(r)) {
    EXPECT_EQ(j.midia, M::NaoDeuParaLer);
    EXPECT_EQ(j.modelo, "ST2000DM008-2FR102");
  }
  EXPECT_EQ(vezes(scripts::ID_MODELO_DOS_DISCOS), 1u);
}

TEST_F(MidiaNaMaquina, AsDuasViasFalhando) {
  usar(sim::MaquinaDeTeste("desktop-gamer")
           .falha("powershell.script", std::string(scripts::ID_MIDIA_PELO_ARMAZENAMENTO), so::ERRO_ACESSO_NEGADO)
           .falha("powershell.script", std::string(scripts::ID_MODELO_DOS_DISCOS), so::ERRO_ACESSO_NEGADO));
  const auto r = ler_midia_dos_discos();
  EXPECT_EQ(r.lacunas, std::vector<std::string>{std::string(LACUNA_SEM_DISCOS)});
  ASSERT_FALSE(r.jogos.empty());
  for (const auto& j : r.jogos) {
    EXPECT_EQ(j.midia, M::NaoDeuParaLer) << j.jogo;
    EXPECT_EQ(j.modelo, std::nullopt);
  }
  ASSERT_FALSE(do_d(r).empty());
}

TEST_F(MidiaNaMaquina, SemJogosListaVaziaComALacunaDoCaminho) {
  usar(sim::MaquinaDeTeste("desktop-gamer").com([](sim::EstadoDaMaquina& e) { e.jogos = {}; }),
       [](sim::HardwareSimulado& h) { h.servico_de_armazenamento = false; });
  const auto r = ler_midia_dos_discos();
  EXPECT_TRUE(r.jogos.empty());
  EXPECT_EQ(r.lacunas, std::vector<std::string>{std::string(LACUNA_SEM_SERVICO_DE_ARMAZENAMENTO)});
}

}  // namespace
}  // namespace quelmo::prova
