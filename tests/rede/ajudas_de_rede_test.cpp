// The per-game priority mark and the Wi-Fi background-scan hold over the simulated PC: which names are
// marked, marking and removal ordered, the switch file, the hold tied to its open WLAN client.
#include <gtest/gtest.h>

#include <thread>

#include "comum/cs2_aberto.hpp"
#include "base/json.hpp"
#include "comum/erro_de.hpp"
#include "comum/esperar_no_relogio.hpp"
#include "rede/banda_de_fundo.hpp"
#include "estado/flags.hpp"
#include "hardware/jogo_aberto.hpp"
#include "rede/prioridade_na_rede.hpp"
#include "rede/varredura_do_wifi.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::testes {
namespace {

using so::simulado::EstadoDaMaquina;
using so::simulado::MaquinaDeTeste;
using so::simulado::MaquinaPronta;

// A simulated PC installed as the process's platform for as long as the object lives. guarda is
// declared after pc, so it is destroyed first, while the machine it refers to still exists.
struct PcDasAjudas {
  MaquinaPronta pc;
  std::unique_ptr<so::GuardaDePlataforma> guarda;

  explicit PcDasAjudas(MaquinaDeTeste m = MaquinaDeTeste()) {
    pc = m.criar();
    guarda = std::make_unique<so::GuardaDePlataforma>(pc.plataforma);
  }
  // The Wi-Fi hold is kept outside this object, and some tests end with it still in force. The
  // destructor body runs before the members are destroyed, so the give-back still reaches this
  // simulated PC and the next test starts with no hold.
  ~PcDasAjudas() {
    (void)rede::devolver_varredura_do_wifi();
  }
  void ligar_prioridade() {
    // A failed ASSERT in a helper returns from the helper only; the calling test goes on, with the
    // failure recorded.
    ASSERT_TRUE(app::alterar_flags([](app::Flags& f) { f.prioridade_na_rede = true; }));
  }
  void abrir_cs2() { teste::guardar_cs2_aberto(1); }
  EstadoDaMaquina estado() { return pc.maquina->copia(); }
  // A missing path or an unreadable file gives an empty string, so the find checks fail with an
  // empty log printed instead of dereferencing an error.
  std::string log() {
    auto c = base::caminho_do_log();
    auto t = c ? so::arquivos().ler(*c) : so::ResultadoDoSo<std::string>(std::unexpected(so::ERRO_ARQUIVO_NAO_ENCONTRADO));
    return t ? *t : std::string();
  }
};

TEST(PrioridadeNaRede, NomesAceitosENomeDaPolitica) {
  // 76 letters plus the 4 of ".exe" make 80 characters, the longest name accepted; the "a" put
  // before it in the next case makes 81, which is refused.
  const std::string oitenta = std::string(76, 'a') + ".exe";
  struct Caso {
    std::string exe;
    bool marcado;
    const char* politica;  // nullptr: not checked
  } casos[] = {
      {"cs2.exe", true, "QuelmoJogo-cs2"},
      {"Game.EXE", true, "QuelmoJogo-game"},
      {"My Game_x.exe", true, "QuelmoJogo-my-game-x"},
      {oitenta, true, nullptr},
      {"a" + oitenta, false, nullptr},
      {"jogo(1).exe", false, nullptr},
      {"ação.exe", false, nullptr},
      {"cs2", false, nullptr},
      {"", false, nullptr},
  };
  // The policy name is the executable in lower case without ".exe", with spaces and underscores
  // turned into hyphens: "My Game_x.exe" becomes "my-game-x" after the prefix. Parentheses,
  // accented letters, a missing ".exe" and an empty name are refused before any policy name
  // matters.
  for (const auto& c : casos) {
    EXPECT_EQ(rede::nome_marcavel(c.exe), c.marcado) << c.exe.size() << " " << c.exe;
    if (c.politica) {
      EXPECT_EQ(rede::nome_de_politica(rede::PREFIXO_DO_JOGO, c.exe), c.politica) << c.exe;
    }
  }
}

TEST(PrioridadeNaRede, MarcaERemoveSoAsDoJogo) {
  PcDasAjudas pc(MaquinaDeTeste().com([](EstadoDaMaquina& e) {
    // A policy of the bandwidth limiter in the same store. Its prefix differs from the game
    // mark's, so it has to outlast the removal below.
    e.rede.politicas_qos.push_back({"QUELMO-onedrive", "onedrive.exe", 2'000'000, std::nullopt});
  }));
  rede::marcar_prioridade_na_rede("cs2.exe");  // switch off: nothing
  EXPECT_EQ(pc.estado().rede.politicas_qos.size(), 1u);

  pc.ligar_prioridade();
  rede::marcar_prioridade_na_rede("cs2.exe");
  // The second call finds the policy of the first already there and is refused, which gives the
  // WARN line checked below. The store then holds the limiter's policy and one mark, two in all,
  // and not three.
  rede::marcar_prioridade_na_rede("cs2.exe");
  const auto ps = pc.estado().rede.politicas_qos;
  ASSERT_EQ(ps.size(), 2u);
  EXPECT_EQ(ps[1].nome, "QuelmoJogo-cs2");
  EXPECT_EQ(ps[1].app, "cs2.exe");
  EXPECT_EQ(ps[1].dscp, 46u);
  const std::string log = pc.log();
  EXPECT_NE(log.find("[INFO] prioridade na rede: cs2.exe marcado com DSCP 46"), std::string::npos) << log;
  EXPECT_NE(log.find("[WARN] prioridade na rede: não marquei cs2.exe: "), std::string::npos) << log;

  rede::remover_prioridade_na_rede();
  const auto depois = pc.estado().rede.politicas_qos;
  ASSERT_EQ(depois.size(), 1u);
  EXPECT_EQ(depois[0].nome, "QUELMO-onedrive");
}

TEST(PrioridadeNaRede, SemAdministradorNadaAcontece) {
  // Without elevation the mark left in the store can neither be joined by a new one nor removed:
  // one policy before, the same one after.
  PcDasAjudas pc(MaquinaDeTeste().elevado(false).com([](EstadoDaMaquina& e) {
    e.rede.politicas_qos.push_back({"QuelmoJogo-velho", "velho.exe", 0, 46});
  }));
  pc.ligar_prioridade();
  // The counter belongs to the process and not to this PC, so it is zeroed after the setup; from
  // here on a count of 0 means that neither call reached PowerShell.
  so::simulado::zerar_contagem_de_execucoes();
  rede::marcar_prioridade_na_rede("cs2.exe");
  rede::remover_prioridade_na_rede();
  EXPECT_EQ(so::simulado::contagem_de_execucoes().scripts, 0u);
  EXPECT_EQ(pc.estado().rede.politicas_qos.size(), 1u);
}

TEST(PrioridadeNaRede, RemocaoEsperaAMarcacaoEmCurso) {
  PcDasAjudas pc;
  pc.ligar_prioridade();
  so::simulado::zerar_contagem_de_execucoes();
  // The wait that follows proves that the marking has started its script. Without it the removal
  // could run first, find nothing, and the mark made afterwards would rightly stay. The wait is an
  // EXPECT, so the join is reached even if it fails; destroying a joinable thread would end the
  // process.
  std::thread marcar([] { rede::marcar_prioridade_na_rede("cs2.exe"); });
  // The game closes while its marking runs.
  EXPECT_TRUE(quelmo::teste::ate_no_relogio([] { return so::simulado::contagem_de_execucoes().scripts > 0; }));
  // If the removal did not wait for the running marking, it could list the store before the policy
  // was created and leave the mark behind a closed game.
  rede::remover_prioridade_na_rede();
  marcar.join();
  EXPECT_TRUE(pc.estado().rede.politicas_qos.empty());
}

TEST(PrioridadeNaRede, LimpezaDaAberturaTiraAsDaMortaMenosAMarcaDoJogoJaAberto) {
  // With no game tried, the clean-up removes the old mark. Once cs2.exe has been tried, it removes
  // nothing: in the second case even "QuelmoJogo-velho" stays beside the new mark. The limiter's
  // policy stays in every case.
  struct Caso {
    const char* nome;
    const char* deixada;  // the killed run's game mark
    bool jogo_aberto;     // this run's try on cs2.exe before the clean-up
    std::vector<std::string> ficam;
    const char* linha;
  } casos[] = {
      {"sem jogo", "QuelmoJogo-velho", false, {"QUELMO-onedrive"}, "marcas antigas removidas"},
      {"outro jogo da morta", "QuelmoJogo-velho", true, {"QUELMO-onedrive", "QuelmoJogo-velho", "QuelmoJogo-cs2"},
       "a marca do jogo aberto fica"},
      // The try fails on the killed run's mark of the same game, which is then the game's mark.
      {"o mesmo jogo da morta", "QuelmoJogo-cs2", true, {"QUELMO-onedrive", "QuelmoJogo-cs2"}, "a marca do jogo aberto fica"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    PcDasAjudas pc(MaquinaDeTeste().com([&](EstadoDaMaquina& e) {
      e.rede.politicas_qos.push_back({"QUELMO-onedrive", "onedrive.exe", 2'000'000, std::nullopt});
      // The program is "x.exe" in each case, so in the last one the new mark collides by policy
      // name and not by program.
      e.rede.politicas_qos.push_back({c.deixada, "x.exe", 0, 46});
    }));
    pc.ligar_prioridade();
    // The try must come before the clean-up, since it is what tells the clean-up that a game is
    // open.
    if (c.jogo_aberto) rede::marcar_prioridade_na_rede("cs2.exe");
    rede::remover_prioridade_da_abertura();
    std::vector<std::string> ficam;
    for (const auto& p : pc.estado().rede.politicas_qos) ficam.push_back(p.nome);
    EXPECT_EQ(ficam, c.ficam);
    EXPECT_NE(pc.log().find(std::string("[INFO] prioridade na rede, na abertura: ") + c.linha), std::string::npos) << pc.log();
  }
}

// ---- Wi-Fi ----

constexpr const char* GUID_DO_WIFI = "{6B29FC40-CA47-1067-B31D-00DD010662DA}";

// Puts the PC on Wi-Fi: the route points to adapter 12, and the WLAN interface has a network name
// and an access point address, which together make it connected. The adapter list spells the GUID
// in lower case and the WLAN side in upper case.
void no_wifi(EstadoDaMaquina& e) {
  e.rede.adaptadores.push_back({12, 12, "{6b29fc40-ca47-1067-b31d-00dd010662da}", "Intel(R) Wi-Fi 6 AX201 160MHz", "Wi-Fi",
                                71, 866'700'000, 866'700'000});
  e.rede.rota = 12;
  so::simulado::WifiSimulado w;
  w.interface = GUID_DO_WIFI;
  w.ssid = "CasaDoJogador-5G";
  w.bssid = {0xa4, 0x2b, 0xb0, 0x11, 0x22, 0x33};
  w.qualidade = 100;
  e.rede.wifi = w;
}

TEST(VarreduraDoWifi, ArquivoDaEscolha) {
  // Only a boolean "ligado" counts. Text in its place, a missing key or anything but white space
  // after the object gives no choice at all, which differs from false; unknown keys are ignored.
  struct Caso {
    const char* texto;
    std::optional<bool> esperado;
  } casos[] = {
      {R"({"ligado": "sim"})", std::nullopt}, {"{}", std::nullopt}, {R"({"ligado": true}x)", std::nullopt},
      {R"({"ligado": true, "x": 1})", true},  {"{\"ligado\": false}\r\n", false},
  };
  for (const auto& c : casos) EXPECT_EQ(rede::interpretar_escolha_do_wifi(c.texto), c.esperado) << c.texto;
  EXPECT_EQ(rede::escrever_escolha_do_wifi(true), "{\n  \"ligado\": true\n}");
}

TEST(VarreduraDoWifi, NoCaboNadaSeSegura) {
  PcDasAjudas pc;
  pc.abrir_cs2();
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(rede::painel_da_varredura_do_wifi())),
            R"({"ligado":false,"agindo_em":null,"observacao":"você não está no Wi-Fi: a varredura não pesa no cabo"})");
  // The choice is saved even on cable. Only the hold is missing, and observacao says why.
  auto r = rede::gravar_escolha_do_wifi(true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(r->ligado);
  EXPECT_FALSE(r->agindo_em);
  EXPECT_EQ(r->observacao, "você não está no Wi-Fi: a varredura não pesa no cabo");
}

TEST(VarreduraDoWifi, SeguraComOClienteAbertoEDevolve) {
  PcDasAjudas pc(MaquinaDeTeste().com(no_wifi));
  pc.abrir_cs2();
  // With the game already open, saving the choice starts the hold at once; no separate call to
  // segurar_varredura_do_wifi is needed.
  auto r = rede::gravar_escolha_do_wifi(true);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->agindo_em, "Counter-Strike 2");
  EXPECT_FALSE(r->observacao);
  EXPECT_FALSE(so::simulado::varredura_de_fundo_ligada(pc.estado().rede));

