/*
 * Stores one processor benchmark in baseline.json and judges a later run against it. The
 * comparison walks a table whose rows tie a snapshot field to its better direction and its
 * thresholds; each row yields a verdict, and the summary is then built by counting those verdicts.
 * Both runs must have been made on a quiet PC, otherwise no metric is judged. Saving goes through
 * a fixed order: find the folder, create it, lock the file, set a damaged file aside, write.
 */
#include "monitor/linha_de_base.hpp"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "partida/arquivos_da_partida.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::monitor {
namespace {

using json::JsonOrdenado;


// `Nenhum` marks a row shown for reference only: its numbers are reported, but `julgar` never
// calls it better or worse.
enum class Melhor : std::uint8_t { Maior, Menor, Nenhum };

struct LinhaDaTabela {
  std::string_view chave;
  // A pointer to member, so that a single loop can read the same field from both snapshots.
  double BenchmarkSnapshot::*campo;
  std::string_view rotulo;
  std::string_view unidade;
  Melhor melhor;
  // Smallest change in percent that counts; it is ignored when the earlier value is zero, and 0
  // turns it off.
  double mudanca_minima_pct;
  // Smallest change in the row's own unit. It has to be met as well as the percentage, and is the
  // only threshold left when the earlier value is zero.
  double diferenca_minima;
  std::string_view explicacao;
};

// The order shown to the player, not the snapshot's.
const std::array<LinhaDaTabela, 8> TABELA{{
    {"cpu_single_thread_mops", &BenchmarkSnapshot::cpu_single_thread_mops, "Desempenho de 1 núcleo", "Mops/s",
     Melhor::Maior, 15, 0,
     "Manda na maioria dos jogos. Num PC com programas abertos a medição varia até 11%, então só ganhos acima de 15% são "
     "reportados."},
    {"cpu_multi_thread_mops", &BenchmarkSnapshot::cpu_multi_thread_mops, "Desempenho de todos os núcleos", "Mops/s",
     Melhor::Nenhum, 0, 0,
     "Mostrado apenas como referência: depende da temperatura da CPU no momento da medição, então não serve para provar "
     "ganho."},
    {"cpu_frequency_under_load_mhz", &BenchmarkSnapshot::cpu_frequency_under_load_mhz, "Frequência da CPU sob carga", "MHz",
     Melhor::Maior, 3, 0, "O indicador mais confiável do conjunto: sobe quando o plano de energia deixa de limitar a CPU."},
    {"scheduler_p99_delay_ms", &BenchmarkSnapshot::scheduler_p99_delay_ms, "Travada no pior caso", "ms", Melhor::Menor, 60,
     3,
     "Quanto o Windows demora para devolver a CPU no pior 1% das vezes. É este atraso que vira engasgo no meio do jogo — e "
     "nenhuma média de FPS mostra ele."},
    {"hitches_per_minute", &BenchmarkSnapshot::hitches_per_minute, "Engasgos por minuto", "", Melhor::Menor, 50, 6,
     "Pausas maiores que a duração de um quadro. Zero é o alvo."},
    {"idle_cpu_percent", &BenchmarkSnapshot::idle_cpu_percent, "CPU consumida em segundo plano", "%", Melhor::Nenhum, 0, 0,
     "Mostrado apenas como referência: oscila demais sozinho para provar qualquer coisa."},
    {"idle_ram_gb", &BenchmarkSnapshot::idle_ram_gb, "RAM ocupada em segundo plano", "GB", Melhor::Menor, 8, 0,
     "Mais RAM livre significa menos travadas por falta de memória."},
    {"process_count", &BenchmarkSnapshot::process_count, "Processos em execução", "", Melhor::Menor, 5, 0,
     "Menos processos disputando CPU e disco."},
}};

// The limit itself still counts as quiet: 25% passes, 25.1% does not.
bool quieto(const BenchmarkSnapshot& s) { return s.idle_cpu_percent <= CPU_OCUPADA_PCT; }

std::string inteiro(double x) { return fmt::format("{}", static_cast<long long>(std::llround(x))); }

// `b` is the earlier value, `d` the later minus the earlier, `pct` the same change in percent. For
// the scheduler delay (minimum 60% and 3 ms), 10 to 7 ms meets the 3 ms but is only 30%, so
// nothing measurable changed; 10 to 4 ms is -60%, meets both, and is an improvement because lower
// is better.
MetricVerdict julgar(const LinhaDaTabela& l, bool confiavel, double b, double d, double pct) {
  if (l.melhor == Melhor::Nenhum || !confiavel) return MetricVerdict::TooNoisyToJudge;
  if (std::fabs(d) < l.diferenca_minima) return MetricVerdict::NoMeasurableChange;
  if (b != 0 && std::fabs(pct) < l.mudanca_minima_pct) return MetricVerdict::NoMeasurableChange;
  // From zero there is no percentage, so the sign comes from the plain difference: hitches going
  // from 0 to 7 pass the minimum of 6 and count as worse.
  const double x = b != 0 ? pct : d;
  // Needed where both values are zero and the row has no absolute minimum, as with processes.
  // Without it, "did not rise" would read as an improvement for a metric that is better when
  // lower.
  if (x == 0) return MetricVerdict::NoMeasurableChange;
  const bool subiu = x > 0;
  return subiu == (l.melhor == Melhor::Maior) ? MetricVerdict::Improved : MetricVerdict::Worsened;
}

std::string resumo(bool confiavel, const BenchmarkSnapshot& antes, const BenchmarkSnapshot& depois,
                   const std::vector<MetricDelta>& metricas) {
  // Has to come first: in an unreliable comparison no verdict is better or worse, so the counts
  // below would both be zero and the text would claim that nothing changed.
  if (!confiavel)
    return "Medição não confiável: o PC estava ocupado (" +
           inteiro(std::max(antes.idle_cpu_percent, depois.idle_cpu_percent)) +
           "% da CPU em uso por outros programas). Feche tudo, espere um minuto e meça de novo — comparar um PC ocupado "
           "com um PC descansado inventa um ganho que não existe.";
  std::size_t i = 0, w = 0;
  for (const auto& m : metricas) {
    // Adds the comparison as 0 or 1. Reference rows and changes below the threshold enter neither
    // count.
    i += m.verdict == MetricVerdict::Improved;
    w += m.verdict == MetricVerdict::Worsened;
  }
  if (i == 0 && w == 0)
    return "Nenhuma diferença mensurável. O PC já estava bem configurado nesses pontos, ou o gargalo é o hardware.";
  if (i == 0) return fmt::format("{} indicador(es) pioraram e nenhum melhorou. Recomendamos desfazer as vazezevções.", w);
  if (w > 0) return fmt::format("{} indicador(es) melhoraram e {} pioraram. Vale revisar quais vazezevções manter.", i, w);
  return fmt::format("{} indicador(es) melhoraram, nenhum piorou.", i);
}

// The data folder, or nothing when it would be the current folder (neither APPDATA nor HOME).
std::optional<std::string> pasta_de_dados_com_ambiente() {
  // The variables are only checked for presence; the path itself still comes from
  // `obter_pasta_de_dados`. An empty variable counts as undefined.
  for (const char* var : {"APPDATA", "HOME"}) {
    auto v = so::sistema().ambiente(var);
    if (v && !v->empty()) return base::obter_pasta_de_dados();
  }
  return std::nullopt;
}

}  // namespace

