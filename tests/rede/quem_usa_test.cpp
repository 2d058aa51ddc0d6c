// Who uses the network: rows kept, ordered and cut, the sentence's rules, and a measurement over the
// simulated PC's per-process traffic, with its single-run flag, the administrator text and a session
// left behind by a killed program.
#include <gtest/gtest.h>

#include <thread>

#include "acesso/consumidores_de_rastreamento.hpp"
#include "rede/quem_usa.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::testes {
namespace {

using rede::ProgramaNaRede;
using so::simulado::EstadoDaMaquina;
using so::simulado::MaquinaDeTeste;

TEST(QuemUsa, FraseDoMaisPesado) {
  struct Caso {
    std::vector<ProgramaNaRede> linhas;
    const char* frase;
  } casos[] = {
      {{}, "Nada está usando a internet agora: se o ping está ruim, o problema não é um programa deste PC."},
      {{{"a.exe", 0.02, 0.0299}}, "Nada está usando a internet agora: se o ping está ruim, o problema não é um programa deste PC."},
      {{{"obs64.exe", 1.0, 1.0}},
       "O obs64.exe está enviando 1,0 Mb/s: envio enche a fila do modem e é o que mais sobe o ping. Pause ele durante o jogo."},
      {{{"chrome.exe", 0.9, 6.0}}, "O chrome.exe está baixando 6,0 Mb/s: com a linha cheia, o ping pode subir."},
      {{{"chrome.exe", 0.9, 4.9}}, "Quem mais usa é o chrome.exe, com 5,8 Mb/s: pouco para pesar no jogo."},
      {{{"leve.exe", 0.0, 0.05}}, "Quem mais usa é o leve.exe, com 0,1 Mb/s: pouco para pesar no jogo."},
  };
  for (const auto& c : casos) {
    const auto r = rede::montar_quem_usa(c.linhas);
    EXPECT_EQ(r.frase, c.frase);
    // The length of the measurement is reported even when the list of programs is empty.
    EXPECT_EQ(r.segundos, 5u);
  }
}

TEST(QuemUsa, OitoMaisPesadosEmOrdemEstavel) {
  std::vector<ProgramaNaRede> linhas;
  // Totals repeat every five programs: p4 and p9 reach 0.5 Mb/s, p3 and p8 0.4, down to p0 and p5
  // at 0.1. Each pair is a tie that has to keep its input order, and the cut at eight drops p0 and
  // p5.
  for (int i = 0; i < 10; ++i) linhas.push_back({"p" + std::to_string(i) + ".exe", 0.1 * (i % 5), 0.1});
  linhas.push_back({"zero.exe", 0.0, 0.049});
  const auto r = rede::montar_quem_usa(linhas);
  ASSERT_EQ(r.programas.size(), 8u);
  const std::vector<std::string> esperados = {"p4.exe", "p9.exe", "p3.exe", "p8.exe", "p2.exe", "p7.exe", "p1.exe", "p6.exe"};
  for (std::size_t i = 0; i < esperados.size(); ++i) EXPECT_EQ(r.programas[i].programa, esperados[i]) << i;
}

class MedidaDeQuemUsa : public ::testing::Test {
 protected:
  // A slower clock keeps the start and stop of the session a small share of the five seconds.
  void usar(MaquinaDeTeste m, double fator = 20) {
    // Without this reset, make_unique would build the new guard while the old one was still alive,
    // since the assignment destroys the old one last. RecusasDoWindows calls this once per case,
    // so the guards would overlap there.
    guarda_.reset();
    pc_ = m.fator_do_relogio(fator).criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
  }
  static MaquinaDeTeste com_trafego() {
    return MaquinaDeTeste()
        .processo("chrome.exe")
        .processo("chrome.exe")
        .processo("chrome.exe")
        .com([](EstadoDaMaquina& e) {
          // The process list does not name the kernel here.
          std::erase_if(e.processos, [](const auto& p) { return p.pid == 4; });
          // Rows give name, pid, sent and received. Discord.exe adds up to 0.02 Mb/s, too little
          // to be listed. The last two rows have only a pid, and neither pid is in the process
          // list, so their names must come from somewhere else.
          e.rede.trafego = {{"chrome.exe", 0, 0.9, 6.0}, {"Discord.exe", 0, 0.005, 0.015}, {"", 4, 0.01, 0.2},
                            {"", 777777, 0.3, 0.0}};
        });
  }
  // Declared before the guard so that it is destroyed after it: members go in reverse order, and
  // the guard was built on this PC's platform.
  so::simulado::MaquinaPronta pc_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

TEST_F(MedidaDeQuemUsa, UmaLinhaPorProgramaComOsProcessosSomados) {
  usar(com_trafego(), 2);
  const auto r = rede::medir_quem_usa();
  ASSERT_TRUE(r) << r.error();
  ASSERT_GE(r->programas.size(), 1u);
  const auto& chrome = r->programas[0];
  EXPECT_EQ(chrome.programa, "chrome.exe");
  // The tolerance absorbs the time spent starting and stopping the session, which makes the
  // measured interval differ slightly from the nominal one.
  EXPECT_NEAR(chrome.recebe_mbps, 6.0, 0.04);
  EXPECT_NEAR(chrome.envio_mbps, 0.9, 0.02);
  EXPECT_EQ(r->frase, "O chrome.exe está baixando 6,0 Mb/s: com a linha cheia, o ping pode subir.");
  std::vector<std::string> nomes;
  for (const auto& p : r->programas) nomes.push_back(p.programa);
  // Ordered by total: 6.9, 0.3 and 0.21 Mb/s. Pid 4 gets a fixed label, an unknown pid shows its
  // number, and Discord.exe is absent.
  EXPECT_EQ(nomes, (std::vector<std::string>{"chrome.exe", "processo 777777", "Windows (sistema)"}));
  EXPECT_FALSE(rede::medindo_rede.load());
  EXPECT_FALSE(acesso::tirar_bytes_por_processo());  // the table is put away between measurements
  // The session is gone: the next one starts cleanly.
  EXPECT_TRUE(rede::medir_quem_usa());
}

TEST_F(MedidaDeQuemUsa, UmaDeCadaVez) {
  usar(com_trafego());
  // The first run occupies its own thread, and the loop below waits for its flag, so the second
  // call lands inside that measurement.
  std::thread primeira([] { EXPECT_TRUE(rede::medir_quem_usa()); });
  while (!rede::medindo_rede.load()) std::this_thread::yield();
  const auto segunda = rede::medir_quem_usa();
  ASSERT_FALSE(segunda);
  EXPECT_EQ(segunda.error(), "Já estou medindo a rede: espere terminar.");
  EXPECT_TRUE(rede::medindo_rede.load());  // the refusal leaves the first run's flag alone
  primeira.join();
  EXPECT_FALSE(rede::medindo_rede.load());
}

// Each case stops the measurement at a later step: rights, starting the session, enabling events,
// opening them for reading. The last two fail with a session already started, so the error path
// has to close it as well as lower the flag.
TEST_F(MedidaDeQuemUsa, RecusasDoWindows) {
  struct Caso {
    MaquinaDeTeste maquina;
    const char* erro;
  } casos[] = {
      {com_trafego().elevado(false), "Para ver quem usa a internet, abra o QUELMO como administrador."},
      {com_trafego().falha("rastreamento.iniciar", "QUELMO-Rede", so::ERRO_JA_EXISTE),
       "Uma medição de rede anterior ficou presa: reinicie o PC e tente de novo."},
      {com_trafego().falha("rastreamento.iniciar", "QUELMO-Rede", 1450), "O Windows não deixou medir a rede (código 1450)."},
      {com_trafego().falha("rastreamento.habilitar", "QUELMO-Rede", 87), "O Windows não deixou escutar a rede (código 87)."},
      {com_trafego().falha("rastreamento.abrir", "QUELMO-Rede", 5), "Não consegui ler os eventos de rede (código 5)."},
  };
  for (auto& c : casos) {
    SCOPED_TRACE(c.erro);
    usar(c.maquina);
    const auto r = rede::medir_quem_usa();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.erro);
    EXPECT_FALSE(rede::medindo_rede.load());
    EXPECT_TRUE(pc_.maquina->copia().latencia.sessoes_abertas.empty());  // no session left behind
  }
}

TEST_F(MedidaDeQuemUsa, SessaoDeixadaPorUmProgramaMortoEParadaAntes) {
  usar(com_trafego());
  // What a program killed mid-measurement leaves: its session, still running.
  ASSERT_TRUE(so::rastreamento().iniciar_sessao("QUELMO-Rede", {}));
  // Shows that the simulated PC refuses a second session of the same name, so the measurement
  // below can succeed only by stopping the leftover first.
  EXPECT_EQ(so::rastreamento().iniciar_sessao("QUELMO-Rede", {}).error(), so::ERRO_JA_EXISTE);
  const auto r = rede::medir_quem_usa();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->programas.front().programa, "chrome.exe");
}

}  // namespace
}  // namespace quelmo::testes
