#include "travadas/teste_da_travada.hpp"

#include <chrono>

#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "mudancas/pendencia.hpp"
#include "partida/acalmar.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::travadas {
namespace {

using namespace std::chrono_literals;
using partida::Acalmado;

constexpr so::Duracao PASSO_DA_VIGIA = 5s;
constexpr so::Duracao PASSO_DA_NOVA_TENTATIVA = 10s;
constexpr int TENTATIVAS_DA_VIGIA = 120;

// The run's lock over the note.
struct TravaDaAnotacao {
  std::mutex m;
};

bool processo_vivo(std::uint32_t pid) {
  auto lista = so::informacao().processos();
  if (!lista) return true;  // an unreadable table is no proof that the game closed
  for (const auto& p : *lista)
    if (p.pid == pid) return true;
  return false;
}

}  // namespace

GovernadorDaTravada governador_da_travada() {
  return {partida::ler_acalmados_de, partida::gravar_acalmados_em, partida::devolver_acalmados,
          partida::acalmar_processo, partida::escolher_processos_para_acalmar, partida::montar_caminho_do_governador};
}

std::mutex& trava_da_anotacao() {
  return so::plataforma().pertences.obter<TravaDaAnotacao>([] { return std::make_shared<TravaDaAnotacao>(); }).m;
}

Resultado<std::optional<std::string>> devolver_anotacao_da_travada() {
  if (mudancas::teste_da_travada_em_andamento()) return std::unexpected(std::string(TESTE_RODANDO));
  const auto caminho = mudancas::caminho_do_teste_da_travada();
  if (!caminho) return std::optional<std::string>();
  const auto g = governador_da_travada();
  std::lock_guard trava(trava_da_anotacao());
  auto lista = g.ler_acalmados_de(*caminho);
  if (!lista) {
    std::string nota;
    if (auto destino = base::por_de_lado_com_aviso(*caminho, lista.error(), {}, /*nome_antes_da_extensao=*/true))
      nota = "; guardada em " + *destino;
    return std::unexpected(fmt::format("A anotação do teste da travada está ilegível ({}){}. O que ela guardava volta "
                                       "sozinho quando o programa fechar ou o Windows reiniciar.",
                                       lista.error(), nota));
  }
  if (lista->empty()) return std::optional<std::string>();
  const auto d = g.devolver_acalmados(*lista);
  if (auto w = g.gravar_acalmados_em(*caminho, d.nao_devolvidos); !w) return std::unexpected(w.error());
  if (!d.nao_devolvidos.empty())
    return std::unexpected(fmt::format("Não consegui devolver {} processo(s); fica anotado para a próxima abertura.",
                                       d.nao_devolvidos.size()));
  const std::string extra = d.ja_fechados > 0 ? fmt::format(" ({} já tinham fechado)", d.ja_fechados) : std::string();
  return std::optional<std::string>(fmt::format("Prioridade devolvida a {} processo(s){}.", d.devolvidos, extra));
}

bool tem_teste_da_travada_pendente() {
  const auto caminho = mudancas::caminho_do_teste_da_travada();
  if (!caminho) return false;
  const auto g = governador_da_travada();
  std::lock_guard trava(trava_da_anotacao());
  auto lista = g.ler_acalmados_de(*caminho);
  return !lista || !lista->empty();
}

void vigiar_jogo_e_devolver_travada(std::uint32_t pid_do_jogo) {
  auto& relogio = so::relogio();
  for (;;) {
    relogio.dormir(PASSO_DA_VIGIA);
    if (!processo_vivo(pid_do_jogo)) break;
    const auto caminho = mudancas::caminho_do_teste_da_travada();
    const auto g = governador_da_travada();
    if (!caminho) continue;
    Resultado<std::vector<Acalmado>> lista;
    {
      std::lock_guard trava(trava_da_anotacao());
      lista = g.ler_acalmados_de(*caminho);
    }
    if (lista && lista->empty()) return;
  }
  for (int i = 0; i < TENTATIVAS_DA_VIGIA; ++i) {
    auto r = devolver_anotacao_da_travada();
    if (r) {
      if (*r) base::anotar_no_log(base::NivelDoLog::Info, "teste da travada, o jogo fechou: " + **r);
      return;
    }
    if (!mudancas::teste_da_travada_em_andamento()) {
      base::anotar_no_log(base::NivelDoLog::Warn, "teste da travada, o jogo fechou: " + r.error());
      return;
    }
    base::anotar_no_log(base::NivelDoLog::Info, "teste da travada, o jogo fechou: " + r.error() + "; tento de novo");
    relogio.dormir(PASSO_DA_NOVA_TENTATIVA);
  }
}

}  // namespace quelmo::travadas