std::string snapshot_no_arquivo(const BenchmarkSnapshot& s) { return json::escrever_json_indentado(json::escrever(s)); }

Resultado<BenchmarkSnapshot> snapshot_do_texto(std::string_view texto) { return json::ler_texto<BenchmarkSnapshot>(texto); }

std::string baseline_path() { return base::juntar_caminho(base::obter_pasta_de_dados(), "baseline.json"); }

std::optional<BenchmarkSnapshot> load_baseline() {
  // Read only (capped, a link never followed): the next save sets a damaged one aside.
  const auto lido = base::ler_estado(baseline_path());
  // A missing file and a damaged one give the same empty result, so a caller cannot tell them
  // apart.
  if (!lido.lido()) return std::nullopt;
  auto s = snapshot_do_texto(lido.texto);
  if (!s) return std::nullopt;
  return *s;
}

Resultado<void> salvar_linha_de_base(const BenchmarkSnapshot& s) {
  auto pasta = pasta_de_dados_com_ambiente();
  if (!pasta) return falha("Failed to create data dir: APPDATA e HOME não estão definidas");
  auto& arq = so::arquivos();
  if (auto r = arq.criar_pastas(*pasta); !r)
    return falha("Failed to create data dir: " + acesso::texto_do_erro_do_so(r.error()));
  const std::string caminho = base::juntar_caminho(*pasta, "baseline.json");
  // Taken before the old file is examined and held until the return, so the check and the write
  // form one step for whoever uses the same lock.
  auto trava = base::trancar_estado(caminho);
  // A file this program cannot read is kept aside, not lost to the new one.
  base::ComoLerEstado como;
  como.aviso = partida::aviso_de_novo_no_lugar;
  // Run for its side effect of setting an unreadable file aside: the callback only tells whether
  // the text parses, and the snapshot it reads is dropped.
  const auto antes = base::carregar_estado(
      caminho, [](std::string_view t) -> Resultado<void> {
        if (auto l = snapshot_do_texto(t); !l) return std::unexpected(std::move(l.error()));
        return {};
      },
      como);
  // Unreadable and still in place: saving now would overwrite the only copy, so the new baseline
  // is refused instead.
  if (antes.ilegivel() && !antes.guardado_em)
    return falha("Failed to write baseline: baseline.json ilegível (" + antes.motivo + ") e não consegui pô-lo de lado");
  if (auto r = base::salvar_estado(caminho, snapshot_no_arquivo(s)); !r)
    return falha("Failed to write baseline: " + acesso::texto_do_erro_do_so(r.error()));
  return {};
}

