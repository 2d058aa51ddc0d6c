#pragma once
// The stability watch: once per start, the System event log is read for unclean power losses, blue
// screens, display-driver resets and hardware errors; the changes recorded in the 48 hours before a
// new sign are undone, unless the machine already showed such signs in the 30 days before them.
// estabilidade.json remembers up to which sign it has looked.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/emissor.hpp"
#include "base/json.hpp"
#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::partida {

enum class ProblemaDeEstabilidade : std::uint8_t { DesligouSemDesligar, TelaAzul, DriverDeVideoReiniciou, ErroDeHardware };
std::string_view texto_do_problema(ProblemaDeEstabilidade p);

struct EventoCru {
  std::string quando;  // UTC, "yyyy-MM-ddTHH:mm:ss"
  std::string provedor;
  std::uint32_t id = 0;
  std::uint32_t nivel = 0;
};

struct SinalDeEstabilidade {
  std::int64_t instante = 0;  // Unix seconds
  ProblemaDeEstabilidade tipo = ProblemaDeEstabilidade::DesligouSemDesligar;
};

struct AvisoDeEstabilidade {
  std::string frase;
  std::vector<std::string> desfeitos;
  std::vector<std::string> falhas;  // "<name>: <error>"
};

inline constexpr std::int64_t ANTES_DO_SINAL_S = 172'800;       // 48 h
inline constexpr std::int64_t ANTES_DOS_AJUSTES_S = 2'592'000;  // 30 days

std::optional<SinalDeEstabilidade> ler_sinal(const EventoCru& e);

// The script's output read as signs, newest first; the failure texts of a bad output.
Resultado<std::vector<SinalDeEstabilidade>> ler_sinais_da_saida(std::string_view saida);
// Runs the query (up to 120 s; no lock may be held around it).
Resultado<std::vector<SinalDeEstabilidade>> consultar_sinais_de_estabilidade();

std::string caminho_da_estabilidade();
std::int64_t ler_olhado_ate();
// Saved atomically; a failure is logged at WARN and the next start judges the same signs again.
void gravar_olhado_ate(std::int64_t olhado_ate);

using DesfazerEntrada = std::function<Resultado<mudancas::OptimizationResult>(std::string_view id)>;

struct JulgamentoDeEstabilidade {
  std::vector<AvisoDeEstabilidade> avisos;
  std::int64_t olhado_ate = 0;
};

// Judges the signs against the history (copied before any undo) and undoes through `desfazer`.
JulgamentoDeEstabilidade julgar_estabilidade(const std::vector<SinalDeEstabilidade>& sinais, std::int64_t olhado_ate,
                                             const std::vector<mudancas::AppliedOptimization>& historico,
                                             const DesfazerEntrada& desfazer);

// {"frase", "desfeitos", "falhas"}.
json::JsonOrdenado aviso_para_json(const AvisoDeEstabilidade& a);
// "estabilidade: <frase> Desfeitos: ["a"]. Falhas: []."
std::string linha_do_aviso(const AvisoDeEstabilidade& a);

struct ServicosDaEstabilidade {
  std::function<void(const std::function<void(mudancas::HistoricoCarregado&)>&)> com_historico;
  EmissorDeEventos emitir;
  std::function<bool()> modo_seguro;
};

// The whole pass after its 20 s wait: query, then judging and undoing under the history lock, then
// the file, the WARN lines and "estabilidade:aviso" per warning. Nothing at all in safe mode.
std::vector<AvisoDeEstabilidade> vigiar_estabilidade(const ServicosDaEstabilidade& s);

}  // namespace quelmo::partida
