/*
 * Binds the posix back end to the shared contracts and then tests what is its own: path mapping,
 * caseless names, signals, the scaled clock and the system part. The contracts run twice, once on
 * the normal clock and once on one 100 times faster, with shell scripts playing the contract's
 * cases. The later tests use the posix classes directly; those that need files work in a fresh
 * temporary folder, often as the root where C:\x is the host's C/x, so they can check both the
 * answer and the names on disk.
 */
#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <set>
#include <thread>

#include "so/contrato.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "so/posix/caminhos.hpp"
#include "so/posix/erros_posix.hpp"
#include "so/posix/plataforma_posix.hpp"
#include "so/posix/processos_posix.hpp"
#include "so/posix/relogio_escalado.hpp"
#include "so/posix/sistema_posix.hpp"

namespace quelmo::testes {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using so::posix::ArquivosPosix;
using so::posix::MapaDeCaminhos;

so::PedidoDeProcesso script(std::string corpo) {
  so::PedidoDeProcesso p;
  p.programa = "/bin/sh";
  p.argumentos = {"-c", std::move(corpo)};
  return p;
}

// An unknown name fails the test, yet still returns a request, whose code 99 no case here expects.
so::PedidoDeProcesso pedido_posix(std::string_view caso) {
  if (caso == "eco") return script("printf 'saida\\n'; printf 'erro\\n' >&2");
  if (caso == "codigo_3") return script("exit 3");
  if (caso == "dorme") return script("exec sleep 600");
  // The shell stays as the child, prints the background sleep's pid and waits; the sleep is the
  // grandchild.
  if (caso == "neto_dorme") return script("sleep 600 & echo $!; wait");
  // 64 rounds of 65536 and 16384 bytes make the 4 MiB of o and 1 MiB of e that the contract
  // counts. With the usual 64 KiB pipe on Linux, an unread stderr is full after four rounds and
  // the child stalls.
  if (caso == "inunda")
    return script(
        "o=$(head -c 65536 /dev/zero | tr '\\0' o); e=$(head -c 16384 /dev/zero | tr '\\0' e); i=0; "
        "while [ $i -lt 64 ]; do printf %s \"$o\"; printf %s \"$e\" >&2; i=$((i+1)); done");
  if (caso == "entrada_eco") return script("exec cat");
  ADD_FAILURE() << "caso desconhecido: " << caso;
  return script("exit 99");
}

// Both names are mapped first, so the link on disk holds the target's host path. False for another
// back end or a path that does not map.
bool link_posix(so::Plataforma& p, const std::string& alvo, const std::string& link) {
  auto* a = dynamic_cast<ArquivosPosix*>(p.arquivos.get());
  if (!a) return false;
  auto de = a->caminho_no_host(alvo);
  auto para = a->caminho_no_host(link);
  return de && para && ::symlink(de->c_str(), para->c_str()) == 0;
}

FabricaDeContrato fabrica_posix() {
  return {.nome = "posix",
          .criar = [](const std::string& pasta) { return so::posix::plataforma_posix(pasta); },
          .pasta_base_windows = "C:\\teste",
          .pedido = pedido_posix,
          .criar_link = link_posix,
          .processo_vivo = {}};
}

// The same back end under a clock 100 times faster: limits and sleeps must go through the clock.
FabricaDeContrato fabrica_posix_acelerada() {
  auto f = fabrica_posix();
  f.nome = "posix_x100";
  f.criar = [](const std::string& pasta) {
    auto p = so::posix::plataforma_posix(pasta, true);
    p->relogio = std::make_shared<so::posix::RelogioEscalado>(100.0);
    // The process part is given its clock when built, so it is built again after the swap, on the
    // file part's own map so that both find a Windows path in the same place.
    auto mapa = std::dynamic_pointer_cast<ArquivosPosix>(p->arquivos)->mapa_compartilhado();
    p->processos = std::make_shared<so::posix::ProcessosPosix>(p->relogio, mapa);
    return p;
  };
  return f;
}

}  // namespace
}  // namespace quelmo::testes

