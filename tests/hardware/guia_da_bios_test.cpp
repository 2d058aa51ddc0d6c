// The BIOS guide: which steps a machine gets and in what order, the board probe read strictly, the
// guide over the machine templates, and the restart into the firmware setup with its consent.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "app/registro_de_comandos.hpp"
#include "casca/casca.hpp"
#include "hardware/guia_da_bios.hpp"
#include "comando_de_teste.hpp"
#include "maquina_de_hardware.hpp"
#include "mudancas/pendencia.hpp"
#include "so/plataforma.hpp"

namespace quelmo::hardware {
namespace {

using teste::ComMaquinaDeHardware;
namespace sim = so::simulado;

// Reduces the steps to their ids in the order received, so one comparison checks both which steps
// are present and their sequence.
std::vector<std::string> ids(const std::vector<PassoDaBios>& passos) {
  std::vector<std::string> r;
  for (const auto& p : passos) r.push_back(p.id);
  return r;
}

// Fills in the boot mode and the board and leaves the other readings at their defaults. An empty
// uefi means the mode is unknown, which the guide treats differently from false (Legacy).
LeituraDaPlaca com_modo(std::optional<bool> uefi, std::optional<std::string> placa = std::nullopt) {
  LeituraDaPlaca l;
  l.uefi = uefi;
  l.placa_mae = std::move(placa);
  return l;
}

// The boot mode decides csm and the processor decides pbo and curve_optimizer; the other four
// steps appear in every row. With an unknown mode and an AMD processor, csm is left out and six
// steps remain: the switch to UEFI is suggested just for a machine read as Legacy.
TEST(GuiaDaBios, PassosPorModoEProcessador) {
  struct Caso {
    std::optional<bool> uefi;
    bool amd;
    std::vector<std::string> esperado;
  };
  const std::vector<Caso> casos = {
      {false, true, {"xmp", "rebar", "csm", "pbo", "curve_optimizer", "overclock_manual", "atualizar_bios"}},
      {true, false, {"xmp", "rebar", "overclock_manual", "atualizar_bios"}},
      {false, false, {"xmp", "rebar", "csm", "overclock_manual", "atualizar_bios"}},
      {std::nullopt, true, {"xmp", "rebar", "pbo", "curve_optimizer", "overclock_manual", "atualizar_bios"}},
  };
  for (const auto& c : casos) {
    // After the reading come the memory flag, the ReBAR flag and the AMD flag. The first two stay
    // false here because the next test varies them.
    const auto passos = montar_passos_da_bios(com_modo(c.uefi), false, false, c.amd);
    EXPECT_EQ(ids(passos), c.esperado) << c.uefi.value_or(-1) << c.amd;
    // Equal neighbours pass this check, so several steps may share a phase, but a later step may
    // not belong to an earlier phase.
    EXPECT_TRUE(std::is_sorted(passos.begin(), passos.end(),
                               [](const auto& a, const auto& b) { return a.fase < b.fase; }));
  }
}

// The memory flag marks xmp and the ReBAR flag marks rebar. csm is marked in all three calls
// because the reading itself says Legacy, while pbo and curve_optimizer stay unmarked although the
// AMD flag puts them in the list.
TEST(GuiaDaBios, MedidoAquiSegueAsLeituras) {
  const auto medidos = [](bool memoria, bool rebar) {
    std::vector<std::string> r;
    for (const auto& p : montar_passos_da_bios(com_modo(false), memoria, rebar, true))
      if (p.medido_aqui) r.push_back(p.id);
    return r;
  };
  EXPECT_EQ(medidos(false, false), std::vector<std::string>{"csm"});
  // The extra parentheses stop the preprocessor from taking the comma inside the braces as a
  // separator between macro arguments.
  EXPECT_EQ(medidos(true, false), (std::vector<std::string>{"xmp", "csm"}));
  EXPECT_EQ(medidos(false, true), (std::vector<std::string>{"rebar", "csm"}));
}

TEST(GuiaDaBios, AtualizarBiosNomeiaAPlacaQuandoConhecida) {
  // Taking back() relies on the BIOS update closing the list, which the order of the phases keeps.
  const auto onde = [](std::optional<std::string> placa) {
    return montar_passos_da_bios(com_modo(true, std::move(placa)), false, false, false).back().onde;
  };
  EXPECT_EQ(onde(std::nullopt), "No site do fabricante da placa, procurando pelo modelo exato.");
  EXPECT_EQ(onde("ASUSTeK COMPUTER INC. PRIME B450M-A"),
            "No site do fabricante da placa, procurando pelo modelo exato — o desta máquina é ASUSTeK COMPUTER INC. "
            "PRIME B450M-A.");
}

TEST(GuiaDaBios, SaidaDaSondaDaPlaca) {
  // The output ends in a line break and carries a key the reader does not know; neither makes it
  // fail. The board name is trimmed, the blank date becomes an absent value, and so does the null
  // in Secure.
  const auto l = leitura_da_saida(
      R"({"Placa":" Gigabyte B650 AORUS ","Versao":" F7 ","Data":"   ","Uefi":true,"Secure":null,"Outra":[1]})" "\r\n");
  ASSERT_TRUE(l);
  EXPECT_EQ(l->placa_mae, "Gigabyte B650 AORUS");
  EXPECT_EQ(l->versao_da_bios, " F7 ");  // kept as read
  EXPECT_EQ(l->data_da_bios, std::nullopt);
  EXPECT_EQ(l->uefi, true);
  EXPECT_EQ(l->secure_boot, std::nullopt);
  // The blank date and the null Secure Boot state are plain absences: they add no message to the
  // gaps.
  EXPECT_TRUE(l->lacunas.empty());

  // A board of only a space is no board, and not a gap; an unknown boot mode is.
  const auto sem_placa = leitura_da_saida(R"({"Placa":" ","Versao":"F7","Secure":true})");
  ASSERT_TRUE(sem_placa);
  EXPECT_EQ(sem_placa->placa_mae, std::nullopt);
  EXPECT_EQ(sem_placa->lacunas, std::vector<std::string>{"Não deu para saber se esta máquina inicia em modo UEFI ou Legacy."});

  // One wrong part refuses the whole reading instead of dropping a field: empty output, text after
  // the object, the boot mode as a string, the board as a number, and an array where an object is
  // expected.
  for (const std::string ruim : {"", "{} x", R"({"Uefi":"True"})", R"({"Placa":7})", "[]"})
    EXPECT_FALSE(leitura_da_saida(ruim)) << ruim;
}

TEST(GuiaDaBios, PassoEmJsonComAFasePeloNome) {
  PassoAPassoDaBios g;
  g.leitura = com_modo(false, "Placa X");
  g.passos = {PassoDaBios{"pbo", FaseDoPasso::ExigeTeste, "T", "O", "F", "R", true},
              PassoDaBios{"atualizar_bios", FaseDoPasso::UltimoRecurso, "T2", "O2", "F2", "R2", false}};
  // Comparing the dumped text fixes the order of the keys as well as the values. Absent readings
  // are written as null, not left out.
  EXPECT_EQ(passo_a_passo_para_json(g).dump(),
            R"({"leitura":{"placa_mae":"Placa X","versao_da_bios":null,"data_da_bios":null,"uefi":false,)"
            R"("secure_boot":null,"lacunas":[]},"passos":[{"id":"pbo","fase":"ExigeTeste","titulo":"T","onde":"O",)"
            R"("o_que_faz":"F","risco_e_volta":"R","medido_aqui":true},{"id":"atualizar_bios","fase":"UltimoRecurso",)"
            R"("titulo":"T2","onde":"O2","o_que_faz":"F2","risco_e_volta":"R2","medido_aqui":false}]})");
}

// ---- Through the commands, over the machine templates ----

using teste::Resposta;

class GuiaNaMaquina : public ComMaquinaDeHardware {
 protected:
  Resposta chamar(std::string_view nome, std::string argumentos = "{}") {
    return teste::chamar_comando(nome, std::move(argumentos));
  }
  // Returns the step ids and, when asked, copies the reading out. The check on the reply is an
  // EXPECT because an ASSERT returns without a value, which does not compile in a function that
  // returns a vector.
  std::vector<std::string> ids_do_guia(nlohmann::ordered_json* leitura = nullptr) {
    const Resposta r = chamar("passo_a_passo_da_bios");
    EXPECT_TRUE(r.ok) << r.texto;
    const auto j = nlohmann::ordered_json::parse(r.texto);
    if (leitura) *leitura = j["leitura"];
    std::vector<std::string> v;
    for (const auto& p : j["passos"]) v.push_back(p["id"].get<std::string>());
    return v;
  }
  // Looks at the simulated machine instead of the reply, so a refusal can be shown to have had no
  // effect. Empty means no restart is scheduled.
  std::optional<sim::ReinicioNoFirmware> reinicio() {
    return pc_.maquina->consultar([](const sim::EstadoDaMaquina& e) { return e.firmware.reinicio_agendado; });
  }
};

TEST_F(GuiaNaMaquina, LegacyComAmd) {
  usar(sim::MaquinaDeTeste("desktop-amd"));
  nlohmann::ordered_json leitura;
  EXPECT_EQ(ids_do_guia(&leitura), (std::vector<std::string>{"xmp", "rebar", "csm", "pbo", "curve_optimizer",
                                                              "overclock_manual", "atualizar_bios"}));
  EXPECT_EQ(leitura["uefi"], false);
  EXPECT_TRUE(leitura["secure_boot"].is_null());  // Confirm-SecureBootUEFI fails on Legacy firmware
}

TEST_F(GuiaNaMaquina, UefiComIntel) {
  usar(sim::MaquinaDeTeste("desktop-nvidia"));
  nlohmann::ordered_json leitura;
  // UEFI removes csm and a processor that is not AMD removes pbo and curve_optimizer, which leaves
  // four of the seven steps.
  EXPECT_EQ(ids_do_guia(&leitura), (std::vector<std::string>{"xmp", "rebar", "overclock_manual", "atualizar_bios"}));
  EXPECT_EQ(leitura.dump(),
            R"({"placa_mae":"ASUSTeK COMPUTER INC. ROG STRIX B650-A GAMING WIFI","versao_da_bios":"1820",)"
            R"("data_da_bios":"08/20/2024 00:00:00","uefi":true,"secure_boot":true,"lacunas":[]})");
}

TEST_F(GuiaNaMaquina, SondaQueFalhaDeixaSoALacunaDaPlaca) {
  // The failure is tied to the guide's own script. The AMD steps survive it, so the processor is
  // learned by another route, while csm goes because the boot mode is now unknown.
  usar(sim::MaquinaDeTeste("desktop-amd").falha("powershell.script", "guia_da_bios", so::ERRO_ACESSO_NEGADO));
  nlohmann::ordered_json leitura;
  EXPECT_EQ(ids_do_guia(&leitura),
            (std::vector<std::string>{"xmp", "rebar", "pbo", "curve_optimizer", "overclock_manual", "atualizar_bios"}));
  EXPECT_TRUE(leitura["uefi"].is_null());
  // One message covers the failed probe; the separate one about the unknown boot mode is not added
  // to it.
  ASSERT_EQ(leitura["lacunas"].size(), 1u);
  EXPECT_TRUE(leitura["lacunas"][0].get<std::string>().starts_with("Não deu para ler a placa-mãe"));
}

TEST_F(GuiaNaMaquina, ReiniciarPedeConsentimentoAntes) {
  // A missing, false or null flag counts as no consent, and each gets the question back as an
  // error.
  for (const std::string args : {"{}", R"({"confirmado":false})", R"({"confirmado":null})"}) {
    const Resposta r = chamar("reiniciar_na_bios", args);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.texto.starts_with("CONFIRMAR:")) << r.texto;
    // The delay quoted in the question has to match the one scheduled further down (atraso_s of
    // 5), so the two change together.
    EXPECT_NE(r.texto.find("5 segundos"), std::string::npos) << r.texto;
  }
  // Checked before the consented call, which does schedule a restart and would hide one left by
  // the refused calls.
  EXPECT_FALSE(reinicio());

