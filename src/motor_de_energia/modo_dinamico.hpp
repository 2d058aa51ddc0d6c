#pragma once
// Per-game power profiles (jogos.json in the engine folder) and the dynamic round: while a profiled
// game runs its profile is in the product plan; two rounds after it has gone the previous plan is
// active again.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "motor_de_energia/candidatos.hpp"
#include "motor_de_energia/pontuacao.hpp"

namespace quelmo::motor_de_energia {

inline constexpr std::string_view ARQUIVO_DOS_PERFIS = "jogos.json";

struct PerfilDeJogo {
  std::string executavel;
  Parametros parametros;
  std::optional<Escolha> escolha;
  std::uint64_t quando = 0;
  bool operator==(const PerfilDeJogo&) const = default;
};

Resultado<std::vector<PerfilDeJogo>> interpretar_perfis_de_jogo(std::string_view texto);

// Empty when the file is missing or unreadable.
std::vector<PerfilDeJogo> ler_perfis_de_jogo();
Resultado<void> gravar_perfis_de_jogo(const std::vector<PerfilDeJogo>& perfis);
// Replaces the game's profile (ASCII case ignored) and puts it last; the whole read-modify-write
// under one lock, so two saves never drop each other's game.
Resultado<std::vector<PerfilDeJogo>> guardar_perfil_de_jogo(PerfilDeJogo perfil);
// Drops every profile of that game (ASCII case ignored) and rewrites the list even when none was
// there; under the same lock as the save.
Resultado<std::vector<PerfilDeJogo>> remover_perfil_de_jogo(std::string_view executavel);

enum class TransicaoDinamica : std::uint8_t { Nenhuma, EntrarNoPerfilDeJogo, VoltarAoNormal };
std::string_view nome_da_transicao(TransicaoDinamica t);

struct EventoDinamico {
  TransicaoDinamica transicao = TransicaoDinamica::Nenhuma;
  std::optional<std::string> jogo;
  std::optional<std::string> erro;
  bool operator==(const EventoDinamico&) const = default;
};
// The log's rendering: the type and its three members.
std::string evento_dinamico_para_log(const EventoDinamico& e);

struct EstadoDoModoDinamico {
  std::optional<std::string> jogo_em_perfil;
  std::uint32_t rodadas_sem_jogo = 0;
  bool em_perfil = false;
  bool operator==(const EstadoDoModoDinamico&) const = default;
};

struct AmbienteDoModoDinamico {
  std::function<bool()> ligado;
  std::function<bool()> elevado;
  // A long operation (a proof, a calibration…) or safe mode: the round keeps out.
  std::function<bool()> impedido;
  std::function<std::vector<PerfilDeJogo>()> perfis;
  // The executable names of the running processes; none when the list cannot be taken.
  std::function<std::optional<std::vector<std::string>>()> processos;
  std::function<Resultado<void>(const std::string& id, const Parametros& p)> aplicar;
  // Makes backup.json's previous plan (or Balanced) active again, read back.
  std::function<Resultado<void>()> voltar;
};
AmbienteDoModoDinamico ambiente_do_modo_dinamico(std::function<bool()> elevado, std::function<bool()> impedido);

std::pair<EstadoDoModoDinamico, std::optional<EventoDinamico>> rodada_do_modo_dinamico(
    const AmbienteDoModoDinamico& a, const EstadoDoModoDinamico& estado);

}  // namespace quelmo::motor_de_energia

QUELMO_DESCRICAO(quelmo::motor_de_energia::PerfilDeJogo) {
  static inline const auto campos = std::tuple{
      campo("executavel", &R::executavel),
      campo("parametros", &R::parametros),
      campo("escolha", &R::escolha),
      campo("quando", &R::quando),
  };
};

QUELMO_VARIANTES(quelmo::motor_de_energia::TransicaoDinamica, "Nenhuma", "EntrarNoPerfilDeJogo", "VoltarAoNormal");
QUELMO_DESCRICAO(quelmo::motor_de_energia::EventoDinamico) {
  static inline const auto campos = std::tuple{
      campo("transicao", &R::transicao),
      campo("jogo", &R::jogo),
      campo("erro", &R::erro),
  };
};
