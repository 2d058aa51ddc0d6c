// Start-up programs: the executable a command line starts, the class words, the listing with its
// switch states, and the switch recorded so that undo puts back exactly what was there.
#include <gtest/gtest.h>

#include "acesso/registro.hpp"
#include "manutencao/inicializacao.hpp"
#include "manutencao/mudanca_anotada.hpp"
#include "pc_de_manutencao.hpp"

namespace quelmo::teste {
namespace {

using manutencao::ClasseDeInicio;
using manutencao::CHAVE_RUN;
using manutencao::CHAVE_STARTUP_APPROVED;

// A switch value as the tests write it: twelve bytes, the first one the state and the other eleven
// zero. doze(3) is off and doze(2) is on.
std::vector<std::uint8_t> doze(std::uint8_t primeiro) {
  std::vector<std::uint8_t> v(12, 0);
  v[0] = primeiro;
  return v;
}

// The result is in lower case, and nullopt means the line names no program.
TEST(ExecutavelDoComando, TiraOProgramaDaLinhaDeComando) {
  struct Caso {
    std::string comando;
    std::optional<std::string> esperado;
  };
  const Caso casos[] = {
      {R"("C:\Program Files\Some App\App.exe" --minimized)", "app.exe"},
      {R"(C:\PROGRA~1\App\APP.EXE /background)", "app.exe"},
      {R"(rundll32.exe C:\x.dll,Start)", "rundll32.exe"},
      {R"(C:\Users\u\AppData\Local\Chat\Update.exe --processStart Chat.exe)", "chat.exe"},
      {R"(C:\Users\u\AppData\Local\Chat\Update.exe --processStart "Chat.exe")", "chat.exe"},
      {R"(C:\Users\u\AppData\Local\Chat\Update.exe --processStart Chat)", "update.exe"},
      {R"(C:\Windows\system32\cmd /c start)", "cmd"},
      {R"(C:\Tools\)", std::nullopt},
      {" \t\u00a0 ", std::nullopt},
      {R"("C:\App\app)", "app"},
      {R"(Update.exe --process-start "C:\Apps\Tool.exe")", R"(c:\apps\tool.exe)"},
      {"\u3000C:/Jogos/Ação.EXE -x", "ação.exe"},
  };
  for (const auto& c : casos) EXPECT_EQ(manutencao::executavel_do_comando(c.comando), c.esperado) << c.comando;
}

TEST(ClasseDeInicio, PrimeiraListaVenceEPalavraValeEmQualquerLugar) {
  struct Caso {
    std::string_view executavel, comando;
    ClasseDeInicio esperado;
  };
  // The words are looked for in the executable and in the whole command. C:\Razer\steam.exe is
  // Util because the folder's word is met before steam, which on its own gives Opcional in the
  // listing below. An empty executable still gets a class from the command, and blanks alone match
  // nothing.
  const Caso casos[] = {
      {"nvtray.exe", R"(C:\Program Files\NVIDIA Corporation\Display\nvtray.exe)", ClasseDeInicio::Essencial},
      {"steam.exe", R"(C:\Razer\steam.exe)", ClasseDeInicio::Util},
      {"", R"("C:\Program Files\MSI Center\x.exe")", ClasseDeInicio::Util},
      {"discord.exe", "", ClasseDeInicio::Opcional},
      {"ferramenta.exe", R"(C:\Ferramenta\ferramenta.exe)", ClasseDeInicio::Desconhecido},
      {"", "   ", ClasseDeInicio::Desconhecido},
  };
  for (const auto& c : casos)
    EXPECT_EQ(manutencao::classe_de_inicio(c.executavel, c.comando), c.esperado) << c.executavel << " " << c.comando;
}

// A machine whose Run keys hold only what the case puts there.
MaquinaDeTeste maquina_sem_inicio() {
  // Both hives are emptied because the listing reads both; a factory entry left in HKLM would
  // change the expected lists and sets.
  return std::move(MaquinaDeTeste("windows11-de-fabrica").com([](sim::EstadoDaMaquina& e) {
    sim::apagar_chave(e.registro, so::Raiz::HKCU, CHAVE_RUN);
    sim::apagar_chave(e.registro, so::Raiz::HKLM, CHAVE_RUN);
  }));
}

// Run values in both hives (text, expandable text, a number) and their switches 03, 02, 07, empty.
MaquinaDeTeste maquina_de_ordem() {
  // The switches live in another key and are paired with the Run values by hive and name, which is
  // why the two "beta" entries can have different ones.
  const std::string run(CHAVE_RUN), sw(CHAVE_STARTUP_APPROVED);
  // "beta" is written before "Alpha", so the listing cannot pass by returning the order of
  // writing. "Contador" is a number and therefore no command, and must drop out of the list.
  return maquina_sem_inicio()
      .valor(so::Raiz::HKCU, run, "beta", sim::valor_sz(R"(C:\Apps\beta.exe)"))
      .valor(so::Raiz::HKCU, run, "Alpha", sim::valor_expand_sz(R"(%ProgramFiles%\Steam\steam.exe -silent)"))
      .valor(so::Raiz::HKCU, run, "Contador", sim::valor_dword(1))
      .valor(so::Raiz::HKLM, run, "alpha2", sim::valor_sz(R"("C:\Program Files\NVIDIA Corporation\nvtray.exe")"))
      .valor(so::Raiz::HKLM, run, "beta", sim::valor_sz(R"(C:\Outro\beta.exe /s)"))
      .valor(so::Raiz::HKCU, sw, "Alpha", sim::valor_binario(doze(3)))
      .valor(so::Raiz::HKCU, sw, "beta", sim::valor_binario(doze(2)))
      .valor(so::Raiz::HKLM, sw, "alpha2", sim::valor_binario(doze(7)))
      .valor(so::Raiz::HKLM, sw, "beta", sim::valor_binario({}));
}

class ListaDeInicio : public PcDeManutencao {
 protected:
  ListaDeInicio() : PcDeManutencao(maquina_de_ordem()) {}
};

// Five Run values give four entries. First bytes 02 and 07 and an empty value leave an entry on;
// 03 on Alpha turns it off. The two "beta" entries tie on the name and the hive decides, HKCU
// first.
TEST_F(ListaDeInicio, OrdenaPeloNomeComHkcuPrimeiroEDesligaSoComOPrimeiroByte3) {
  auto r = chamar("list_startup");
  ASSERT_TRUE(r) << r.error();
  // The expandable command is shown with %ProgramFiles% unexpanded, while the executable is still
  // taken from its end. Parsing as ordered_json makes the key order part of the comparison.
  const auto esperado = nlohmann::ordered_json::parse(R"([
    {"name":"Alpha","command":"%ProgramFiles%\\Steam\\steam.exe -silent","executable":"steam.exe","hive":"HKCU","enabled":false,"classe":"Opcional"},
    {"name":"alpha2","command":"\"C:\\Program Files\\NVIDIA Corporation\\nvtray.exe\"","executable":"nvtray.exe","hive":"HKLM","enabled":true,"classe":"Essencial"},
    {"name":"beta","command":"C:\\Apps\\beta.exe","executable":"beta.exe","hive":"HKCU","enabled":true,"classe":"Desconhecido"},
    {"name":"beta","command":"C:\\Outro\\beta.exe /s","executable":"beta.exe","hive":"HKLM","enabled":true,"classe":"Desconhecido"}
  ])");
  EXPECT_EQ(*r, esperado);
}

TEST_F(ListaDeInicio, UmaChaveRunIlegivelFalhaALista_MasOConjuntoFicaComOOutroHive) {
  // The rule has to outlast one read: the listing meets it first, and the set collected below must
  // still find HKLM unreadable.
  falhar(sim::RegraDeFalha{"registro.*", R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Run*)",
                           sim::EfeitoDeFalha{}, 0});
  auto r = chamar("list_startup");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("Não consegui ler HKLM")) << r.error();
  // nvtray.exe is absent since its hive failed, and steam.exe is present although its switch is
  // off: the set follows the Run values, not the switches. Here a failed hive costs its own
  // entries, whereas the listing gives up entirely.
  EXPECT_EQ(manutencao::collect_startup_executables(), (manutencao::ConjuntoDeInicio{"beta.exe", "steam.exe"}));
}

