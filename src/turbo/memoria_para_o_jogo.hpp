#pragma once
// Memory for the game: how much the PC has and has free, the programs that hold the most of it (never
// the game, the system, anti-cheats or the program itself), and closing one of them on request.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "so/relogio.hpp"

namespace quelmo::turbo {

struct ProgramaPesado {
  std::string nome;
  std::uint64_t mb = 0;
  std::uint32_t processos = 0;
  std::optional<std::string> aviso;
  bool operator==(const ProgramaPesado&) const = default;
};

struct VistaDaMemoria {
  double total_gb = 0;
  double livre_gb = 0;
  std::vector<ProgramaPesado> pesados;
};
json::JsonOrdenado vista_da_memoria_para_json(const VistaDaMemoria& v);

inline constexpr std::uint64_t LIMIAR_DE_PESADO = 262'144'000;

// A process name without its ".exe"/".EXE" endings, lower-cased.
std::string chave_do_programa(std::string_view nome);
bool programa_protegido(std::string_view chave);
std::optional<std::string> aviso_do_programa(std::string_view chave);

// `jogo`: the open game's executable, left out of the list.
VistaDaMemoria montar_vista_da_memoria(const std::optional<std::string>& jogo);

// `jogo`: the open game's process, whose own tree is never closed. `esperar` is the 4 s pause.
Resultado<VistaDaMemoria> memoria_fechar(std::string_view nome, const std::optional<std::uint32_t>& pid_do_jogo,
                                         const std::optional<std::string>& jogo,
                                         const std::function<void(so::Duracao)>& esperar);

}  // namespace quelmo::turbo

QUELMO_DESCRICAO(quelmo::turbo::ProgramaPesado) {
  static inline const auto campos = std::tuple{
      campo("nome", &R::nome),
      campo("mb", &R::mb),
      campo("processos", &R::processos),
      campo("aviso", &R::aviso),
  };
};
QUELMO_DESCRICAO(quelmo::turbo::VistaDaMemoria) {
  static inline const auto campos = std::tuple{
      campo("total_gb", &R::total_gb),
      campo("livre_gb", &R::livre_gb),
      campo("pesados", &R::pesados),
  };
};
