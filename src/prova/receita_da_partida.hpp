#pragma once
// The recipe for the next match: the diagnosis of the last one, the adjustments offered for each of
// its causes with how each would be proven, and the memories of earlier proofs.
// Memories come from the keep-or-undo gate's decisions (portao.json) and the last alternating proof
// of the power plan; a lost battle is not offered again unless the driver or Windows changed since.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "jogos/configuracoes_gta.hpp"
#include "mudancas/historico.hpp"
#include "partida/medicoes.hpp"
#include "partida/portao.hpp"
#include "turbo/resultado_da_prova.hpp"
#include "prova/diagnostico_da_partida.hpp"

namespace quelmo::prova {

// The game settings' profiles, as the game library writes them.
using jogos::PerfilGrafico;
std::string_view nome_do_perfil_grafico(PerfilGrafico p);

struct PerfilAplicado {
  PerfilGrafico perfil = PerfilGrafico::Equilibrado;
  std::string jogo;  // chave_da_receita
  bool operator==(const PerfilAplicado&) const = default;
};

// The graphics presets recorded in the history, in its order: an entry "config_jogo_<preset>"
// (exact) names the game of its first game-settings change.
std::vector<PerfilAplicado> perfis_aplicados_do_historico(std::span<const mudancas::AppliedOptimization> entradas);
bool plano_aplicado_no_historico(std::span<const mudancas::AppliedOptimization> entradas);

struct EstrategiaPlanoQuelmo {
  bool operator==(const EstrategiaPlanoQuelmo&) const = default;
};
struct EstrategiaPerfilGrafico {
  PerfilGrafico perfil = PerfilGrafico::Equilibrado;
  bool operator==(const EstrategiaPerfilGrafico&) const = default;
};
struct EstrategiaModoJogo {
  bool operator==(const EstrategiaModoJogo&) const = default;
};
using EstrategiaDeJogo = std::variant<EstrategiaPlanoQuelmo, EstrategiaPerfilGrafico, EstrategiaModoJogo>;

enum class ResultadoLembrado : std::uint8_t { Ganhou = 0, Piorou, SemDiferenca };
enum class ContextoNaoOferecido : std::uint8_t { Igual = 0, NaoLido };

struct Oferecer {
  bool operator==(const Oferecer&) const = default;
};
struct NaoOferecer {
  std::uint64_t quando = 0;
  ContextoNaoOferecido contexto = ContextoNaoOferecido::Igual;
  bool operator==(const NaoOferecer&) const = default;
};
struct ProvarDeNovo {
  std::uint64_t quando = 0;
  bool operator==(const ProvarDeNovo&) const = default;
};
struct JaProvado {
  ResultadoLembrado resultado = ResultadoLembrado::Ganhou;
  std::uint64_t quando = 0;
  bool operator==(const JaProvado&) const = default;
};
using OfertaDeProva = std::variant<Oferecer, NaoOferecer, ProvarDeNovo, JaProvado>;

enum class ComoProvar : std::uint8_t { ProvaNoJogo = 0, ProximasPartidas, PeloCliente };

struct SugestaoDaReceita {
  Ajuda ajuste = Ajuda::PerfilGraficoMaisLeve;
  std::optional<EstrategiaDeJogo> estrategia;
  bool aplicado = false;
  OfertaDeProva oferta;
  ComoProvar como_provar = ComoProvar::ProximasPartidas;
};

struct LembrancaDeProva {
  EstrategiaDeJogo estrategia;
  std::string jogo;
  ResultadoLembrado resultado = ResultadoLembrado::SemDiferenca;
  std::uint64_t quando = 0;
  std::optional<partida::Ambiente> ambiente;
};

struct ReceitaDaPartida {
  DiagnosticoDaPartida diagnostico;
  std::vector<std::pair<CausaDaPartida, std::vector<SugestaoDaReceita>>> por_causa;
  std::vector<LembrancaDeProva> lembrancas;
  std::optional<std::string> memoria_ilegivel;
};

// The key memories and offers compare games by: lower-cased alphanumerics, every FiveM build one
// game, GTA V under either spelling, trailing "exe"s dropped ("Cs2.exe" → "cs2").
std::string chave_da_receita(std::string_view nome);

// The environment of the game's window in force at `quando` (else its first one after); none when
// no window of that key records one.
std::optional<partida::Ambiente> ambiente_em_vigor(std::uint64_t quando, std::string_view chave,
                                                   std::span<const partida::MedicaoAutomatica> janelas);

struct EntradasDasOfertas {
  std::string chave;  // of the diagnosed game
  std::span<const PerfilAplicado> perfis;
  bool plano_aplicado = false;
  bool modo_jogo_automatico = false;
  bool memoria_ilegivel = false;
  std::optional<partida::Ambiente> ambiente_atual;
  std::span<const LembrancaDeProva> lembrancas;  // newest first
};
std::vector<std::pair<CausaDaPartida, std::vector<SugestaoDaReceita>>> ofertas_por_causa(
    std::span<const CausaDaPartida> causas, const EntradasDasOfertas& e);

// The memories of one gate state and proof, newest first.
std::vector<LembrancaDeProva> lembrancas_do_portao(const partida::Estado& portao,
                                                   const std::optional<turbo::ResultadoDaProva>& prova,
                                                   std::span<const partida::MedicaoAutomatica> janelas);

// Reads medicoes.json (its errors answered as they are), portao.json, prova_alternada.json and the
// machine's environment. `modo_jogo`: the automatic game-mode preference.
Resultado<ReceitaDaPartida> montar_receita_da_partida(std::span<const PerfilAplicado> perfis, bool plano_aplicado,
                                                      const std::function<bool()>& modo_jogo);

json::JsonOrdenado receita_para_json(const ReceitaDaPartida& r);

}  // namespace quelmo::prova

QUELMO_VARIANTES(quelmo::prova::ResultadoLembrado, "Ganhou", "Piorou", "SemDiferenca");
QUELMO_VARIANTES(quelmo::prova::ContextoNaoOferecido, "Igual", "NaoLido");
QUELMO_VARIANTES(quelmo::prova::ComoProvar, "ProvaNoJogo", "ProximasPartidas", "PeloCliente");
QUELMO_DESCRICAO(quelmo::prova::EstrategiaPerfilGrafico) {
  static inline const auto campos = std::tuple{campo("perfil", &R::perfil).com(nullptr, [](const quelmo::prova::PerfilGrafico& p) {
    return JsonOrdenado(std::string(quelmo::prova::nome_do_perfil_grafico(p)));
  })};
};
QUELMO_DESCRICAO(quelmo::prova::NaoOferecer) {
  static inline const auto campos = std::tuple{campo("quando", &R::quando), campo("contexto", &R::contexto)};
};
QUELMO_DESCRICAO(quelmo::prova::ProvarDeNovo) {
  static inline const auto campos = std::tuple{campo("quando", &R::quando)};
};
QUELMO_DESCRICAO(quelmo::prova::JaProvado) {
  static inline const auto campos = std::tuple{campo("resultado", &R::resultado), campo("quando", &R::quando)};
};
