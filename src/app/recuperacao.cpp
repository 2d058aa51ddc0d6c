#include "comandos/execucao.hpp"
#include "app/recuperacao.hpp"

#include <fmt/core.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "app/ganchos.hpp"
#include "base/json.hpp"
#include "base/textos.hpp"
#include "comandos/tarefas.hpp"
#include "medicao/presentmon.hpp"
#include "monitor/comandos/registro_do_turbo.hpp"
#include "prova/prova_do_plano.hpp"
#include "relatorios/comandos/provar_placa.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {

using base::NivelDoLog;
using namespace std::chrono_literals;

namespace {

constexpr std::string_view NOME_DA_TAREFA = "recuperar_trabalho_interrompido";
// Each step has its own limits inside (powercfg waits 60 s twice); this only keeps a stuck step from
// holding the next ones for ever.
constexpr so::Duracao LIMITE_DA_ETAPA = 10min;

std::string no_dados(std::string_view relativo) {
  return base::juntar_caminho(base::obter_pasta_de_dados(), relativo);
}

// ---- Failed starts per marker ----

// Each marker's count of failed starts; a file that is not so is set aside, not started over.
nlohmann::json ler_tentativas() {
  const auto lido = base::carregar_estado_como<nlohmann::json>(
      no_dados(ARQUIVO_DE_TENTATIVAS), [](std::string_view texto) -> Resultado<nlohmann::json> {
        auto j = json::analisar(texto);
        if (!j) return std::unexpected(std::move(j.error()));
        if (!j->is_object()) return falha("não é um objeto");
        for (const auto& [marcador, n] : j->items())
          if (!n.is_number_unsigned()) return falha("a contagem de " + marcador + " não é um número natural");
        return std::move(*j);
      });
  return lido.valor.value_or(nlohmann::json::object());
}

void gravar_tentativas(const nlohmann::json& j) {
  const std::string caminho = no_dados(ARQUIVO_DE_TENTATIVAS);
  if (j.empty()) {
    (void)base::apagar_estado(caminho);
    return;
  }
  (void)base::salvar_estado(caminho, j.dump());
}

// After a step: a success or nothing to do forgets the marker's failures; a failure counts one more,
// and the last allowed one sets the marker aside so the next start stops trying.
void contar_tentativa(std::string_view marcador, bool falhou) {
  auto tentativas = ler_tentativas();
  const std::string chave(marcador);
  if (!falhou) {
    if (tentativas.erase(chave) > 0) gravar_tentativas(tentativas);
    return;
  }
  std::uint64_t n = 1;
  if (auto it = tentativas.find(chave); it != tentativas.end()) n = it->get<std::uint64_t>() + 1;
  if (n < MAXIMO_DE_TENTATIVAS) {
    tentativas[chave] = n;
    gravar_tentativas(tentativas);
    return;
  }
  tentativas.erase(chave);
  gravar_tentativas(tentativas);
  const std::string caminho = no_dados(marcador);
  // An older abandoned marker keeps its name: this one takes the next free one.
  std::string guardado;
  bool posto = false;
  for (unsigned t = 1; t <= 50 && !posto; ++t) {
    guardado = caminho + ".abandonado" + (t > 1 ? fmt::format("-{}", t) : std::string());
    const auto r = so::arquivos().renomear(caminho, guardado, /*substituir=*/false);
    posto = r.has_value();
    if (!r && r.error() != so::ERRO_ARQUIVO_EXISTE && r.error() != so::ERRO_JA_EXISTE) break;
  }
  if (posto) {
    base::anotar_no_log(NivelDoLog::Warn,
                        fmt::format("recuperação na abertura: desisti de {} depois de {} aberturas seguidas em que "
                                    "desfazer falhou; guardei o marcador em {}",
                                    marcador, n, guardado));
  }
}

struct ResultadoDaExecucao {
  std::optional<DesfechoDaEtapa> desfecho;  // none: the worker failed
  std::string falha_do_trabalhador;
};

ResultadoDaExecucao executar(RuntimeDeTarefas& rt, std::string nome, const std::function<DesfechoDaEtapa()>& f) {
  if (!f) return {DesfechoDaEtapa::nada(), {}};
  auto r = rodar_bloqueante(rt, std::move(nome), LIMITE_DA_ETAPA, [f] { return f(); });
  if (!r) return {std::nullopt, r.error()};
  return {std::move(*r), {}};
}

// One step with a marker: run it, log as its line says, count the failures.
void etapa(RuntimeDeTarefas& rt, std::string_view marcador, const std::function<DesfechoDaEtapa()>& f,
           const std::function<void(const DesfechoDaEtapa&)>& anotar,
           const std::function<void(const std::string&)>& anotar_queda = {}) {
  auto r = executar(rt, std::string(NOME_DA_TAREFA) + ": " + std::string(marcador), f);
  if (!r.desfecho) {
    if (anotar_queda) anotar_queda(r.falha_do_trabalhador);
    contar_tentativa(marcador, true);
    return;
  }
  if (r.desfecho->tipo != DesfechoDaEtapa::Tipo::NadaAFazer) anotar(*r.desfecho);
  contar_tentativa(marcador, r.desfecho->tipo == DesfechoDaEtapa::Tipo::Falhou);
}

// Steps whose operation answers a text: INFO on success, WARN on failure, same prefix.
std::function<void(const DesfechoDaEtapa&)> com_prefixo(std::string prefixo) {
  return [prefixo = std::move(prefixo)](const DesfechoDaEtapa& d) {
    const bool falhou = d.tipo == DesfechoDaEtapa::Tipo::Falhou;
    base::anotar_no_log(falhou ? NivelDoLog::Warn : NivelDoLog::Info, prefixo + d.texto.value_or(""));
  };
}

std::function<void(const DesfechoDaEtapa&)> em_resultado(std::string prefixo) {
  return [prefixo = std::move(prefixo)](const DesfechoDaEtapa& d) {
    base::anotar_no_log(NivelDoLog::Info, prefixo + em_forma_de_resultado(d));
  };
}

}  // namespace

