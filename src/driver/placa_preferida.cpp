/*
 * Pins a game's executable to a card by rewriting one text value under HKCU, named after the
 * executable's path, and keeps what is needed to undo it. A call checks the path, undoes an
 * earlier pin of the same game, reads the present value and builds the new text from it. The
 * journal is then written before the registry and closed after the history, so an interruption
 * between the two leaves a note of the old value. If the history cannot be saved, the registry
 * value is put back.
 */
#include "driver/placa_preferida.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "acesso/brancos.hpp"
#include "acesso/registro.hpp"
#include "base/textos.hpp"
#include "jogos/instalados.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/pendencia.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::driver {

// Rebuilds the list pair by pair. With `numero` 2, "A=1;gpupreference=1" gives
// "A=1;GpuPreference=2;": the name matches in any letter case and is written back in its usual
// spelling. An empty text gives just "GpuPreference=2;".
std::string texto_com_preferencia(std::string_view anterior, unsigned numero) {
  std::string r;
  bool posto = false;
  while (!anterior.empty()) {
    const auto fim = anterior.find(';');
    const std::string_view par = anterior.substr(0, fim);
    // The npos case needs its own branch: npos + 1 wraps to 0, which would keep the same text and
    // loop forever.
    anterior = fim == std::string_view::npos ? std::string_view{} : anterior.substr(fim + 1);
    if (acesso::aparar_brancos(par).empty()) continue;
    const auto igual = par.find('=');
    const bool e_a_placa = igual != std::string_view::npos &&
                           base::iguais_sem_caixa_ascii(acesso::aparar_brancos(par.substr(0, igual)), "GpuPreference");
    if (e_a_placa) {
      // Only the first such pair decides for Windows; a later one is dropped so none contradicts it.
      if (!posto) r += fmt::format("GpuPreference={};", numero);
      posto = true;
      continue;
    }
    // Other pairs are copied untrimmed, and the last one gains its ';' even if it had none, so a
    // pair added after it stays separate.
    r.append(par);
    r += ';';
  }
  if (!posto) r += fmt::format("GpuPreference={};", numero);
  return r;
}

Resultado<mudancas::OptimizationResult> definir_placa_preferida(mudancas::HistoricoCarregado& historico,
                                                                 std::string_view caminho, bool desempenho) {
  const std::string_view chave = jogos::CHAVE_DAS_PREFERENCIAS_DE_PLACA;
  // Never 1: this command only moves a game to the strong card or hands the choice back.
  const std::string_view escolha = desempenho ? "placa de desempenho" : "decidida pelo Windows";
  const unsigned numero = desempenho ? 2 : 0;
  // Lowercased, so two spellings of one path share a history entry; the registry value name below
  // keeps the path as given.
  const std::string id = "placa:" + base::minusculas(caminho);

  // Checked before the earlier pin is undone: a bad path must leave that pin in place.
  if (base::e_caminho_de_rede_ou_dispositivo(caminho)) return falha(std::string(base::TEXTO_DE_CAMINHO_DE_REDE));
  if (!base::e_absoluto_windows(caminho)) return falha("O caminho do jogo precisa ser completo.");
  if (!so::arquivos().metadados(caminho))
    return falha(fmt::format("{} não existe. Só dá para escolher a placa de um jogo instalado.", caminho));

  // This must come before the read of `anterior`: otherwise, going from 2 to 0, the new record
  // would hold the pinned 2 as the value to go back to, not the one from before the first pin.
  if (std::any_of(historico.entradas.begin(), historico.entradas.end(),
                  [&](const mudancas::AppliedOptimization& e) { return e.optimization_id == id; })) {
    auto desfeito = mudancas::desfazer_do_historico(id, historico);
    if (!desfeito) return falha(std::move(desfeito.error()));
  }

  const std::string nome_do_valor(caminho);
  auto anterior = acesso::ler_valor_do_registro("HKCU", chave, nome_do_valor);
  if (!anterior) return falha(std::move(anterior.error()));
  // A previous value that is not text adds no pairs to the new one, but `anterior` still carries
  // it into the undo record.
  const std::string texto = texto_com_preferencia(
      anterior->kind == mudancas::TipoDeValorAnterior::Text ? std::string_view(anterior->texto) : std::string_view{},
      numero);

  const std::string arquivo = base::nome_de(caminho);
  const std::string nome = fmt::format("{} na {}", arquivo, escolha);
  const mudancas::ChangeRecord registro = mudancas::RegistryValue{"HKCU", std::string(chave), nome_do_valor, *anterior};

  auto diario = mudancas::gravar_diario_de_aplicar(id, nome, {registro});
  if (!diario) return falha(std::move(diario.error()));

  // The value was not written, so there is nothing to recover: the journal is closed and no
  // history entry is made.
  if (auto g = acesso::gravar_texto_no_registro("HKCU", chave, nome_do_valor, texto); !g) {
    (void)mudancas::fechar_diario(*diario);
    return falha(std::move(g.error()));
  }

  mudancas::AppliedOptimization entrada{id, nome, base::agora_unix(), {registro}};
  if (auto s = mudancas::registrar_no_historico(historico, std::move(entrada)); !s) {
    // A value the history cannot undo is not kept.
    std::erase_if(historico.entradas, [&](const mudancas::AppliedOptimization& e) { return e.optimization_id == id; });
    if (auto volta = acesso::restaurar_valor_do_registro("HKCU", chave, nome_do_valor, *anterior); !volta) {
      base::anotar_no_log(base::NivelDoLog::Warn,
                          fmt::format("placa: não consegui devolver {}: {}", base::escapar_controles(nome_do_valor),
                                      base::escapar_controles(volta.error())));
      mudancas::largar_diario(*diario);  // the recovery puts it back
      // The caller gets the history's error; the failure to put the value back goes only to the
      // log.
      return falha(std::move(s.error()));
    }
    (void)mudancas::fechar_diario(*diario);
    return falha(std::move(s.error()));
  }
  (void)mudancas::fechar_diario(*diario);

  return mudancas::resultado_de_uma_mudanca(
      id, arquivo,
      fmt::format("{} passa a usar a {}. Vale na próxima vez que o jogo abrir — se ele estiver aberto agora, feche e "
                  "abra de novo.",
                  arquivo, escolha),
      registro, true);
}

}  // namespace quelmo::driver