  // A second hold while one is in force changes nothing, whatever game it names.
  EXPECT_EQ(teste::erro_de(rede::segurar_varredura_do_wifi("Outro")), "");
  EXPECT_EQ(rede::painel_da_varredura_do_wifi().agindo_em, "Counter-Strike 2");

  // Switching off has to end the hold and also close the WLAN client, hence the check for an empty
  // client list below.
  r = rede::gravar_escolha_do_wifi(false);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->ligado);
  EXPECT_FALSE(r->agindo_em);
  EXPECT_TRUE(so::simulado::varredura_de_fundo_ligada(pc.estado().rede));
  EXPECT_TRUE(pc.estado().rede.clientes_wlan.empty());
}

TEST(VarreduraDoWifi, RespostasDoWindows) {
  {  // Not connected: 5023 holds nothing and is no error.
    PcDasAjudas pc(MaquinaDeTeste().com([](EstadoDaMaquina& e) {
      no_wifi(e);
      // An empty name and a zeroed access point address leave the adapter present but not
      // connected.
      e.rede.wifi->ssid.clear();
      e.rede.wifi->bssid = {};
    }));
    ASSERT_TRUE(rede::gravar_escolha_do_wifi(true));
    auto r = rede::segurar_varredura_do_wifi("Counter-Strike 2");
    ASSERT_TRUE(r) << r.error();
    // The result has two levels: success with false means that nothing was held, which the caller
    // must not treat as a failure.
    EXPECT_FALSE(*r);
    const auto p = rede::painel_da_varredura_do_wifi();
    EXPECT_FALSE(p.agindo_em);
    EXPECT_FALSE(p.observacao);
  }
  {  // A give-back refused with 5 still empties the slot and closes the client.
    PcDasAjudas pc(MaquinaDeTeste().com(no_wifi));
    ASSERT_TRUE(rede::gravar_escolha_do_wifi(true));
    auto r = rede::segurar_varredura_do_wifi("Counter-Strike 2");
    ASSERT_TRUE(r && *r);
    (void)pc.pc.maquina->mudar([](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      // The rule is added only after the hold has succeeded, so the refusal falls on the
      // give-back.
      so::simulado::RegraDeFalha f;
      f.operacao = "rede.wlan_varredura";
      f.efeito.codigo = 5;
      e.falhas.push_back(f);
      return {};
    });
    EXPECT_EQ(teste::erro_de(rede::devolver_varredura_do_wifi()),
              "o Windows respondeu 5 ao religar, mas o cliente foi fechado e a varredura volta");
    EXPECT_FALSE(rede::varredura_do_wifi_segura());
    EXPECT_TRUE(so::simulado::varredura_de_fundo_ligada(pc.estado().rede));
  }
}

}  // namespace
}  // namespace quelmo::testes

