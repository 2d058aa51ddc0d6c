#pragma once
// Process entry: the command line, the single instance, the session record, the managed state and
// the hand-over of the thread to the window event loop.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "comandos/emissor.hpp"
#include "so/relogio.hpp"

namespace quelmo::casca {
class Aplicacao;
class Casca;
}  // namespace quelmo::casca

namespace quelmo::app {

inline constexpr int CODIGO_ARGUMENTO_RECUSADO = 64;
inline constexpr int CODIGO_FALHA_INTERNA = 101;

// What the command line asks of this process.
struct ModoDeInicio {
  enum class Tipo : std::uint8_t { Console, RestaurarTudo, Recusado };
  Tipo tipo = Tipo::Console;
  std::optional<std::string> dados;  // RestaurarTudo: the absolute folder after --dados
  std::string motivo;                // Recusado: why
  bool operator==(const ModoDeInicio&) const = default;
};

// `argumentos` as main gets them: the program's own path first.
ModoDeInicio ler_linha_de_comando(const std::vector<std::string>& argumentos);

// ---- APP_GLOBAL: the application handle, set once per run by setup ----

// A copy of the handle, or TEXTO_AINDA_ABRINDO while setup has not stored it yet.
Resultado<std::shared_ptr<casca::Aplicacao>> app_global();
// Stores the handle when the cell is still empty; answers whether this call stored it.
bool publicar_app_global(std::shared_ptr<casca::Aplicacao> aplicacao);

// ---- The start-up instant on the seam's real clock, set once per run in the console start-up ----
// The start-up figures tell how long the real start took, whatever the machine's clock factor.

std::optional<so::Duracao> instante_de_abertura();
// Takes now on the real clock when no instant is set yet; answers whether this call set it.
bool registrar_instante_de_abertura();
// Whole real milliseconds from `instante`, of the real clock, to now; 0 for an instant still ahead.
std::uint64_t ms_reais_desde(so::Duracao instante);

// The command line after the program's path, as `run` got it (for a copy started in this one's place).
std::vector<std::string> argumentos_do_processo();

// The whole process: reads the command line, then refuses (64), runs undo-everything (its code),
// hands over to a running instance (0), or starts the console and runs the window event loop until
// the exit sequence ends it. Answers the process exit code for main to return.
int run(const std::vector<std::string>& argumentos);

}  // namespace quelmo::app
