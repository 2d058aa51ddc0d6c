#pragma once
// Undo everything: in one pass, every automatic feature still in force, the plan the power engine
// replaced, the per-game core rules and every history entry, then a check that the product power
// plan is gone. Once past its refusal checks no failure stops it: every part runs and reports its
// own outcome. Two entries: the console's command (on the in-memory history) and the uninstaller's
// start "--restaurar-tudo [--dados <pasta>]".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/restaurar_tudo_partes.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::mudancas {

enum class ParteDoRestaurarTudo : std::uint8_t {
  Automaticos = 0,
  MotorDeEnergia = 1,
  NucleosPorJogo = 2,
  Historico = 3,
  PlanoQuelmo = 4,
};

std::string_view nome_da_parte(ParteDoRestaurarTudo parte);

struct DesfechoDaParte {
  enum class Tipo : std::uint8_t { NadaAFazer, Voltou, Falhou };
  Tipo tipo = Tipo::NadaAFazer;
  std::string motivo;  // Falhou: the part's failures joined by "; "
  bool operator==(const DesfechoDaParte&) const = default;
};

// "NadaAFazer", "Voltou", or Falhou("motivo") with quotes, backslashes and controls escaped.
std::string forma_de_log(const DesfechoDaParte& desfecho);

struct ResultadoDaParte {
  ParteDoRestaurarTudo parte = ParteDoRestaurarTudo::Automaticos;
  DesfechoDaParte desfecho;
  std::vector<std::string> feito;  // one sentence per thing that came back, in order
  bool operator==(const ResultadoDaParte&) const = default;
};

struct ResultadoDoRestaurarTudo {
  std::vector<ResultadoDaParte> partes;     // always five, in part order
  std::vector<OptimizationResult> itens;    // one per history entry tried, in history order
  bool tudo_voltou = false;
};

// The parts that apply, in ascending order (PlanoQuelmo is never listed: it always runs).
std::vector<ParteDoRestaurarTudo> listar_partes_do_restaurar_tudo(bool automaticos_ativos, BackupDeEnergia backup,
                                                                  bool plano_quelmo_no_historico,
                                                                  bool regras_de_nucleos, bool historico_a_tratar);

// The procedure; the refusal text when it does not start. The caller must be the history's only
// user for the whole run (the console holds the history lock).
Resultado<ResultadoDoRestaurarTudo> executar_restaurar_tudo(HistoricoCarregado& historico,
                                                            const VizinhosDoRestaurarTudo& vizinhos);
Resultado<ResultadoDoRestaurarTudo> executar_restaurar_tudo(HistoricoCarregado& historico);

// ---- The uninstaller's start ----

inline constexpr int CODIGO_TUDO_VOLTOU = 0;
inline constexpr int CODIGO_ALGO_NAO_VOLTOU = 1;
inline constexpr int CODIGO_SEM_ADMINISTRADOR = 2;
inline constexpr int CODIGO_PROGRAMA_ABERTO = 3;
inline constexpr int CODIGO_OUTRA_CONTA = 4;
inline constexpr int CODIGO_RECUSADO = 5;

inline constexpr std::string_view ARQUIVO_DO_RESULTADO = "restauracao-resultado.txt";

// The folder as text (invalid UTF-8 replaced), trailing '\' and '/' removed, fully lower-cased.
std::string normalizar_pasta(std::string_view pasta);

// A modal message box with caption "QUELMO", the information icon and OK.
void mostrar_aviso(std::string_view texto);

// The message the uninstaller's start shows after the procedure ran.
std::string mensagem_do_restaurar_tudo(const ResultadoDoRestaurarTudo& resultado);

// The uninstaller's start. With `dados` every file of the run (history, journal) is the one under
// `dados`\brevane; without it the data folder comes from APPDATA or HOME, and with neither the start
// refuses (code 5) rather than reading and changing files of the current folder. The result file is
// written before the message box, so an unattended uninstall that never closes the box still finds
// it. `ganchos` are the hooks of every undo of the history it loads. Answers the exit code.
int restaurar_tudo_pela_desinstalacao(const std::optional<std::string>& dados, const VizinhosDoRestaurarTudo& vizinhos,
                                      const GanchosDoDesfazer& ganchos);
int restaurar_tudo_pela_desinstalacao(const std::optional<std::string>& dados);

}  // namespace quelmo::mudancas
