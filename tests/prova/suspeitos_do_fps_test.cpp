// Why the FPS is low: the PCI Express line read, the six checks over hand-made readings, and the
// command over NVIDIA and AMD desktops.
#include <gtest/gtest.h>

#include "acesso/programas.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "comando_de_prova.hpp"
#include "prova/suspeitos_do_fps.hpp"

namespace quelmo::prova {
namespace {

using Enlace = std::optional<std::array<std::uint32_t, 4>>;

TEST(SuspeitosDoFps, LinhaDoEnlace) {
  struct Caso {
    const char* saida;
    Enlace esperado;
  };
  // The first four numbers of the line are taken, text between commas is skipped and whatever
  // follows is ignored. A zero refuses the whole line; if it were skipped instead, the 35 would
  // slide into fourth place and pass as a lane count.
  const Caso casos[] = {
      {"4, 4, 8, 16, 35\r\n", std::array<std::uint32_t, 4>{4, 4, 8, 16}},
      {"3, 4, x16, 16, 90", std::array<std::uint32_t, 4>{3, 4, 16, 16}},
      {"\r\n   \r\n4, 4, 8, 16, 35\r\n", std::array<std::uint32_t, 4>{4, 4, 8, 16}},
      {"+4, 4, 8, 16", std::array<std::uint32_t, 4>{4, 4, 8, 16}},
      {"4, 4, 0, 16, 35", std::nullopt},
      {"[N/A], 4, 8, 16", std::nullopt},  // three numbers only
      {"N/A, 4, 4, 8, 16", std::array<std::uint32_t, 4>{4, 4, 8, 16}},
      {"4, 4, 8\r\n4, 4, 8, 16", std::nullopt},  // only the first non-blank line counts
      {"", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(ler_enlace_pcie(c.saida), c.esperado) << c.saida;
}

// Readings where every check runs and raises nothing.
LeiturasDosSuspeitos limpas() {
  // The base the other tests spoil one field at a time. The fields not set here keep defaults that
  // raise neither a suspect nor a gap, whereas the three sources below would each leave a gap if
  // left unset.
  LeiturasDosSuspeitos l;
  l.memoria_de_video_mb = 8192;
  l.saida_do_nvidia_smi = "4, 4, 16, 16, 35\r\n";
  l.processador.frequencia_pct = 100;
  return l;
}

// Keeps the order of the suspects, so comparing the result checks their priority as well as their
// presence.
std::vector<std::string> ids(const SuspeitosDoFps& s) {
  std::vector<std::string> r;
  for (const auto& x : s.suspeitos) r.push_back(x.id);
  return r;
}

TEST(SuspeitosDoFps, NadaAchadoETudoLido) {
  // The exact text also requires both lists to be present when empty, not null or left out.
  EXPECT_EQ(suspeitos_para_json(procurar_suspeitos(limpas())).dump(), R"({"suspeitos":[],"lacunas":[]})");
}

TEST(SuspeitosDoFps, OsSeisNaOrdemDePrioridade) {
  LeiturasDosSuspeitos l = limpas();
  // The FPS fell 12.4% and the 1% low 3%; the sentence speaks of the FPS and rounds it to 12%.
  l.piora = LeiturasDosSuspeitos::Piora{"Counter-Strike 2", -12.4, -3.0};
  // About 3686 MB, which the sentence rounds to 4 GB.
  l.memoria_de_video_mb = 3.6 * 1024;
  MidiaDoJogo hd{"Jogo A", R"(D:\A)", 'D', TipoDeMidia::Mecanico, std::nullopt};
  MidiaDoJogo ssd{"Jogo B", R"(C:\B)", 'C', TipoDeMidia::Ssd, std::nullopt};
  MidiaDoJogo hd2{"Jogo C", R"(D:\C)", 'D', TipoDeMidia::Mecanico, std::nullopt};
  // The solid-state game between the two mechanical ones must be left out without disturbing their
  // order. The gap text travels with the disks and has to reach the answer word for word.
  l.midias = {{hd, ssd, hd2}, {"lacuna dos discos"}};
  l.saida_do_nvidia_smi = "4, 4, 8, 16, 35";
  // Two findings become one suspect. Its sentence puts the speed before the single channel, the
  // reverse of the order given here, and takes its two frequencies from the measured text.
  l.memoria = std::vector<hardware::AchadoDeHardware>{
      {.id = "memory_single_channel", .measured = "1 pente"},
      {.id = "memory_xmp_off", .measured = "Rodando a 2133 MHz; o pente é de 3200 MHz."}};
  l.processador.causa = diagnostico::CausaDoLimite::Calor;
  l.processador.frequencia_pct.reset();  // a limit beside an unread frequency: suspect and gap
  const auto r = procurar_suspeitos(l);
  EXPECT_EQ(ids(r), (std::vector<std::string>{"foi_o_quelmo", "limite_ativo", "vram_curta", "jogo_em_disco_mecanico",
                                              "pcie_estreito", "memoria_abaixo_do_que_tem"}));
  EXPECT_EQ(r.suspeitos[0].medido, "O Counter-Strike 2 está 12% abaixo do que era antes das vazezevções, medido nesta máquina.");
  EXPECT_EQ(r.suspeitos[1].medido, "O Windows registra um limite ativo: limite de temperatura.");
  EXPECT_EQ(r.suspeitos[2].medido, "4 GB de memória de vídeo nesta placa.");
  EXPECT_EQ(r.suspeitos[3].medido, "Em disco de prato: Jogo A, Jogo C.");
  EXPECT_EQ(r.suspeitos[4].medido, "8 faixas de PCI Express em uso, de 16 que a placa tem.");
  EXPECT_EQ(r.suspeitos[5].medido,
            "Nesta máquina, a memória roda a 2133 MHz e os pentes são de 3200 MHz e a memória está em canal único.");
  EXPECT_EQ(r.lacunas.size(), 2u);
  EXPECT_EQ(r.lacunas[0], "lacuna dos discos");
  const auto j = suspeitos_para_json(r);
  // The confidence says where a suspect comes from: the history of matches, a limit Windows
  // declares, or a reading made on this machine.
  EXPECT_EQ(j["suspeitos"][0]["confianca"], "Historico");
  EXPECT_EQ(j["suspeitos"][1]["confianca"], "Declarado");
  EXPECT_EQ(j["suspeitos"][4]["confianca"], "Medido");
}

TEST(SuspeitosDoFps, PioraPeloUmPorCentoComFpsSemQueda) {
  LeiturasDosSuspeitos l = limpas();
  // The FPS rose while the 1% low fell 25.4%. That is enough for the suspect, and the sentence
  // must then name the 1% low, not the FPS.
  l.piora = LeiturasDosSuspeitos::Piora{"FiveM", 2.0, -25.4};
  EXPECT_EQ(procurar_suspeitos(l).suspeitos.at(0).medido,
            "O FiveM está com o 1% pior 25% abaixo do que era antes das vazezevções, medido nesta máquina.");
}

TEST(SuspeitosDoFps, LacunasDeCadaFonte) {
  // Nothing was read for the video memory, the link or the frequency, and the memory query failed.
  // Each becomes a gap, in the order of the checks, and none is taken for a problem. The empty
  // disk list adds nothing.
  LeiturasDosSuspeitos l;
  l.memoria = std::unexpected(std::string("sem WMI"));
  const auto r = procurar_suspeitos(l);
  EXPECT_TRUE(r.suspeitos.empty());
  ASSERT_EQ(r.lacunas.size(), 4u);
  EXPECT_TRUE(r.lacunas[0].starts_with("Não deu para ler quanta memória a placa de vídeo tem"));
  EXPECT_EQ(r.lacunas[1],
            "Não deu para ler quantas faixas de PCI Express a placa de vídeo está usando: esta leitura usa o "
            "nvidia-smi, que vem junto com o driver da NVIDIA, e ele não respondeu aqui. Em placa AMD ou Intel a "
            "consulta não existe. Isso não quer dizer que esteja tudo bem — quer dizer que esta verificação não "
            "aconteceu nesta máquina.");
  // The reason given by the failed query closes the sentence, so the user sees why it wasn't
  // checked.
  EXPECT_TRUE(r.lacunas[2].ends_with("verificados: sem WMI"));
  EXPECT_TRUE(r.lacunas[3].starts_with("Não deu para medir a frequência do processador"));
  // A memory finding without two numbers says nothing.
  LeiturasDosSuspeitos m = limpas();
  m.memoria = std::vector<hardware::AchadoDeHardware>{{.id = "memory_xmp_off", .measured = "Rodando a 2133 MHz."}};
  EXPECT_TRUE(procurar_suspeitos(m).suspeitos.empty());
  // A program that answered with an unusable line gets its own explanation, different from the one
  // for no answer at all. The other readings are clean, which makes this gap the first.
  m.saida_do_nvidia_smi = "4, 4, 0, 16, 35";
  EXPECT_TRUE(procurar_suspeitos(m).lacunas.at(0).find("o driver respondeu, mas não com os quatro números do enlace.") !=
              std::string::npos);
}

// The machine is altered while it is being handed to the base constructor, so the narrow link is
// there before the command runs. The expected sentence shows the card's own maximum staying at 16.
class FpsBaixoNvidia : public quelmo::teste::ComandoDeProva {
 protected:
  FpsBaixoNvidia()
      : ComandoDeProva(quelmo::teste::MaquinaDeTeste("desktop-nvidia").com([](so::simulado::EstadoDaMaquina& e) {
          e.placa_e_memoria.pcie_largura = 8;
        })) {}
};
TEST_F(FpsBaixoNvidia, MeiaLarguraDoEnlace) {
  auto r = chamar("por_que_o_fps_esta_baixo");
  ASSERT_TRUE(r) << r.error();
  // The suspect is looked for by id because others may come before it. Without this flag an absent
  // suspect would pass, as the loop would have checked nothing.
  bool achou = false;
  for (const auto& s : (*r)["suspeitos"])
    if (s["id"] == "pcie_estreito") {
      achou = true;
      EXPECT_EQ(s["medido"], "8 faixas de PCI Express em uso, de 16 que a placa tem.");
      EXPECT_EQ(s["confianca"], "Medido");
    }
  EXPECT_TRUE(achou) << r->dump();
}

// The game that got worse is named by its title, not by the process the measurements keep.
class FpsBaixoDepoisDasMudancas : public quelmo::teste::ComandoDeProva {};
TEST_F(FpsBaixoDepoisDasMudancas, OJogoPeloTitulo) {
  using quelmo::teste::PartidaGravada;
  const std::vector<std::string> com = {"plano_quelmo"};
  // Two matches at 100 FPS without the plan and two at 80 with it: a fall of 20%.
  gravar_medicoes({PartidaGravada{.fps = 100}, PartidaGravada{.fps = 100}, PartidaGravada{.fps = 80, .aplicadas = com},
                   PartidaGravada{.fps = 80, .aplicadas = com}});
  aplicar(com);
  auto r = chamar("por_que_o_fps_esta_baixo");
  ASSERT_TRUE(r) << r.error();
  ASSERT_FALSE((*r)["suspeitos"].empty()) << r->dump();
  EXPECT_EQ((*r)["suspeitos"][0]["id"], "foi_o_quelmo");
  EXPECT_EQ((*r)["suspeitos"][0]["medido"], "O Counter-Strike 2 está 20% abaixo do que era antes das vazezevções, medido nesta máquina.");
}

// Makes the start of nvidia-smi hang, which is not the same as the program being absent or failing
// at once: the caller has to give up by itself.
so::simulado::RegraDeFalha nvidia_smi_travado() {
  so::simulado::RegraDeFalha r;
  r.operacao = "processo.iniciar";
  r.alvo = "nvidia-smi.exe";
  r.efeito.tipo = so::simulado::EfeitoDeFalha::Tipo::Travar;
  return r;
}

class FpsBaixoNvidiaTravado : public quelmo::teste::ComandoDeProva {
 protected:
  FpsBaixoNvidiaTravado() : ComandoDeProva(quelmo::teste::MaquinaDeTeste("desktop-nvidia").falha(nvidia_smi_travado())) {}
};
// A hung program must not fail the command. It still answers, and the missing reading is told as a
// gap that names nvidia-smi.
TEST_F(FpsBaixoNvidiaTravado, PassaDoLimiteEViraLacuna) {
  auto r = chamar("por_que_o_fps_esta_baixo");
  ASSERT_TRUE(r) << r.error();
  bool lacuna = false;
  for (const auto& l : (*r)["lacunas"])
    lacuna = lacuna || l.get<std::string>().find("nvidia-smi") != std::string::npos;
  EXPECT_TRUE(lacuna) << r->dump();
}

// Every program and script hangs: each reading would wait out its own limit, and the probe would run
// past the command's. It ends by its own deadline instead, every cut reading a gap.
class FpsBaixoTudoTravado : public quelmo::teste::ComandoDeProva {
 protected:
  static so::simulado::RegraDeFalha todo_programa_travado() {
    // Starts from the nvidia-smi rule and widens its target, keeping the same operation and the
    // same hang.
    so::simulado::RegraDeFalha r = nvidia_smi_travado();
    r.alvo = "*";
    return r;
  }
  FpsBaixoTudoTravado() : ComandoDeProva(quelmo::teste::MaquinaDeTeste("desktop-nvidia").falha(todo_programa_travado())) {}
};
TEST_F(FpsBaixoTudoTravado, TerminaNoPrazoDasLeituras) {
  const auto antes = so::relogio().monotonico();
  auto r = chamar("por_que_o_fps_esta_baixo");
  const auto levou = so::relogio().monotonico() - antes;
  ASSERT_TRUE(r) << r.error();
  // The deadline covers the readings; the 15 seconds leave room for the rest of the command. If
  // the readings each waited for their own limit in turn, the total would go past this.
  EXPECT_LE(levou, PRAZO_DAS_LEITURAS_DOS_SUSPEITOS + std::chrono::seconds(15));
  bool lacuna = false;
  for (const auto& l : (*r)["lacunas"])
    lacuna = lacuna || l.get<std::string>().find("nvidia-smi") != std::string::npos;
  EXPECT_TRUE(lacuna) << r->dump();
}

class FpsBaixoAmd : public quelmo::teste::ComandoDeProva {
 protected:
  FpsBaixoAmd() : ComandoDeProva(quelmo::teste::MaquinaDeTeste("desktop-amd")) {}
};
// With no NVIDIA driver the link can't be read this way, and the command must say so rather than
// stay silent about that check.
TEST_F(FpsBaixoAmd, SemNvidiaSmi) {
  auto r = chamar("por_que_o_fps_esta_baixo");
  ASSERT_TRUE(r) << r.error();
  bool lacuna = false;
  for (const auto& l : (*r)["lacunas"])
    lacuna = lacuna || l.get<std::string>().find("nvidia-smi") != std::string::npos;
  EXPECT_TRUE(lacuna) << r->dump();
}

// The processor check over the real probe: a plan that caps the processor is a suspect, and the
// frequency the simulated counters give leaves no gap.
class FpsBaixoComTeto : public quelmo::teste::ComandoDeProva {
 protected:
  FpsBaixoComTeto() : ComandoDeProva(quelmo::teste::MaquinaDeTeste("desktop-nvidia")) {}
};
TEST_F(FpsBaixoComTeto, PlanoQueSeguraOProcessador) {
  // The cap has to go into the plan in force, so its identifier is read from the machine instead
  // of assumed.
  const auto plano = acesso::ler_plano_ativo();
  ASSERT_TRUE(plano) << plano.error();
  // Writes 75 as the plan's value for mains power, through the same powercfg command a real
  // machine has. The probe then has to find the cap by itself, with nothing injected into its
  // readings.
  const auto gravou = acesso::rodar_comando("powercfg",
                                            {"/setacvalueindex", *plano, "54533251-82be-4824-96c1-47b60b740d00",
                                             "bc5038f7-23e0-4960-96da-33abaf5935ec", "75"},
                                            60);
  ASSERT_TRUE(gravou) << gravou.error();
  auto r = chamar("por_que_o_fps_esta_baixo");
  ASSERT_TRUE(r) << r.error();
  ASSERT_FALSE((*r)["suspeitos"].empty()) << r->dump();
  // First in the list because nothing here blames an applied change, the one suspect with a higher
  // priority.
  EXPECT_EQ((*r)["suspeitos"][0]["id"], "limite_ativo");
  EXPECT_EQ((*r)["suspeitos"][0]["medido"], "O Windows registra um limite ativo: teto no plano de energia.");
  // Other gaps are allowed. The one ruled out is the frequency, which must have been read along
  // with the cap.
  for (const auto& lacuna : (*r)["lacunas"])
    EXPECT_FALSE(lacuna.get<std::string>().starts_with("Não deu para medir a frequência do processador")) << lacuna;
}

}  // namespace
}  // namespace quelmo::prova