QUELMO_INSTANCIAR_CONTRATOS(posix, fabrica_posix(), fabrica_posix_acelerada());

namespace quelmo::testes {
namespace {

class PastaTemporaria : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so it needs a string it can change.
    std::string modelo = (fs::temp_directory_path() / "quelmo-posix-XXXXXX").string();
    ASSERT_NE(::mkdtemp(modelo.data()), nullptr);
    raiz_ = modelo;
  }
  void TearDown() override {
    std::error_code e;
    fs::remove_all(raiz_, e);
  }
  // Names as spelled on disk, not recursive, in a set so that the host's listing order does not
  // matter.
  std::set<std::string> nomes_em(const fs::path& pasta) const {
    std::set<std::string> r;
    for (const auto& e : fs::directory_iterator(pasta)) r.insert(e.path().filename().string());
    return r;
  }
  std::string raiz_;
};

// ---- mapping of Windows paths ----

TEST(MapaDeCaminhos, TabelaDeCaminhosWindows) {
  struct Caso {
    const char* windows;
    const char* host;  // nullptr: refused with `erro`
    so::CodigoDoSo erro = 0;
  };
  // Drive letters become upper case; both slashes, repeats and "." collapse; UNC names go under
  // UNC. ".." is refused and not resolved, even where it would stay inside the root, as in
  // C:\a\..\b.
  const Caso casos[] = {
      {"C:\\Users\\ana\\x.txt", "/r/C/Users/ana/x.txt"},
      {"c:\\Users\\ana\\x.txt", "/r/C/Users/ana/x.txt"},
      {"C:/Users/ana/x.txt", "/r/C/Users/ana/x.txt"},
      {"D:\\jogos/cs2\\\\bin\\.\\x.exe", "/r/D/jogos/cs2/bin/x.exe"},
      {"C:\\", "/r/C"},
      {"C:\\pasta\\", "/r/C/pasta"},
      {"\\\\?\\C:\\x", "/r/C/x"},
      {"\\\\?\\UNC\\srv\\share\\x", "/r/UNC/srv/share/x"},
      {"\\\\srv\\share\\x", "/r/UNC/srv/share/x"},
      {"//srv/share", "/r/UNC/srv/share"},
      {"C:\\notas.txt. .", "/r/C/notas.txt"},       // Win32 drops trailing dots and spaces
      {"\\\\?\\C:\\notas.txt.", "/r/C/notas.txt."},  // except on literal paths
      {"C:\\ação\\日本.txt", "/r/C/ação/日本.txt"},
      {"", nullptr, so::ERRO_NOME_INVALIDO},
      {"x.txt", nullptr, so::ERRO_NOME_INVALIDO},
      {"\\x.txt", nullptr, so::ERRO_NOME_INVALIDO},
      {"C:x.txt", nullptr, so::ERRO_NOME_INVALIDO},
      {"C:", nullptr, so::ERRO_NOME_INVALIDO},
      {"/tmp/x", nullptr, so::ERRO_NOME_INVALIDO},
      {"1:\\x", nullptr, so::ERRO_NOME_INVALIDO},
      {"C:\\a<b", nullptr, so::ERRO_NOME_INVALIDO},
      {"C:\\a:b", nullptr, so::ERRO_NOME_INVALIDO},
      {"C:\\a|b\\c", nullptr, so::ERRO_NOME_INVALIDO},
      {"C:\\a\x01", nullptr, so::ERRO_NOME_INVALIDO},
      {"C:\\...", nullptr, so::ERRO_NOME_INVALIDO},
      {"\\\\srv", nullptr, so::ERRO_NOME_INVALIDO},
      {"\\\\srv\\", nullptr, so::ERRO_NOME_INVALIDO},
      {"\\\\\\srv\\share", nullptr, so::ERRO_NOME_INVALIDO},
      {"\\\\?\\relativo", nullptr, so::ERRO_NOME_INVALIDO},
      {"C:\\a\\..\\b", nullptr, so::ERRO_CAMINHO_NAO_ENCONTRADO},
      {"C:\\..", nullptr, so::ERRO_CAMINHO_NAO_ENCONTRADO},
      {"\\\\srv\\share\\..\\..\\etc", nullptr, so::ERRO_CAMINHO_NAO_ENCONTRADO},
  };
  const MapaDeCaminhos mapa("/r/");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.windows);
    auto r = mapa.mapear(c.windows);
    if (c.host) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_EQ(*r, c.host);
    } else {
      EXPECT_EQ(codigo(r), c.erro);
    }
  }
  // The length is given because a plain literal would end at the NUL and pass as the valid C:\a.
  EXPECT_EQ(codigo(mapa.mapear(std::string("C:\\a\0b", 6))), so::ERRO_NOME_INVALIDO);
}

