// The colour files: what reads as an adjustment, profiles and kept values, what reads as empty, the
// page's profile text, and an unreadable file set aside rather than written over.
#include "driver/dados_das_cores.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "comum/danos_de_estado.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::driver {
namespace {

namespace sim = so::simulado;

// The object form is matched by key name, so order does not matter and an unknown key is ignored;
// the array form goes by position and needs all five numbers. A missing field, a fraction or a
// number past 32 bits fails the whole read: 2147483648 is one above INT32_MAX and gives nothing,
// while -2147483648 is exactly INT32_MIN and is kept.
TEST(LerAjuste, CincoInteirosDe32Bits) {
  const struct {
    const char* texto;
    std::optional<Ajuste> ajuste;
  } casos[] = {
      {R"({"saturacao":70,"brilho":-10,"contraste":0,"gama":110,"matiz":5})", Ajuste{70, -10, 0, 110, 5}},
      {R"({"matiz":5,"gama":110,"contraste":0,"brilho":-10,"saturacao":70,"outro":1})", Ajuste{70, -10, 0, 110, 5}},
      {"[50,10,0,100,0]", Ajuste{50, 10, 0, 100, 0}},
      {"[50,10,0,100]", std::nullopt},
      {R"({"saturacao":70,"brilho":-10,"contraste":0,"gama":110})", std::nullopt},
      {R"({"saturacao":70.5,"brilho":0,"contraste":0,"gama":100,"matiz":0})", std::nullopt},
      {R"({"saturacao":2147483648,"brilho":0,"contraste":0,"gama":100,"matiz":0})", std::nullopt},
      {R"({"saturacao":-2147483648,"brilho":0,"contraste":0,"gama":100,"matiz":0})", Ajuste{INT32_MIN, 0, 0, 100, 0}},
  };
  for (const auto& c : casos) {
    // A failed read becomes nullopt, so one comparison covers accepted and refused texts without
    // fixing the error's wording.
    auto r = json::ler_texto<Ajuste>(c.texto);
    EXPECT_EQ(r ? std::optional(*r) : std::nullopt, c.ajuste) << c.texto;
  }
}

// Members are built in this order and destroyed in reverse: the guard needs the machine's platform
// to exist first, and lets go of it before the machine goes away.
struct ComDisco {
  sim::MaquinaPronta pc = sim::MaquinaDeTeste("desktop-video-basico").criar();
  so::GuardaDePlataforma guarda{pc.plataforma};
  const std::string pasta = R"(C:\Users\jogador\AppData\Roaming\brevane)";
  const std::string perfis = pasta + R"(\cores-perfis.json)";
  const std::string originais = pasta + R"(\cores-originais.json)";
  // Writes straight to the disk, past the colour writers, so a test can plant text they would not
  // produce. An ASSERT here leaves this helper but not the test that called it.
  void escrever(const std::string& caminho, std::string_view texto) {
    ASSERT_TRUE(so::arquivos().criar_pastas(pasta));
    ASSERT_TRUE(so::arquivos().escrever(caminho, texto));
  }
  // Names in the folder that carry the mark of a file set aside. A folder that cannot be listed
  // gives an empty list, so callers check the count.
  std::vector<std::string> afastados() {
    std::vector<std::string> v;
    if (auto l = so::arquivos().listar(pasta))
      for (const auto& e : *l)
        if (e.nome.find(".ilegivel-") != std::string::npos) v.push_back(e.nome);
    return v;
  }
};

TEST(PerfisDeCores, LidosEmOrdemEVaziosQuandoAlgoFalta) {
  ComDisco d;
  EXPECT_EQ(ler_perfis_do_arquivo(d.perfis), Perfis{});
  EXPECT_EQ(serializar_perfis(Perfis{}), R"({"por_jogo":{},"so_com_jogo":false})");

  // The two games use the two forms on purpose, array and object, and come out of key order; what
  // is written back has both as objects, with cs2 before valorant.
  d.escrever(d.perfis, R"({"por_jogo":{"valorant":[50,0,0,100,0],"cs2":{"saturacao":70,"brilho":10,"contraste":0,)"
                       R"("gama":110,"matiz":-3}},"so_com_jogo":true})");
  const Perfis p = ler_perfis_do_arquivo(d.perfis);
  EXPECT_TRUE(p.so_com_jogo);
  EXPECT_EQ(serializar_perfis(p),
            R"({"por_jogo":{"cs2":{"saturacao":70,"brilho":10,"contraste":0,"gama":110,"matiz":-3},)"
            R"("valorant":{"saturacao":50,"brilho":0,"contraste":0,"gama":100,"matiz":0}},"so_com_jogo":true})");

  // One game without `matiz` spoils the whole file.
  d.escrever(d.perfis, R"({"por_jogo":{"cs2":{"saturacao":70,"brilho":10,"contraste":0,"gama":110}},"so_com_jogo":true})");
  // The switch is lost along with the game: the text says true, but the result equals a default
  // Perfis, whose switch is false.
  EXPECT_EQ(ler_perfis_do_arquivo(d.perfis), Perfis{});
}

TEST(CoresOriginais, IdaEVoltaEArquivoInvalidoVazio) {
  ComDisco d;
  Originais o;
  o.rampas[R"(\\.\DISPLAY1)"] = std::vector<std::uint16_t>(768, 257);
  o.nvidia[0] = 80;
  // Outputs 0 and 3 leave a gap, so the round trip fails if keys are turned into consecutive
  // positions. The negative value and the empty name below have to survive it too.
  o.nvidia[3] = 60;
  o.amd.push_back({0, "Saturacao", 100, "LG ULTRAGEAR"});
  o.amd.push_back({1, "Brilho", -5, ""});
  ASSERT_TRUE(gravar_originais_no_arquivo(d.originais, o));
  EXPECT_EQ(ler_originais_do_arquivo(d.originais), o);
  auto texto = so::arquivos().ler(d.originais);
  ASSERT_TRUE(texto);
  // The file is indented and starts with the ramps. Only 40 characters go into the failure
  // message, as the ramp alone holds 768 numbers.
  EXPECT_TRUE(texto->starts_with("{\n  \"rampas\": {")) << texto->substr(0, 40);

  // One bad key or row empties the whole record: output keys have to be plain non-negative
  // numbers, so "0" passes while "x0" and "-1" do not, and an amd row with two of its four fields
  // is refused. In the array form the second position is nvidia, so {"2":5} is a kept value for
  // output 2.
  const struct {
    const char* texto;
    bool vazio;
  } casos[] = {
      {R"({"nvidia":{"0":80}})", false},
      {R"([{}, {"2":5}])", false},  // the array form, missing fields empty
      {R"({"nvidia":{"x0":80}})", true},
      {R"({"nvidia":{"-1":80}})", true},
      {R"({"amd":[[0,"Brilho"]]})", true},
      {"{não é json", true},
  };
  for (const auto& c : casos) {
    d.escrever(d.originais, c.texto);
    EXPECT_EQ(ler_originais_do_arquivo(d.originais).vazio(), c.vazio) << c.texto;
    EXPECT_TRUE(so::arquivos().metadados(d.originais)) << c.texto;  // reading never removes it
  }
}

TEST(CoresOriginais, IlegivelFicaDeLadoAntesDeUmNovo) {
  ComDisco d;
  d.escrever(d.originais, R"({"rampas":{"\\\\.\\DISPLAY1":[1,2,)");  // cut short: the real originals may be in it
  Originais o;
  o.nvidia[0] = 40;
  // The writer looks at what is on disk before replacing it: the cut text does not read, so it is
  // moved to another name and the new record takes the original one.
  ASSERT_TRUE(gravar_originais_no_arquivo(d.originais, o));
  const auto afastados = d.afastados();
  ASSERT_EQ(afastados.size(), 1u);
  auto guardado = so::arquivos().ler(d.pasta + "\\" + afastados[0]);
  ASSERT_TRUE(guardado);
  EXPECT_EQ(*guardado, R"({"rampas":{"\\\\.\\DISPLAY1":[1,2,)");
  EXPECT_EQ(ler_originais_do_arquivo(d.originais), o);

  // A readable file is simply rewritten.
  o.nvidia[1] = 41;
  ASSERT_TRUE(gravar_originais_no_arquivo(d.originais, o));
  // Still one copy, because the previous save left a file that reads.
  EXPECT_EQ(d.afastados().size(), 1u);

  d.escrever(d.perfis, "[[");
  ASSERT_TRUE(gravar_perfis_no_arquivo(d.perfis, Perfis{{{"cs2", Ajuste{70, 0, 0, 100, 0}}}, true}));
  // The count covers the whole folder: one copy from the originals plus one from the profiles.
  EXPECT_EQ(d.afastados().size(), 2u);
  EXPECT_EQ(ler_perfis_do_arquivo(d.perfis).por_jogo.size(), 1u);
}

TEST(CoresOriginais, CadaDanoLidoSemMexerEPostoDeLadoComAvisoAntesDeUmNovo) {
  ComDisco d;
  // Pairs each record with its own writer and with the flag that tells arquivo_ilegivel which of
  // the two kinds to expect, so both go through the same steps. The writers hold d by reference
  // and must not outlive it.
  struct Arquivo {
    std::string caminho;
    bool perfis;
    std::function<Resultado<void>()> gravar;
  };
  const std::vector<Arquivo> arquivos = {
      {d.originais, false, [&] { return gravar_originais_no_arquivo(d.originais, Originais{{}, {{0, 40}}, {}}); }},
      {d.perfis, true, [&] { return gravar_perfis_no_arquivo(d.perfis, Perfis{{{"cs2", Ajuste{70, 0, 0, 100, 0}}}, true}); }},
  };
  auto danos = teste::danos_de_estado();
  // The target's text is a plain {}, so what is refused here is the link itself and not the
  // content behind it.
  danos.push_back({"link para um arquivo aceito",
                   [](sim::Maquina& m, const std::string& c) { teste::plantar_link_para_fora(m, c, "{}"); }});
  for (const auto& a : arquivos) {
    for (const auto& dano : danos) {
      SCOPED_TRACE(a.caminho + " " + dano.nome);
      // Emptied for each damage, so the warning found below belongs to this round.
      teste::esvaziar_o_log();
      dano.plantar(*d.pc.maquina, a.caminho);
      // Taken after planting and before any read or save, as the copy set aside is compared with
      // it.
      const auto antes = so::arquivos().metadados(a.caminho);
      ASSERT_TRUE(antes);
      // Damages that plant no link may leave no target; the empty string then stands on both sides
      // of the later comparison.
      const auto fora = so::arquivos().ler(teste::ALVO_DO_LINK).value_or("");
      // What a read tells: not "nothing changed", and the record stays where it is.
      EXPECT_TRUE(arquivo_ilegivel(a.caminho, a.perfis));
      EXPECT_TRUE(teste::copias_ilegiveis(a.caminho).empty());
      ASSERT_TRUE(a.gravar());
      const auto copias = teste::copias_ilegiveis(a.caminho);
      ASSERT_EQ(copias.size(), 1u);
      teste::esperar_a_mesma_forma(*antes, d.pasta + "\\" + copias[0]);
      const auto log = so::arquivos().ler(*base::caminho_do_log()).value_or("");
      EXPECT_NE(log.find("[WARN] cores: " + base::nome_de(a.caminho) + " não se lia; ficou guardado como " + copias[0]),
                std::string::npos)
          << log;
      EXPECT_FALSE(arquivo_ilegivel(a.caminho, a.perfis));
      // The save must replace the link, not write through it into the file it points to.
      EXPECT_EQ(so::arquivos().ler(teste::ALVO_DO_LINK).value_or(""), fora);
      // The next round starts by expecting no copies, so this round's have to be gone.
      teste::limpar_dano(*d.pc.maquina, a.caminho);
    }
  }
}

TEST(SalvarPerfil, ChaveAparadaNeutroRemoveELimites) {
  ComDisco d;
  const Ajuste cs2{70, 10, 0, 110, 0};
  // The key is trimmed before it is stored: " cs2 " is saved as "cs2".
  auto p = salvar_perfil_de_cores(d.perfis, " cs2 ", cs2, true);
  ASSERT_TRUE(p) << p.error();
  EXPECT_EQ(p->por_jogo, (std::map<std::string, Ajuste>{{"cs2", cs2}}));
  EXPECT_TRUE(p->so_com_jogo);
  // What the call returns is what reached the disk, not just the state in memory.
  EXPECT_EQ(ler_perfis_do_arquivo(d.perfis), *p);

  // Clamped on the way in; neutral only after clamping is still a profile.
  p = salvar_perfil_de_cores(d.perfis, "valorant", Ajuste{250, -99, 0, 100, 0}, true);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->por_jogo.at("valorant"), (Ajuste{100, -40, 0, 100, 0}));
  // 160 comes down to 150. The neutral check looks at the values as sent, so this profile is
  // stored.
  p = salvar_perfil_de_cores(d.perfis, "dota2", Ajuste{50, 0, 0, 160, 0}, true);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->por_jogo.at("dota2"), (Ajuste{50, 0, 0, 150, 0}));

  // Neutral as sent and no adjustment both remove; an empty key changes no game but sets the switch.
  p = salvar_perfil_de_cores(d.perfis, "cs2", Ajuste{}, true);
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->por_jogo.contains("cs2"));
  p = salvar_perfil_de_cores(d.perfis, "valorant", std::nullopt, true);
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->por_jogo.contains("valorant"));
  p = salvar_perfil_de_cores(d.perfis, " \t ", cs2, false);
  ASSERT_TRUE(p);
  // dota2 is the one left, since cs2 and valorant were removed above; the blank key did not store
  // the adjustment sent with it.
  EXPECT_EQ(p->por_jogo.size(), 1u);
  EXPECT_FALSE(p->so_com_jogo);

  // 130 characters, two bytes each, keep the first 120 characters.
  std::string longo;
  for (int i = 0; i < 130; ++i) longo += "é";
  p = salvar_perfil_de_cores(d.perfis, longo, cs2, true);
  ASSERT_TRUE(p);
  // 120 characters of two bytes make 240 bytes. A limit counted in bytes would keep 60 characters
  // and this key would be missing.
  EXPECT_TRUE(p->por_jogo.contains(longo.substr(0, 240)));
}

// Each save reads the file, changes one game and writes it all back. Without a lock around the
// three steps, one thread could write over a game the other had just added, and fewer than 2 x 15
// = 30 would remain.
TEST(SalvarPerfil, DoisAoMesmoTempoNaoPerdemNada) {
  ComDisco d;
  std::vector<std::thread> ts;
  // The thread takes t by value because the loop changes it while threads run; d is taken by
  // reference and outlives them thanks to the joins.
  for (int t = 0; t < 2; ++t)
    ts.emplace_back([&, t] {
      for (int i = 0; i < 15; ++i)
        (void)salvar_perfil_de_cores(d.perfis, "jogo" + std::to_string(t) + "-" + std::to_string(i),
                                     Ajuste{60, 0, 0, 100, 0}, true);
    });
  for (auto& t : ts) t.join();
  EXPECT_EQ(ler_perfis_do_arquivo(d.perfis).por_jogo.size(), 30u);
}

}  // namespace
}  // namespace quelmo::driver