constexpr const char* ONEDRIVE = R"("C:\Users\jogador\AppData\Local\Microsoft\OneDrive\OneDrive.exe" /background)";

class ChaveDeInicio : public PcDeManutencao {
 protected:
  // One entry in each hive, so a test can ask for a name in the wrong hive and have an entry that
  // needs administrator rights.
  ChaveDeInicio()
      : PcDeManutencao(maquina_sem_inicio()
                           .valor(so::Raiz::HKCU, std::string(CHAVE_RUN), "OneDrive", sim::valor_sz(ONEDRIVE))
                           .valor(so::Raiz::HKLM, std::string(CHAVE_RUN), "Painel", sim::valor_sz("painel.exe"))) {}

  // Reads the switch straight from the machine's state, going round the code under test. The value
  // is copied out because `v` points into a state handed to the callback; nullopt means there is
  // no value, which differs from a value that is empty.
  std::optional<so::ValorDoRegistro> aprovacao(so::Raiz raiz, std::string_view nome) {
    return ler([&](const sim::EstadoDaMaquina& e) -> std::optional<so::ValorDoRegistro> {
      const so::ValorDoRegistro* v = valor_na(e, raiz, CHAVE_STARTUP_APPROVED, nome);
      return v ? std::optional(*v) : std::nullopt;
    });
  }
};