TEST(MapaDeCaminhos, SemRaizSoCaminhosDoHost) {
  // Without a root there is no place for drives, so C:\x is refused while host paths pass
  // unchanged.
  const MapaDeCaminhos mapa;
  EXPECT_EQ(mapa.mapear("/tmp/x").value_or("?"), "/tmp/x");
  EXPECT_EQ(mapa.mapear("/").value_or("?"), "/");
  EXPECT_EQ(codigo(mapa.mapear("C:\\x")), so::ERRO_CAMINHO_NAO_ENCONTRADO);
  EXPECT_EQ(codigo(mapa.mapear("relativo/x")), so::ERRO_NOME_INVALIDO);
  auto d = mapa.mapear_detalhado("/tmp/pasta/x.txt");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->pasta, "/tmp/pasta");
  EXPECT_EQ(d->nome, "x.txt");
}

TEST(MapaDeCaminhos, NomesIguaisSemCaixa) {
  EXPECT_TRUE(so::posix::mesmo_nome_sem_caixa("Notas.TXT", "notas.txt"));
  EXPECT_TRUE(so::posix::mesmo_nome_sem_caixa("AÇÃO", "ação"));
  EXPECT_TRUE(so::posix::mesmo_nome_sem_caixa("ΣΟΦΊΑ", "σοφία"));
  // Case folds beyond ASCII, but accents and trailing spaces still tell names apart. Bytes that
  // are not UTF-8 stand for themselves, while an ASCII letter after them still folds.
  EXPECT_FALSE(so::posix::mesmo_nome_sem_caixa("acao", "ação"));
  EXPECT_FALSE(so::posix::mesmo_nome_sem_caixa("a.txt", "a.txt "));
  EXPECT_TRUE(so::posix::mesmo_nome_sem_caixa("\xff\xfeX", "\xff\xfex"));
  EXPECT_FALSE(so::posix::mesmo_nome_sem_caixa("\xff", "\xfe"));
}

using ArquivosSemCaixa = PastaTemporaria;

