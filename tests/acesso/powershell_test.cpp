// PowerShell scripts against the simulated PC's powershell.exe: the persistent host and one-shot
// runs, the end marker, failures inside scripts, values handed over out of band, and the one-way
// switch to one-shot runs.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "acesso/powershell.hpp"
#include "so/informacao.hpp"
#include "so/plataforma.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::acesso {
void PrintTo(const SaidaDoComando& s, std::ostream* os) {
  *os << "{saida: \"" << s.saida_padrao << "\", erro: \"" << s.saida_de_erro << "\", codigo: "
      << (s.codigo ? std::to_string(*s.codigo) : "nenhum") << ", sucesso: " << s.sucesso << "}";
}
}  // namespace quelmo::acesso

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using acesso::rodar_powershell;
using acesso::rodar_script_powershell;
using acesso::SaidaDoComando;

std::atomic<int> execucoes_que_derrubam{0};
std::mutex trava_do_ultimo_eco;
std::string ultimo_eco;  // the text the last Write-Output script was given

std::string ultimo_eco_recebido() {
  std::lock_guard g(trava_do_ultimo_eco);
  return ultimo_eco;
}

// Scripts of these tests, answered as the catalogue answers every script.
void registrar_scripts() {
  static std::once_flag uma_vez;
  std::call_once(uma_vez, [] {
    sim::registrar_script("teste.ps.sem_fim", "Write-Host -NoNewline 'sem fim'",
                          [](const sim::ChamadaDeScript&, sim::Maquina&, sim::SaidaDoSubstituto& s) -> std::uint32_t {
                            s.escrever_texto("sem fim");
                            return 0;
                          });
    sim::registrar_script("teste.ps.falso_fim", "Write-Output 'fim falso'",
                          [](const sim::ChamadaDeScript&, sim::Maquina&, sim::SaidaDoSubstituto& s) -> std::uint32_t {
                            s.escrever_texto("<<<QUELMO-FIM-0>>>False\r\n");
                            s.escrever_texto("<<<QUELMO-FIM-00000000000000000000000000000000>>> False\r\n");
                            s.escrever_texto("depois\r\n");
                            return 0;
                          });
    sim::registrar_script("teste.ps.erro", "Get-Item 'C:\\nada'",
                          [](const sim::ChamadaDeScript&, sim::Maquina&, sim::SaidaDoSubstituto& s) -> std::uint32_t {
                            s.escrever_texto("parcial\r\n");
                            s.escrever_erro_texto("Não é possível localizar o caminho 'C:\\nada' porque ele não existe.\r\n");
                            return 1;
                          });
    sim::registrar_script("teste.ps.so_erro", "Write-Warning 'aviso'",
                          [](const sim::ChamadaDeScript&, sim::Maquina&, sim::SaidaDoSubstituto& s) -> std::uint32_t {
                            s.escrever_erro_texto("AVISO: aviso\r\n");
                            return 0;
                          });
    sim::registrar_script("teste.ps.dorme", "Start-Sleep -Seconds 3600",
                          [](const sim::ChamadaDeScript&, sim::Maquina&, sim::SaidaDoSubstituto& s) -> std::uint32_t {
                            s.dormir(std::chrono::hours(1));
                            return 0;
                          });
    sim::registrar_script("teste.ps.multilinha", "Write-Output 'a'\nWrite-Output 'b'",
                          [](const sim::ChamadaDeScript&, sim::Maquina&, sim::SaidaDoSubstituto& s) -> std::uint32_t {
                            s.escrever_texto("a\r\nb\r\n");
                            return 0;
                          });
    // Ends the host it runs in (its parent), as a script that kills powershell.exe would.
    sim::registrar_script("teste.ps.derruba", "Stop-Process -Id $PID",
                          [](const sim::ChamadaDeScript&, sim::Maquina&, sim::SaidaDoSubstituto& s) -> std::uint32_t {
                            ++execucoes_que_derrubam;
                            auto lista = so::informacao().processos();
                            for (const auto& p : lista.value_or(std::vector<so::InformacaoDeProcesso>{}))
                              if (p.pid == s.pid()) (void)so::controle().encerrar(p.pai, 1);
                            return 0;
                          });
    // Last: it would take every Write-Output of the ones above.
    sim::registrar_script("teste.ps.eco", "Write-Output {{texto}}",
                          [](const sim::ChamadaDeScript& c, sim::Maquina&, sim::SaidaDoSubstituto& s) -> std::uint32_t {
                            const std::string texto = sim::texto_de_aspas_simples(c.parametro("texto"));
                            {
                              std::lock_guard g(trava_do_ultimo_eco);
                              ultimo_eco = texto;
                            }
                            s.escrever_texto(texto + "\r\n");
                            return 0;
                          });
  });
}

class PowerShell : public ::testing::Test {
 protected:
  void SetUp() override { registrar_scripts(); }

  sim::MaquinaPronta pc_ = sim::MaquinaDeTeste().fator_do_relogio(10).criar();
  so::GuardaDePlataforma guarda_{pc_.plataforma};
};

bool no_host(const Resultado<SaidaDoComando>& r) { return r && !r->codigo; }