// A whole cycle: off, off again, on. Turning on with a recorded change goes through undo, so the
// switch ends up absent, as it began, and not as 02.
TEST_F(ChaveDeInicio, DesligarGravaEDesfazPeloComandoApagaOValor) {
  // The hive is given in lower case on purpose; the id and the stored change must both carry HKCU,
  // or a later call spelled differently would not find the entry.
  auto r = chamar("set_startup_enabled", {{"hive", "hkcu"}, {"name", "OneDrive"}, {"enabled", false}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["id"], "startup:HKCU:OneDrive");
  EXPECT_EQ((*r)["applied"], true);
  EXPECT_EQ((*r)["message"], "OneDrive não sobe mais com o Windows.");
  EXPECT_EQ((*r)["changes"], nlohmann::json::array({"registro · Run\\OneDrive (antes: não existia)"}));
  EXPECT_EQ(aprovacao(so::Raiz::HKCU, "OneDrive"), sim::valor_binario(doze(3)));
  const auto disco = historico_no_disco();
  ASSERT_EQ(disco.size(), 1u);
  EXPECT_EQ(disco[0]["changes"][0]["hive"], "HKCU");
  // The journal exists just while a change is in progress; left behind after a success, it would
  // be taken for an interrupted change at the next start.
  EXPECT_FALSE(diario_no_disco());
  // The set kept in the program's state still names the program after the switch-off, because its
  // Run value is still there.
  EXPECT_TRUE(estado_.sistema.valor.executaveis_de_inicio.contains("onedrive.exe"));

  auto lista = chamar("list_startup");
  ASSERT_TRUE(lista) << lista.error();
  ASSERT_EQ(lista->size(), 2u);
  EXPECT_EQ((*lista)[0]["enabled"], false);

  // A second switch-off keeps the first entry, with the value found before the first one.
  ASSERT_TRUE(chamar("set_startup_enabled", {{"hive", "HKCU"}, {"name", "OneDrive"}, {"enabled", false}}));
  // Still one entry after the second call, since both share the id startup:HKCU:OneDrive.
  ASSERT_EQ(historico_no_disco().size(), 1u);
  // Had the second call replaced the record, `previous` would hold the 03 written by the first
  // one, and undo would leave the program switched off.
  EXPECT_EQ(historico_no_disco()[0]["changes"][0]["previous"]["kind"], "AbsentKey");

  auto volta = chamar("set_startup_enabled", {{"hive", "hkcu"}, {"name", "OneDrive"}, {"enabled", true}});
  ASSERT_TRUE(volta) << volta.error();
  // This answer has `success` where the switch-off had `applied`: it is the shape of an undo
  // result.
  EXPECT_EQ((*volta)["success"], true);
  EXPECT_EQ(aprovacao(so::Raiz::HKCU, "OneDrive"), std::nullopt);
  EXPECT_TRUE(ids_no_historico().empty());
  EXPECT_TRUE(historico_no_disco().empty());
}

// Here the 03 was not written through the command, so there is no earlier value on record to go
// back to. Turning on then writes 02 followed by zeros, reports `applied` false and leaves the
// history empty.
TEST_F(ChaveDeInicio, LigarSemRegistroGravaLigadoENaoAnota) {
  // Written straight to the registry so that the history knows nothing about it.
  ASSERT_TRUE(acesso::gravar_binario_no_registro("HKCU", CHAVE_STARTUP_APPROVED, "OneDrive", doze(3)));
  auto r = chamar("set_startup_enabled", {{"hive", "HKCU"}, {"name", "OneDrive"}, {"enabled", true}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["applied"], false);
  EXPECT_EQ((*r)["message"], "OneDrive volta a iniciar com o Windows.");
  EXPECT_EQ(aprovacao(so::Raiz::HKCU, "OneDrive"), sim::valor_binario(doze(2)));
  EXPECT_TRUE(ids_no_historico().empty());
}

TEST_F(ChaveDeInicio, HklmSemAdministradorNaoEscreveNada) {
  ASSERT_TRUE(pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.elevado = false;
    return {};
  }));
  // Taken after the elevation is dropped, because that change is itself part of the machine's
  // state and would otherwise show as a difference.
  const std::string antes = retrato(*pc_.maquina);
  auto r = chamar("set_startup_enabled", {{"hive", "HKLM"}, {"name", "Painel"}, {"enabled", false}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Painel vale para todos os usuários do PC e exige executar como administrador.");
  EXPECT_EQ(retrato(*pc_.maquina), antes);
  EXPECT_TRUE(ids_no_historico().empty());
}

// The switch and its history entry stand or fall together: when the history cannot be saved, the
// machine's state must equal the one before the call, and neither an entry in memory nor a journal
// may remain.
TEST_F(ChaveDeInicio, HistoricoQueNaoGravaDevolveOValor) {
  historico_nao_grava();
  const std::string antes = retrato(*pc_.maquina);
  auto r = chamar("set_startup_enabled", {{"hive", "HKCU"}, {"name", "OneDrive"}, {"enabled", false}});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().ends_with(" Nada foi alterado.")) << r.error();
  EXPECT_EQ(retrato(*pc_.maquina), antes);
  EXPECT_TRUE(ids_no_historico().empty());
  EXPECT_FALSE(diario_no_disco());
}

// A name with a line break is refused before the write, because a change that undo would later
// reject could not be taken back. The hive is checked as well, and HKCR is refused with its own
// message.
TEST_F(ChaveDeInicio, NomeQueODesfazerRecusariaNaoChegaAoRegistro) {
  const std::string antes = retrato(*pc_.maquina);
  auto r = chamar("set_startup_enabled", {{"hive", "HKCU"}, {"name", "One\nDrive"}, {"enabled", false}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), manutencao::texto_de_nome_sem_volta("One\nDrive"));
  EXPECT_EQ(retrato(*pc_.maquina), antes);
  auto h = chamar("set_startup_enabled", {{"hive", "HKCR"}, {"name", "OneDrive"}, {"enabled", false}});
  ASSERT_FALSE(h);
  EXPECT_EQ(h.error(), "Unsupported registry hive: HKCR");
}

// Only an entry the start-up list shows can be switched, either way; nothing is written for another name.
TEST_F(ChaveDeInicio, NomeForaDaListaEErroSemEscrever) {
  // Has to come before the snapshot below, or this write would be counted as one made by the
  // command.
  ASSERT_TRUE(acesso::gravar_dword_no_registro("HKCU", CHAVE_RUN, "Contador", 1));
  struct Caso {
    // `citado` is the name as the error quotes it, which differs from `nome` when the name is
    // long.
    std::string hive, nome, citado;
  };
  // The name is not trimmed, so "onedrive " with its final space is another name. The last case
  // has 300 characters and is quoted as its first 100 followed by an ellipsis.
  const Caso casos[] = {
      {"HKCU", "/etc/passwd", "/etc/passwd"},
      {"HKCU", "onedrive ", "onedrive "},
      {"HKCU", "Painel", "Painel"},      // only in the other hive
      {"HKLM", "OneDrive", "OneDrive"},
      {"HKCU", "Contador", "Contador"},  // a Run value that is not a command
      {"HKCU", std::string(100, 'n') + std::string(200, 'x'), std::string(100, 'n') + "\u2026"},
  };
  const std::string antes = retrato(*pc_.maquina);
  for (const auto& c : casos) {
    // Turning on is checked too, since without a history entry it writes 02 by itself and could
    // create a switch for a program that is not listed.
    for (const bool ligado : {false, true}) {
      SCOPED_TRACE(c.citado + (ligado ? " ligar" : " desligar"));
      auto r = chamar("set_startup_enabled", {{"hive", c.hive}, {"name", c.nome}, {"enabled", ligado}});
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), std::string(c.citado) + " não está entre os programas que iniciam com o Windows em " + c.hive + ".");
    }
  }
  // One snapshot covers the twelve calls, six names in two directions; a single stray write in any
  // of them shows here.
  EXPECT_EQ(retrato(*pc_.maquina), antes);
  EXPECT_TRUE(ids_no_historico().empty());
}