std::string recusa_da_medicao(mudancas::OperacaoLonga dona) {
  using mudancas::OperacaoLonga;
  switch (dona) {
    case OperacaoLonga::Prova: return "Já há uma prova rodando.";
    case OperacaoLonga::Travada: return "O teste da travada está rodando. Espere ele terminar.";
    case OperacaoLonga::RestaurarTudo: return "O desfazer tudo já está rodando. Espere ele terminar.";
    case OperacaoLonga::Calibracao: return "Já tem uma calibração rodando.";
    case OperacaoLonga::TesteDeNucleos: return "O teste de núcleos está rodando. Espere ele terminar.";
    // These two leave the switch for the general text below, which also covers a value outside the
    // listed ones.
    case OperacaoLonga::MedicaoDeDesempenho:
    case OperacaoLonga::Nenhuma: break;
  }
  return "Já há uma medição de desempenho rodando.";
}

RespostaDaLinhaDeBase avaliar_linha_de_base(const BenchmarkSnapshot& s) {
  RespostaDaLinhaDeBase r{s, quieto(s), std::nullopt};
  // A busy run is still returned with its numbers, only marked and explained. The percentage is
  // rounded for display, so 25.4% triggers the warning yet shows as 25.
  if (!r.reliable)
    r.warning = "O PC estava ocupado durante a medição (" + inteiro(s.idle_cpu_percent) +
                "% da CPU em uso). Feche os programas e meça de novo, senão a comparação não vai valer.";
  return r;
}

BenchmarkComparison comparar_com_a_linha_de_base(const BenchmarkSnapshot& antes, const BenchmarkSnapshot& depois) {
  const bool confiavel = quieto(antes) && quieto(depois);
  BenchmarkComparison c{antes, depois, {}, {}};
  for (const auto& l : TABELA) {
    const double b = antes.*l.campo, a = depois.*l.campo, d = a - b;
    // Dividing by the absolute value keeps the sign of the difference, and a zero baseline gives 0
    // instead of a division by zero. For example, 200 to 240 gives d=40 and pct=20.
    const double pct = b != 0 ? d / std::fabs(b) * 100 : 0;
    c.metrics.push_back(MetricDelta{std::string(l.chave), std::string(l.rotulo), std::string(l.unidade), b, a, pct,
                                    julgar(l, confiavel, b, d, pct), std::string(l.explicacao)});
  }
  // Comes after the loop because it counts the verdicts gathered there.
  c.summary = resumo(confiavel, antes, depois, c.metrics);
  return c;
}

}  // namespace quelmo::monitor
