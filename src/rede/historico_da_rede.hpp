#pragma once
// The network page's history: the latest route tests, ping and loss by time of day with one sentence,
// the problems inside the provider's network and a ready report for the provider.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "rede/historico_da_rota.hpp"
#include "rede/pings.hpp"

namespace quelmo::rede {

enum class PeriodoDoDia { madrugada, manha, tarde, noite };

struct ResumoDoPeriodo {
  PeriodoDoDia periodo = PeriodoDoDia::madrugada;
  std::uint32_t medidas = 0;
  std::optional<std::uint32_t> ping_ms;
  double perda_pct = 0;
  std::uint32_t com_problema = 0;
};

struct ResumoDaRede {
  std::uint32_t medidas = 0;
  std::vector<ResumoDoPeriodo> periodos;
  std::optional<std::string> frase;
  std::uint32_t na_operadora = 0;
};

struct HistoricoDaRede {
  std::vector<RegistroDaRota> recentes;  // newest first
  ResumoDaRede resumo;
  std::optional<std::string> relatorio;
  std::uint32_t das_partidas = 0;
};

// The local zone's offset east of UTC, in seconds, at a UTC instant in seconds.
using FusoHorario = std::function<std::int32_t(std::int64_t utc_s)>;

// Per period of the day holding a measured record (not nao_mediu), in day order.
std::vector<ResumoDoPeriodo> resumir_periodos(const std::vector<RegistroDaRota>& registros);

// A match window as a record of the history (destination: the default ping target).
RegistroDaRota registro_da_partida(const JanelaDeRede& janela, const FusoHorario& fuso);

// Pure over the two histories, route records in file order then the match windows.
HistoricoDaRede montar_historico_da_rede(const std::vector<RegistroDaRota>& rotas, const std::vector<JanelaDeRede>& partidas,
                                         const FusoHorario& fuso);

json::JsonOrdenado historico_da_rede_para_json(const HistoricoDaRede& h);

}  // namespace quelmo::rede

// Written only: the network page's answer.
QUELMO_VARIANTES(quelmo::rede::PeriodoDoDia, "madrugada", "manha", "tarde", "noite");
QUELMO_DESCRICAO(quelmo::rede::ResumoDoPeriodo) {
  static inline const auto campos = std::tuple{
      campo("periodo", &R::periodo),
      campo("medidas", &R::medidas),
      campo("ping_ms", &R::ping_ms),
      campo("perda_pct", &R::perda_pct),
      campo("com_problema", &R::com_problema),
  };
};
QUELMO_DESCRICAO(quelmo::rede::ResumoDaRede) {
  static inline const auto campos = std::tuple{
      campo("medidas", &R::medidas),
      campo("periodos", &R::periodos),
      campo("frase", &R::frase),
      campo("na_operadora", &R::na_operadora),
  };
};
QUELMO_DESCRICAO(quelmo::rede::HistoricoDaRede) {
  static inline const auto campos = std::tuple{
      campo("recentes", &R::recentes),
      campo("resumo", &R::resumo),
      campo("relatorio", &R::relatorio),
      campo("das_partidas", &R::das_partidas),
  };
};