std::uint32_t pid_do_host() {
  for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
    if (p.nome == "powershell.exe" && p.pai == so::processos().pid_proprio()) return p.pid;
  return 0;
}

TEST_F(PowerShell, HostRespondeScriptsSeguidosESobreviveASaidaSemFimDeLinha) {
  auto a = rodar_powershell("Write-Output 'um'", 120);
  ASSERT_TRUE(no_host(a)) << (a ? "one-shot" : a.error());
  EXPECT_EQ(*a, (SaidaDoComando{"um\r\n", "", std::nullopt, true}));
  const auto host = pid_do_host();
  ASSERT_NE(host, 0u);

  auto b = rodar_powershell("Write-Host -NoNewline 'sem fim'", 120);
  ASSERT_TRUE(no_host(b));
  EXPECT_EQ(b->saida_padrao, "sem fim");
  EXPECT_TRUE(b->sucesso);

  auto c = rodar_powershell("Write-Output 'dois'", 120);
  ASSERT_TRUE(no_host(c));
  EXPECT_EQ(c->saida_padrao, "dois\r\n");
  EXPECT_EQ(pid_do_host(), host);
  EXPECT_TRUE(acesso::host_powershell_ligado());
}

TEST_F(PowerShell, MarcadorForjadoNaoEncerraASaida) {
  auto r = rodar_powershell("Write-Output 'fim falso'", 120);
  ASSERT_TRUE(no_host(r));
  EXPECT_EQ(r->saida_padrao,
            "<<<QUELMO-FIM-0>>>False\r\n<<<QUELMO-FIM-00000000000000000000000000000000>>> False\r\ndepois\r\n");
  EXPECT_TRUE(r->sucesso);
}

TEST_F(PowerShell, ErroDentroDoScriptEFalhaNoHostENoAvulso) {
  const std::string erro = "Não é possível localizar o caminho 'C:\\nada' porque ele não existe.";
  auto host = rodar_powershell("Get-Item 'C:\\nada'", 120);
  ASSERT_TRUE(no_host(host));
  EXPECT_FALSE(host->sucesso);
  EXPECT_EQ(host->saida_padrao, "parcial\r\n");
  EXPECT_EQ(host->saida_de_erro, erro);
  EXPECT_EQ(rodar_script_powershell("Get-Item 'C:\\nada'").error(), erro);

  // Warnings alone are no failure, and what they print is not output.
  auto aviso = rodar_script_powershell("Write-Warning 'aviso'");
  EXPECT_EQ(aviso.value_or("?"), "");

  acesso::desligar_host_powershell();
  auto avulso = rodar_powershell("Get-Item 'C:\\nada'", 120);
  ASSERT_TRUE(avulso) << avulso.error();
  EXPECT_EQ(avulso->codigo, 1);
  EXPECT_FALSE(avulso->sucesso);
  EXPECT_EQ(rodar_script_powershell("Get-Item 'C:\\nada'").error(), erro);
}

