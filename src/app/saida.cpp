#include "comandos/execucao.hpp"
#include "app/saida.hpp"

#include <fmt/core.h>

#include <cstdlib>

#include "app/ganchos.hpp"
#include "app/partidas.hpp"
#include "app/sessao.hpp"
#include "app/suspensos.hpp"
#include "casca/casca.hpp"
#include "hardware/troca_de_hz.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {

using base::NivelDoLog;

namespace {

void anotar(std::string_view texto) { base::anotar_no_log(NivelDoLog::Info, texto); }

// Run on both events: a normal close goes through them twice, and the second run finds nothing left.
void passos_comuns() {
  // A rate the user never confirmed is not left on screen after the program is gone.
  hardware::voltar_troca_esperando_ao_sair();
  parar_o_gerador();
  anotar("fechando: gerador de quadros desligado");
  // What game mode calmed goes back before the program is gone (the second pass finds nothing).
  desligar_modo_jogo_ao_sair();
  auto devolvidos = devolver_suspensos();
  anotar("fechando: programas suspensos conferidos");
  if (!devolvidos || devolvidos->empty()) return;
  std::string nomes;
  for (const auto& s : *devolvidos) {
    if (!nomes.empty()) nomes += ", ";
    nomes += s.visivel;
  }
  anotar("Devolvi programas suspensos antes de fechar: " + nomes);
}

}  // namespace

std::string codigo_na_linha(std::optional<std::int32_t> codigo) {
  return codigo ? fmt::format("Some({})", *codigo) : std::string("None");
}

void executar_passos_da_saida_pedida(std::optional<std::int32_t> codigo) {
  anotar("fechando: saída pedida (código " + codigo_na_linha(codigo) + ")");
  passos_comuns();
}

void tratar_evento_de_execucao(const casca::EventoDeExecucao& evento) {
  switch (evento.tipo) {
    case casca::TipoDeEventoDeExecucao::SaidaPedida:
      executar_passos_da_saida_pedida(evento.codigo);
      return;
    case casca::TipoDeEventoDeExecucao::Saiu:
      anotar("fechando: o laço da janela terminou, gravando a sessão");
      marcar_sessao_como_fechada();
      passos_comuns();
      return;
    case casca::TipoDeEventoDeExecucao::Outro:
      return;
  }
}

void tratar_fim_da_sessao(std::uint32_t mensagem, std::uintptr_t wparam) {
  if (mensagem != WM_QUERYENDSESSION && mensagem != WM_ENDSESSION) return;
  (void)devolver_suspensos();
  if (mensagem == WM_ENDSESSION && wparam != 0) marcar_sessao_como_fechada();
}

std::unique_ptr<so::EscutaDoFimDaSessao> escutar_fim_da_sessao() {
  so::Janelas* janelas = so::janelas();
  if (!janelas) return nullptr;
  return janelas->ouvir_fim_da_sessao(tratar_fim_da_sessao);
}

void sair_direto_com_a_sequencia(casca::Aplicacao& aplicacao, std::int32_t codigo) {
  executar_passos_da_saida_pedida(codigo);
  marcar_sessao_como_fechada();
  aplicacao.sair_direto(codigo);
  std::abort();  // the platform's direct exit does not come back
}

}  // namespace quelmo::app
