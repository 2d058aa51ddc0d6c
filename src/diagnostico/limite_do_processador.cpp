#include "diagnostico/limite_do_processador.hpp"

#include <fmt/format.h>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "acesso/registro.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"
#include "hardware/memoria_instalada.hpp"
#include "scripts/limite_do_processador_ps.hpp"

// The script's records, read only.
QUELMO_DESCRICAO(quelmo::diagnostico::RawPerf) {
  static inline const auto campos = std::tuple{campo("PercentofMaximumFrequency", &R::PercentofMaximumFrequency),
                                               campo("PerformanceLimitFlags", &R::PerformanceLimitFlags)};
};
QUELMO_DESCRICAO(quelmo::diagnostico::RawTermico) {
  static inline const auto campos = std::tuple{campo("when", &diagnostico::RawTermico::when)};
};

namespace quelmo::diagnostico {
namespace {

// The probe's three queries keep their texts and ids where the simulated PC answers them from.
namespace scripts = relatorios::scripts;
using json::Valor;

constexpr std::uint64_t LIMITE_DO_POWERSHELL_S = 120;
// The processor power-management subgroup and its maximum processor state.
constexpr std::string_view SUBGRUPO_DO_PROCESSADOR = "54533251-82be-4824-96c1-47b60b740d00";
constexpr std::string_view ESTADO_MAXIMO_DO_PROCESSADOR = "bc5038f7-23e0-4960-96da-33abaf5935ec";
constexpr double FREQUENCIA_CHEIA_PCT = 90;

constexpr std::string_view CONSELHO_DO_CALOR =
    "Este é um problema físico, e nenhum ajuste de software resolve — é honesto dizer isso antes de você gastar "
    "tempo vazezevndo. A causa quase sempre é poeira no cooler ou pasta térmica ressecada. Limpeza interna costuma "
    "devolver o desempenho por completo.";

std::optional<std::uint32_t> ler_teto_do_plano() {
  const auto plano = acesso::ler_plano_ativo();
  if (!plano) return std::nullopt;
  const std::string chave = fmt::format(R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes\{}\{}\{})", *plano,
                                        SUBGRUPO_DO_PROCESSADOR, ESTADO_MAXIMO_DO_PROCESSADOR);
  const auto v = acesso::ler_valor_do_registro("HKLM", chave, "ACSettingIndex");
  if (!v || v->kind != mudancas::TipoDeValorAnterior::Dword) return std::nullopt;
  return v->dword;
}

bool ler_na_bateria() {
  // The status counts whatever the success flag says: the script prints it or nothing.
  const auto r = acesso::rodar_powershell(scripts::STATUS_DA_BATERIA, LIMITE_DO_POWERSHELL_S);
  return r && interpretar_status_da_bateria(r->saida_padrao);
}

RawPerf ler_contadores() {
  const auto saida = hardware::ler_saida_do_powershell(scripts::CONTADORES_DO_PROCESSADOR);
  if (!saida) return {};
  return interpretar_contadores_do_processador(*saida).value_or(RawPerf{});
}

std::optional<std::vector<RawTermico>> ler_eventos_termicos() {
  const auto r = acesso::rodar_powershell(scripts::EVENTOS_TERMICOS, LIMITE_DO_POWERSHELL_S);
  if (!r || !r->sucesso) return std::nullopt;
  return interpretar_eventos_termicos(r->saida_padrao);
}

void definir(LimiteDoProcessador& r, CausaDoLimite causa, std::string motivo, std::string_view conselho) {
  r.causa = causa;
  r.motivo = std::move(motivo);
  r.conselho = std::string(conselho);
}

}  // namespace

bool interpretar_status_da_bateria(std::string_view saida) {
  // The same strict reading as the slot count: digits after an optional '+', within 32 bits.
  return hardware::interpretar_slots(saida) == 1u;
}

std::optional<RawPerf> interpretar_contadores_do_processador(std::string_view saida) {
  auto r = json::ler_texto<RawPerf>(saida);
  if (!r) return std::nullopt;
  return *r;
}

