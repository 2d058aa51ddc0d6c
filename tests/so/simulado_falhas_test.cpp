// Fault rules: the named operation fails with the chosen code exactly as many times as the rule says,
// only for its targets, shared by every program on the machine; hangs and other output for tools.
#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

#include "base/textos.hpp"
#include "so/plataforma.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado_comum.hpp"
#include "../comum/esperar_no_relogio.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using namespace std::chrono_literals;

using so::Raiz;

// Each row pairs an operation that the rule's target covers with a near miss. The near miss runs
// first, while the rule still has its full count, so a rule that counted calls outside its target
// would run out too early and fail the loop that follows.
TEST(FalhasSimuladas, FalhaExatamenteAsVezesDaRegraSoNosAlvosDela) {
  struct Caso {
    const char* nome;
    sim::RegraDeFalha regra;
    // Both functions return the code of the operation named by the rule. Setup calls inside them
    // go through operations the rule does not name, so they do not use up its count, and their
    // results are dropped.
    std::function<so::CodigoDoSo(so::Plataforma&)> no_alvo;
    std::function<so::CodigoDoSo(so::Plataforma&)> fora_do_alvo;
  };
  auto regra = [](const char* op, const char* alvo, so::CodigoDoSo c, std::uint32_t vezes) {
    sim::RegraDeFalha r;
    r.operacao = op;
    r.alvo = alvo;
    r.efeito.codigo = c;
    r.vezes = vezes;
    return r;
  };
  // Registry targets are matched as root, key and value joined by backslashes, without regard to
  // case: the pattern hkcu\software\x\* catches value v of HKCU and Software\X.
  const Caso casos[] = {
      {"registro.gravar em HKCU\\Software\\X", regra("registro.gravar", R"(hkcu\software\x\*)", so::ERRO_ACESSO_NEGADO, 2),
       [](so::Plataforma& p) {
         (void)p.registro->criar_chave(Raiz::HKCU, R"(Software\X)");
         return codigo_de(p.registro->gravar(Raiz::HKCU, R"(Software\X)", "v", sim::valor_dword(1)));
       },
       [](so::Plataforma& p) {
         // This write is seen as HKCU\Software\v, which lacks the X level of the pattern, so the
         // rule leaves it alone.
         return codigo_de(p.registro->gravar(Raiz::HKCU, "Software", "v", sim::valor_dword(1)));
       }},
      {"registro.ler de um valor", regra("registro.ler", R"(HKLM\SOFTWARE\*\CurrentBuild)", so::ERRO_ARQUIVO_NAO_ENCONTRADO, 1),
       [](so::Plataforma& p) {
         // The * in the middle of the target spans several key levels here: it stands for
         // Microsoft\Windows NT\CurrentVersion, backslashes included.
         return codigo_de(p.registro->ler(Raiz::HKLM, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)", "CurrentBuild"));
       },
       [](so::Plataforma& p) {
         return codigo_de(p.registro->ler(Raiz::HKLM, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)", "UBR"));
       }},
      {"arquivos.* com violação de compartilhamento", regra("arquivos.*", R"(C:\Users\jogador\*.json)", so::ERRO_VIOLACAO_DE_COMPARTILHAMENTO, 3),
       [](so::Plataforma& p) { return codigo_de(p.arquivos->escrever(R"(C:\Users\jogador\a.json)", "{}")); },
       [](so::Plataforma& p) { return codigo_de(p.arquivos->escrever(R"(C:\Users\jogador\a.txt)", "x")); }},
      {"arquivos.renomear pelo destino", regra("arquivos.renomear", "*destino.txt", so::ERRO_ACESSO_NEGADO, 1),
       [](so::Plataforma& p) {
         (void)p.arquivos->escrever(R"(C:\Users\jogador\origem.txt)", "x");
         // The rule names only the destination, and the source path does not match it. The source
         // is written again before each try, so the call after the failure still has a file to
         // rename.
         return codigo_de(p.arquivos->renomear(R"(C:\Users\jogador\origem.txt)", R"(C:\Users\jogador\destino.txt)", true));
       },
       [](so::Plataforma& p) {
         (void)p.arquivos->escrever(R"(C:\Users\jogador\b.txt)", "x");
         return codigo_de(p.arquivos->renomear(R"(C:\Users\jogador\b.txt)", R"(C:\Users\jogador\c.txt)", true));
       }},
      {"processo.iniciar: ferramenta ausente", regra("processo.iniciar", "powershell.exe", so::ERRO_ARQUIVO_NAO_ENCONTRADO, 2),
       [](so::Plataforma& p) {
         so::PedidoDeProcesso pedido;
         pedido.programa = kPowershell;
         // The target is a bare program name, while the request carries a full path. Once the rule
         // is used up, a start without arguments must give ERRO_OK: this code tells whether the
         // child started, not how it ended.
         return codigo_de(p.processos->iniciar(pedido));
       },
       [](so::Plataforma& p) {
         so::PedidoDeProcesso pedido;
         pedido.programa = R"(C:\Program Files\PowerShell\7\pwsh.exe)";
         return codigo_de(p.processos->iniciar(pedido));
       }},
      {"processo.iniciar com os argumentos", regra("processo.iniciar", "powercfg.exe /setactive *", so::ERRO_ACESSO_NEGADO, 2),
       [](so::Plataforma& p) {
         so::PedidoDeProcesso pedido;
         pedido.programa = R"(C:\Windows\System32\powercfg.exe)";
         // A process target can go on past the program name: the arguments follow it, separated by
         // spaces, so the GUID here is what the final * matches.
         pedido.argumentos = {"/setactive", "381b4222-f694-41f0-9685-ff5bb260df2e"};
         return codigo_de(p.processos->iniciar(pedido));
       },
       [](so::Plataforma& p) {
         so::PedidoDeProcesso pedido;
         pedido.programa = R"(C:\Windows\System32\powercfg.exe)";
         // Same program, other argument: this start must work, which shows that the argument part
         // of the target is compared too.
         pedido.argumentos = {"/list"};
         return codigo_de(p.processos->iniciar(pedido));
       }},
      {"controle.definir_prioridade por nome", regra("controle.definir_prioridade", "discord.exe", so::ERRO_ACESSO_NEGADO, 2),
       [](so::Plataforma& p) {
         // The call is given a pid, but the rule is written with the process name; the machine has
         // to look up the name, and discord.exe matches Discord.exe.
         return codigo_de(p.controle->definir_prioridade(pid_de(p, "Discord.exe"), so::PRIORIDADE_ALTA));
       },
       [](so::Plataforma& p) {
         return codigo_de(p.controle->definir_prioridade(pid_de(p, "chrome.exe"), so::PRIORIDADE_ALTA));
       }},
      {"sistema.criar_mutex", regra("sistema.criar_mutex", "Local\\QUELMO*", so::ERRO_ACESSO_NEGADO, 1),
       [](so::Plataforma& p) { return codigo_de(p.sistema->criar_mutex("Local\\QUELMO-1")); },
       [](so::Plataforma& p) { return codigo_de(p.sistema->criar_mutex("Global\\Outro")); }},
      // The clock's failing reads fail, any effect giving nothing (told here as the rule's code).
      {"relogio.qpc do contador", regra("relogio.qpc", "contador", so::ERRO_ACESSO_NEGADO, 2),
       [](so::Plataforma& p) { return p.relogio->ler_qpc() ? so::ERRO_OK : so::ERRO_ACESSO_NEGADO; },
       [](so::Plataforma& p) {
         return p.relogio->ler_qpc_frequencia() == p.relogio->qpc_frequencia() ? so::ERRO_OK : so::ERRO_ACESSO_NEGADO;
       }},
      {"relogio.qpc da frequência", regra("relogio.qpc", "frequencia", so::ERRO_ACESSO_NEGADO, 1),
       [](so::Plataforma& p) { return p.relogio->ler_qpc_frequencia() ? so::ERRO_OK : so::ERRO_ACESSO_NEGADO; },
       [](so::Plataforma& p) {
         // The counter can move between calls, so the reading cannot be compared with one fixed
         // number. It is held between two plain qpc() readings instead, with equality allowed at
         // both ends.
         const auto antes = p.relogio->qpc();
         const auto lido = p.relogio->ler_qpc();
         return lido && *lido >= antes && *lido <= p.relogio->qpc() ? so::ERRO_OK : so::ERRO_ACESSO_NEGADO;
       }},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // A new machine for each row keeps one rule's remaining count from reaching the next.
    auto pc = sim::MaquinaDeTeste().falha(c.regra).criar();
    auto& p = *pc.plataforma;
    EXPECT_EQ(c.fora_do_alvo(p), so::ERRO_OK);
    for (std::uint32_t i = 0; i < c.regra.vezes; ++i) EXPECT_EQ(c.no_alvo(p), c.regra.efeito.codigo) << "vez " << i + 1;
    // One call more than the count has to succeed. This also proves that the action works by
    // itself, so the failures above came from the rule and not from a bad path or a missing
    // process.
    EXPECT_EQ(c.no_alvo(p), so::ERRO_OK) << "a regra devia ter acabado";
    // A rule whose count reaches zero is taken out of the machine's state, not kept with a zero,
    // since zero means no limit.
    EXPECT_TRUE(pc.maquina->copia().falhas.empty());
  }
}

TEST(FalhasSimuladas, RegraSemContagemFalhaSempre) {
  // A count of 0 means that the rule does not run out. The wildcard in the operation covers
  // subchaves, whose target is the path of the key itself.
  auto pc = sim::MaquinaDeTeste().falha("registro.*", "HKCU\\Software", so::ERRO_ACESSO_NEGADO, 0).criar();
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(codigo_de(pc.plataforma->registro->subchaves(Raiz::HKCU, "Software")), so::ERRO_ACESSO_NEGADO);
  // After five failures the rule is still in place, unlike a counted one, which is removed with
  // its last failure.
  EXPECT_EQ(pc.maquina->copia().falhas.size(), 1u);
}

// A rule that lets the first matching calls through fails only from the chosen one on (a capture of
// the fourth round, not of the first); calls off its target do not count; the rule keeps its
// remaining count in the machine's folder.
TEST(FalhasSimuladas, RegraQueDeixaPassarAsPrimeirasFalhaNaEscolhida) {
  sim::RegraDeFalha r;
  r.operacao = "registro.ler";
  r.alvo = R"(HKLM\SOFTWARE\*\UBR)";
  r.efeito.codigo = so::ERRO_SEM_MEMORIA;
  r.vezes = 1;
  // Three matching calls pass before the single failure, so of six UBR reads only the fourth fails
  // and the last two pass again.
  r.depois = 3;
  auto pc = sim::MaquinaDeTeste().falha(r).criar();
  auto ler = [&](const char* valor) {
    return codigo_de(pc.plataforma->registro->ler(Raiz::HKLM, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)", valor));
  };
  std::vector<bool> falhou;
  for (int i = 0; i < 6; ++i) {
    // This read misses the target and must not use up depois. If it did, each round would take two
    // from the count of 3 and the UBR read of the second round would already fail.
    EXPECT_NE(ler("CurrentBuild"), so::ERRO_SEM_MEMORIA);
    falhou.push_back(ler("UBR") == so::ERRO_SEM_MEMORIA);
    if (i == 1) {
      // Opening the folder a second time reads what has been stored: two matching reads have gone
      // by, so 3 - 2 = 1 is left to let through.
      auto outra = sim::abrir_maquina(pc.pasta);
      ASSERT_TRUE(outra);
      ASSERT_EQ((*outra)->copia().falhas.size(), 1u);
      EXPECT_EQ((*outra)->copia().falhas[0].depois, 1u);
    }
  }
  EXPECT_EQ(falhou, (std::vector<bool>{false, false, false, true, false, false}));
}

TEST(FalhasSimuladas, AContagemEDaMaquinaInteiraMesmoComVariosProgramas) {
  constexpr std::uint32_t kVezes = 7;
  auto pc = sim::MaquinaDeTeste().falha("registro.ler", "*", so::ERRO_SEM_MEMORIA, kVezes).criar();
  // A second machine object on the same folder plays the part of another program, so the count has
  // to be kept in what both share and not in either object's memory.
  auto outra = sim::abrir_maquina(pc.pasta);
  ASSERT_TRUE(outra);
  sim::OpcoesDaPlataforma o;
  o.processo_proprio = false;
  auto p2 = sim::plataforma_simulada(*outra, o);
  std::atomic<std::uint32_t> falhas{0};
  auto ler_muito = [&](so::Plataforma& p) {
    for (int i = 0; i < 20; ++i)
      if (codigo_de(p.registro->ler(Raiz::HKLM, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)", "UBR")) ==
          so::ERRO_SEM_MEMORIA)
        ++falhas;
  };
  // Two threads use the first platform and one uses the second, so calls race both within one
  // machine object and between two. Together they make 3 x 20 = 60 reads, far more than the 7
  // failures to be handed out.
  std::thread t1([&] { ler_muito(*pc.plataforma); });
  std::thread t2([&] { ler_muito(*p2); });
  ler_muito(*pc.plataforma);
  t1.join();
  t2.join();
  // If two callers could take the same remaining failure, the total would rise above 7; a lost one
  // would leave it below.
  EXPECT_EQ(falhas.load(), kVezes);
}

TEST(FalhasSimuladas, TravarSeguraAOperacaoAteSerLiberada) {
  sim::RegraDeFalha r;
  r.operacao = "registro.ler";
  // No target is set, and the rule still catches the read below: a rule without one applies to the
  // operation as a whole.
  r.efeito.tipo = sim::EfeitoDeFalha::Tipo::Travar;
  r.vezes = 1;
  auto pc = sim::MaquinaDeTeste().falha(r).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // The launch policy matters: a deferred task would start only inside get(), after the release,
  // and would find nobody to let it go.
  auto lendo = std::async(std::launch::async, [&] {
    return codigo_de(pc.plataforma->registro->ler(Raiz::HKCU, "Software", "x"));
  });
  // The machine's time moves only once every thread waits: past this moment the read is held, not
  // merely slow to start, so the release below cannot come before it and be missed.
  EXPECT_FALSE(teste::ate_no_relogio([&] { return lendo.wait_for(0s) == std::future_status::ready; }, 10ms));
  pc.maquina->liberar_travamentos();
  // A released call does not go on to read the value; it comes back with the timeout code.
  EXPECT_EQ(lendo.get(), so::ERRO_TEMPO_ESGOTADO);
}

TEST(FalhasSimuladas, FerramentaTravadaSoAcabaQuandoMorta) {
  sim::RegraDeFalha r;
  r.operacao = "processo.iniciar";
  r.alvo = "powercfg.exe";
  // For processo.iniciar the hang falls on the child and not on the call: the start returns a
  // process at once, and that process does not end by itself.
  r.efeito.tipo = sim::EfeitoDeFalha::Tipo::Travar;
  auto pc = sim::MaquinaDeTeste().falha(r).criar();
  so::PedidoDeProcesso pedido;
  pedido.programa = R"(C:\Windows\System32\powercfg.exe)";
  auto f = pc.plataforma->processos->iniciar(pedido);
  ASSERT_TRUE(f) << f.error();
  // An empty result means that the child was still running when the 30 seconds ran out.
  EXPECT_EQ((*f)->esperar(30s), std::nullopt);
  (*f)->matar_arvore();
  // The killed tool reports exit code 1, and the empty read below shows that it wrote nothing
  // before.
  EXPECT_EQ((*f)->esperar(kSemPressa), std::optional<std::uint32_t>(1));
  EXPECT_EQ((*f)->ler_saida(), "");
}

TEST(FalhasSimuladas, OutraSaidaDaFerramentaNoCodigoDePaginaDoConsole) {
  const struct {
    const char* idioma;
    // The text contains ã, which code page 850 has and 437 lacks, so the two languages must give
    // different bytes.
    std::string esperado;
  } casos[] = {
      {"pt-BR", base::para_cp850("Acesso negado: configuração inválida\r\n")},
      {"en-US", base::para_cp437("Acesso negado: configuração inválida\r\n")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.idioma);
    sim::RegraDeFalha r;
    r.operacao = "processo.iniciar";
    // The target may also be a full path. It is spelled in another case than the request below,
    // and both must name the same program.
    r.alvo = R"(C:\Windows\System32\chkdsk.exe)";
    r.efeito.tipo = sim::EfeitoDeFalha::Tipo::Saida;
    r.efeito.saida = "Acesso negado: configuração inválida\r\n";
    r.efeito.codigo_de_saida = 5;
    r.vezes = 1;
    auto pc = sim::MaquinaDeTeste().idioma(c.idioma).falha(r).criar();
    so::PedidoDeProcesso pedido;
    pedido.programa = R"(C:\WINDOWS\system32\CHKDSK.EXE)";
    auto f = pc.plataforma->processos->iniciar(pedido);
    ASSERT_TRUE(f) << f.error();
    std::string saida;
    // Output comes in pieces of any size, and an empty piece marks its end, so the pieces are
    // joined before comparing.
    for (auto b = (*f)->ler_saida(); !b.empty(); b = (*f)->ler_saida()) saida += b;
    EXPECT_EQ(saida, c.esperado);
    // The raw UTF-8 text must not come through. Without this check, conversions that returned
    // their input unchanged would let the comparison above pass.
    EXPECT_NE(saida, "Acesso negado: configuração inválida\r\n");
    EXPECT_EQ((*f)->esperar(kSemPressa), std::optional<std::uint32_t>(5));
    // Used up: chkdsk has no stand-in of its own, so it is missing now.
    EXPECT_EQ(codigo_de(pc.plataforma->processos->iniciar(pedido)), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  }
}

TEST(FalhasSimuladas, RegrasFicamGravadasNaPastaDaMaquina) {
  auto pc = sim::MaquinaDeTeste().falha("registro.gravar", "HKLM\\*", so::ERRO_ACESSO_NEGADO, 2).criar();
  ASSERT_EQ(codigo_de(pc.plataforma->registro->gravar(Raiz::HKLM, "SOFTWARE", "x", sim::valor_dword(1))),
            so::ERRO_ACESSO_NEGADO);
  auto outra = sim::abrir_maquina(pc.pasta);
  ASSERT_TRUE(outra);
  const auto falhas = (*outra)->copia().falhas;
  ASSERT_EQ(falhas.size(), 1u);
  // One of the two failures has been spent, so a fresh opening of the folder must find 2 - 1 = 1
  // left, with the rest of the rule unchanged.
  EXPECT_EQ(falhas[0].vezes, 1u);
  EXPECT_EQ(falhas[0].efeito.codigo, so::ERRO_ACESSO_NEGADO);
}

}  // namespace
}  // namespace quelmo::testes