  const Resposta r = chamar("reiniciar_na_bios", R"({"confirmado":true})");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, "null");
  ASSERT_TRUE(reinicio());
  EXPECT_EQ(reinicio()->atraso_s, 5u);
}

TEST_F(GuiaNaMaquina, WindowsRecusandoDizPorQueEComoEntrarAMao) {
  struct Caso {
    sim::MaquinaDeTeste maquina;
    std::string esperado;
  };
  // Both refusals end with the same manual way in; just the reason and its code in parentheses
  // differ.
  const std::string fim = ". Reinicie e aperte Del ou F2 enquanto a marca da placa aparece.";
  std::vector<Caso> casos;
  // This template boots in Legacy mode, and the refusal comes from the firmware (1). The next one
  // comes from an account without administrator rights (5).
  casos.push_back({sim::MaquinaDeTeste("desktop-amd"),
                   "O Windows não aceitou reiniciar na BIOS (O firmware desta máquina não oferece entrar na configuração "
                   "pelo Windows.(1))" + fim});
  casos.push_back({sim::MaquinaDeTeste("desktop-gamer-sem-admin"),
                   "O Windows não aceitou reiniciar na BIOS (Acesso negado.(5))" + fim});
  for (auto& c : casos) {
    usar(c.maquina);
    const Resposta r = chamar("reiniciar_na_bios", R"({"confirmado":true})");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.texto, c.esperado);
    EXPECT_FALSE(reinicio());
  }
}

TEST_F(GuiaNaMaquina, RecusadoEnquantoUmLoteDeMudancasEstaAberto) {
  // Writes a journal by hand, which is how a batch of changes in progress looks to the restart
  // command.
  mudancas::Pendencia p;
  p.id = "disable_gamedvr";
  p.nome = "Desligar o Game DVR";
  auto caminho = mudancas::gravar_diario(p);
  ASSERT_TRUE(caminho) << caminho.error();
  const Resposta r = chamar("reiniciar_na_bios", R"({"confirmado":true})");
  // Closed before the expectations on the reply, so the journal is gone whatever they find.
  ASSERT_TRUE(mudancas::fechar_diario(*caminho));
  EXPECT_FALSE(r.ok);
  // Consent was already given, so answering with the question again would be wrong: the refusal
  // has to tell the user to wait.
  EXPECT_FALSE(r.texto.starts_with("CONFIRMAR")) << r.texto;
  EXPECT_NE(r.texto.find("Espere terminar"), std::string::npos) << r.texto;
  EXPECT_FALSE(reinicio());
}

}  // namespace
}  // namespace quelmo::hardware