std::string entre_aspas_escapado(std::string_view texto) {
  std::string r = "\"";
  const std::string valido = base::utf8_com_substituicao(texto);
  for (std::size_t i = 0; i < valido.size(); ++i) {
    const auto c = static_cast<unsigned char>(valido[i]);
    switch (c) {
      case '"': r += "\\\""; continue;
      case '\\': r += "\\\\"; continue;
      case '\n': r += "\\n"; continue;
      case '\r': r += "\\r"; continue;
      case '\t': r += "\\t"; continue;
      case '\0': r += "\\0"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7f) {
      r += fmt::format("\\u{{{:x}}}", c);
    } else if (c == 0xc2 && i + 1 < valido.size() && static_cast<unsigned char>(valido[i + 1]) < 0xa0) {
      // C1 controls, U+0080 to U+009F.
      r += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(valido[i + 1]));
      ++i;
    } else {
      r += static_cast<char>(c);
    }
  }
  r += '"';
  return r;
}

std::string em_forma_de_resultado(const DesfechoDaEtapa& desfecho) {
  if (desfecho.tipo == DesfechoDaEtapa::Tipo::Falhou) return "Err(" + entre_aspas_escapado(desfecho.texto.value_or("")) + ")";
  if (!desfecho.texto) return "Ok(())";
  return "Ok(" + entre_aspas_escapado(*desfecho.texto) + ")";
}

DesfechoDaEtapa reativar_plano_da_prova_alternada(bool modo_seguro) {
  // Switching a plan is something new: in safe mode the marker waits for a start without it.
  if (modo_seguro) return DesfechoDaEtapa::nada();
  const std::string caminho = no_dados(MARCADOR_DA_PROVA_ALTERNADA);
  // The content goes to powercfg as an argument: only a plan's GUID may. Anything else is set aside
  // (warned), never deleted; a marker the system would not let us read stays for the next start.
  const auto lido = base::carregar_estado_como<std::string>(caminho, prova::guid_do_marcador_da_prova);
  if (!lido.valor) return DesfechoDaEtapa::nada();
  const std::string& guid = *lido.valor;
  if (auto r = ativar_plano_e_conferir(guid); !r) return DesfechoDaEtapa::falhou(r.error());
  (void)base::apagar_estado(caminho);
  return DesfechoDaEtapa::feito();
}

