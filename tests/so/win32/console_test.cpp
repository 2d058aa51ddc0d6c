// The program's text on a console: characters through WriteConsoleW whatever the console's code page
// (a prompt's is the OEM one, where UTF-8 bytes read "nÃ£o"), bytes unchanged into a file; the C++
// streams' buffer over it, which holds a character a flush cuts in two until its last bytes come.
#include "so/win32/windows.hpp"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <ostream>
#include <string>

#include "so/log.hpp"

#include "so/win32/apoio.hpp"
#include "so/win32/comum_win32.hpp"
#include "so/win32/terminal_win32.hpp"

namespace quelmo::testes {
namespace {

namespace w = so::win32;

// A console screen buffer of the test's own (the process's console, made when it has none), in the
// OEM code page of a Brazilian prompt, with a C stream over it as the C runtime's stdout would be.
class ConsoleDoTeste {
 public:
  ConsoleDoTeste() {
    // Wine hands a console program run without a terminal a console it cannot use: let it go first.
    if (GetConsoleWindow() == nullptr && !(FreeConsole(), AllocConsole())) return;
    cp_antes_ = GetConsoleOutputCP();
    SetConsoleOutputCP(850);
    tela_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (tela_ == INVALID_HANDLE_VALUE) {
      tela_ = nullptr;
      return;
    }
    HANDLE copia = nullptr;
    DuplicateHandle(GetCurrentProcess(), tela_, GetCurrentProcess(), &copia, 0, FALSE, DUPLICATE_SAME_ACCESS);
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(copia), _O_TEXT);
    if (fd >= 0) fluxo_ = _fdopen(fd, "w");
  }
  ~ConsoleDoTeste() {
    if (fluxo_) std::fclose(fluxo_);
    if (tela_) CloseHandle(tela_);
    if (cp_antes_) SetConsoleOutputCP(cp_antes_);
  }
  bool pronto() const { return fluxo_ != nullptr; }
  std::FILE* fluxo() const { return fluxo_; }

  // What the buffer shows from its first cell, as far as `n` characters.
  std::wstring lido(DWORD n) const {
    std::wstring t(n, L'\0');
    DWORD lidos = 0;
    ReadConsoleOutputCharacterW(tela_, t.data(), n, COORD{0, 0}, &lidos);
    t.resize(lidos);
    return t;
  }

 private:
  UINT cp_antes_ = 0;
  HANDLE tela_ = nullptr;
  std::FILE* fluxo_ = nullptr;
};

TEST(Win32Console, TextoNoConsoleComoCaracteresEmQualquerPaginaDeCodigo) {
  ConsoleDoTeste console;
  if (!console.pronto()) GTEST_SKIP() << "sem console para o teste (código " << GetLastError() << ")";
  ASSERT_EQ(GetConsoleOutputCP(), 850u);
  EXPECT_TRUE(w::escrever_no_fluxo(console.fluxo(), "não, ação — 1,5 °C ✓"));
  EXPECT_EQ(console.lido(20), L"não, ação — 1,5 °C ✓");
}

TEST(Win32Console, FluxoDoConsoleGuardaOCaractereCortadoAteOFim) {
  ConsoleDoTeste console;
  if (!console.pronto()) GTEST_SKIP() << "sem console para o teste (código " << GetLastError() << ")";
  w::FluxoDoConsole buffer(console.fluxo());
  std::ostream saida(&buffer);
  // "ã" is C3 A3: a flush between its two bytes shows nothing of it until the second comes.
  saida << "n\xC3" << std::flush;
  EXPECT_EQ(console.lido(1), L"n");
  saida << "\xA3o\n" << "fim" << std::flush;
  EXPECT_EQ(console.lido(3), L"não");
}

// The program's own streams: with the C runtime's stdout on a console, a log line (through the real
// platform) and std::cout, once given to the console, show their characters there.
class Win32ConsoleDoProcesso : public NaPlataformaWin32 {};

TEST_F(Win32ConsoleDoProcesso, OLogEOCoutChegamComoCaracteres) {
  ConsoleDoTeste console;
  if (!console.pronto()) GTEST_SKIP() << "sem console para o teste (código " << GetLastError() << ")";
  std::fflush(stdout);
  const int salvo = _dup(_fileno(stdout));
  ASSERT_GE(salvo, 0);
  ASSERT_EQ(_dup2(_fileno(console.fluxo()), _fileno(stdout)), 0);
  base::log_info("não");
  w::encaminhar_fluxos_ao_console();
  std::cout << "ação\n" << std::flush;
  std::fflush(stdout);
  _dup2(salvo, _fileno(stdout));
  _close(salvo);
  const std::wstring visto = console.lido(80 * 2);
  EXPECT_NE(visto.find(L"[INFO] não"), std::wstring::npos) << w::estreito(visto);
  EXPECT_NE(visto.find(L"ação"), std::wstring::npos) << w::estreito(visto);
}

// Into a file (or a pipe) the bytes go as they are: whoever reads them reads UTF-8.
TEST(Win32Console, NumArquivoOsBytesComoSao) {
  wchar_t pasta[MAX_PATH], nome[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, pasta), 0u);
  ASSERT_NE(GetTempFileNameW(pasta, L"qcs", 0, nome), 0u);
  const std::wstring caminho = nome;
  std::FILE* f = _wfopen(caminho.c_str(), L"wb");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(w::escrever_no_fluxo(f, "não\n"));
  w::FluxoDoConsole buffer(f);
  std::ostream saida(&buffer);
  saida << "ação" << std::flush;
  std::fclose(f);
  f = _wfopen(caminho.c_str(), L"rb");
  ASSERT_NE(f, nullptr);
  char lido[32] = {};
  const auto n = std::fread(lido, 1, sizeof lido, f);
  std::fclose(f);
  DeleteFileW(caminho.c_str());
  EXPECT_EQ(std::string(lido, n), "não\nação");
}

}  // namespace
}  // namespace quelmo::testes
