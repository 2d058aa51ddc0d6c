// The seam's contract suites on the Win32 back end (run under Wine here), and what only Windows has:
// the registry's raw types, named mutexes, elevation, share modes, command lines and inheritance.
#include "so/win32/windows.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <future>

#include "base/textos.hpp"
#include "so/contrato.hpp"
#include "so/win32/apoio.hpp"
#include "so/win32/arquivos_win32.hpp"
#include "so/win32/comum_win32.hpp"
#include "so/win32/linha_de_comando.hpp"
#include "so/win32/plataforma_win32.hpp"

namespace quelmo::testes {
namespace {

using namespace std::chrono_literals;
namespace w32 = so::win32;

// One folder per test process, emptied for each test: the Windows paths are real ones.
const std::string& pasta_base() {
  static const std::string p = [] {
    wchar_t t[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, t);
    std::string base = w32::estreito(std::wstring_view(t, n));
    if (!base.empty() && base.back() == '\\') base.pop_back();
    return base + "\\quelmo-win32-" + std::to_string(GetCurrentProcessId());
  }();
  return p;
}

// The suites call criar for a fresh platform, so that is where the folder is emptied; the argument
// it gets is not used. remove_all takes an error_code, so a folder that does not exist yet, or
// cannot be removed, throws nothing.
FabricaDeContrato fabrica_win32() {
  return {.nome = "win32",
          .criar =
              [](const std::string&) {
                std::error_code e;
                std::filesystem::remove_all(std::filesystem::path(w32::largo(pasta_base())), e);
                return w32::plataforma_win32();
              },
          .pasta_base_windows = pasta_base(),
          .pedido = pedido_win32,
          // Wine 8 makes no symbolic links or reparse points: the link cases say so and skip.
          .criar_link = {},
          .processo_vivo = {}};
}

// An empty piece means the end of the output. The tests drain the child with this before they wait
// for it: a child that fills its pipe stops until someone reads, and a wait put first could run
// out its time.
std::string ler_tudo(so::Filho& f) {
  std::string r;
  for (auto p = f.ler_saida(); !p.empty(); p = f.ler_saida()) r += p;
  return r;
}

// The pieces of a NUL-ended list.
std::vector<std::string> pedacos(std::string_view s) {
  // Only a NUL closes a piece, so empty arguments survive: a list of two NULs gives two empty
  // pieces. Text after the last NUL is dropped, which makes a list cut short differ from the one
  // expected.
  std::vector<std::string> r;
  for (std::size_t i = 0; i < s.size();) {
    const auto fim = s.find('\0', i);
    if (fim == std::string_view::npos) break;
    r.emplace_back(s.substr(i, fim - i));
    i = fim + 1;
  }
  return r;
}

// The fixture adds nothing of its own to NaPlataformaWin32. Tests that go through so:: use it;
// those of pure functions, such as the quoting and the reparse table, are plain TESTs.
class Win32 : public NaPlataformaWin32 {};

// Backslashes count only before a quote. In barras\\"aspas the two are doubled and a fifth escapes
// the quote. A last backslash stays single in fim\, which needs no quotes, but is doubled in "com
// espaço\\", where it would otherwise escape the closing quote. An empty argument needs its pair
// of quotes or it would vanish. The characters cmd.exe treats specially are quoted too, though the
// Windows argument rules do not ask for it.
TEST(LinhaDeComando, CadaArgumentoCitadoPelasRegrasDoWindows) {
  const std::pair<std::string, std::string> casos[] = {
      {"simples", "simples"},
      {"", "\"\""},
      {"com espaço", "\"com espaço\""},
      {"tab\there", "\"tab\there\""},
      {"a\"b", "\"a\\\"b\""},
      {"\\\\servidor\\pasta", "\\\\servidor\\pasta"},
      {"fim\\", "fim\\"},
      {"com espaço\\", "\"com espaço\\\\\""},
      {"barras\\\\\"aspas", "\"barras\\\\\\\\\\\"aspas\""},
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},
      {"%PATH%", "\"%PATH%\""},
      {"^", "\"^\""},
      {"a&b", "\"a&b\""},
      {"x|y>z<w", "\"x|y>z<w\""},
      {"(!)", "\"(!)\""},
      {"\"", "\"\\\"\""},
      {"\\\"", "\"\\\\\\\"\""},
  };
  for (const auto& [arg, esperado] : casos) EXPECT_EQ(w32::citar_argumento(arg), esperado) << arg;
}

TEST(LinhaDeComando, SoProgramaPorCaminhoAbsolutoESemCmd) {
  // The program's path is quoted even with no space in it, while the arguments are quoted only
  // where they need it.
  EXPECT_EQ(w32::linha_de_comando(R"(C:\Windows\System32\sc.exe)", {"query", "a b"}),
            std::optional<std::string>(R"("C:\Windows\System32\sc.exe" query "a b")"));
  // Two names without a full path, two batch files in either case, and two paths with a character
  // that would break the quoted program name. Batch files are run by cmd.exe, which reads its line
  // by rules other than those the quoting follows.
  for (const char* recusado : {"sc.exe", R"(System32\sc.exe)", R"(C:\x\script.bat)", R"(C:\x\SCRIPT.CMD)",
                               "C:\\x\\a\"b.exe", "C:\\x\\a\nb.exe"})
    EXPECT_EQ(w32::linha_de_comando(recusado, {}), std::nullopt) << recusado;
  // The length of 3 keeps the NUL inside the string; without it the argument would be just "a" and
  // be accepted. A command line ends at its first NUL, so whatever followed would be lost.
  EXPECT_EQ(w32::linha_de_comando(R"(C:\x\a.exe)", {std::string("a\0b", 3)}), std::nullopt);
}

// What the child reads back, by the C runtime and by CommandLineToArgvW, is what was sent.
TEST_F(Win32, ArgumentosHostisChegamIntactosAoFilho) {
  const std::vector<std::string> hostis = {
      "", " ", "com espaço", "\"", "\"\"", "a\"b", "\\", "\\\\", "fim\\", "fim\\\\", "\\\"", "a\\\\\"b",
      "com espaço\\", "%PATH%", "%%", "^", "^^&", "a&b", "&& calc.exe", "| dir", "x > y", "(a)", "!x!",
      "ação ✓", "C:\\Program Files\\", "--opção=\"valor com espaço\""};
  auto pedido = pedido_win32("argumentos");
  // Added after the arguments pedido_win32 has already put there for the child, which have to stay
  // in front.
  pedido.argumentos.insert(pedido.argumentos.end(), hostis.begin(), hostis.end());
  auto f = so::processos().iniciar(pedido);
  ASSERT_TRUE(f) << f.error();
  const auto saida = ler_tudo(**f);
  ASSERT_EQ((*f)->esperar(120s), std::optional<std::uint32_t>(0));
  // The child writes its arguments twice, each ended by a NUL: first as the C runtime split them,
  // then a line of two hyphens, then as CommandLineToArgvW did. No hostile argument holds that
  // line: "--opção" has no newline after its hyphens. The + 3 below steps over the marker.
  const auto meio = saida.find("--\n");
  ASSERT_NE(meio, std::string::npos) << saida;
  EXPECT_EQ(pedacos(std::string_view(saida).substr(0, meio)), hostis) << "pelo runtime de C";
  EXPECT_EQ(pedacos(std::string_view(saida).substr(meio + 3)), hostis) << "por CommandLineToArgvW";
}

TEST_F(Win32, ProgramaSemCaminhoAbsolutoNaoEIniciado) {
  // None of these is looked up in a search path or the current folder, not even cmd.exe, which
  // Windows itself would find.
  for (const char* programa : {"filho_do_contrato.exe", "cmd.exe", "..\\filho_do_contrato.exe"}) {
    so::PedidoDeProcesso p;
    p.programa = programa;
    EXPECT_EQ(codigo(so::processos().iniciar(p)), so::ERRO_PARAMETRO_INVALIDO) << programa;
  }
}

// An inheritable handle of this process is not handed to a child that was not meant to get it.
TEST_F(Win32, FilhoNaoHerdaHandlesAlheios) {
  // TRUE makes the mapping's handle inheritable, so a child started with plain inheritance would
  // receive it.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  w32::Handle mapa(CreateFileMappingW(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, 4096, nullptr));
  ASSERT_TRUE(mapa);
  void* vista = MapViewOfFile(mapa.get(), FILE_MAP_WRITE, 0, 0, 16);
  ASSERT_NE(vista, nullptr);
  // Fifteen characters and a NUL fill the 16 bytes mapped. The contents outlive the view, because
  // the mapping's handle stays open until the test ends.
  std::memcpy(vista, "quelmo-herdado!\0", 16);
  UnmapViewOfFile(vista);
  // An inherited handle has the same number in the child as here, so the number can travel as a
  // text argument.
  const auto valor = std::to_string(reinterpret_cast<std::uintptr_t>(mapa.get()));

  // The check itself: a child started to inherit everything does see it.
  {
    wchar_t eu[MAX_PATH];
    const std::wstring programa = w32::largo(pedido_win32("").programa);
    // Kept in a string of its own because CreateProcessW may write into the command line it is
    // given.
    std::wstring linha = L"\"" + programa + L"\" tem_mapa " + w32::largo(valor);
    SECURITY_ATTRIBUTES csa{sizeof csa, nullptr, TRUE};
    HANDLE leitura = nullptr, escrita = nullptr;
    ASSERT_TRUE(CreatePipe(&leitura, &escrita, &csa, 0));
    w32::Handle l(leitura), e(escrita);
    // CreatePipe made both ends inheritable, but the child is meant to have just the writing one.
    SetHandleInformation(l.get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = e.get();
    si.hStdError = e.get();
    PROCESS_INFORMATION pi{};
    (void)eu;
    // TRUE with no list of handles passes on every inheritable handle, the mapping among them.
    ASSERT_TRUE(CreateProcessW(programa.c_str(), linha.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                               nullptr, &si, &pi));
    w32::Handle processo(pi.hProcess), thread(pi.hThread);
    // This copy of the writing end has to go before the loop reads. While it is open the pipe
    // still has a writer, and ReadFile would wait forever after the child has ended.
    e.fechar();
    std::string lido;
    char b[64];
    DWORD n = 0;
    while (ReadFile(l.get(), b, sizeof b, &n, nullptr) && n > 0) lido.append(b, n);
    WaitForSingleObject(processo.get(), 120'000);
    // Without this control, the "nao" expected below could come from a check that never finds
    // anything.
    ASSERT_EQ(lido, "herdado\n") << "a verificação não vê nem o que foi herdado";
  }
  auto pedido = pedido_win32("tem_mapa");
  pedido.argumentos.push_back(valor);
  auto f = so::processos().iniciar(pedido);
  ASSERT_TRUE(f) << f.error();
  // The same handle number, still open and inheritable here, but this child was started through
  // the seam.
  EXPECT_EQ(ler_tudo(**f), "nao\n");
  EXPECT_EQ((*f)->esperar(120s), std::optional<std::uint32_t>(0));
}

TEST_F(Win32, AmbienteExtraChegaAoFilhoSobreOHerdado) {
  so::sistema().definir_ambiente("QUELMO_TESTE_HERDADO", "de cima");
  auto pedido = pedido_win32("argumentos");
  pedido.ambiente_extra = {{"QUELMO_TESTE_EXTRA", "valor com espaço"}};
  auto f = so::processos().iniciar(pedido);
  ASSERT_TRUE(f) << f.error();
  (void)ler_tudo(**f);
  EXPECT_EQ((*f)->esperar(120s), std::optional<std::uint32_t>(0));
  // Starting a child with extra variables leaves this process's own environment as it was.
  EXPECT_EQ(so::sistema().ambiente("QUELMO_TESTE_HERDADO"), std::optional<std::string>("de cima"));
  // nullopt removes the variable; reading it then gives nullopt, not an empty text. This also
  // keeps it from later tests in the process.
  so::sistema().definir_ambiente("QUELMO_TESTE_HERDADO", std::nullopt);
  EXPECT_EQ(so::sistema().ambiente("QUELMO_TESTE_HERDADO"), std::nullopt);
}

// The registry tests of one process share this key, so each removes it at its end, and those that
// count on an absent key also remove it first, in case an earlier test stopped halfway.
std::string chave_de_teste() { return "Software\\QUELMO-testes\\" + std::to_string(GetCurrentProcessId()); }

std::vector<std::uint8_t> bytes(std::initializer_list<int> b) {
  std::vector<std::uint8_t> r;
  for (int x : b) r.push_back(static_cast<std::uint8_t>(x));
  return r;
}

// Every value type goes in and comes back with its type and bytes untouched.
TEST_F(Win32, RegistroDevolveCadaTipoComOsMesmosBytes) {
  auto& reg = so::registro();
  const auto chave = chave_de_teste();
  (void)reg.apagar_chave(so::Raiz::HKCU, chave);
  // The answer tells whether the key was made now: true the first time, false when it was already
  // there. Both are successes.
  ASSERT_EQ(reg.criar_chave(so::Raiz::HKCU, chave), so::ResultadoDoSo<bool>(true));
  EXPECT_EQ(reg.criar_chave(so::Raiz::HKCU, chave), so::ResultadoDoSo<bool>(false));
  struct Caso {
    const char* nome;
    so::ValorDoRegistro valor;
  };
  // The data are raw bytes, with no conversion by type: 0x12345678 is 78 56 34 12 as a REG_DWORD
  // and 12 34 56 78 as the big-endian kind. The ten bytes of "vários" are a, NUL, b, NUL and the
  // NUL that closes the list, in UTF-16. The last case has a type number Windows does not name,
  // which has to come back as it went in.
  const Caso casos[] = {
      {"nenhum", {so::REG_NONE, {}}},
      {"nenhum com bytes", {so::REG_NONE, bytes({1, 2, 3})}},
      {"texto", {so::REG_SZ, base::utf16le_com_nul("ação ✓")}},
      {"texto vazio", {so::REG_SZ, base::utf16le_com_nul("")}},
      {"expansível", {so::REG_EXPAND_SZ, base::utf16le_com_nul("%SystemRoot%\\System32")}},
      {"binário", {so::REG_BINARY, bytes({0, 0xFF, 0, 0x80, 0x7F})}},
      {"binário vazio", {so::REG_BINARY, {}}},
      {"dword", {so::REG_DWORD, bytes({0x78, 0x56, 0x34, 0x12})}},
      {"dword grande", {so::REG_DWORD_BIG_ENDIAN, bytes({0x12, 0x34, 0x56, 0x78})}},
      {"link", {so::REG_LINK, base::utf16le_com_nul("\\Registry\\Machine\\Software")}},
      {"vários", {so::REG_MULTI_SZ, bytes({'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0})}},
      {"qword", {so::REG_QWORD, bytes({1, 2, 3, 4, 5, 6, 7, 0x80})}},
      {"tipo sem nome", {0x12345, bytes({9})}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    ASSERT_TRUE(reg.gravar(so::Raiz::HKCU, chave, c.nome, c.valor));
    auto lido = reg.ler(so::Raiz::HKCU, chave, c.nome);
    ASSERT_TRUE(lido) << lido.error();
    EXPECT_EQ(lido->tipo, c.valor.tipo);
    EXPECT_EQ(lido->dados, c.valor.dados);
  }
  // A value longer than the first guess of any reader.
  const so::ValorDoRegistro grande{so::REG_BINARY, std::vector<std::uint8_t>(100'000, 0xAB)};
  ASSERT_TRUE(reg.gravar(so::Raiz::HKCU, chave, "grande", grande));
  EXPECT_EQ(reg.ler(so::Raiz::HKCU, chave, "grande"), so::ResultadoDoSo<so::ValorDoRegistro>(grande));

  auto nomes = reg.valores(so::Raiz::HKCU, chave);
  ASSERT_TRUE(nomes);
  // The 13 cases and "grande" make 14. The count holds because the key was removed before the test
  // made it.
  EXPECT_EQ(nomes->size(), std::size(casos) + 1);
  EXPECT_NE(std::find(nomes->begin(), nomes->end(), "expansível"), nomes->end()) << "nomes não-ASCII";
  ASSERT_TRUE(reg.apagar_chave(so::Raiz::HKCU, chave));
}

// Windows keeps a string's bytes as given, a missing NUL included; Wine adds the NUL.
TEST_F(Win32, RegistroTextoSemNulVoltaComoGravado) {
  if (sob_o_wine()) GTEST_SKIP() << "o Wine acrescenta o NUL que falta a um REG_SZ";
  auto& reg = so::registro();
  const auto chave = chave_de_teste();
  ASSERT_TRUE(reg.criar_chave(so::Raiz::HKCU, chave));
  // Four bytes, "ab" in UTF-16, with no 00 00 after them.
  const so::ValorDoRegistro sem_nul{so::REG_SZ, bytes({'a', 0, 'b', 0})};
  ASSERT_TRUE(reg.gravar(so::Raiz::HKCU, chave, "sem NUL", sem_nul));
  EXPECT_EQ(reg.ler(so::Raiz::HKCU, chave, "sem NUL"), so::ResultadoDoSo<so::ValorDoRegistro>(sem_nul));
  ASSERT_TRUE(reg.apagar_chave(so::Raiz::HKCU, chave));
}

TEST_F(Win32, RegistroChavesValoresAusentesEArvores) {
  auto& reg = so::registro();
  const auto chave = chave_de_teste();
  (void)reg.apagar_chave(so::Raiz::HKCU, chave);
  // An absent key is a successful false for existe_chave, but an error for reading or writing a
  // value: gravar does not make the key it needs.
  EXPECT_EQ(reg.existe_chave(so::Raiz::HKCU, chave), so::ResultadoDoSo<bool>(false));
  EXPECT_EQ(codigo(reg.ler(so::Raiz::HKCU, chave, "x")), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  EXPECT_EQ(codigo(reg.gravar(so::Raiz::HKCU, chave, "x", {so::REG_DWORD, bytes({1, 0, 0, 0})})),
            so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  // One call makes every missing level: the test's key, Filha and Neta.
  ASSERT_TRUE(reg.criar_chave(so::Raiz::HKCU, chave + "\\Filha\\Neta"));
  ASSERT_TRUE(reg.gravar(so::Raiz::HKCU, chave + "\\Filha\\Neta", "v", {so::REG_DWORD, bytes({1, 0, 0, 0})}));
  ASSERT_TRUE(reg.criar_chave(so::Raiz::HKCU, chave + "\\Outra"));
  EXPECT_EQ(codigo(reg.ler(so::Raiz::HKCU, chave, "ausente")), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  EXPECT_EQ(codigo(reg.apagar_valor(so::Raiz::HKCU, chave, "ausente")), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  auto filhas = reg.subchaves(so::Raiz::HKCU, chave);
  ASSERT_TRUE(filhas);
  // The registry promises no order for subkeys, so they are sorted before being compared.
  std::sort(filhas->begin(), filhas->end());
  EXPECT_EQ(*filhas, (std::vector<std::string>{"Filha", "Outra"})) << "com a caixa gravada";
  // Names compare without case, as Windows compares them.
  EXPECT_EQ(reg.existe_chave(so::Raiz::HKCU, chave + "\\FILHA\\neta"), so::ResultadoDoSo<bool>(true));
  ASSERT_TRUE(reg.apagar_valor(so::Raiz::HKCU, chave + "\\Filha\\Neta", "v"));
  // Removing a key takes what is below it too: Neta goes with Filha, while its sister Outra stays.
  ASSERT_TRUE(reg.apagar_chave(so::Raiz::HKCU, chave + "\\Filha"));
  EXPECT_EQ(reg.existe_chave(so::Raiz::HKCU, chave + "\\Filha\\Neta"), so::ResultadoDoSo<bool>(false));
  EXPECT_EQ(reg.existe_chave(so::Raiz::HKCU, chave + "\\Outra"), so::ResultadoDoSo<bool>(true));
  ASSERT_TRUE(reg.apagar_chave(so::Raiz::HKCU, chave));
  // Removing a key that is not there is an error, which is why the clean-up at the start of these
  // tests throws the answer away.
  EXPECT_EQ(codigo(reg.apagar_chave(so::Raiz::HKCU, chave)), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  // HKCR is read through the seam, never written.
  EXPECT_EQ(codigo(reg.criar_chave(so::Raiz::HKCR, "QUELMO-teste")), so::ERRO_ACESSO_NEGADO);
  // What the system itself keeps reads as its raw string.
  auto produto = reg.ler(so::Raiz::HKLM, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)", "CurrentBuildNumber");
  ASSERT_TRUE(produto) << produto.error();
  EXPECT_EQ(produto->tipo, so::REG_SZ);
  EXPECT_FALSE(base::utf16le_de_bytes(produto->dados).empty());
}

TEST_F(Win32, MutexComNomeDizSeJaExistia) {
  auto& s = so::sistema();
  const std::string nome = "Local\\QUELMO-teste-" + std::to_string(GetCurrentProcessId());
  // Here false means the name was free and the mutex is new, the reverse of what criar_chave
  // answers.
  EXPECT_EQ(s.criar_mutex(nome), so::ResultadoDoSo<bool>(false));
  // Someone else holding the name: another handle to the same object.
  w32::Handle outro(CreateMutexW(nullptr, FALSE, w32::largo(nome).c_str()));
  ASSERT_TRUE(outro);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Letting go of the platform's handle is not enough, since Windows keeps a named object until
  // its last handle closes; outro has to be closed as well.
  s.soltar_mutex(nome);
  outro.fechar();
  // Every handle gone: the name is free again.
  EXPECT_EQ(s.criar_mutex(nome), so::ResultadoDoSo<bool>(false));
  // Proves that the platform really holds the new mutex open, and did not just answer that the
  // name was free.
  w32::Handle terceiro(CreateMutexW(nullptr, FALSE, w32::largo(nome).c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  s.soltar_mutex(nome);
}

TEST_F(Win32, ElevacaoEOQueOSistemaDizDeSi) {
  auto& s = so::sistema();
  // Only that there is an answer is checked, as the tests may run elevated or not.
  ASSERT_TRUE(s.elevado().has_value());
  const auto m = s.memoria();
  EXPECT_GT(m.total_bytes, 0u);
  EXPECT_LE(m.disponivel_bytes, m.total_bytes);
  const auto p = s.processador();
  EXPECT_GT(p.logicos, 0u);
  EXPECT_FALSE(p.fabricante.empty());
  const auto v = s.versao();
  EXPECT_GE(v.maior, 6u);
  EXPECT_GT(v.build, 0u);
  EXPECT_FALSE(s.nome_do_computador().empty());
  EXPECT_FALSE(s.nome_do_usuario().empty());
  EXPECT_FALSE(s.texto_do_erro(so::ERRO_ARQUIVO_NAO_ENCONTRADO).empty());
  // Windows ends its own error messages with a line break; the seam's text comes without it, ready
  // to go inside a longer message.
  EXPECT_NE(s.texto_do_erro(so::ERRO_ARQUIVO_NAO_ENCONTRADO).back(), '\n');
  EXPECT_EQ(so::processos().pid_proprio(), GetCurrentProcessId());
  // Tied to the name of the test program: rename the executable and this fails.
  EXPECT_TRUE(so::processos().executavel_proprio().ends_with("testes_so_win32.exe"));
  EXPECT_TRUE(base::e_absoluto_windows(so::processos().pasta_do_sistema()));
  EXPECT_TRUE(base::e_absoluto_windows(so::processos().pasta_program_data()));
}

// Share modes: a reader of ours never blocks a writer; a file held without sharing is refused.
TEST_F(Win32, ModosDeCompartilhamento) {
  auto& a = so::arquivos();
  // A folder beside the base one, which the factory does not empty, so the test removes it itself
  // at the end.
  const auto pasta = pasta_base() + "-compartilhado";
  ASSERT_TRUE(a.criar_pastas(pasta));
  const auto alvo = pasta + "\\estado.json";
  ASSERT_TRUE(a.escrever(alvo, "1"));
  {
    // This reader shares everything, deletion included, so another handle may read, write, rename
    // or delete the file while it is open. Both calls below run with it still open.
    w32::Handle leitor(CreateFileW(w32::largo(alvo).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                   nullptr));
    ASSERT_TRUE(leitor);
    EXPECT_EQ(a.ler(alvo).value_or("?"), "1");
    EXPECT_TRUE(a.escrever(alvo, "2"));
  }
  EXPECT_EQ(a.ler(alvo).value_or("?"), "2");
  {
    // A share mode of 0 refuses every other open, even one just for reading, until this handle
    // closes at the end of the block.
    w32::Handle exclusivo(
        CreateFileW(w32::largo(alvo).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(exclusivo);
    EXPECT_EQ(codigo(a.ler(alvo)), so::ERRO_VIOLACAO_DE_COMPARTILHAMENTO);
    EXPECT_EQ(codigo(a.escrever(alvo, "3")), so::ERRO_VIOLACAO_DE_COMPARTILHAMENTO);
    EXPECT_EQ(codigo(a.acrescentar(alvo, "3")), so::ERRO_VIOLACAO_DE_COMPARTILHAMENTO);
  }
  // Still "2": the refused write and append left nothing behind, not even an emptied file.
  EXPECT_EQ(a.ler(alvo).value_or("?"), "2");
  std::error_code e;
  std::filesystem::remove_all(std::filesystem::path(w32::largo(pasta)), e);
}

TEST_F(Win32, RelogioDeAltaResolucaoDormePeloMenosOPedido) {
  auto& r = so::relogio();
  // Only the lower bound is checked, since a busy machine can lengthen any sleep. The first
  // request is shorter than a millisecond, so rounding it down to none would show.
  for (const so::Duracao d : {so::Duracao(500us), so::Duracao(2ms), so::Duracao(15ms)}) {
    const auto antes = r.monotonico();
    r.dormir_em_alta_resolucao(d);
    EXPECT_GE(r.monotonico() - antes, d) << d.count();
  }
  r.periodo_de_1ms(true);
  r.periodo_de_1ms(false);
}

// The real clock is the machine's own counter here: a sleep lasts at least as long on it.
TEST_F(Win32, RelogioRealAndaComOsSonos) {
  // The two readings come from the real clock while the sleep is asked of the platform's clock, so
  // the test ties one to the other.
  const auto antes = so::relogio_real().agora();
  so::relogio().dormir(2ms);
  EXPECT_GE(so::relogio_real().agora() - antes, so::Duracao(2ms));
}

// The random source fills every byte, and what is protected for this user reads back only unchanged.
TEST_F(Win32, BytesAleatoriosEProtecaoDoUsuario) {
  std::vector<std::uint8_t> a(4096), b(4096);
  ASSERT_TRUE(so::sistema().bytes_aleatorios(a));
  ASSERT_TRUE(so::sistema().bytes_aleatorios(b));
  // Two fills of 4096 random bytes coming out equal is too unlikely to matter, so equality means
  // the source repeats itself or writes nothing. The next check catches a first buffer left all
  // zeros.
  EXPECT_NE(a, b);
  EXPECT_NE(std::count(a.begin(), a.end(), 0), static_cast<std::ptrdiff_t>(a.size()));
  // Asking for no bytes is a success, not an error.
  EXPECT_TRUE(so::sistema().bytes_aleatorios({}));

  // The length is given because the text has a NUL inside: 5 letters, the NUL, 11 more characters
  // and the 2 bytes of ç make 19. Without it the string would stop at "chave" and the NUL would go
  // untested.
  const std::string segredo("chave\0com nulo e \xC3\xA7", 19);
  const auto protegido = so::sistema().proteger_para_o_usuario(segredo);
  ASSERT_TRUE(protegido) << protegido.error();
  EXPECT_EQ(protegido->find("chave"), std::string::npos) << "stored in the clear";
  const auto lido = so::sistema().desproteger_do_usuario(*protegido);
  ASSERT_TRUE(lido) << lido.error();
  EXPECT_EQ(*lido, segredo);

  // Empty data, data that were never protected, and a copy of the good data with its middle byte
  // changed. XOR with a value other than zero always alters the byte, so the third can never equal
  // the original.
  for (const std::string& ruim : {std::string(), std::string("nada disso"), [&] {
         std::string t = *protegido;
         t[t.size() / 2] ^= 0x5A;
         return t;
       }()}) {
    const auto r = so::sistema().desproteger_do_usuario(ruim);
    ASSERT_FALSE(r) << ruim.size();
    EXPECT_EQ(r.error(), so::ERRO_DADOS_INVALIDOS) << ruim.size();
  }
}

// Which reparse points are links: those that name another place (a name surrogate). A cloud file's
// placeholder (a Desktop kept in OneDrive), a deduplicated or system-compressed file and a container
// layer are the file or folder they show. A table, since Wine 8 puts no reparse point on anything
// (FSCTL_SET_REPARSE_POINT answers ERROR_NOT_SUPPORTED; CreateSymbolicLinkW answers success and
// makes nothing).
TEST(PontoDeReparse, SoOQueLevaAOutroLugarELink) {
  constexpr DWORD PASTA = FILE_ATTRIBUTE_DIRECTORY, ARQUIVO = FILE_ATTRIBUTE_ARCHIVE, REPARSE = FILE_ATTRIBUTE_REPARSE_POINT;
  constexpr DWORD FIXADO = 0x80000, SO_NA_NUVEM = 0x400000 | FILE_ATTRIBUTE_OFFLINE;  // PINNED; RECALL_ON_DATA_ACCESS
  // The bit that marks a name surrogate is 0x20000000. 0xA000001D has it, as the symbolic link and
  // junction tags do; the cloud tags, which start with 0x9, do not.
  constexpr DWORD LINK_DO_WSL = 0xA000001D;                                         // IO_REPARSE_TAG_LX_SYMLINK
  struct Caso {
    const char* nome;
    DWORD atributos, etiqueta;
    bool link;
  };
  // The tag means something only with the reparse attribute, so a link's tag on a plain folder is
  // no link. The pinned and cloud-only attributes must not change the answer. A tag of 0 on a
  // reparse point lacks the surrogate bit and yet counts as a link: when it is unknown where the
  // point leads, it is not taken for an ordinary folder.
  const Caso casos[] = {
      {"pasta comum", PASTA, 0, false},
      {"arquivo comum", ARQUIVO, 0, false},
      {"etiqueta sem o atributo (o campo não vale então)", PASTA, IO_REPARSE_TAG_SYMLINK, false},
      {"link simbólico para pasta", PASTA | REPARSE, IO_REPARSE_TAG_SYMLINK, true},
      {"link simbólico para arquivo", ARQUIVO | REPARSE, IO_REPARSE_TAG_SYMLINK, true},
      {"junção", PASTA | REPARSE, IO_REPARSE_TAG_MOUNT_POINT, true},
      {"link do WSL", ARQUIVO | REPARSE, LINK_DO_WSL, true},
      {"OneDrive: a Área de Trabalho na nuvem", PASTA | REPARSE, IO_REPARSE_TAG_CLOUD, false},
      {"OneDrive: pasta sempre neste PC", PASTA | REPARSE | FIXADO, IO_REPARSE_TAG_CLOUD_6, false},
      {"OneDrive: arquivo só na nuvem", ARQUIVO | REPARSE | SO_NA_NUVEM, IO_REPARSE_TAG_CLOUD_3, false},
      {"arquivo deduplicado", ARQUIVO | REPARSE, IO_REPARSE_TAG_DEDUP, false},
      {"arquivo compactado pelo Windows", ARQUIVO | REPARSE, IO_REPARSE_TAG_WOF, false},
      {"camada de contêiner", PASTA | REPARSE, IO_REPARSE_TAG_WCI, false},
      {"etiqueta que não se leu (o Wine mostra assim um link do Unix)", PASTA | REPARSE, 0, true},
  };
  for (const auto& c : casos) EXPECT_EQ(w32::e_link(c.atributos, c.etiqueta), c.link) << c.nome;
}

// The Desktop as Windows' shell says it is: a folder, by an absolute path.
TEST_F(Win32, AreaDeTrabalhoPelaPastaConhecida) {
  const auto desktop = so::processos().pasta_da_area_de_trabalho();
  ASSERT_TRUE(desktop);
  EXPECT_TRUE(base::e_absoluto_windows(*desktop)) << *desktop;
  // Asking for the metadata shows that the path leads to something that exists, which a
  // well-formed path alone would not.
  const auto m = so::arquivos().metadados(*desktop);
  ASSERT_TRUE(m) << *desktop << ": " << m.error();
  EXPECT_TRUE(m->pasta) << *desktop;
}

}  // namespace
}  // namespace quelmo::testes

// Runs the shared contract suites on the factory above, beside the tests that are only for
// Windows.
QUELMO_INSTANCIAR_CONTRATOS(win32, fabrica_win32());