TEST_F(ArquivosSemCaixa, ResolveOQueExisteEGuardaONovoComoFoiEscrito) {
  ArquivosPosix a(raiz_, {.sem_caixa = true});
  ASSERT_TRUE(a.criar_pastas("C:\\Users\\Ana"));
  ASSERT_TRUE(a.escrever("c:\\USERS\\ana\\Notas.TXT", "1"));
  EXPECT_EQ(nomes_em(raiz_ + "/C/Users/Ana"), std::set<std::string>{"Notas.TXT"});
  EXPECT_EQ(a.ler("C:\\users\\ANA\\notas.txt").value_or("?"), "1");

  // Writing under another spelling reaches the existing file and leaves its name alone: "2" and
  // then "+" give "2+", still in one entry.
  ASSERT_TRUE(a.escrever("C:\\Users\\Ana\\NOTAS.txt", "2"));
  ASSERT_TRUE(a.acrescentar("C:\\uSeRs\\aNa\\notas.TXT", "+"));
  EXPECT_EQ(nomes_em(raiz_ + "/C/Users/Ana"), std::set<std::string>{"Notas.TXT"});
  EXPECT_EQ(a.ler("C:\\Users\\Ana\\Notas.TXT").value_or("?"), "2+");

  ASSERT_TRUE(a.criar_pastas("C:\\Users\\ana\\AÇÃO\\Sub"));
  EXPECT_EQ(nomes_em(raiz_ + "/C/Users/Ana"), (std::set<std::string>{"AÇÃO", "Notas.TXT"}));
  EXPECT_TRUE(a.metadados("C:\\users\\ana\\ação\\sub").value_or(so::Metadados{}).pasta);
  // Only the last name is missing here, which is file-not-found; in the next check a folder on the
  // way is missing, which is path-not-found.
  EXPECT_EQ(codigo(a.ler("C:\\users\\ana\\ação\\nao.txt")), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  EXPECT_EQ(codigo(a.ler("C:\\users\\ninguem\\nao.txt")), so::ERRO_CAMINHO_NAO_ENCONTRADO);
}

TEST_F(ArquivosSemCaixa, RenomearTrocandoSoACaixaFicaComONovoNome) {
  ArquivosPosix a(raiz_, {.sem_caixa = true});
  ASSERT_TRUE(a.criar_pastas("C:\\p"));
  ASSERT_TRUE(a.escrever("C:\\p\\relatorio.txt", "r"));
  // Without case the target already exists, as the source itself; even with replacing off this
  // must not count as a conflict.
  ASSERT_TRUE(a.renomear("C:\\p\\relatorio.txt", "C:\\P\\Relatorio.TXT", false));
  EXPECT_EQ(nomes_em(raiz_ + "/C/p"), std::set<std::string>{"Relatorio.TXT"});

  // Replacing a file keeps the spelling the caller gave, as Windows does.
  ASSERT_TRUE(a.escrever("C:\\p\\novo.tmp", "n"));
  ASSERT_TRUE(a.renomear("C:\\p\\novo.tmp", "C:\\p\\relatorio.txt", true));
  EXPECT_EQ(nomes_em(raiz_ + "/C/p"), std::set<std::string>{"relatorio.txt"});
  EXPECT_EQ(a.ler("C:\\p\\RELATORIO.TXT").value_or("?"), "n");
  EXPECT_EQ(codigo(a.renomear("C:\\p\\relatorio.txt", "C:\\p\\RELATORIO.txt.", false)), so::ERRO_OK);
}

TEST_F(ArquivosSemCaixa, ComCaixaOHostDecide) {
  ArquivosPosix a(raiz_);
  ASSERT_TRUE(a.criar_pastas("C:\\Users\\Ana"));
  EXPECT_EQ(codigo(a.escrever("C:\\users\\ana\\x.txt", "x")), so::ERRO_CAMINHO_NAO_ENCONTRADO);
}

// ---- processes ----

using ProcessosNoHost = PastaTemporaria;

TEST_F(ProcessosNoHost, AmbienteExtraEPastaDeTrabalho) {
  auto p = so::posix::plataforma_posix(raiz_);
  ASSERT_TRUE(p->arquivos->criar_pastas("C:\\trabalho"));
  auto pedido = script("printf '%s|%s|%s' \"$QUELMO_X\" \"$HOME\" \"$(pwd)\"");
  pedido.ambiente_extra = {{"QUELMO_X", "valor com espaço"}, {"HOME", "/casa"}};
  for (const auto& [pasta, esperada] : {std::pair<std::string, std::string>{"C:\\trabalho", raiz_ + "/C/trabalho"},
                                        {raiz_, raiz_}}) {
    SCOPED_TRACE(pasta);
    pedido.pasta = pasta;
    auto f = p->processos->iniciar(pedido);
    ASSERT_TRUE(f) << f.error();
    std::string saida;
    for (auto s = (*f)->ler_saida(); !s.empty(); s = (*f)->ler_saida()) saida += s;
    // The shell reports the resolved folder, so the expected one is resolved too, in case the
    // temporary folder is reached through a link.
    EXPECT_EQ(saida, "valor com espaço|/casa|" + fs::canonical(esperada).string());
    EXPECT_EQ((*f)->esperar(60s), std::optional<std::uint32_t>(0));
  }
  pedido.pasta = "C:\\nao_existe";
  EXPECT_EQ(codigo(p->processos->iniciar(pedido)), so::posix::ERRO_NOME_DE_PASTA_INVALIDO);
}

TEST(ProcessosPosix, EscreverParaQuemFechouAEntradaEErroNaoSinal) {
  auto p = so::posix::plataforma_posix();
  auto pedido = script("exec 0<&-; exit 0");
  pedido.com_entrada = true;
  auto f = p->processos->iniciar(pedido);
  ASSERT_TRUE(f) << f.error();
  // Waiting first makes sure no reader is left when the write starts. Writing to such a pipe
  // raises SIGPIPE, which by default would kill this whole test program.
  ASSERT_EQ((*f)->esperar(60s), std::optional<std::uint32_t>(0));
  EXPECT_EQ(codigo((*f)->escrever_entrada(std::string(1 << 20, 'x'))), so::ERRO_CANO_QUEBRADO);
}

TEST(ProcessosPosix, FilhoEncerradoPorSinalDaOCodigoDoWindows) {
  auto p = so::posix::plataforma_posix();
  // $$ is the shell itself, so it dies by the signal instead of exiting. The codes are unsigned
  // because 0xC0000005 does not fit a signed 32-bit number.
  const std::pair<const char*, std::uint32_t> casos[] = {
      {"exit 7", 7}, {"kill -KILL $$", 1}, {"kill -SEGV $$", 0xC0000005u}, {"kill -ABRT $$", 3}};
  for (const auto& [corpo, esperado] : casos) {
    SCOPED_TRACE(corpo);
    auto f = p->processos->iniciar(script(corpo));
    ASSERT_TRUE(f) << f.error();
    EXPECT_EQ((*f)->esperar(60s), std::optional<std::uint32_t>(esperado));
  }
}

TEST_F(ProcessosNoHost, ProgramaQueNaoSeExecuta) {
  auto p = so::posix::plataforma_posix();
  const auto sem_permissao = raiz_ + "/sem_permissao";
  const auto lixo = raiz_ + "/lixo.exe";
  ASSERT_TRUE(p->arquivos->escrever(sem_permissao, "#!/bin/sh\n"));
  ASSERT_TRUE(p->arquivos->escrever(lixo, "MZ não é ELF"));
  fs::permissions(sem_permissao, fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(lixo, fs::perms::owner_all);
  // The first lacks the execute bit; the second has it but is no program the host can load; the
  // third is a folder.
  const std::pair<std::string, so::CodigoDoSo> casos[] = {
      {sem_permissao, so::ERRO_ACESSO_NEGADO},
      {lixo, so::posix::ERRO_EXECUTAVEL_INVALIDO},
      {raiz_, so::ERRO_ACESSO_NEGADO},
      {"relativo/sh", so::ERRO_NOME_INVALIDO},
  };
  for (const auto& [programa, esperado] : casos) {
    SCOPED_TRACE(programa);
    auto pedido = script("");
    pedido.programa = programa;
    EXPECT_EQ(codigo(p->processos->iniciar(pedido)), esperado);
  }
  EXPECT_EQ(codigo(p->processos->iniciar_proprio({})), so::ERRO_NAO_SUPORTADO);
}

// ---- the scaled clock ----

TEST(RelogioEscalado, AceleradoAvancaOsDoisRelogiosPeloFator) {
  so::posix::OpcoesDoRelogioEscalado o;
  o.fator = 1000;
  o.utc_inicial_ns = std::int64_t{1'700'000'000} * 1'000'000'000;
  o.monotonico_inicial = 5s;
  o.deslocamento_local_s = -10800;
  so::posix::RelogioEscalado r(o);
  EXPECT_GE(r.monotonico(), 5s);
  const auto m0 = r.monotonico();
  const auto u0 = r.utc_ns();
  r.dormir(3s);
  EXPECT_GE(r.monotonico() - m0, 3s);
  EXPECT_GE(r.utc_ns() - u0, 3'000'000'000);
  // At ×1000 the 3 s of sleep cost about 3 ms; this ceiling of an hour leaves 3.6 s of real time
  // for a slow machine.
  EXPECT_LT(r.utc_ns() - *o.utc_inicial_ns, std::int64_t{3600} * 1'000'000'000);
  EXPECT_EQ(r.deslocamento_local_s(0), -10800);
  EXPECT_EQ(r.em_tempo_real(1s), 1ms);
}

TEST(RelogioEscalado, FatoresInvalidosValemTempoReal) {
  for (double f : {0.0, -3.0, std::nan(""), double(INFINITY)}) {
    SCOPED_TRACE(f);
    so::posix::RelogioEscalado r(f);
    EXPECT_EQ(r.fator(), 1.0);
    // A good factor comes first, so that 1.0 afterwards shows a reset and not the old value kept.
    r.definir_fator(100);
    r.definir_fator(f);
    EXPECT_EQ(r.fator(), 1.0);
  }
}

// A change of factor must go on from the reading reached. Scaling all the elapsed time anew would
// jump back: 1 s at ×1000 reads 1000 s, but only 0.5 s at ×0.5.
TEST(RelogioEscalado, MudarFatorOuUtcNaoFazOMonotonicoVoltar) {
  so::posix::RelogioEscalado r(1000.0);
  std::atomic<bool> fim{false};
  std::thread mexe([&] {
    for (int i = 0; !fim; ++i) {
      r.definir_fator(i % 2 ? 1000.0 : 0.5);
      r.definir_utc(i % 2 ? 0 : std::int64_t{1} << 60);
    }
  });
  std::vector<std::thread> leitores;
  std::atomic<int> recuos{0};
  for (int t = 0; t < 3; ++t)
    leitores.emplace_back([&] {
      auto anterior = r.monotonico();
      for (int i = 0; i < 200'000; ++i) {
        const auto agora = r.monotonico();
        if (agora < anterior) ++recuos;
        anterior = agora;
      }
    });
  for (auto& l : leitores) l.join();
  fim = true;
  mexe.join();
  EXPECT_EQ(recuos.load(), 0);
}

TEST(RelogioEscalado, DefinirUtcEMonotonicoContinuaDali) {
  so::posix::RelogioEscalado r(1.0);
  // Minus 86,400 s, one day before 1970: a negative UTC is a valid setting. The minute allowed
  // above it covers real time passing between the calls.
  const std::int64_t antes_de_1970 = -86'400'000'000'000;
  r.definir_utc(antes_de_1970);
  EXPECT_GE(r.utc_ns(), antes_de_1970);
  EXPECT_LT(r.utc_ns(), antes_de_1970 + 60'000'000'000);
  r.definir_monotonico(1h);
  EXPECT_GE(r.monotonico(), 1h);
  EXPECT_LT(r.monotonico(), 1h + 60s);
}

// ---- the rest of the system ----

TEST(SistemaPosix, MutexNomeadoEVistoPorOutroProcesso) {
  so::posix::SistemaPosix s;
  // The pid keeps test runs going on at the same time from sharing the name.
  const std::string nome = "Local\\quelmo-teste-" + std::to_string(::getpid());
  // The value says whether the name already existed: false on creation, true on asking again, even
  // from the same object.
  ASSERT_EQ(s.criar_mutex(nome), so::ResultadoDoSo<bool>(false));
  EXPECT_EQ(s.criar_mutex(nome), so::ResultadoDoSo<bool>(true));

  // The child answers through its exit code: 0 for a new name, 1 for an existing one, 2 for an
  // error. It leaves by _exit, which skips the exit handlers and buffered output that fork copied
  // from the parent.
  const auto no_filho = [&] {
    const pid_t pid = ::fork();
    if (pid == 0) {
      so::posix::SistemaPosix outro;
      auto r = outro.criar_mutex(nome);
      ::_exit(!r ? 2 : *r ? 1 : 0);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  };
  EXPECT_EQ(no_filho(), 1) << "outro processo não viu o nome";
  s.soltar_mutex(nome);
  EXPECT_EQ(no_filho(), 0) << "o nome ficou depois de solto";
  // The child that just took the name has ended, and its hold on the name must have ended with it.
  EXPECT_EQ(s.criar_mutex(nome), so::ResultadoDoSo<bool>(false));
  // Longer than a socket name holds: still distinct names.
  const std::string longo(300, 'm');
  // The two differ only in character 301, so cutting them to fit would make the second look taken.
  EXPECT_EQ(s.criar_mutex(longo + "1"), so::ResultadoDoSo<bool>(false));
  EXPECT_EQ(s.criar_mutex(longo + "2"), so::ResultadoDoSo<bool>(false));
}

TEST(SistemaPosix, ElevacaoSoPorPedidoExplicito) {
  so::posix::SistemaPosix s;
  // The environment belongs to the whole process, so the value found is put back at the end;
  // removing it first keeps an inherited one from deciding the result.
  const auto anterior = s.ambiente("QUELMO_ELEVADO");
  s.definir_ambiente("QUELMO_ELEVADO", std::nullopt);
  EXPECT_EQ(s.elevado(), so::ResultadoDoSo<bool>(false));
  s.definir_ambiente("QUELMO_ELEVADO", "1");
  EXPECT_EQ(s.elevado(), so::ResultadoDoSo<bool>(true));
  s.definir_ambiente("QUELMO_ELEVADO", anterior);
}

TEST(SistemaPosix, TextosDeErroEmPortugues) {
  so::posix::SistemaPosix s;
  EXPECT_EQ(s.texto_do_erro(so::ERRO_ACESSO_NEGADO), "Acesso negado.");
  EXPECT_EQ(s.texto_do_erro(so::ERRO_ARQUIVO_NAO_ENCONTRADO), "O sistema não pode encontrar o arquivo especificado.");
  EXPECT_EQ(s.texto_do_erro(999'999), "");
}

TEST(InformacaoPosix, ListaOProprioProcessoENaoOsZumbis) {
  so::posix::InformacaoPosix info;
  const pid_t zumbi = ::fork();
  if (zumbi == 0) ::_exit(0);
  ::usleep(0);
  siginfo_t si{};
  ::waitid(P_PID, static_cast<id_t>(zumbi), &si, WEXITED | WNOWAIT);  // ended, not reaped
  // Taken between waitid and waitpid, while the ended child still holds its pid; once reaped it
  // would be absent anyway and prove nothing.
  auto lista = info.processos();
  ::waitpid(zumbi, nullptr, 0);
  ASSERT_TRUE(lista);
  const so::InformacaoDeProcesso* eu = nullptr;
  bool viu_zumbi = false;
  for (const auto& p : *lista) {
    if (p.pid == static_cast<std::uint32_t>(::getpid())) eu = &p;
    viu_zumbi |= p.pid == static_cast<std::uint32_t>(zumbi);
  }
  ASSERT_NE(eu, nullptr);
  EXPECT_EQ(eu->nome, "testes_so");
  EXPECT_GE(eu->threads, 1u);
  EXPECT_GT(eu->memoria_bytes, 0u);
  EXPECT_FALSE(viu_zumbi);
}

}  // namespace
}  // namespace quelmo::testes
