#pragma once
// How many external runs the program asked of the simulated PC: every tool started as a child and
// every PowerShell script run (in the persistent host or one-shot), by name. Process-wide, for the
// benchmarks that show what a feature costs in external runs.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace quelmo::so::simulado {

struct ContagemDeExecucoes {
  std::uint64_t programas = 0;
  std::uint64_t scripts = 0;
  std::map<std::string, std::uint64_t> por_nome;  // "powercfg.exe", "script:ajustes.ler_tcp", ...
};

void contar_programa(std::string_view nome);
void contar_script(std::string_view id);
ContagemDeExecucoes contagem_de_execucoes();
void zerar_contagem_de_execucoes();

}  // namespace quelmo::so::simulado