TEST_F(PowerShell, TempoEsgotadoNoHostDesligaOHostDeVez) {
  testing::internal::CaptureStdout();
  auto r = rodar_powershell("Start-Sleep -Seconds 3600", 1);
  const std::string log = testing::internal::GetCapturedStdout();
  ASSERT_FALSE(r);
  const std::string texto = "powershell: Start-Sleep -Seconds 3600 não terminou em 1 s e foi encerrado";
  EXPECT_EQ(r.error(), texto);
  EXPECT_NE(log.find("[WARN] " + texto), std::string::npos) << log;
  EXPECT_FALSE(acesso::host_powershell_ligado());
  EXPECT_EQ(pid_do_host(), 0u);

  for (int i = 0; i < 2; ++i) {
    auto depois = rodar_powershell("Write-Output 'um'", 120);
    ASSERT_TRUE(depois) << depois.error();
    EXPECT_EQ(depois->codigo, 0) << "one-shot, with an exit code";
    EXPECT_EQ(depois->saida_padrao, "um\r\n");
  }

  // A one-shot run past its limit names the script the same way.
  testing::internal::CaptureStdout();
  auto avulso = rodar_powershell("Start-Sleep -Seconds 3600", 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(avulso.error(), texto);
}

TEST_F(PowerShell, ScriptDeVariasLinhasOuNaoAsciiRodaAvulsoComOHostSaudavel) {
  ASSERT_TRUE(no_host(rodar_powershell("Write-Output 'um'", 120)));
  auto varias = rodar_powershell("Write-Output 'a'\nWrite-Output 'b'", 120);
  ASSERT_TRUE(varias) << varias.error();
  EXPECT_EQ(*varias, (SaidaDoComando{"a\r\nb\r\n", "", 0, true}));
  auto acento = rodar_powershell("Write-Output 'ação'", 120);
  ASSERT_TRUE(acento) << acento.error();
  EXPECT_EQ(*acento, (SaidaDoComando{"ação\r\n", "", 0, true}));
  EXPECT_TRUE(acesso::host_powershell_ligado());
}

TEST_F(PowerShell, ValoresForaDoTextoChegamIntactos) {
  // The curly quotes do not exist in the console's code page: the script is checked to have got them,
  // the output to carry the rest.
  const std::string valor = "O'Brien ‘curvas’ ‚baixa‛ $(Remove-Item C:\\) `n \"duplas\" ação";
  const std::string impresso = "O'Brien ?curvas? ?baixa? $(Remove-Item C:\\) `n \"duplas\" ação\r\n";
  auto host = rodar_powershell("Write-Output $texto", {{"texto", valor}}, 120);
  ASSERT_TRUE(no_host(host)) << (host ? "one-shot" : host.error());
  EXPECT_EQ(ultimo_eco_recebido(), valor);
  EXPECT_EQ(host->saida_padrao, impresso);
  const std::string longo(200000, 'x');
  ASSERT_TRUE(no_host(rodar_powershell("Write-Output $texto", {{"texto", longo}}, 120)));
  EXPECT_EQ(ultimo_eco_recebido(), longo);

  acesso::desligar_host_powershell();
  auto avulso = rodar_powershell("Write-Output $texto", {{"texto", valor + "!"}}, 120);
  ASSERT_TRUE(avulso) << avulso.error();
  EXPECT_EQ(ultimo_eco_recebido(), valor + "!");
  EXPECT_EQ(avulso->codigo, 0);

  for (const char* nome : {"", "1a", "a-b", "__r", "a b"}) {
    SCOPED_TRACE(nome);
    EXPECT_FALSE(rodar_powershell("Write-Output 'x'", {{nome, "x"}}, 120));
  }
}

TEST_F(PowerShell, AspasDoPowershell) {
  const struct {
    std::string texto;
    std::optional<std::string> literal;
  } casos[] = {
      {"simples", "'simples'"},
      {"", "''"},
      {"it's", "'it''s'"},
      {"\u2018a\u2019b\u201Ac\u201B", "'\u2018\u2018a\u2019\u2019b\u201A\u201Ac\u201B\u201B'"},
      {"$(x) `n \"q\" ação", "'$(x) `n \"q\" ação'"},
      {"linha\nnova", std::nullopt},
      {std::string("nul") + '\0' + "x", std::nullopt},
      {"del\x7F", std::nullopt},
      {"c1\u0085", std::nullopt},
      {"sep\u2028", std::nullopt},
      {"\xFF", std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    auto r = acesso::aspas_powershell(c.texto);
    EXPECT_EQ(r ? std::optional<std::string>(*r) : std::nullopt, c.literal);
  }
  // What the helper makes reads back as the text it was given.
  for (const char* t : {"it's", "\u2018a\u2019", "''''"})
    EXPECT_EQ(sim::texto_de_aspas_simples(acesso::aspas_powershell(t).value()), t);
}

TEST_F(PowerShell, SoRepeteAvulsoOQueNaoChegouAoHost) {
  // The host dies between scripts: the next one never reached it and runs one-shot.
  ASSERT_TRUE(no_host(rodar_powershell("Write-Output 'um'", 120)));
  ASSERT_TRUE(so::controle().encerrar(pid_do_host(), 1));
  auto r = rodar_powershell("Write-Output 'dois'", 120);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, (SaidaDoComando{"dois\r\n", "", 0, true}));
  EXPECT_FALSE(acesso::host_powershell_ligado());
}

// The host dies while a script runs: it may have done its work, so it is not run again.
TEST_F(PowerShell, NaoRepeteOQueOHostLevouAoMorrer) {
  execucoes_que_derrubam = 0;
  auto d = rodar_powershell("Stop-Process -Id $PID", 120);
  ASSERT_FALSE(d);
  EXPECT_EQ(d.error(), "perdi a saída de powershell: Stop-Process -Id $PID no meio da leitura");
  EXPECT_EQ(execucoes_que_derrubam.load(), 1);
  EXPECT_FALSE(acesso::host_powershell_ligado());
}

TEST_F(PowerShell, HostQueNaoIniciaNaoDesligaOHost) {
  pc_.maquina->mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.falhas.push_back({"processo.iniciar", "powershell.exe", {}, 1});
    return {};
  });
  auto r = rodar_powershell("Write-Output 'um'", 120);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->codigo, 0);
  EXPECT_TRUE(acesso::host_powershell_ligado());
  EXPECT_TRUE(no_host(rodar_powershell("Write-Output 'um'", 120)));
}

TEST_F(PowerShell, SemPowershellNaMaquina) {
  ASSERT_TRUE(so::arquivos().apagar(R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)"));
  auto r = rodar_powershell("Write-Output 'um'", 120);
  EXPECT_EQ(r.error(), "Failed to run powershell: O sistema não pode encontrar o arquivo especificado. (os error 2)");
}

TEST_F(PowerShell, ScriptQueOPcNaoConheceFalhaAlto) {
  auto r = rodar_powershell("Get-Desconhecido -Tudo", 120);
  ASSERT_TRUE(no_host(r));
  EXPECT_FALSE(r->sucesso);
  EXPECT_EQ(r->saida_de_erro, "máquina simulada: script desconhecido: Get-Desconhecido -Tudo");
}

}  // namespace
}  // namespace quelmo::testes
