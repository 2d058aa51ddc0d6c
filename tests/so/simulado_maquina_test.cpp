// The machine as a folder: several objects and processes on one folder, what a reboot keeps, the
// disk's Windows name rules, the templates and the program's default machine.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "so/plataforma.hpp"
#include "simulado/maquina/estado_json.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/maquina/plataforma_simulada.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using so::Raiz;

// A failed opening is recorded as a test failure with the machine's error text and gives nullptr.
// EXPECT_TRUE does not end the calling test, so a null check stays with the caller.
std::shared_ptr<sim::Maquina> abrir(const std::string& pasta) {
  auto m = sim::abrir_maquina(pasta);
  EXPECT_TRUE(m) << (m ? "" : m.error());
  return m ? *m : nullptr;
}

// For a second platform on a machine that already has one: processo_proprio is off and the other
// options keep their defaults. The QUELMO.exe that the first test looks up by pid is then the
// first platform's.
sim::OpcoesDaPlataforma sem_processo_proprio() {
  sim::OpcoesDaPlataforma o;
  o.processo_proprio = false;
  return o;
}

// An absent value and one that does not decode as a DWORD both read as 0, so a machine nobody has
// incremented starts the count at zero.
std::uint32_t contador(sim::Maquina& m) {
  return m.consultar([](const sim::EstadoDaMaquina& e) {
    const auto* v = sim::ler_valor(e.registro, Raiz::HKCU, "Software", "contador");
    return v ? sim::dword_do_valor(*v).value_or(0) : 0u;
  });
}

// The read and the write share one mudar call. Read with consultar and written in a later mudar,
// two writers could both see 5 and both store 6, and the concurrency test below would come up
// short.
so::ResultadoDoSo<void> incrementar(sim::Maquina& m) {
  return m.mudar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    const auto* v = sim::ler_valor(e.registro, Raiz::HKCU, "Software", "contador");
    const auto n = v ? sim::dword_do_valor(*v).value_or(0) : 0u;
    sim::definir_valor(e.registro, Raiz::HKCU, "Software", "contador", sim::valor_dword(n + 1));
    return {};
  });
}

// Each write goes through one platform and is read through the other, in both directions, so
// neither object may answer from a state it loaded earlier.
TEST(MaquinaSimulada, DoisObjetosNaMesmaPastaVeemAsMudancasUmDoOutro) {
  auto pc = sim::MaquinaDeTeste().criar();
  auto outra = abrir(pc.pasta);
  ASSERT_TRUE(outra);
  auto p2 = sim::plataforma_simulada(outra, sem_processo_proprio());

  ASSERT_TRUE(pc.plataforma->registro->gravar(Raiz::HKCU, "Software", "de_um", sim::valor_sz("1")));
  // value_or turns a failed read into a default ValorDoRegistro, so a missing value shows up as a
  // failed comparison instead of an access to an empty result.
  EXPECT_EQ(p2->registro->ler(Raiz::HKCU, "Software", "de_um").value_or(so::ValorDoRegistro{}), sim::valor_sz("1"));
  ASSERT_TRUE(p2->registro->gravar(Raiz::HKCU, "Software", "de_dois", sim::valor_sz("2")));
  EXPECT_EQ(pc.plataforma->registro->ler(Raiz::HKCU, "Software", "de_dois").value_or(so::ValorDoRegistro{}),
            sim::valor_sz("2"));
  // The first object's own process is in the table both see.
  const auto pid = pc.plataforma->processos->pid_proprio();
  auto lista = p2->informacao->processos();
  ASSERT_TRUE(lista);
  EXPECT_TRUE(std::any_of(lista->begin(), lista->end(),
                          [&](const so::InformacaoDeProcesso& i) { return i.pid == pid && i.nome == "QUELMO.exe"; }));
}