std::optional<std::vector<RawTermico>> interpretar_eventos_termicos(std::string_view saida) {
  if (acesso::aparar_brancos(saida).empty()) return std::vector<RawTermico>{};
  auto r = json::ler_texto<std::vector<RawTermico>>(
      saida);
  if (!r) return std::nullopt;
  return std::move(*r);
}

LimiteDoProcessador decidir_limite_do_processador(const LeiturasDoLimite& l) {
  LimiteDoProcessador r;
  r.medido = true;
  r.na_bateria = l.na_bateria;
  r.teto_do_plano_pct = l.teto_do_plano_pct;
  r.frequencia_pct = l.contadores.PercentofMaximumFrequency;
  r.eventos_termicos_lidos = l.eventos.has_value();
  if (l.eventos) {
    r.eventos_termicos = static_cast<std::uint32_t>(l.eventos->size());
    if (!l.eventos->empty()) r.ultimo_evento_termico = l.eventos->front().when;
  }
  const auto& flags = l.contadores.PerformanceLimitFlags;
  const bool frequencia_baixa = r.frequencia_pct && *r.frequencia_pct < FREQUENCIA_CHEIA_PCT;

  if (r.na_bateria) {
    definir(r, CausaDoLimite::Bateria,
            "A máquina está na bateria, e o Windows reduz o processador de propósito para a carga durar mais.",
            "Se você quer desempenho agora, ligue na tomada. Isso não é defeito nem sujeira — é o comportamento "
            "correto.");
  } else if (r.teto_do_plano_pct && *r.teto_do_plano_pct < 100) {
    definir(r, CausaDoLimite::PlanoDeEnergia,
            fmt::format("O plano de energia está limitando o processador a {}% da velocidade.", *r.teto_do_plano_pct),
            "Este é o caso mais fácil de resolver e o que mais aparece: alguém — muitas vezes um \"vazezevdor\" "
            "instalado antes — deixou um teto configurado. Aplicar o plano de alto desempenho na aba Vazezevções "
            "devolve a velocidade inteira.");
  } else if ((flags && (*flags & 1u)) || r.eventos_termicos > 0) {
    definir(r, CausaDoLimite::Calor,
            r.ultimo_evento_termico
                ? "O Windows registrou redução de velocidade por temperatura. Evento mais recente em " +
                      *r.ultimo_evento_termico + "."
                : std::string("O processador reporta estar sendo limitado por temperatura."),
            CONSELHO_DO_CALOR);
  } else if (flags && (*flags & 2u)) {
    definir(r, CausaDoLimite::Eletrico, "O processador está sendo limitado por orçamento de energia do hardware.",
            "Isso não é sujeira no cooler: costuma ser fonte insuficiente, carregador abaixo do que o notebook pede, "
            "ou bateria muito gasta. Vale conferir se o carregador é o original antes de qualquer outra coisa.");
  } else if (!flags && !frequencia_baixa) {
    r.medido = false;
    definir(r, CausaDoLimite::SemLimite, "Não foi possível medir se o processador está sendo limitado agora.",
            "A leitura desse contador falhou ou exige permissão de administrador. Isso não significa que o processador "
            "está liberado — significa que não deu para checar.");
  } else if (frequencia_baixa) {
    definir(r, CausaDoLimite::NaoIdentificada,
            "O processador está trabalhando abaixo da velocidade máxima e não identificamos o motivo.",
            "Descartamos bateria, plano de energia e registro térmico do Windows. Preferimos dizer que não sabemos a "
            "escolher um culpado provável — o palpite errado aqui faz você trocar peça à toa.");
  } else {
    definir(r, CausaDoLimite::SemLimite, "O processador está livre para trabalhar na velocidade máxima.", "");
  }
  return r;
}

LimiteDoProcessador examinar_limite_do_processador() {
  LeiturasDoLimite l;
  l.na_bateria = ler_na_bateria();
  l.teto_do_plano_pct = ler_teto_do_plano();
  l.contadores = ler_contadores();
  l.eventos = ler_eventos_termicos();
  return decidir_limite_do_processador(l);
}

}  // namespace quelmo::diagnostico
