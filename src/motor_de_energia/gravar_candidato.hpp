#pragma once
// Every change the power engine makes reaches Windows here: the user's plan saved first
// (backup.json), the product plan found or made, only the values that differ written, the plan made
// active and read back. The whole write runs under the plan lock, so two writers never make two
// product plans nor interleave their values.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "motor_de_energia/candidatos.hpp"

namespace quelmo::motor_de_energia {

struct AplicacaoDeEnergia {
  std::string plano;
  std::string candidato;
  std::uint64_t escritos = 0;
  std::vector<std::string> divergentes;
  std::vector<std::string> recusados;
  bool ativo = false;
  bool operator==(const AplicacaoDeEnergia&) const = default;
};

Resultado<AplicacaoDeEnergia> gravar_candidato_no_plano(const Candidato& candidato,
                                                        const std::vector<std::string>& controlados);
// The parameter set as this machine's candidate (role B) over the Balanced reading, written.
Resultado<AplicacaoDeEnergia> aplicar_parametros_de_energia(std::string_view id, const Parametros& parametros);

}  // namespace quelmo::motor_de_energia

QUELMO_DESCRICAO(quelmo::motor_de_energia::AplicacaoDeEnergia) {
  static inline const auto campos = std::tuple{
      campo("plano", &R::plano),         campo("candidato", &R::candidato), campo("escritos", &R::escritos),
      campo("divergentes", &R::divergentes), campo("recusados", &R::recusados), campo("ativo", &R::ativo),
  };
};