// Three writers add 40 each: a forked child, a thread with an object of its own and the main
// thread. The total must be 120, and a single lost read-modify-write leaves it lower.
TEST(MaquinaSimulada, MudancasConcorrentesDeObjetosEProcessosDiferentesNaoSePerdem) {
  auto pc = sim::MaquinaDeTeste().criar();
  constexpr int kPorEscritor = 40;
  // A forked process changes the machine alongside two objects of this one.
  const pid_t filho = ::fork();
  ASSERT_GE(filho, 0);
  // The fork comes before the std::thread is started. A child gets only the calling thread, so a
  // lock held by another thread at that moment would stay locked in the child.
  if (filho == 0) {
    auto m = sim::abrir_maquina(pc.pasta);
    // _exit leaves the child at once, without running the exit handlers and static destructors
    // inherited from the test program. Code 3 means the opening failed and 4 that an increment
    // did.
    if (!m) ::_exit(3);
    for (int i = 0; i < kPorEscritor; ++i)
      if (!incrementar(**m)) ::_exit(4);
    ::_exit(0);
  }
  auto outra = abrir(pc.pasta);
  std::thread t([&] {
    for (int i = 0; i < kPorEscritor; ++i) EXPECT_TRUE(incrementar(*outra));
  });
  for (int i = 0; i < kPorEscritor; ++i) EXPECT_TRUE(incrementar(*pc.maquina));
  t.join();
  int status = 0;
  ASSERT_EQ(::waitpid(filho, &status, 0), filho);
  // WEXITSTATUS has a meaning only for a child that ended by itself, so a child killed by a signal
  // must stop the test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(contador(*pc.maquina), 3u * kPorEscritor);
  // A newly opened object has no earlier state of its own, so this total comes from what the
  // folder holds.
  EXPECT_EQ(contador(*abrir(pc.pasta)), 3u * kPorEscritor);
}

// An entry is tied to a host process by pid and start time together. The two planted here fail in
// different ways: 7000 names a process that has ended, 7004 a live pid with the wrong start.
TEST(MaquinaSimulada, OProcessoDeUmProgramaMortoSaiDaTabelaNaProximaLeitura) {
  const pid_t morto = ::fork();
  if (morto == 0) ::_exit(0);
  // Waiting reaps the child. Until then it would remain as a zombie and its pid would still name a
  // process on the host.
  ASSERT_EQ(::waitpid(morto, nullptr, 0), morto);
  auto pc = sim::MaquinaDeTeste()
                .com([&](sim::EstadoDaMaquina& e) {
                  sim::ProcessoSimulado p;
                  p.pid = 7000;
                  p.nome = "QUELMO.exe";
                  p.pid_hospedeiro = static_cast<std::uint32_t>(morto);
                  p.inicio_hospedeiro = 12345;
                  e.processos.push_back(p);
                  // Same host pid as this test but another start: the pid was taken again by another process.
                  p.pid = 7004;
                  p.pid_hospedeiro = static_cast<std::uint32_t>(::getpid());
                  // A check by pid alone would find this test running and keep 7004.
                  p.inicio_hospedeiro = 1;
                  e.processos.push_back(p);
                })
                .criar();
  // Only entries with a host pid are collected, so simulated programs that stand for no host
  // process do not count.
  const auto pids = pc.maquina->consultar([](const sim::EstadoDaMaquina& e) {
    std::vector<std::uint32_t> r;
    for (const auto& p : e.processos)
      if (p.pid_hospedeiro) r.push_back(p.pid);
    return r;
  });
  // The one-element list proves two things at once: both planted entries are gone, and the
  // platform's own entry, whose host process is this running test, was kept.
  EXPECT_EQ(pids, std::vector<std::uint32_t>{pc.plataforma->processos->pid_proprio()});
}

