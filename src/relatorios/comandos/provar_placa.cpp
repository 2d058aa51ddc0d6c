#include "relatorios/comandos/provar_placa.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "acesso/powershell.hpp"
#include "ajustes/leituras.hpp"
#include "base/textos.hpp"
#include "comandos/desfecho_da_etapa.hpp"
#include "estado/estado.hpp"
#include "hardware/jogo_aberto.hpp"
#include "manutencao/mudanca_anotada.hpp"
#include "mudancas/pendencia.hpp"
#include "mudancas/setters.hpp"
#include "rede/jogo_da_rede.hpp"
#include "relatorios/saida_do_powershell.hpp"
#include "scripts/testes_de_rede_ps.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"
#include "scripts/trechos.hpp"

namespace quelmo::app {
namespace {

using base::NivelDoLog;
using rede::Desfecho;

constexpr auto JANELA = std::chrono::seconds(20);
constexpr auto JANELA_DA_ESPERA = std::chrono::milliseconds(900);
constexpr int PASSES_DA_ESPERA = 25;
// What one option costs when the adapter answers at once: a window before and after the change, and
// a wait of 1 s, one short window and 3 s at the change and at the put-back.
constexpr std::uint32_t SEGUNDOS_DA_JANELA = 20, SEGUNDOS_DA_TROCA = 5, ETAPAS_POR_OPCAO = 3;
constexpr std::uint32_t SEGUNDOS_POR_OPCAO = 2 * SEGUNDOS_DA_JANELA + 2 * SEGUNDOS_DA_TROCA;
static_assert(SEGUNDOS_DA_JANELA == std::chrono::seconds(JANELA).count());

struct SoltarProva {
  ~SoltarProva() { PROVANDO_A_PLACA.store(false, std::memory_order_release); }
};

struct JanelaMedida {
  rede::SerieDePing serie;
  std::optional<rede::JanelaDeRede> janela;
};

JanelaMedida medir_janela(const std::string& placa) {
  JanelaMedida m{rede::pingar_por(JANELA), std::nullopt};
  m.janela = rede::resumir_pings(placa, 0, m.serie);
  return m;
}

std::string texto_de_volta_falhou(std::string_view erro) {
  return fmt::format("Não consegui voltar a opção como estava ({}); o QUELMO tenta de novo na próxima abertura.", erro);
}

std::string texto_de_volta_falhou_no_historico(std::string_view erro) {
  return fmt::format("Não consegui voltar a opção como estava ({}): ela continua mudada e está no histórico, para desfazer.",
                     erro);
}

// The property back to what the test found. Only then is the journal closed; a failed put-back
// leaves it open for the caller and answers the error.
std::optional<std::string> por_de_volta(const std::string& diario, const std::string& placa,
                                        const rede::PropriedadeProvada& p, const std::string& anterior) {
  auto r = mudancas::mudar_propriedade_da_placa(placa, p.palavra, anterior);
  (void)esperar_a_rede_voltar();
  if (r) {
    (void)mudancas::fechar_diario(diario);
    return std::nullopt;
  }
  base::anotar_no_log(NivelDoLog::Warn, fmt::format("placa com prova: não voltei {} {} para {}: {}", placa, p.palavra,
                                                    anterior, base::escapar_controles(r.error())));
  return r.error();
}

mudancas::AppliedOptimization entrada_da_prova(const std::string& placa, const rede::PropriedadeProvada& p,
                                               const std::string& anterior, std::string_view porque) {
  return {rede::id_da_prova_da_placa(p.palavra),
          fmt::format("{} desligada na placa {} ({})", p.nome, placa, porque),
          base::agora_unix(),
          {mudancas::PropriedadeDaPlaca{placa, std::string(p.palavra), anterior}}};
}

}  // namespace

bool esperar_a_rede_voltar() {
  for (int i = 0; i < PASSES_DA_ESPERA; ++i) {
    so::relogio().dormir(std::chrono::seconds(1));
    const auto serie = rede::pingar_por(JANELA_DA_ESPERA);
    if (std::any_of(serie.begin(), serie.end(), [](const auto& e) { return e.has_value(); })) {
      so::relogio().dormir(std::chrono::seconds(3));
      return true;
    }
  }
  return false;
}

Resultado<rede::ProvaDaPlaca> provar_placa(AppState& estado, const AvisoDePasso& avisar_passo) {
  // A second test would read the first one's changes as the adapter's own values.
  if (PROVANDO_A_PLACA.exchange(true, std::memory_order_acq_rel)) return falha(std::string(TEXTO_PROVA_DA_PLACA_RODANDO));
  SoltarProva soltar;

  // The watcher's record may not have taken a game opened moments ago; its window reading has.
  if (hardware::jogo_em_execucao())
    return falha("Feche o jogo antes: o teste reinicia a placa de rede e a internet cai alguns segundos.");
  if (!ajustes::processo_elevado_agora()) return falha("O teste muda a placa de rede: abra o QUELMO como administrador.");

  const std::string sem_placa =
      "Não achei a placa física por onde sai a internet (VPN ligada, ou sem rede). Desligue a VPN e tente de novo.";
  const auto achada = relatorios::ler_saida_aparada_do_powershell(rede::scripts::PLACA_DA_ROTA);
  if (!achada) return falha(sem_placa);
  // Only a name the quoting helper takes (no control characters) reaches the later scripts.
  const auto placa_literal = acesso::aspas_powershell(*achada);
  if (!placa_literal) return falha(sem_placa);

  rede::ProvaDaPlaca prova;
  prova.placa = *achada;
  const std::string& placa = prova.placa;
  // Read first, so the run knows how many options it tries and how long it has left.
  std::vector<std::pair<const rede::PropriedadeProvada*, rede::LeituraDaPropriedade>> a_provar;
  for (const auto& p : rede::PROPRIEDADES_PROVADAS) {
    const auto palavra_literal = acesso::aspas_powershell(p.palavra);
    const auto saida = relatorios::ler_saida_aparada_do_powershell(trechos::preencher(
        rede::scripts::LER_PROPRIEDADE_DA_PLACA, {{"placa", *placa_literal}, {"palavra", *palavra_literal}}));
    if (!saida) continue;
    auto leitura = rede::ler_propriedade_da_placa(*saida);
    if (!leitura) continue;
    if (std::any_of(a_provar.begin(), a_provar.end(), [&](const auto& c) { return c.first->nome == p.nome; })) continue;
    if (leitura->atual == p.valor) continue;
    if (!leitura->validos.empty() &&
        std::find(leitura->validos.begin(), leitura->validos.end(), p.valor) == leitura->validos.end())
      continue;
    a_provar.emplace_back(&p, std::move(*leitura));
  }
  std::size_t ficaram = 0;
  const auto n = static_cast<std::uint32_t>(a_provar.size());

  for (std::uint32_t i = 0; i < n; ++i) {
    const auto& p = *a_provar[i].first;
    const auto* leitura = &a_provar[i].second;
    auto avisar = [&](std::uint32_t etapa, std::uint32_t ja_foram_s, std::string frase) {
      if (avisar_passo)
        avisar_passo({i * ETAPAS_POR_OPCAO + etapa, n * ETAPAS_POR_OPCAO,
                      fmt::format("{} de {}: {}. {}", i + 1, n, p.nome, frase),
                      (n - i) * SEGUNDOS_POR_OPCAO - ja_foram_s});
    };

    avisar(1, 0, "Medindo o ping como a placa está.");
    const auto medida_antes = medir_janela(placa);
    const auto& antes = medida_antes.janela;
    if (!antes) return falha("O ping parou de responder antes do teste: confira a internet e tente de novo.");
    rede::Tentativa t{std::string(p.nome), Desfecho::Voltou, antes->variacao_ms, std::nullopt, {}};

    // Journalled first: a kill from here on is put back by the next start.
    auto entrada = entrada_da_prova(placa, p, leitura->atual, "provado no ping");
    auto diario = mudancas::gravar_diario_de_aplicar(entrada.optimization_id, entrada.name, entrada.changes);
    if (!diario)
      return falha(fmt::format("Não consegui anotar a mudança antes de fazê-la ({}). Nada foi alterado.", diario.error()));

    avisar(2, SEGUNDOS_DA_JANELA, "Desligando e esperando a internet voltar.");
    base::anotar_no_log(NivelDoLog::Info, fmt::format("placa com prova: {} {} → {}", placa, p.palavra, p.valor));
    if (auto mudou = mudancas::mudar_propriedade_da_placa(placa, p.palavra, p.valor); !mudou) {
      (void)mudancas::fechar_diario(*diario);
      t.desfecho = Desfecho::Recusado;
      t.frase = "O driver da placa recusou: " + mudou.error();
      prova.tentativas.push_back(std::move(t));
      continue;
    }

    std::optional<std::string> volta_falhou;
    if (!esperar_a_rede_voltar()) {
      volta_falhou = por_de_volta(*diario, placa, p, leitura->atual);
      t.desfecho = Desfecho::PlacaNaoVoltou;
      t.frase = "A placa não voltou a responder com a mudança: desfeito na hora.";
    } else {
      avisar(3, SEGUNDOS_DA_JANELA + SEGUNDOS_DA_TROCA, "Medindo o ping com a opção desligada.");
      const auto medida_depois = medir_janela(placa);
      const auto& depois = medida_depois.janela;
      if (depois) t.variacao_depois_ms = depois->variacao_ms;
      if (rede::mudanca_provada(medida_antes.serie, medida_depois.serie)) {
        // The lock is held for the record alone, on the history as it is now.
        auto gravado = estado.historico.com(
            [&](mudancas::HistoricoCarregado& h) { return mudancas::registrar_no_historico(h, entrada); });
        if (!gravado) {
          if (auto erro = por_de_volta(*diario, placa, p, leitura->atual)) {
            mudancas::largar_diario(*diario);
            return falha(fmt::format("O histórico não gravou ({}); {}", gravado.error(), texto_de_volta_falhou(*erro)));
          }
          return falha(fmt::format("O histórico não gravou ({}); a mudança foi desfeita.", gravado.error()));
        }
        (void)mudancas::fechar_diario(*diario);
        ++ficaram;
        t.desfecho = Desfecho::Ficou;
        t.frase = fmt::format("Ficou: a variação do ping caiu de {} para {} ms.", rede::formatar_variacao(antes->variacao_ms),
                              rede::formatar_variacao(depois->variacao_ms));
        prova.tentativas.push_back(std::move(t));
        continue;
      }
      volta_falhou = por_de_volta(*diario, placa, p, leitura->atual);
      t.frase = depois ? fmt::format("Voltou como estava: variação de {} para {} ms, sem melhora que passe do ruído.",
                                     rede::formatar_variacao(antes->variacao_ms),
                                     rede::formatar_variacao(depois->variacao_ms))
                       : "Voltou como estava: o ping não respondeu depois da troca.";
    }
    if (volta_falhou) {
      // The option stays changed, so it is recorded like a kept one and undone from the history; only
      // when that record fails does the open journal leave it for the next start. Nothing else is
      // changed after it.
      t.desfecho = Desfecho::VoltaFalhou;
      const auto ficou_mudada = entrada_da_prova(placa, p, leitura->atual, "não voltou no teste");
      auto gravado = estado.historico.com(
          [&](mudancas::HistoricoCarregado& h) { return mudancas::registrar_no_historico(h, ficou_mudada); });
      if (gravado) {
        (void)mudancas::fechar_diario(*diario);
        t.frase = texto_de_volta_falhou_no_historico(*volta_falhou);
      } else {
        mudancas::largar_diario(*diario);
        t.frase = texto_de_volta_falhou(*volta_falhou);
      }
      prova.tentativas.push_back(std::move(t));
      prova.frase = rede::frase_da_prova_com_volta_falha(prova.tentativas.size(), ficaram, prova.tentativas.back().frase);
      return prova;
    }
    prova.tentativas.push_back(std::move(t));
  }
  prova.frase = rede::frase_da_prova(prova.tentativas.size(), ficaram);
  return prova;
}

DesfechoDaEtapa devolver_prova_da_placa_interrompida() {
  auto lido = mudancas::ler_diario();
  if (!lido || !*lido) return DesfechoDaEtapa::nada();
  const mudancas::Pendencia& p = **lido;
  const auto* r = p.mudancas.size() == 1 ? std::get_if<mudancas::PropriedadeDaPlaca>(&p.mudancas.front()) : nullptr;
  if (!r || p.intencao != mudancas::Intencao::Aplicar || !p.id.starts_with("placa_prova:") ||
      p.id != rede::id_da_prova_da_placa(r->palavra))
    return DesfechoDaEtapa::nada();
  const std::string caminho = mudancas::caminho_do_diario();
  // Killed after the record and before the journal closed: the change is kept and undoable already.
  if (manutencao::no_historico(mudancas::ler_historico_de_mudancas(), p.id)) {
    (void)mudancas::fechar_diario(caminho);
    return DesfechoDaEtapa::feito(fmt::format("{} {} ficou e está no histórico", r->placa, r->palavra));
  }
  if (auto v = mudancas::mudar_propriedade_da_placa(r->placa, r->palavra, r->anterior); !v)
    return DesfechoDaEtapa::falhou(
        fmt::format("não voltei {} {} para {}: {}", r->placa, r->palavra, r->anterior, v.error()));
  if (auto f = mudancas::fechar_diario(caminho); !f) return DesfechoDaEtapa::falhou(f.error());
  return DesfechoDaEtapa::feito(fmt::format("{} {} de volta para {}", r->placa, r->palavra, r->anterior));
}

}  // namespace quelmo::app