EtapasDaRecuperacao etapas_da_recuperacao(Execucao& execucao) {
  return {
      .teste_do_motor = [&execucao] { return desfazer_teste_interrompido(execucao.modo_seguro()); },
      .prova_alternada = [&execucao] { return reativar_plano_da_prova_alternada(execucao.modo_seguro()); },
      .cursor = mostrar_cursor_do_sistema,
      .escala = devolver_janela_da_escala,
      .prova_do_turbo = [&execucao] { return desfazer_prova_do_turbo_interrompida(execucao); },
      .travada = devolver_anotacao_da_travada,
      .prova_da_placa = devolver_prova_da_placa_interrompida,
      .captura = [] {
        auto r = medicao::encerrar_captura_deixada();
        return r ? DesfechoDaEtapa::nada() : DesfechoDaEtapa::falhou(r.error());
      },
  };
}

void recuperar_trabalho_interrompido(const EtapasDaRecuperacao& e, RuntimeDeTarefas& rt) {
  // First, and quiet when there is nothing to end: a session left open costs the machine until the
  // next capture takes it over.
  if (auto r = executar(rt, std::string(NOME_DA_TAREFA) + ": captura", e.captura);
      r.desfecho && r.desfecho->tipo == DesfechoDaEtapa::Tipo::Falhou)
    base::anotar_no_log(NivelDoLog::Warn, "medição de quadros: não consegui encerrar a sessão " +
                                              std::string(medicao::SESSAO_DA_CAPTURA) +
                                              " deixada aberta: " + r.desfecho->texto.value_or(""));
  etapa(rt, MARCADOR_DO_TESTE_DO_MOTOR, e.teste_do_motor,
        em_resultado("motor de energia: teste interrompido desfeito na abertura: "));
  etapa(rt, MARCADOR_DA_PROVA_ALTERNADA, e.prova_alternada,
        em_resultado("prova alternada interrompida: plano do QUELMO reativado na abertura: "));
  if (e.cursor) (void)rodar_bloqueante(rt, std::string(NOME_DA_TAREFA) + ": cursor", LIMITE_DA_ETAPA, e.cursor);
  etapa(rt, MARCADOR_DA_ESCALA, e.escala, com_prefixo("escala interrompida, na abertura: "));
  etapa(rt, MARCADOR_DA_PROVA_DO_TURBO, e.prova_do_turbo, com_prefixo("prova do Turbo interrompida, na abertura: "));
  etapa(rt, MARCADOR_DA_TRAVADA, e.travada, com_prefixo("teste da travada, na abertura: "),
        [](const std::string& queda) {
          base::anotar_no_log(NivelDoLog::Warn, "teste da travada: a devolução na abertura caiu: " + queda);
        });
  // Not counted like the markers: the journal is the only copy of the value to put back, never set aside.
  if (auto r = executar(rt, std::string(NOME_DA_TAREFA) + ": placa", e.prova_da_placa);
      r.desfecho && r.desfecho->tipo != DesfechoDaEtapa::Tipo::NadaAFazer)
    com_prefixo("placa com prova interrompida, na abertura: ")(*r.desfecho);
}

void recuperar_trabalho_interrompido(Execucao& execucao) {
  recuperar_trabalho_interrompido(etapas_da_recuperacao(execucao), runtime());
}

void registrar_recuperacao(Execucao& execucao) {
  (void)execucao.registrar_tarefa(NOME_DA_TAREFA, [](Execucao& ex, const std::shared_ptr<casca::Aplicacao>&) {
    recuperar_trabalho_interrompido(ex);
  });
}

}  // namespace quelmo::app