// copia() gives one snapshot before the restart and one after it, and most checks compare the two.
// The platform p is kept across reiniciar, so it must answer from the restarted machine without
// being built again.
TEST(MaquinaSimulada, ReiniciarDerrubaProcessosEUptimeEGuardaOResto) {
  auto pc = sim::MaquinaDeTeste()
                .processo("cs2.exe", R"(D:\Jogos\cs2.exe)")
                .valor(Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Services\SysMain)", "Start", sim::valor_dword(4))
                .valor(Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Services\XblGameSave)", "Start", sim::valor_dword(2))
                .criar();
  auto& p = *pc.plataforma;
  ASSERT_TRUE(p.arquivos->escrever(R"(C:\Users\jogador\fica.txt)", "arquivo"));
  const auto antes = pc.maquina->copia();
  const auto ligado_antes = p.sistema->tempo_ligado_ms();
  ASSERT_GE(ligado_antes, 3'600'000u);  // the templates' machines have been on for an hour

  ASSERT_TRUE(pc.maquina->reiniciar());
  const auto depois = pc.maquina->copia();

  EXPECT_EQ(depois.inicializacoes, antes.inicializacoes + 1);
  // The hour of uptime required above gives this comparison room: a machine on for only moments
  // could read much the same after its restart.
  EXPECT_LT(p.sistema->tempo_ligado_ms(), ligado_antes);
  // The pointer leads into the state passed in, so it holds only while antes or depois lives. With
  // several processes of one name the first is returned.
  auto por_nome = [](const sim::EstadoDaMaquina& e, std::string_view nome) -> const sim::ProcessoSimulado* {
    for (const auto& q : e.processos)
      if (q.nome == nome) return &q;
    return nullptr;
  };
  for (const char* caiu : {"cs2.exe", "Discord.exe", "chrome.exe", "QUELMO.exe"}) {
    SCOPED_TRACE(caiu);
    // The name has to be there before the restart, or its absence afterwards would prove nothing.
    EXPECT_NE(por_nome(antes, caiu), nullptr);
    EXPECT_EQ(por_nome(depois, caiu), nullptr);
  }
  // What Windows starts at boot is back, with new pids; the kernel keeps pid 4.
  ASSERT_NE(por_nome(depois, "explorer.exe"), nullptr);
  EXPECT_NE(por_nome(depois, "explorer.exe")->pid, por_nome(antes, "explorer.exe")->pid);
  EXPECT_EQ(por_nome(depois, "explorer.exe")->inicio_utc_ns, depois.inicializado_utc_ns);
  // The parent must be the new explorer.exe. A parent pid carried over from before the restart
  // would name a process that is gone.
  EXPECT_EQ(por_nome(depois, "Steam.exe")->pai, por_nome(depois, "explorer.exe")->pid);
  EXPECT_EQ(por_nome(depois, "System")->pid, 4u);
  // Services follow their start types.
  auto rodando = [&](std::string_view nome) {
    for (const auto& s : depois.servicos)
      if (s.nome == nome) return s.em_execucao;
    // Returning false alone would let the EXPECT_FALSE checks pass for a service that is missing
    // from the list or misspelt here.
    ADD_FAILURE() << nome;
    return false;
  };
  // In Windows a Start of 4 is disabled and 2 is automatic, so the two values written above decide
  // these results. wuauserv gets no value in this test and follows the template.
  EXPECT_FALSE(rodando("SysMain"));
  EXPECT_TRUE(rodando("XblGameSave"));
  EXPECT_FALSE(rodando("wuauserv"));
  // Files, the registry and the machine's settings stay.
  EXPECT_EQ(p.arquivos->ler(R"(C:\Users\jogador\fica.txt)").value_or("?"), "arquivo");
  EXPECT_EQ(p.registro->ler(Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Services\SysMain)", "Start")
                .value_or(so::ValorDoRegistro{}),
            sim::valor_dword(4));
  EXPECT_EQ(depois.elevado, antes.elevado);
  EXPECT_EQ(depois.windows.build, antes.windows.build);
}

