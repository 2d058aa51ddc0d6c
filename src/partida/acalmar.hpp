#pragma once
// Picking the background programs that compete with a running game for the processor, and calming
// one: priority down to below normal and Windows' power throttling (EcoQoS) on, with what was there
// before kept so it can be given back. Shared by game mode's governor and the stutter-cause test;
// nothing here keeps state or takes a lock.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "medicao/tabela_de_processos.hpp"
#include "so/erros.hpp"
#include "so/informacao.hpp"
#include "so/relogio.hpp"

namespace quelmo::medicao {
class FonteDeProcessos;
}

namespace quelmo::partida {

// One running process with its share of the whole machine over the sampling window.
struct AmostraDeProcesso {
  std::string nome;
  std::optional<std::string> caminho;
  bool marcado = false;
  double cpu = 0;  // 0.03: 3 % of the machine
  std::uint32_t pid = 0;
  std::uint32_t pai = 0;
};

// The counter sampler's process list over the same refresh rule: each program's use since the
// sampler's previous refresh. Read once already, so the first sample's shares cover a real span.
std::unique_ptr<medicao::FonteDeProcessos> tabela_para_os_contadores();

std::vector<AmostraDeProcesso> amostrar_processos(const medicao::TabelaDeProcessos& tabela, std::uint32_t logicos);

// The competitors, in sample order: not the game, not pid 4 or lower, not this program nor its
// children (their load is the measurement that judges the governor), at least 3 % of the machine,
// not untouchable, not under the game's folder, not named like the game.
std::vector<std::uint32_t> escolher_processos_para_acalmar(std::span<const AmostraDeProcesso> amostra,
                                                           std::uint32_t pid_do_jogo,
                                                           const std::optional<std::string>& caminho_do_jogo,
                                                           std::uint32_t pid_proprio);

// The game's stem: its file stem lower-cased and cut before the first "-", "." or "_"; none when
// shorter than 3 bytes.
std::optional<std::string> radical_do_jogo(std::string_view caminho_do_jogo);

// Why a process must not be calmed even though it competes: another account's (a service, or
// someone else), the services' session, protected or critical, or an anti-cheat. None when it may.
std::optional<std::string> motivo_para_poupar(const so::InformacaoDeProcesso& p, std::string_view usuario);

struct ResultadoDeAcalmar {
  enum class Tipo : std::uint8_t { Acalmado, Falhou, Poupado };
  Tipo tipo = Tipo::Falhou;
  std::uint32_t prioridade_anterior = 0;
  bool ecoqos_ligado = false;
  std::uint32_t controle_anterior = 0;
  std::uint32_t estado_anterior = 0;
  so::CodigoDoSo codigo = 0;  // Falhou
  std::string motivo;         // Poupado: a high or realtime class is never lowered
};

// Calms one process. A class already idle or below normal stays; a high or realtime class is left
// alone (Poupado). A refused throttling query or change leaves the process calmed by priority alone.
ResultadoDeAcalmar acalmar_processo(std::uint32_t pid);

}  // namespace quelmo::partida
