#pragma once
// Who uses the network: five seconds of the system's own accounting of every TCP and UDP send and
// receive (the "QUELMO-Rede" tracing session), summed per program, the eight heaviest and one sentence
// about the heaviest. One measurement at a time in the run.
#include <cstdint>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"

namespace quelmo::rede {

struct ProgramaNaRede {
  std::string programa;
  double envio_mbps = 0;
  double recebe_mbps = 0;
  bool operator==(const ProgramaNaRede&) const = default;
};

struct RespostaQuemUsa {
  std::uint32_t segundos = 5;
  std::vector<ProgramaNaRede> programas;
  std::string frase;
};

// Set while a measurement of this run owns the session. A read-only view of the run's flag.
struct MedindoRede {
  bool load() const;
};
inline constexpr MedindoRede medindo_rede{};

// One digit after the decimal comma: 12,3.
std::string formatar_mbps(double mbps);

// Pure: the rows (already grouped) kept, ordered, cut to eight, and the sentence.
RespostaQuemUsa montar_quem_usa(std::vector<ProgramaNaRede> linhas);

// Blocking, about five seconds; the answer or the Portuguese text of what went wrong.
Resultado<RespostaQuemUsa> medir_quem_usa();
// Stops the session by name; harmless when there is none.
void parar_sessao_de_rede();

}  // namespace quelmo::rede

QUELMO_DESCRICAO(quelmo::rede::ProgramaNaRede) {
  static inline const auto campos = std::tuple{
      campo("programa", &R::programa),
      campo("envio_mbps", &R::envio_mbps),
      campo("recebe_mbps", &R::recebe_mbps),
  };
};
QUELMO_DESCRICAO(quelmo::rede::RespostaQuemUsa) {
  static inline const auto campos =
      std::tuple{campo("segundos", &R::segundos), campo("programas", &R::programas), campo("frase", &R::frase)};
};