TEST(MaquinaSimulada, OTempoNaoVoltaEntreUmaAberturaEOutra) {
  // A new machine's first date is the host's: a day past it is a saved date the host cannot reach.
  const std::int64_t amanha =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count() +
      std::int64_t{86'400} * 1'000'000'000;
  auto pc = sim::MaquinaDeTeste().com([&](sim::EstadoDaMaquina& e) { e.ultimo_utc_ns = amanha; }).criar();
  // A clock taken from the host alone would read about a day less than the saved date and fail
  // here.
  EXPECT_GE(pc.plataforma->relogio->utc_ns(), amanha);
  ASSERT_TRUE(pc.plataforma->registro->gravar(Raiz::HKCU, "Software", "x", sim::valor_dword(1)));
  const auto visto = pc.maquina->consultar([](const sim::EstadoDaMaquina& e) { return e.ultimo_utc_ns; });
  EXPECT_GE(visto, amanha);
  // The reopened machine must start no earlier than the time the first one had stored, even though
  // the host's clock is still behind it.
  EXPECT_GE(abrir(pc.pasta)->agora_utc_ns(), visto);
}

// A process that ended between writing maquina.json.tmp and its rename (a program's exit cut its
// change) left that change beside the file: the next opening puts it in place when it is whole, as
// Windows replays its registry's log, and drops it when it was cut short or is older than the file.
TEST(MaquinaSimulada, UmaMudancaInterrompidaEPostaNoLugarNaAberturaSeEstiverInteira) {
  auto pc = sim::MaquinaDeTeste().criar();
  // The counter stands at 1 in maquina.json, so a change taken from the temporary file shows as 2
  // and one dropped leaves the earlier number.
  ASSERT_TRUE(incrementar(*pc.maquina));
  const std::string temporario = pc.pasta + "/maquina.json.tmp";
  auto escrever = [&](const std::string& texto) {
    // The stream closes when the lambda returns, so the whole text is on disk before the machine
    // is opened.
    std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
    f << texto;
  };
  // Gives the text of a complete state that differs from the current one in the counter and in
  // geracao, which moves by passo. The signed casts let a passo of -1 lower the unsigned number.
  auto com_contador = [&](std::uint32_t n, std::int64_t passo) {
    auto e = pc.maquina->copia();
    sim::definir_valor(e.registro, Raiz::HKCU, "Software", "contador", sim::valor_dword(n));
    e.geracao = static_cast<std::uint64_t>(static_cast<std::int64_t>(e.geracao) + passo);
    return sim::estado_para_texto(e);
  };
  // The cases run in order on one folder, but their texts are all built before the first opening.
  // With G as geracao at that point, the first carries G + 1 and is put in place, giving 2. The
  // second is cut to 200 characters and the third carries G - 1, so their 3 and 4 must not appear
  // and 2 stays.
  const struct {
    const char* nome;
    std::string temporario;
    std::uint32_t contador;
  } casos[] = {
      {"inteira", com_contador(2, 1), 2},
      {"cortada no meio", com_contador(3, 1).substr(0, 200), 2},
      {"mais velha que o arquivo", com_contador(4, -1), 2},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    escrever(c.temporario);
    auto m = abrir(pc.pasta);
    ASSERT_TRUE(m);
    EXPECT_EQ(contador(*m), c.contador);
    // Taken or dropped, the temporary has to be gone, or the next opening would weigh it again.
    EXPECT_FALSE(fs::exists(temporario));
  }
}

TEST(MaquinaSimulada, ODiscoResolveNomesSemCaixaEGuardaAGrafiaDoArquivo) {
  auto pc = sim::MaquinaDeTeste().criar();
  auto& a = *pc.plataforma->arquivos;
  ASSERT_TRUE(a.criar_pastas(R"(C:\Users\jogador\AppData\Roaming\Brevane)"));
  ASSERT_TRUE(a.escrever(R"(C:\Users\jogador\AppData\Roaming\Brevane\Mudancas.json)", "{}"));
  // Every folder on the way differs in case from what was created, not just the file's name.
  EXPECT_EQ(a.ler(R"(c:\USERS\JOGADOR\appdata\ROAMING\brevane\MUDANCAS.JSON)").value_or("?"), "{}");
  // Writing through another spelling replaces the same file; the stored name stays.
  ASSERT_TRUE(a.escrever(R"(C:\users\Jogador\AppData\Roaming\BREVANE\mudancas.json)", "[]"));
  auto lista = a.listar(R"(C:\Users\jogador\AppData\Roaming\brevane)");
  ASSERT_TRUE(lista);
  // Had the second write gone by its own spelling, a host with case-sensitive names would now hold
  // two files.
  ASSERT_EQ(lista->size(), 1u);
  EXPECT_EQ(lista->front().nome, "Mudancas.json");
  // The bytes live in the machine's folder, drive by drive.
  std::ifstream host(pc.pasta + "/disco/C/Users/jogador/AppData/Roaming/Brevane/Mudancas.json");
  std::string conteudo((std::istreambuf_iterator<char>(host)), {});
  EXPECT_EQ(conteudo, "[]");
  // The lower-case drive letter must land in the folder disco/D checked next.
  EXPECT_TRUE(a.escrever(R"(d:\jogos.txt)", "d"));
  EXPECT_TRUE(fs::exists(pc.pasta + "/disco/D/jogos.txt"));
  // Windows' own tools are there to be found.
  EXPECT_TRUE(a.metadados(R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)"));
}

TEST(MaquinaSimulada, PastasDoSistemaSoSeEscrevemComoAdministrador) {
  // Program FilesX begins like a protected folder but is another one that does not exist. It must
  // give path not found and not access denied, so the protected names have to match as whole
  // folders.
  const struct {
    const char* caminho;
    bool elevado;
    so::CodigoDoSo esperado;
  } casos[] = {
      {R"(C:\Program Files\QUELMO\config.json)", false, so::ERRO_ACESSO_NEGADO},
      {R"(C:\WINDOWS\System32\drivers\etc\hosts)", false, so::ERRO_ACESSO_NEGADO},
      {R"(C:\Program Files (x86)\Steam\x.txt)", false, so::ERRO_ACESSO_NEGADO},
      {R"(C:\Program FilesX\x.txt)", false, so::ERRO_CAMINHO_NAO_ENCONTRADO},
      {R"(C:\Users\jogador\AppData\Local\Temp\x.txt)", false, so::ERRO_OK},
      {R"(C:\Program Files\QUELMO\config.json)", true, so::ERRO_OK},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caminho);
    // Elevation is set while the machine is built, and a machine per row keeps a file written in
    // one row out of the next.
    auto pc = sim::MaquinaDeTeste().elevado(c.elevado).criar();
    auto r = pc.plataforma->arquivos->escrever(c.caminho, "x");
    EXPECT_EQ(r ? so::ERRO_OK : r.error(), c.esperado);
  }
}

TEST(MaquinaSimulada, OsModelosDaoMaquinasCoerentes) {
  const struct {
    const char* modelo;
    bool elevado;
    bool bateria;
    std::uint32_t build;
  } casos[] = {
      {"desktop-gamer", true, false, 22631},
      {"desktop-gamer-sem-admin", false, false, 22631},
      {"notebook", true, true, 26100},
  };
  const auto modelos = sim::listar_modelos();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.modelo);
    EXPECT_NE(std::find(modelos.begin(), modelos.end(), c.modelo), modelos.end());
    auto pc = sim::MaquinaDeTeste(c.modelo).criar();
    auto& p = *pc.plataforma;
    // value_or with the opposite of the expected answer makes a failed query fail the check, where
    // a fixed default would pass for some rows.
    EXPECT_EQ(p.sistema->elevado().value_or(!c.elevado), c.elevado);
    EXPECT_EQ(p.sistema->energia().tem_bateria, c.bateria);
    const auto v = p.sistema->versao();
    EXPECT_EQ(v.build, c.build);
    EXPECT_EQ(v.idioma, "pt-BR");
    // The registry says the same as the version call, as on Windows.
    EXPECT_EQ(p.registro->ler(Raiz::HKLM, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)", "CurrentBuild")
                  .value_or(so::ValorDoRegistro{}),
              sim::valor_sz(std::to_string(c.build)));
    EXPECT_EQ(p.sistema->ambiente("APPDATA").value_or(""), R"(C:\Users\jogador\AppData\Roaming)");
    // The lower-case name is deliberate: environment names on Windows ignore case.
    EXPECT_EQ(p.sistema->ambiente("localappdata").value_or(""), R"(C:\Users\jogador\AppData\Local)");
    EXPECT_EQ(p.processos->pasta_do_sistema(), R"(C:\Windows\System32)");
    EXPECT_EQ(p.processos->executavel_proprio(), R"(C:\Program Files\QUELMO\QUELMO.exe)");
    const auto cpu = p.sistema->processador();
    EXPECT_GT(cpu.logicos, 0u);
    EXPECT_EQ(p.informacao->carga_por_cpu().size(), cpu.logicos);
    EXPECT_EQ(p.sistema->memoria().total_bytes, 32ull << 30);
    auto vols = p.informacao->volumes();
    ASSERT_FALSE(vols.empty());
    EXPECT_EQ(vols.front().raiz, R"(C:\)");
    EXPECT_TRUE(vols.front().sistema);
  }
}

