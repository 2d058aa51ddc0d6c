#pragma once
// What the Win32 suites share: the real platform installed for each test, the contract's child program
// beside the test executable, and whether they run under Wine.
#include "so/win32/windows.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "so/plataforma.hpp"
#include "so/processos.hpp"
#include "so/win32/comum_win32.hpp"
#include "so/win32/plataforma_win32.hpp"

namespace quelmo::testes {

class NaPlataformaWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    plataforma_ = so::win32::plataforma_win32();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(plataforma_);
  }
  std::shared_ptr<so::Plataforma> plataforma_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

inline std::string pasta_do_executavel() {
  wchar_t b[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, b, MAX_PATH);
  std::string c = so::win32::estreito(std::wstring_view(b, n));
  return c.substr(0, c.rfind('\\'));
}

inline so::PedidoDeProcesso pedido_win32(std::string_view caso) {
  so::PedidoDeProcesso p;
  p.programa = pasta_do_executavel() + "\\filho_do_contrato.exe";
  p.argumentos = {std::string(caso)};
  return p;
}

// Wine's ntdll answers wine_get_version; Windows' does not.
inline bool sob_o_wine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

}  // namespace quelmo::testes