namespace quelmo::testes {
namespace {

TEST(VarreduraDoWifi, SoUmClienteVivoSeguraAVarredura) {
  PcDasAjudas pc(MaquinaDeTeste().com([](EstadoDaMaquina& e) {
    no_wifi(e);
    // Left by a program that was killed: its process is gone, so Windows scans again.
    e.rede.clientes_wlan.push_back({99, 999'999, 1, true});
  }));
  // The client list is not empty here, yet the scan counts as on: a client whose process is gone
  // has no effect.
  EXPECT_TRUE(so::simulado::varredura_de_fundo_ligada(pc.estado().rede));
  pc.abrir_cs2();
  pc.ligar_prioridade();
  ASSERT_TRUE(rede::gravar_escolha_do_wifi(true));
  rede::marcar_prioridade_na_rede("cs2.exe");
  EXPECT_FALSE(so::simulado::varredura_de_fundo_ligada(pc.estado().rede));
  // Makes sure there is a mark to lose, or the empty store after the restart would prove nothing.
  ASSERT_EQ(pc.estado().rede.politicas_qos.size(), 1u);
  // A restart of Windows drops the ActiveStore and every client.
  ASSERT_TRUE(pc.pc.maquina->reiniciar());
  EXPECT_TRUE(pc.estado().rede.politicas_qos.empty());
  EXPECT_TRUE(so::simulado::varredura_de_fundo_ligada(pc.estado().rede));
}

}  // namespace
}  // namespace quelmo::testes