TEST(MaquinaSimulada, ModelosComDefeitoDizemOQueHaDeErrado) {
  // Each row gives a bad document and a piece of the message it must produce, so a refusal for
  // another reason does not pass. 4294967296 is 2 to the 32nd, one more than a DWORD holds, and
  // "abc" has three hex digits, which do not make whole bytes.
  const struct {
    const char* json;
    const char* trecho;
  } casos[] = {
      {R"({"elevado": "sim"})", "elevado"},
      {R"({"registro": {"HKXX\\Software": {}}})", "raiz do registro desconhecida"},
      {R"({"registro": {"HKCU\\Software": {"v": {"tipo": "REG_FOO"}}}})", "tipo desconhecido"},
      {R"({"registro": {"HKCU\\Software": {"v": {"tipo": "REG_DWORD", "numero": 4294967296}}}})", "32 bits"},
      {R"({"registro": {"HKCU\\Software": {"v": {"tipo": "REG_BINARY", "hex": "abc"}}}})", "ímpar"},
      {R"({"falhas": [{"operacao": "x", "efeito": "explodir"}]})", "efeito desconhecido"},
      {R"({"schema_version": 2})", "versão de esquema"},
      {R"({"relogio": {"fator": 0}})", "fator"},
      {R"({"firmware": 3})", "campo $.firmware: esperado um objeto"},
      {"[1, 2]", "não é um objeto"},
      {"{", "JSON inválido"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.json);
    auto r = sim::estado_de_texto(c.json);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(c.trecho), std::string::npos) << r.error();
  }
  const std::string pasta = sim::pasta_temporaria_de_teste() + "/quelmo-modelos-" + std::to_string(::getpid());
  fs::create_directories(pasta);
  // Each unnamed stream closes at the end of its statement, so both files are complete before
  // ler_modelo follows a to b and back to a.
  std::ofstream(pasta + "/a.json") << R"({"baseado_em": "b"})";
  std::ofstream(pasta + "/b.json") << R"({"baseado_em": "a"})";
  auto ciclo = sim::ler_modelo(pasta, "a");
  ASSERT_FALSE(ciclo);
  EXPECT_NE(ciclo.error().find("ciclo"), std::string::npos);
  EXPECT_FALSE(sim::ler_modelo(pasta, "../a"));
  EXPECT_FALSE(sim::ler_modelo(pasta, "nenhum"));
  fs::remove_all(pasta);
}

