#pragma once
// The Turbo proof: eight alternating rounds on the open game with and without its recipe, judged by
// their 95% intervals; a recipe that made the game worse is switched off for good. Also the marker a
// proof leaves while it runs and its restore at start-up, the last proof in turbo_prova.json, its share
// text and the fast-core step that may follow a proof.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "turbo/resultado_da_prova.hpp"

namespace quelmo::turbo {

struct AmbienteDoTurbo;

inline constexpr std::uint64_t DURACAO_DA_PROVA_S = 318;
inline constexpr std::uint64_t RODADAS_DA_PROVA = 8;
inline constexpr std::uint64_t SEGUNDOS_DA_RODADA = 30;
inline constexpr std::uint64_t AQUECIMENTO_S = 30;
inline constexpr std::uint64_t ASSENTAR_S = 6;
// Round r (from 0) runs with the Turbo when bit r of 0x96 is set.
inline constexpr std::uint8_t ORDEM_DA_PROVA = 0x96;
constexpr LadoDaRodada lado_da_rodada(std::size_t r) {
  return ((ORDEM_DA_PROVA >> r) & 1) ? LadoDaRodada::ComQuelmo : LadoDaRodada::SemQuelmo;
}

inline constexpr std::string_view ARQUIVO_DA_PROVA_DO_TURBO = "turbo_prova.json";
inline constexpr std::string_view MARCA_DA_PROVA_DO_TURBO = "turbo_prova_em_andamento.json";
inline constexpr std::string_view JA_HA_PROVA = "Já há uma prova rodando.";
inline constexpr std::string_view JOGO_FECHOU_NO_AQUECIMENTO = "O jogo fechou durante o aquecimento. Nada foi medido.";
inline constexpr std::string_view JOGO_FECHOU_NA_PROVA = "O jogo fechou no meio da prova. O Turbo ficou desligado.";

std::optional<ResultadoDaProva> ler_resultado_da_prova_turbo();
Resultado<void> gravar_resultado_da_prova_turbo(const ResultadoDaProva& r);

// Leaves the marker of a proof in progress; answers whether game power was on before it, which is what
// an earlier proof's marker still there says (that proof was cut short before its own give-back).
bool marcar_prova_em_andamento(bool energia_antes);
// Frame Boost off, then game power off unless it was on before the proof.
Resultado<void> voltar_ao_lado_sem_turbo(const AmbienteDoTurbo& a, bool energia_antes);
void encerrar_prova_do_turbo(const AmbienteDoTurbo& a, bool energia_antes, bool restaurar);
// The start-up restore. Value none: nothing was there (an invalid marker is set aside); a text: done, the
// marker gone; an error: game power could not be switched off, the marker stays for the next start.
Resultado<std::optional<std::string>> restaurar_prova_interrompida(const AmbienteDoTurbo& a);

// How many of the proof's DURACAO_DA_PROVA_S seconds the running proof has gone through: the steps
// behind it, plus the clock inside the current one. 0 before the first step.
std::uint64_t segundos_feitos_da_prova();

// The rounds, under the long-operation guard; blocking for about 318 s.
Resultado<ResultadoDaProva> rodar_prova_do_turbo(const AmbienteDoTurbo& a);
// The proof and what follows it: the base FPS, the background programs, the events, the fast-core step.
Resultado<ResultadoDaProva> provar_turbo(const AmbienteDoTurbo& a, bool automatica);
void prova_automatica_do_turbo(const AmbienteDoTurbo& a);

// After a proof, a processor-bound game never tested on its fast cores is tested once.
void testar_nucleos_rapidos(const AmbienteDoTurbo& a, const ResultadoDaProva& r);

// The share text of the last proof; `placa` is the graphics card's name when it could be read.
Resultado<std::string> texto_da_prova_do_turbo(const AmbienteDoTurbo& a, const std::optional<std::string>& placa);
// The label of the recipe's side: "Turbo: escala Qualidade + energia de jogo", or "Turbo".
std::string rotulo_da_receita(const AmbienteDoTurbo& a, std::string_view chave);

}  // namespace quelmo::turbo
