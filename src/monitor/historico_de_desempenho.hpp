#pragma once
// The machine's performance history (historico.json): dated measurements with their 95% margins and
// changes, each with the machine's identity, and the view that compares the last two measurements of
// each tracked metric and names what fell between them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "medicao/estatistica.hpp"
#include "monitor/retratos.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::monitor {

struct MudancaNoHistorico {
  std::string nome;
  bool aplicada = true;
  bool operator==(const MudancaNoHistorico&) const = default;
};

struct Registro {
  std::uint64_t quando = 0;
  Identidade identidade;
  std::variant<medicao::repeticoes::Resumo, MudancaNoHistorico> evento;  // "Medicao" | "Mudanca"
  bool operator==(const Registro&) const = default;
};

struct Historico {
  std::uint32_t schema_version = 1;
  std::vector<Registro> registros;
  std::uint64_t descartados = 0;
  bool operator==(const Historico&) const = default;
};

std::string caminho_do_historico_de_desempenho();
// A missing file is the new history {1, [], 0}.
Resultado<Historico> ler_historico_de_desempenho();
// Whether a reading failed because the file's content does not parse (not because it could not be read).
bool historico_ilegivel(std::string_view erro);
// A leftover pending file is set aside first, and so is a target that does not parse.
Resultado<void> gravar_historico_de_desempenho(const Historico& h);
std::string serializar_historico(const Historico& h);

// ---- Regressions ----

enum class Direcao : std::uint8_t { MaiorEMelhor, MenorEMelhor };
inline constexpr std::array<std::string_view, 10> METRICAS_ACOMPANHADAS = {
    "fps.average",       "fps.low_1pct",      "frametime.mean",   "frametime.p99",    "frametime.stutters_per_minute",
    "cpu.usage.overall", "cpu.temperature",   "gpu.usage",        "vram.shared_used", "storage.latency"};
std::optional<Direcao> direcao_da_metrica(std::string_view chave);

inline constexpr std::string_view AVISO_DOS_SUSPEITOS =
    "Estas mudanças apenas CAEM NO INTERVALO entre as duas medições. Isso não prova que alguma delas causou a "
    "diferença: no mesmo período o Windows pode ter atualizado, o driver mudado e o jogo recebido correção.";
inline constexpr std::string_view COMO_PROVAR =
    "Para provar, desfaça uma de cada vez e meça de novo com repetição. É a única forma de separar a mudança do resto "
    "— e é o que o autoajuste faz.";

struct Suspeitos {
  std::vector<std::string> mudancas;
  std::vector<std::string> maquina_mudou;
  std::uint64_t descartados = 0;
};

struct Regressao {
  std::string id;
  medicao::repeticoes::Resumo anterior;
  medicao::repeticoes::Resumo atual;
  medicao::repeticoes::Diferenca diferenca;
  bool piorou = false;
  Suspeitos suspeitos;
};

struct RespostaDoHistorico {
  Historico historico;  // its records are the timeline
  std::vector<Regressao> regressoes;
};

// Stored records plus one "Mudanca" per applied change placed after a stored record at or before it.
std::vector<Registro> montar_linha_do_tempo(const std::vector<Registro>& guardados,
                                            const std::vector<mudancas::AppliedOptimization>& aplicadas);
Suspeitos suspeitos_entre(const std::vector<Registro>& linha, std::uint64_t descartados, std::uint64_t a,
                          std::uint64_t b);
std::optional<Regressao> achar_regressao(const std::vector<Registro>& linha, std::string_view chave, Direcao direcao,
                                         std::uint64_t descartados);

// The page command's work, over a copy of the applied changes.
Resultado<RespostaDoHistorico> historico_de_desempenho(const std::vector<mudancas::AppliedOptimization>& aplicadas);
json::JsonOrdenado resposta_do_historico_para_json(const RespostaDoHistorico& r);

// After a capture: a repeated one adds one "Medicao" per tracked metric it summarised; a single one
// saves the history as read. A history that does not parse starts afresh (the save sets it aside).
Resultado<void> anotar_captura_no_historico(const Baseline& b);

}  // namespace quelmo::monitor

namespace quelmo::monitor {
// The event is written externally tagged: {"Medicao": {...}} or {"Mudanca": {...}}.
Resultado<decltype(Registro::evento)> ler_evento(const json::Valor& e);
json::JsonOrdenado evento_para_json(const decltype(Registro::evento)& e);
}  // namespace quelmo::monitor

QUELMO_DESCRICAO(quelmo::monitor::MudancaNoHistorico) {
  static constexpr std::string_view nome = "struct Mudanca";
  static inline const auto campos = std::tuple{campo("nome", &R::nome), campo("aplicada", &R::aplicada)};
};
QUELMO_DESCRICAO(quelmo::monitor::Registro) {
  static inline const auto campos = std::tuple{
      campo("quando", &R::quando),
      campo("identidade", &R::identidade),
      campo("evento", &R::evento).com(&monitor::ler_evento, &monitor::evento_para_json),
  };
};
QUELMO_DESCRICAO(quelmo::monitor::Historico) {
  static inline const auto campos = std::tuple{
      campo("schema_version", &R::schema_version).ou(0),
      campo("registros", &R::registros).com_padrao(),
      campo("descartados", &R::descartados).com_padrao(),
  };
};
