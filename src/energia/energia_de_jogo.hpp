#pragma once
// Game power: one processor setting of the active scheme raised while a game runs (the energy
// preference to 0 when the processor steers its clock, else the minimum state to 100) and given back
// when it ends. The values found before are saved in energia_de_jogo.json before anything changes,
// so a crash or a restart can still give them back.
//
// Every read-modify-write of the file runs under one process-wide lock, apply and give-back
// included; the plan lock is taken inside it, around the writes, never the other way round.
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "energia/powercfg.hpp"

namespace quelmo::energia {

inline constexpr std::string_view ARQUIVO_DA_ENERGIA_DE_JOGO = "energia_de_jogo.json";
inline constexpr std::string_view MENSAGEM_DE_ADMINISTRADOR_DA_ENERGIA =
    "Mudar a energia do processador exige abrir o QUELMO como administrador.";

struct Guardado {
  std::string alias;  // PERFEPP or PROCTHROTTLEMIN
  std::string subgrupo, ajuste;
  std::optional<std::uint32_t> antes_ac, antes_dc, novo_ac, novo_dc;
  bool operator==(const Guardado&) const = default;
};

struct Aplicado {
  std::string plano;
  std::string jogo;
  std::vector<Guardado> valores;
  bool operator==(const Aplicado&) const = default;
};

struct EstadoDaEnergiaDeJogo {
  bool ligado = false;
  std::optional<Aplicado> aplicado;
  bool operator==(const EstadoDaEnergiaDeJogo&) const = default;
};

// Strict, and a record whose GUIDs are not GUID-shaped or whose alias is neither of the two fails.
Resultado<EstadoDaEnergiaDeJogo> interpretar_energia_de_jogo(std::string_view texto);

struct SituacaoDaEnergiaDeJogo {
  bool ligado = false;
  std::optional<std::string> agindo_em, impedimento, o_que_muda;
};

// Never fails: a missing file gives the default (on for a modest machine); an unreadable one is set
// aside once, with a WARN, before the default is answered.
EstadoDaEnergiaDeJogo ler_energia_de_jogo();
Resultado<void> gravar_energia_de_jogo(const EstadoDaEnergiaDeJogo& e);
Resultado<void> exigir_administrador_para_a_energia();

// Between 1 and 4 logical processors, or more than 0 and at most 8.5 GiB of memory.
bool maquina_modesta(std::uint32_t logicos, std::uint64_t memoria_bytes);

// Empty when the scheme does not show the setting or it is already at the target.
std::vector<Guardado> escolher_ajuste_de_jogo(bool processador_decide, bool notebook,
                                              const std::vector<AjusteLido>& ajustes);
std::optional<std::string> frase_da_energia_de_jogo(const std::vector<Guardado>& valores);

// The sentence of what changed, nothing when nothing did (switched off, in force already, not
// elevated, already at the target).
Resultado<std::optional<std::string>> aplicar_energia_de_jogo(std::string_view jogo);
// True when values were given back; false when nothing was in force (or the record's scheme is gone,
// and the record was dropped).
Resultado<bool> devolver_energia_de_jogo();
// Before the product plan is deleted or rebuilt: game power in force on it is given back first.
Resultado<void> devolver_energia_de_jogo_no_plano(std::string_view plano);

// What the run hands game power.
struct ConsultasDaEnergiaDeJogo {
  // The game in session (its display name); without it none is.
  std::function<std::optional<std::string>()> jogo_em_sessao;
};

SituacaoDaEnergiaDeJogo estado_da_energia_de_jogo();
Resultado<SituacaoDaEnergiaDeJogo> definir_energia_de_jogo(bool ligado, const ConsultasDaEnergiaDeJogo& consultas);
// Switched on, or something in force.
bool energia_de_jogo_ligada();

}  // namespace quelmo::energia

QUELMO_DESCRICAO(quelmo::energia::Guardado) {
  static inline const auto campos = std::tuple{
      campo("alias", &R::alias),       campo("subgrupo", &R::subgrupo), campo("ajuste", &R::ajuste),
      campo("antes_ac", &R::antes_ac), campo("antes_dc", &R::antes_dc), campo("novo_ac", &R::novo_ac),
      campo("novo_dc", &R::novo_dc),
  };
};
QUELMO_DESCRICAO(quelmo::energia::Aplicado) {
  static inline const auto campos = std::tuple{campo("plano", &R::plano), campo("jogo", &R::jogo), campo("valores", &R::valores)};
};
QUELMO_DESCRICAO(quelmo::energia::EstadoDaEnergiaDeJogo) {
  static constexpr std::string_view nome = "struct Estado";
  static inline const auto campos = std::tuple{campo("ligado", &R::ligado), campo("aplicado", &R::aplicado)};
};
QUELMO_DESCRICAO(quelmo::energia::SituacaoDaEnergiaDeJogo) {
  static inline const auto campos = std::tuple{
      campo("ligado", &R::ligado),
      campo("agindo_em", &R::agindo_em),
      campo("impedimento", &R::impedimento),
      campo("o_que_muda", &R::o_que_muda),
  };
};
