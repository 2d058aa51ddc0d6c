#pragma once
// Small helpers the simulated-PC tests share.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "so/plataforma.hpp"

namespace quelmo::testes {

// Machine time: an hour at ×1000 is seconds of real time, enough for any loaded host.
inline constexpr so::Duracao kSemPressa = std::chrono::hours(1);

inline const std::string kPowershell = R"(C:\Windows\System32\WindowsPowerShell\v1.0\powershell.exe)";

template <class T>
so::CodigoDoSo codigo_de(const so::ResultadoDoSo<T>& r) {
  return r ? so::ERRO_OK : r.error();
}

inline std::uint32_t pid_de(so::Plataforma& p, std::string_view nome) {
  for (const auto& i : p.informacao->processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
    if (i.nome == nome) return i.pid;
  ADD_FAILURE() << "sem processo " << nome;
  return 0;
}

}  // namespace quelmo::testes
