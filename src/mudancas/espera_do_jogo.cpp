#include "mudancas/espera_do_jogo.hpp"

#include <algorithm>
#include <mutex>
#include <variant>

#include <fmt/core.h>

#include "acesso/programas.hpp"
#include "base/json.hpp"
#include "mudancas/desfazer.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::mudancas {

namespace {

// The run's waiting file and what was last told of it.
struct CelulasDaEspera {
  std::mutex trava;
  std::string ultimo_aviso;  // a file that cannot be set aside is told once, not at every watcher pass
};
CelulasDaEspera& celulas() {
  return so::plataforma().pertences.obter<CelulasDaEspera>([] { return std::make_shared<CelulasDaEspera>(); });
}

// Under the lock.
void avisar_uma_vez(std::string texto) {
  auto& ultimo = celulas().ultimo_aviso;
  if (texto == ultimo) return;
  base::log_aviso(texto);
  ultimo = std::move(texto);
}

// Under the lock. The list on disk; an error only when an unreadable file is still in the way.
Resultado<std::vector<std::string>> ler_espera(const std::string& caminho) {
  constexpr std::string_view PREFIXO = "desfazer esperando o jogo: ";
  base::ComoLerEstado como;
  como.aviso = [](std::string_view nome, std::string_view motivo, std::string_view guardado) {
    return fmt::format("{} não se lia ({}); ficou guardado como {}", nome, motivo, guardado);
  };
  // The watcher reads it at every pass: a file that cannot be moved is told once; each one set aside is told.
  como.anotar = [PREFIXO](const std::string& linha, bool posto_de_lado) {
    if (posto_de_lado) celulas().ultimo_aviso.clear();
    avisar_uma_vez(std::string(PREFIXO) + linha);
  };
  auto lida = base::carregar_estado_como<std::vector<std::string>>(
      caminho, [](std::string_view texto) { return json::ler_texto<std::vector<std::string>>(texto); }, como);
  switch (lida.leitura.tipo) {
    case base::LeituraDeEstado::Tipo::Ausente: return std::vector<std::string>{};
    case base::LeituraDeEstado::Tipo::Lido: return std::move(*lida.valor);
    case base::LeituraDeEstado::Tipo::Ilegivel:
      if (lida.leitura.guardado_em) return std::vector<std::string>{};
      return falha(fmt::format("{} ilegível ({}) e não consegui pô-lo de lado", base::nome_de(caminho), lida.leitura.motivo));
    case base::LeituraDeEstado::Tipo::FalhaDeLeitura: break;
  }
  // Not known to be damaged: kept, and nothing is written over it.
  const std::string motivo = fmt::format("não consegui ler {} ({})", base::nome_de(caminho), lida.leitura.motivo);
  avisar_uma_vez(std::string(PREFIXO) + motivo);
  return falha(motivo);
}

// Under the lock. No file at all when nothing waits.
Resultado<void> gravar_espera(const std::string& caminho, const std::vector<std::string>& ids) {
  if (ids.empty()) {
    if (auto r = base::apagar_estado(caminho); !r) return falha(acesso::texto_do_erro_do_so(r.error()));
    return {};
  }
  if (auto r = base::salvar_estado(caminho, json::escrever_json_compacto(json::JsonOrdenado(ids))); !r)
    return falha(acesso::texto_do_erro_do_so(r.error()));
  return {};
}

}  // namespace

bool edita_arquivo_de_jogo(const AppliedOptimization& entrada) {
  return std::any_of(entrada.changes.begin(), entrada.changes.end(),
                     [](const ChangeRecord& m) { return std::holds_alternative<GameConfig>(m); });
}

std::optional<std::string> jogo_que_segura(const AppliedOptimization& entrada, const GanchosDoDesfazer& ganchos) {
  if (!edita_arquivo_de_jogo(entrada) || !ganchos.jogo_que_segura) return std::nullopt;
  return ganchos.jogo_que_segura(entrada);
}

std::string caminho_da_espera() { return base::juntar_caminho(base::obter_pasta_de_dados(), ARQUIVO_DA_ESPERA); }

std::vector<std::string> desfazer_esperando_o_jogo() {
  std::lock_guard g(celulas().trava);
  return ler_espera(caminho_da_espera()).value_or(std::vector<std::string>{});
}

Resultado<void> marcar_desfazer_esperando(std::string_view id) {
  std::lock_guard g(celulas().trava);
  const std::string caminho = caminho_da_espera();
  auto ids = ler_espera(caminho);
  if (!ids) return falha(std::move(ids.error()));
  if (std::find(ids->begin(), ids->end(), id) != ids->end()) return {};
  ids->emplace_back(id);
  return gravar_espera(caminho, *ids);
}

void desmarcar_desfazer_esperando(std::string_view id) {
  std::lock_guard g(celulas().trava);
  const std::string caminho = caminho_da_espera();
  auto ids = ler_espera(caminho);
  if (!ids) return;
  if (std::erase(*ids, id) == 0) return;
  if (auto r = gravar_espera(caminho, *ids); !r)
    base::log_aviso(fmt::format("desfazer esperando o jogo: `{}` não saiu de {}: {}", id, ARQUIVO_DA_ESPERA, r.error()));
}

OptimizationResult resultado_de_desfazer_esperando(std::string id, std::string titulo, std::string_view jogo) {
  std::string mensagem = fmt::format(
      "O {} está aberto: {} será desfeita quando ele fechar. Ele guarda a configuração em memória e reescreve o "
      "arquivo ao sair, apagando o que for devolvido agora.",
      jogo, titulo);
  return novo_resultado_de_ajuste(std::move(id), std::move(titulo), std::move(mensagem));
}

std::vector<DesfazerConcluido> concluir_desfazer_esperando(HistoricoCarregado& historico) {
  std::vector<DesfazerConcluido> feitos;
  for (const std::string& id : desfazer_esperando_o_jogo()) {
    const auto it = std::find_if(historico.entradas.begin(), historico.entradas.end(),
                                 [&](const AppliedOptimization& e) { return e.optimization_id == id; });
    // Undone some other way meanwhile: nothing is left to wait for.
    if (it == historico.entradas.end()) {
      desmarcar_desfazer_esperando(id);
      continue;
    }
    if (jogo_que_segura(*it, historico.ganchos)) continue;
    feitos.push_back({id, desfazer_do_historico(id, historico)});
  }
  return feitos;
}

}  // namespace quelmo::mudancas
