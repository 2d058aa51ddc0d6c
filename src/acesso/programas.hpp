#pragma once
// External programs with a time limit: every Windows tool, the capture sidecar and one-shot
// PowerShell runs. A call blocks its thread for about the limit at most and always ends in either
// the captured output or one error text; the child never outlives the limit.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "so/erros.hpp"
#include "so/relogio.hpp"

namespace quelmo::acesso {

// A deadline over every program and PowerShell script the calling thread runs while it lives: each
// one's limit is cut to the time left, so a probe of several readings ends by it whatever hangs. The
// nearest one holds when they nest.
class PrazoDasLeituras {
 public:
  explicit PrazoDasLeituras(so::Duracao limite);
  ~PrazoDasLeituras();
  PrazoDasLeituras(const PrazoDasLeituras&) = delete;
  PrazoDasLeituras& operator=(const PrazoDasLeituras&) = delete;

 private:
  std::optional<so::Duracao> anterior_;
};
// `limite_s` cut to the calling thread's deadline.
std::uint64_t limite_no_prazo(std::uint64_t limite_s);

// What a finished child left behind.
struct SaidaDoComando {
  std::string saida_padrao;  // UTF-8; output that is not UTF-8 is read in the console's OEM code page
  std::string saida_de_erro;
  // The exit code's 32 bits read as signed (0xC0000005 is -1073741819); absent for a script run in
  // the persistent PowerShell host.
  std::optional<std::int32_t> codigo;
  bool sucesso = false;  // exit code 0 (for the host: no error reached the end of the script)
  bool operator==(const SaidaDoComando&) const = default;
};

// Runs `programa` (a tool's bare name such as "powercfg", or an absolute path) with each argument
// passed on its own. A non-zero exit is a SaidaDoComando with `sucesso` false, not an error.
Resultado<SaidaDoComando> rodar_programa(std::string_view programa, const std::vector<std::string>& argumentos,
                                         std::uint64_t limite_s);

// The same, handing back the standard output text as captured; an unsuccessful exit becomes
// "`{programa} {argumentos}` failed: {detail}".
Resultado<std::string> rodar_comando(std::string_view programa, const std::vector<std::string>& argumentos,
                                     std::uint64_t limite_s);

// `rodar_programa` handing back the output bytes as the child wrote them, undecoded.
Resultado<SaidaDoComando> rodar_programa_sem_decodificar(std::string_view programa,
                                                         const std::vector<std::string>& argumentos,
                                                         std::uint64_t limite_s);

// The worker behind both, with the label that names the command in messages and in the log.
Resultado<SaidaDoComando> rodar_com_limite(std::string_view programa, const std::vector<std::string>& argumentos,
                                           std::string_view rotulo, std::uint64_t limite_s);

// White space runs collapsed to one blank, ends trimmed, cut after 160 code points with "…".
std::string resumir_comando(std::string_view comando);

// The executable a tool's bare name stands for, from the fixed table of tools (the system folder,
// the Windows folder, the sidecar beside the program's own executable): "PowerShell.EXE" gives the
// system folder's WindowsPowerShell\v1.0\powershell.exe. Nothing for a name outside the table, a
// path, or a file that is missing there (or is a folder or a link): such names are never started.
std::optional<std::string> caminho_no_system32(std::string_view nome);

// What `rodar_com_limite` starts for `programa`: an absolute path as it is, a bare name through the
// table above; anything else is refused with "Failed to run `{programa}`: {error}" (file not found).
Resultado<std::string> resolver_programa(std::string_view programa);

// "{Windows' description of the code} (os error {code})".
std::string texto_do_erro_do_so(so::CodigoDoSo codigo);

// A child's output bytes as text: UTF-8 when they are valid UTF-8, else the console's OEM code page
// of the machine's language (850 for pt-BR, 437 for en-US).
std::string decodificar_saida(std::string_view bytes);

}  // namespace quelmo::acesso
