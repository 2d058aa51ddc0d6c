#pragma once
// The machine facts that do not change while the program runs: processor, graphics adapters with
// memory of their own, installed memory, logical processors. Read once per process, from the same
// probes the system summary uses.
#include <cstdint>
#include <string>

namespace quelmo::acesso {

struct DadosDaMaquina {
  std::string processador;        // "processador não identificado" when the system names none
  std::string placas_de_video;    // joined with " + "; "placa de vídeo não identificada" when none
  double memoria_gib = 0;         // total physical memory / 2^30, unrounded
  std::uint64_t nucleos_logicos = 0;
  bool operator==(const DadosDaMaquina&) const = default;
};

// Built by the first caller; later callers wait for that build and get the same facts.
DadosDaMaquina dados_da_maquina();

}  // namespace quelmo::acesso