TEST(MaquinaSimulada, AMaquinaPadraoNasceDoModeloNaPrimeiraVezEDepoisEAMesma) {
  const std::string pasta = sim::pasta_temporaria_de_teste() + "/quelmo-padrao-" + std::to_string(::getpid());
  // A folder left by an earlier run with the same pid would be opened as it is, and the template
  // would not be used.
  fs::remove_all(pasta);
  ::setenv("QUELMO_PC", pasta.c_str(), 1);
  ::setenv("QUELMO_PC_MODELO", "notebook", 1);
  {
    // The platform ends with its block before the next one is created, so the value written here
    // has to come back from the folder.
    auto p = sim::plataforma_padrao();
    ASSERT_TRUE(p) << p.error();
    EXPECT_TRUE((*p)->sistema->energia().tem_bateria);
    ASSERT_TRUE((*p)->registro->gravar(Raiz::HKCU, "Software", "primeira", sim::valor_dword(1)));
  }
  ::setenv("QUELMO_PC_MODELO", "desktop-gamer", 1);  // an existing machine keeps what it is
  {
    auto p = sim::plataforma_padrao();
    ASSERT_TRUE(p) << p.error();
    // The template asked for now is desktop-gamer, which has no battery. Finding one shows that
    // the template counts only when the machine is first made.
    EXPECT_TRUE((*p)->sistema->energia().tem_bateria);
    EXPECT_EQ((*p)->registro->ler(Raiz::HKCU, "Software", "primeira").value_or(so::ValorDoRegistro{}),
              sim::valor_dword(1));
  }
  ::setenv("QUELMO_PC_MODELO", "nao-existe", 1);
  ::setenv("QUELMO_PC", (pasta + "-outra").c_str(), 1);
  // The wrong template needs a folder without a machine to be noticed, hence the second path: the
  // existing machine would open whatever the variable says.
  auto ruim = sim::plataforma_padrao();
  ASSERT_FALSE(ruim);
  EXPECT_NE(ruim.error().find("nao-existe"), std::string::npos);
  ::unsetenv("QUELMO_PC");
  ::unsetenv("QUELMO_PC_MODELO");
  fs::remove_all(pasta);
  fs::remove_all(pasta + "-outra");
  EXPECT_EQ(sim::pasta_padrao_da_maquina(), std::string(std::getenv("HOME")) + "/.quelmo/pc-demo");
}

}  // namespace
}  // namespace quelmo::testes
