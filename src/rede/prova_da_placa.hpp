#pragma once
// The adapter power-saving test's rules: the options tried and in which order, how a property's
// reading is taken apart, when a change has proved itself and stays, and the sentences.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/json_opcional.hpp"
#include "base/registro.hpp"
#include "rede/pings.hpp"

namespace quelmo::rede {

struct PropriedadeProvada {
  std::string_view palavra;  // the registry keyword, as the driver names it
  std::string_view valor;    // what the test sets
  std::string_view nome;     // shown to the player; two drivers' keywords may share one
};

inline constexpr std::array<PropriedadeProvada, 5> PROPRIEDADES_PROVADAS = {{
    {"*InterruptModeration", "0", "Moderação de interrupção"},
    {"*EEE", "0", "Ethernet de economia (EEE)"},
    {"EEELinkAdvertisement", "0", "Ethernet de economia (EEE)"},
    {"EnableGreenEthernet", "0", "Ethernet verde"},
    {"*FlowControl", "0", "Controle de fluxo"},
}};

struct LeituraDaPropriedade {
  std::string atual;
  std::vector<std::string> validos;  // empty: the driver describes a range
  bool operator==(const LeituraDaPropriedade&) const = default;
};

// VoltaFalhou: the option could not be put back and stays changed (undoable from the history).
enum class Desfecho : std::uint8_t { Ficou, Voltou, PlacaNaoVoltou, Recusado, VoltaFalhou };

struct Tentativa {
  std::string nome;
  Desfecho desfecho = Desfecho::Voltou;
  std::optional<double> variacao_antes_ms;
  std::optional<double> variacao_depois_ms;
  std::string frase;
};

struct ProvaDaPlaca {
  std::string placa;
  std::vector<Tentativa> tentativas;
  std::string frase;
};

// Pure: "<value>|<valid,…>" as the reading script prints it; none when it has no "|" or no value.
std::optional<LeituraDaPropriedade> ler_propriedade_da_placa(std::string_view saida);

// Pure: the variation fell by at least 15 % of a positive before value, the loss grew by at most 0.5
// points and the median by at most 2 ms.
bool mudanca_fica(const JanelaDeRede& antes, const std::optional<JanelaDeRede>& depois);

// Pure: `mudanca_fica` over the two windows' summaries, and the fall beyond their noise: the 95 %
// intervals of the successive differences apart, as the proof rounds compare their sides.
bool mudanca_provada(const SerieDePing& antes, const SerieDePing& depois);

// One digit after a decimal point: 3.5, 12.0.
std::string formatar_variacao(double ms);

// The run's summary from n attempts of which k stayed.
std::string frase_da_prova(std::size_t tentativas, std::size_t ficaram);

// The summary of a run that ended on an option it could not put back: the kept ones, then that
// attempt's sentence.
std::string frase_da_prova_com_volta_falha(std::size_t tentativas, std::size_t ficaram, std::string_view frase_da_volta);

// The change history's id of a kept change: "placa_prova:" and the keyword without its leading '*'.
std::string id_da_prova_da_placa(std::string_view palavra);

}  // namespace quelmo::rede

QUELMO_VARIANTES(quelmo::rede::Desfecho, "Ficou", "Voltou", "PlacaNaoVoltou", "Recusado", "VoltaFalhou");
// A value that is not finite is written null.
QUELMO_DESCRICAO(quelmo::rede::Tentativa) {
  static inline const auto campos = std::tuple{
      campo("nome", &R::nome),
      campo("desfecho", &R::desfecho),
      campo("variacao_antes_ms", &R::variacao_antes_ms).com(nullptr, json::finito_ou_nulo),
      campo("variacao_depois_ms", &R::variacao_depois_ms).com(nullptr, json::finito_ou_nulo),
      campo("frase", &R::frase),
  };
};
QUELMO_DESCRICAO(quelmo::rede::ProvaDaPlaca) {
  static inline const auto campos =
      std::tuple{campo("placa", &R::placa), campo("tentativas", &R::tentativas), campo("frase", &R::frase)};
};
