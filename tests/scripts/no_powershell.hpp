#pragma once
// Scripts of the catalogue run by the build's PowerShell 7 with stand-ins for the Windows commands they
// call: functions of the same names, defined in the case's own scope before the script, returning
// objects shaped like Windows' own. Functions win over cmdlets, so a stand-in also hides a real
// cmdlet of the same name (Get-Process).
//
// Each call runs in a runspace of its own of the test program's one PowerShell process, every case in
// a scope of its own, under 'Stop' as the program runs them. A test without PowerShell is skipped,
// saying so.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace quelmo::testes {

struct CasoNoPowershell {
  std::string nome;
  // PowerShell text run before the script in the same scope: the stand-in functions.
  std::string substitutos;
  std::string script;
};

struct SaidaNoPowershell {
  bool sucesso = false;
  // What the script printed, as the program's host reads it (Out-String, the last line feed off).
  std::string saida;
  // The error that ended it, when it failed.
  std::string erro;
};

// The build's PowerShell, or nothing when it is not installed.
std::optional<std::string> pwsh_da_build();

// Each case's result by name; nothing when PowerShell is missing. A PowerShell that does not run the
// cases at all fails the calling test.
std::optional<std::map<std::string, SaidaNoPowershell>> rodar_no_powershell(const std::vector<CasoNoPowershell>& casos);

// One class a Get-CimInstance stand-in answers: its objects (a PowerShell expression) and the -Filter the
// script must pass for them (none: no filter).
struct ClasseDoCim {
  std::string classe;
  std::string objetos;
  std::optional<std::string> filtro = std::nullopt;
};

// What the stand-in does with a class the case does not give: a class its script must not ask for,
// one that is there with no instance, or one this Windows lacks (the error Get-CimInstance writes).
enum class SemAClasse { Recusa, Vazia, Inexistente };

// Get-CimInstance answering the classes given. Every query is held to the namespace Windows keeps its
// class in (root\cimv2 when none is named; either slash, any case) and to the case's filter: a script
// that asks elsewhere, or filters otherwise, fails instead of getting the objects.
std::string substituto_do_cim(const std::vector<ClasseDoCim>& classes, SemAClasse sem_a_classe = SemAClasse::Recusa);

// Where two JSON answers part in shape (a script's real output and the simulated PC's answer): the keys
// of each object and the kind of each value, lists by their first item; a null stands for any kind.
// Empty when they agree.
std::string diferenca_de_forma(const nlohmann::json& a, const nlohmann::json& b, const std::string& onde);

}  // namespace quelmo::testes

// Skips the test when the build has no PowerShell.
#define PULAR_SEM_POWERSHELL()                                                                         \
  do {                                                                                                 \
    if (!::quelmo::testes::pwsh_da_build())                                                            \
      GTEST_SKIP() << "sem o PowerShell da build (scripts/dependencias.sh o instala quando há dotnet)"; \
  } while (0)