// A kill right after Windows changed: the journal on disk is what the next start finishes.
TEST_F(ChaveDeInicio, QuedaDepoisDaMudancaDeixaODiarioParaARecuperacao) {
  const std::string antes = retrato(*pc_.maquina);
  // Read before the change, because this is what the record must restore; read afterwards it would
  // be the 03 just written.
  auto anterior = manutencao::valor_antes_da_aprovacao("HKCU", "OneDrive");
  ASSERT_TRUE(anterior) << anterior.error();
  manutencao::MudancaAnotada m{"startup:HKCU:OneDrive", "OneDrive (inicialização)",
                               mudancas::RegistryValue{"HKCU", std::string(CHAVE_STARTUP_APPROVED), "OneDrive",
                                                       *anterior}};
  // A type of its own, so EXPECT_THROW proves that this very exception came through and not some
  // other failure.
  struct Queda {};
  // The switch is really written and then the exception cuts mudar_e_registrar short, before it
  // can complete the history entry or clear the journal. This leaves the disk as a process killed
  // at that point would.
  EXPECT_THROW((void)manutencao::mudar_e_registrar(estado_.historico.valor, m,
                                                   [&]() -> Resultado<void> {
                                                     (void)manutencao::gravar_aprovacao_de_inicio("HKCU", "OneDrive",
                                                                                                  false);
                                                     throw Queda{};
                                                   }),
               Queda);
  // This test goes on in the same process, so the hold on the journal has to be given up by hand
  // before the recovery can play the part of the next start.
  mudancas::largar_diario(mudancas::caminho_do_diario());  // the process is gone
  ASSERT_TRUE(diario_no_disco());
  // Proves that the switch had changed; without it the comparison after the recovery would also
  // pass if nothing had ever been written.
  ASSERT_NE(retrato(*pc_.maquina), antes);
  // The recovery puts back the value found before the change, here no value at all, and then
  // removes the journal.
  ASSERT_TRUE(mudancas::terminar_pendencia(estado_.historico.valor));
  EXPECT_EQ(retrato(*pc_.maquina), antes);
  EXPECT_FALSE(diario_no_disco());
}

}  // namespace
}  // namespace quelmo::teste
