/*
 * Holds three separate commands: undoing a fixed priority through the change history, finding the
 * running game, and turning TRIM back on through fsutil. The TRIM functions build on each other:
 * fix_readiness writes the setting, then ler_trim_ligado queries it and interpretar_trim_ligado
 * reads the answer.
 */
#include "ajustes/prontidao.hpp"

#include <algorithm>
#include <cctype>

#include "acesso/programas.hpp"
#include "ajustes/aplicar.hpp"
#include "ajustes/leituras.hpp"
#include "base/textos.hpp"
#include "jogos/catalogo.hpp"
#include "jogos/primeiro_plano.hpp"
#include "mudancas/desfazer.hpp"
#include "so/plataforma.hpp"

namespace quelmo::ajustes {
namespace {

// The executable's file name from a Windows path; empty when it ends in a separator.
std::string_view nome_no_caminho(std::string_view caminho) {
  const auto p = caminho.find_last_of("\\/");
  return p == std::string_view::npos ? caminho : caminho.substr(p + 1);
}

}  // namespace

// Lower-casing makes Jogo.EXE and jogo.exe share the id prioridade:jogo.exe; the history search
// compares ids exactly.
std::string chave_da_prioridade(std::string_view executavel) { return "prioridade:" + base::minusculas(executavel); }

Resultado<mudancas::OptimizationResult> set_persistent_priority(mudancas::HistoricoCarregado& historico,
                                                               std::string_view executavel, bool enable) {
  if (enable) return falha(std::string(PRIORIDADE_RETIRADA));
  const std::string id = chave_da_prioridade(executavel);
  const bool existe = std::any_of(historico.entradas.begin(), historico.entradas.end(),
                                  [&](const mudancas::AppliedOptimization& e) { return e.optimization_id == id; });
  if (!existe) return falha("Este jogo não tem prioridade fixada.");
  // The undo receives its hooks inside historico, so they must be filled before the call.
  preencher_ganchos_da_tabela(historico.ganchos);
  return mudancas::desfazer_do_historico(id, historico);
}

std::optional<std::string> running_game_executable() {
  if (auto j = jogos::detectar_jogo_em_primeiro_plano()) return j->executavel;
  auto processos = so::informacao().processos();
  if (!processos) return std::nullopt;
  for (const auto& p : *processos) {
    std::string candidato(nome_no_caminho(p.caminho));
    // Without a usable path the process name stands in, and gets .exe when it lacks it: jogo is
    // looked up as jogo.exe.
    if (p.caminho.empty() || candidato.empty()) {
      candidato = base::utf8_com_substituicao(p.nome);
      if (!base::minusculas_ascii(candidato).ends_with(".exe")) candidato += ".exe";
    }
    if (jogos::buscar_nome_de_jogo_conhecido(candidato)) return candidato;
  }
  return std::nullopt;
}

// Stops at the first line starting with NTFS. For "NTFS DisableDeleteNotify = 0 (...)" the text
// after the equals sign starts with 0, so the answer is true.
std::optional<bool> interpretar_trim_ligado(std::string_view saida) {
  std::string_view linha;
  base::cada_linha(saida, [&](std::string_view l) {
    linha = base::aparar_ascii(l);
    return !linha.starts_with("NTFS");
  });
  // When no line matched, linha still holds the last one visited, hence this second test.
  if (!linha.starts_with("NTFS")) return std::nullopt;
  const auto igual = linha.find('=');
  if (igual == std::string_view::npos) return std::nullopt;
  const std::string_view resto = base::aparar_ascii(linha.substr(igual + 1));
  if (resto.empty()) return std::nullopt;
  // DisableDeleteNotify: 0 lets the delete notifications (TRIM) through.
  if (resto[0] == '0' && (resto.size() == 1 || !std::isdigit(static_cast<unsigned char>(resto[1])))) return true;
  // The character after the digit must not be another digit: "1 (...)" gives false, while "10"
  // gives none.
  if (resto[0] == '1' && (resto.size() == 1 || !std::isdigit(static_cast<unsigned char>(resto[1])))) return false;
  return std::nullopt;
}

std::optional<bool> ler_trim_ligado() {
  auto saida = acesso::rodar_comando("fsutil", {"behavior", "query", "DisableDeleteNotify"}, 60);
  // A command that failed says nothing about TRIM, so the answer is none and not off.
  if (!saida) return std::nullopt;
  return interpretar_trim_ligado(*saida);
}

Resultado<std::string> fix_readiness(std::string_view id) {
  if (id != "trim") return falha(base::citavel(id) + " não é corrigível pelo QUELMO.");
  // Checked before running fsutil, so missing rights get their own message.
  if (!processo_elevado_agora()) return falha("Alterar o comportamento do sistema de arquivos exige administrador.");
  if (auto r = acesso::rodar_comando("fsutil", {"behavior", "set", "DisableDeleteNotify", "0"}, 60); !r)
    return falha("Não foi possível religar o TRIM: " + r.error());
  // Windows may accept the command and keep the old state (policy, a driver): only the re-read counts.
  if (ler_trim_ligado() == true)
    return std::string(
        "TRIM religado. O SSD volta a ser avisado sobre blocos apagados, e a velocidade de escrita para de se degradar "
        "com o tempo.");
  return falha("O Windows aceitou o comando, mas o TRIM continua desligado na releitura.");
}

}  // namespace quelmo::ajustes
