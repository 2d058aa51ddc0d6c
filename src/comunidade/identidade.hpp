#pragma once
// Who this PC is to the back end: `chave`, a random key of the Windows user kept in conta.dat under
// the user's protection (never in the clear, never logged or shown), and `maquina`, a pseudonym of
// the machine derived from its MachineGuid (the GUID itself never leaves).
#include <string>

#include "base/resultado.hpp"

namespace quelmo::comunidade {

struct IdentidadeDoPc {
  std::string chave;    // 64 lower-case hex
  std::string maquina;  // 32 lower-case hex, the same for the whole run
};

// The key is made at the first call that needs it. An unreadable conta.dat is set aside once and a new
// key made. Fails with TEXTO_SEM_PREPARO when no key can be made, read or kept.
Resultado<IdentidadeDoPc> identidade_do_pc();

// <data folder>\conta.dat.
std::string caminho_da_conta();

}  // namespace quelmo::comunidade
