#pragma once
// The judgement of an A/B proof's rounds: whether they can be compared at all, then whether the
// product's side ran worse or better than the other beyond the noise of the game.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "turbo/resultado_da_prova.hpp"

namespace quelmo::turbo {

// What can make two measurements incomparable, in the order they are reported.
enum class Divergencia : std::uint8_t { Configuracao = 0, Geracao = 1, Canal = 2 };

// One measurement as the comparison sees it; an absent value takes no part in its test.
struct ObservacaoDaRodada {
  std::optional<std::string> configuracao;
  std::optional<GeracaoVista> geracao;
  std::optional<bool> pelo_presentmon;
};

// Each kind at most once, in kind order; empty when the measurements compare.
std::vector<Divergencia> achar_divergencias_entre_rodadas(const std::vector<ObservacaoDaRodada>& observacoes);

inline constexpr std::string_view LEITURA_CONFIGURACAO_MUDOU =
    "A configuração gráfica do jogo mudou no meio do teste. Um lado rodou com gráfico diferente do outro, e a "
    "diferença seria da qualidade, não do QUELMO.";
inline constexpr std::string_view LEITURA_GERACAO_MUDOU =
    "Um gerador de quadros ligou ou desligou no meio do teste. Com ele, o FPS medido não compara os dois planos.";
inline constexpr std::string_view LEITURA_CANAL_MUDOU =
    "O PresentMon falhou em parte das rodadas e elas foram medidas pelo canal antigo, que conta os quadros de outro "
    "jeito. Rodadas de medidores diferentes não se comparam.";
inline constexpr std::string_view LEITURA_FALTARAM =
    "Faltaram rodadas: são precisas pelo menos 3 de cada lado para existir margem de erro.";
inline constexpr std::string_view LEITURA_PIOROU =
    "Com o plano do QUELMO o jogo rodou pior nesta máquina, além do ruído. O plano foi desfeito e o seu voltou.";
inline constexpr std::string_view LEITURA_GANHOU =
    "Com o plano do QUELMO o jogo rodou melhor nesta máquina, e a diferença passou do ruído nas rodadas alternadas. "
    "O plano fica.";
inline constexpr std::string_view LEITURA_INDISTINGUIVEL =
    "As rodadas não separaram os dois planos: a diferença ficou dentro do ruído do jogo. Não piorou além do ruído, "
    "então o plano fica; o ganho dele aqui não foi comprovado.";

// A real loss on either measure outweighs a real gain on the other; `falha_ao_desfazer` is none.
ResultadoDaProva julgar_rodadas_da_prova(std::string jogo, std::uint64_t quando, std::uint64_t segundos_por_rodada,
                                         std::vector<Rodada> rodadas, bool contra_o_equilibrado);

}  // namespace quelmo::turbo
