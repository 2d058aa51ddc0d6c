// The PC's limits: the rules at their boundaries, then whole machines through the command.
#include <gtest/gtest.h>

#include "comando_de_prova.hpp"
#include "prova/perfil_do_pc.hpp"
#include "simulado/hardware/hardware_simulado.hpp"

namespace quelmo::prova {
namespace {

acesso::MonitorAtivo tela(std::uint32_t hz, std::vector<std::uint32_t> oferece, bool principal = true) {
  acesso::MonitorAtivo m;
  m.principal = principal;
  m.hz_atual = hz;
  m.hz_disponiveis = std::move(oferece);
  return m;
}

// Everything read and nothing limiting, changed by the case.
LeiturasDoPc limpa() {
  LeiturasDoPc l;
  l.monitores = {tela(144, {60, 144})};
  l.memoria_gb = 32;
  l.processadores_logicos = 16;
  l.memoria_de_video_bytes = 8ull << 30;
  l.disco_do_sistema = acesso::TipoDeDisco::Ssd;
  l.tampa = false;
  return l;
}

TEST(PerfilDoPc, RegrasNasFronteiras) {
  struct Caso {
    const char* nome;
    std::function<void(LeiturasDoPc&)> mudar;
    std::vector<Limitacao> esperado;
  };
  const double GiB = double(1ull << 30);
  const Caso casos[] = {
      {"nada", [](LeiturasDoPc&) {}, {}},
      {"60 de 144", [](LeiturasDoPc& l) { l.monitores = {tela(60, {60, 144})}; }, {MonitorAbaixoDoMaximo{60, 144}}},
      {"60 de 74", [](LeiturasDoPc& l) { l.monitores = {tela(60, {60, 74})}; }, {MonitorLimitaATela{60}}},
      {"60 de 75", [](LeiturasDoPc& l) { l.monitores = {tela(60, {75, 60})}; }, {MonitorAbaixoDoMaximo{60, 75}}},
      {"75 de 75", [](LeiturasDoPc& l) { l.monitores = {tela(75, {75})}; }, {MonitorLimitaATela{75}}},
      {"76 de 76", [](LeiturasDoPc& l) { l.monitores = {tela(76, {76})}; }, {}},
      {"sem taxas oferecidas", [](LeiturasDoPc& l) { l.monitores = {tela(60, {})}; }, {MonitorLimitaATela{60}}},
      {"11,4 GiB", [](LeiturasDoPc& l) { l.memoria_gb = 11.4; }, {PoucaMemoria{11.0}}},
      {"11,5 GiB", [](LeiturasDoPc& l) { l.memoria_gb = 11.5; }, {}},
      {"7,9 GiB", [](LeiturasDoPc& l) { l.memoria_gb = 7.9; }, {PoucaMemoria{8.0}}},
      {"6 lógicos", [](LeiturasDoPc& l) { l.processadores_logicos = 6; }, {}},
      {"4 lógicos", [](LeiturasDoPc& l) { l.processadores_logicos = 4; }, {PoucosNucleos{4}}},
      {"vídeo 0,5 GiB", [&](LeiturasDoPc& l) { l.memoria_de_video_bytes = std::uint64_t(0.5 * GiB); }, {VideoIntegrado{}}},
      {"vídeo 3,4 GiB", [&](LeiturasDoPc& l) { l.memoria_de_video_bytes = std::uint64_t(3.4 * GiB); },
       {PoucaMemoriaDeVideo{3.0}}},
      {"vídeo 3,5 GiB", [&](LeiturasDoPc& l) { l.memoria_de_video_bytes = std::uint64_t(3.5 * GiB); }, {}},
      {"sistema em HD", [](LeiturasDoPc& l) { l.disco_do_sistema = acesso::TipoDeDisco::Hdd; }, {SistemaEmHd{}}},
      {"com tampa", [](LeiturasDoPc& l) { l.tampa = true; }, {Notebook{}}},
  };
  for (const auto& c : casos) {
    LeiturasDoPc l = limpa();
    c.mudar(l);
    const auto p = aplicar_regras_do_perfil(l);
    EXPECT_EQ(p.limitacoes, c.esperado) << c.nome;
    EXPECT_TRUE(p.nao_lido.empty()) << c.nome;
  }
  LeiturasDoPc so_secundario = limpa();
  so_secundario.monitores = {tela(60, {60, 144}, false)};
  EXPECT_EQ(aplicar_regras_do_perfil(so_secundario).nao_lido, std::vector<std::string>{"monitor"});
  EXPECT_EQ(aplicar_regras_do_perfil(LeiturasDoPc{}),
            (PerfilDoPc{{}, {"monitor", "memória", "processador", "memória de vídeo", "disco", "tipo de computador"}}));
}

class PerfilNaMaquina : public quelmo::teste::ComandoDeProva {
 protected:
  explicit PerfilNaMaquina(quelmo::teste::MaquinaDeTeste m) : ComandoDeProva(std::move(m)) {}
};

class PerfilPcFraco : public PerfilNaMaquina {
 protected:
  PerfilPcFraco() : PerfilNaMaquina(quelmo::teste::MaquinaDeTeste("pc-8gb-hd-4-nucleos")) {}
};
TEST_F(PerfilPcFraco, MemoriaNucleosEDisco) {
  auto r = chamar("perfil_do_pc");
  ASSERT_TRUE(r) << r.error();
  std::vector<std::string> tipos;
  for (const auto& l : (*r)["limitacoes"]) tipos.push_back(l.dump());
  const auto achar = [&](const std::string& t) { return std::find(tipos.begin(), tipos.end(), t) - tipos.begin(); };
  const auto memoria = achar(R"({"tipo":"PoucaMemoria","gb":8.0})");
  const auto nucleos = achar(R"({"tipo":"PoucosNucleos","nucleos":4})");
  const auto disco = achar(R"({"tipo":"SistemaEmHd"})");
  ASSERT_LT(disco, static_cast<long>(tipos.size())) << r->dump();
  EXPECT_LT(memoria, nucleos);
  EXPECT_LT(nucleos, disco);
}

class PerfilNotebook : public PerfilNaMaquina {
 protected:
  PerfilNotebook() : PerfilNaMaquina(quelmo::teste::MaquinaDeTeste("notebook")) {}
};
TEST_F(PerfilNotebook, TerminaComNotebook) {
  auto r = chamar("perfil_do_pc");
  ASSERT_TRUE(r) << r.error();
  ASSERT_FALSE((*r)["limitacoes"].empty()) << r->dump();
  EXPECT_EQ((*r)["limitacoes"].back().dump(), R"({"tipo":"Notebook"})");
}

class PerfilSemFontes : public PerfilNaMaquina {
 protected:
  PerfilSemFontes()
      : PerfilNaMaquina(quelmo::teste::MaquinaDeTeste("desktop-gamer")
                            .com([](so::simulado::EstadoDaMaquina& e) {
                              e.memoria_total_bytes = 0;
                              e.processador.logicos = 0;
                            })
                            .falha("dxgi.fabrica", "*", so::ERRO_ACESSO_NEGADO)
                            .falha("powershell.script", "cim.midia_do_disco*", so::ERRO_ACESSO_NEGADO)
                            .falha("sistema.tampa_presente", "*", so::ERRO_ACESSO_NEGADO)) {
    auto h = so::simulado::ler_hardware(pc_.maquina());
    h.telas.clear();
    EXPECT_TRUE(so::simulado::definir_hardware(pc_.maquina(), h));
  }
};
TEST_F(PerfilSemFontes, TudoNaoLidoNaOrdem) {
  auto r = chamar("perfil_do_pc");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->dump(), R"({"limitacoes":[],"nao_lido":["monitor","memória","processador","memória de vídeo",)"
                       R"("disco","tipo de computador"]})");
}

}  // namespace
}  // namespace quelmo::prova
