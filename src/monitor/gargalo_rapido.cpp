/*
 * Samples the machine for a few seconds and names the one resource that limits it, with the advice
 * shown to the user. sample_bottleneck gathers processor load and free memory from the system, and
 * graphics and disk figures from a PowerShell script whose JSON ler_raw_contadores parses.
 * decidir_gargalo then condenses the readings and walks an ordered list of rules, where the first
 * that holds gives the verdict. It reads no clock and no system state, so equal readings give
 * equal answers, and the elapsed time is filled in afterwards.
 */
#include "monitor/gargalo_rapido.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <nlohmann/json.hpp>

#include "acesso/powershell.hpp"
#include "acesso/sondas.hpp"
#include "medicao/contadores_ao_vivo.hpp"
#include "scripts/gargalo_ps.hpp"
#include "so/plataforma.hpp"

namespace quelmo::monitor {
namespace {

constexpr double GIB = 1073741824.0;

// An empty list gives 0 instead of a division by zero. That 0 looks the same as an idle resource,
// so decidir_gargalo also checks whether the lists are empty.
double media_ou_zero(const std::vector<double>& v) {
  return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// A member that is missing, null, text or not finite counts as absent, so no such value reaches
// the averages.
std::optional<double> membro_numerico(const nlohmann::json& j, const char* nome) {
  auto it = j.find(nome);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  const double v = it->get<double>();
  return std::isfinite(v) ? std::optional(v) : std::nullopt;
}

}  // namespace

std::optional<RawContadores> ler_raw_contadores(std::string_view saida) {
  // The last argument turns off exceptions: malformed text gives a discarded value, tested on the
  // next line.
  const auto j = nlohmann::json::parse(saida, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  // Each member stands alone: {"Gpu": 40, "Disco": null} gives a graphics reading of 40 and leaves
  // the other two empty.
  return RawContadores{membro_numerico(j, "Gpu"), membro_numerico(j, "VramMb"), membro_numerico(j, "Disco")};
}

// sample_bottleneck does not apply this limit itself, and with 0 seconds its loop would take no
// sample.
std::uint64_t segundos_do_gargalo(std::uint64_t pedidos) { return std::clamp<std::uint64_t>(pedidos, 4, 30); }

// The order of the rules is part of the result. With the disk at 95 % and the card at 97 % the
// answer is the disk, and memory that has run out is named before either of them.
BottleneckAnalysis decidir_gargalo(const LeiturasDoGargalo& l) {
  BottleneckAnalysis a;
  a.cpu_total = media_ou_zero(l.totais);
  // The peak of the whole window, not a mean: busiest cores of 60, 95 and 70 % in three samples
  // give 95.
  a.cpu_max_core = l.maximos.empty() ? 0.0 : *std::max_element(l.maximos.begin(), l.maximos.end());
  a.gpu_percent = media_ou_zero(l.gpus);
  a.disk_percent = media_ou_zero(l.discos);
  a.vram_used_mb = l.vram_usada_mb.value_or(0);
  a.vram_total_mb = l.vram_total_mb;
  a.ram_available_gb = l.menor_disponivel_gb.value_or(0);
  a.ram_total_gb = l.ram_total_gb;
  a.samples = l.totais.size();
  // A script that ran and never gave the card nor the disk leaves both at 0: that is not an idle machine.
  const bool sem_placa_nem_disco = l.scripts_rodados > 0 && l.gpus.empty() && l.discos.empty();

  // Answers a copy of `a`, whose figures are already filled, so each verdict carries the same
  // measurements.
  auto decidir = [&](LimiteDeDesempenho limite, std::string resumo, std::string conselho) {
    a.limite = limite;
    a.summary = std::move(resumo);
    a.advice = std::move(conselho);
    return a;
  };
  // All three must be below 15 %: a processor at 8 % with the card at 20 % is not idle. When
  // neither card nor disk was read their zeros prove nothing, so the rule is passed over.
  if (!sem_placa_nem_disco && a.cpu_total < 15 && a.gpu_percent < 15 && a.disk_percent < 15)
    return decidir(LimiteDeDesempenho::SemCarga, "A máquina está praticamente parada.",
                   "Para descobrir o que limita o desempenho é preciso medir com o jogo aberto e rodando de verdade. "
                   "Com o PC ocioso não há limite nenhum a encontrar, e apontar um seria chute.");
  // Tests the lowest reading of the window, so one dip is enough: 3.0, 0.4 and 2.8 GB free give
  // this verdict.
  if (a.ram_available_gb < 0.5)
    return decidir(LimiteDeDesempenho::MemoriaRam, "A memória do sistema acabou.",
                   "Com a memória no fim o Windows passa a usar o disco no lugar dela, e disco é ordens de grandeza "
                   "mais lento. É a causa mais comum de travadas de vários segundos. Feche o que não estiver usando — "
                   "a aba Painel mostra quem está consumindo — e considere aumentar a memória, que costuma ser a peça "
                   "mais barata com maior efeito.");
  // An unknown or zero total skips the rule and avoids the division. With 7900 MB used of 8192 MB
  // the share is about 96.4 %, and the rule holds.
  if (a.vram_total_mb && *a.vram_total_mb > 0 && a.vram_used_mb / *a.vram_total_mb * 100 >= 95)
    return decidir(LimiteDeDesempenho::MemoriaVideo, "A memória da placa de vídeo acabou.",
                   "Quando ela enche, a placa passa a buscar dados na memória do sistema, que é bem mais lenta, e o "
                   "resultado são engasgos fortes e irregulares. Reduzir a qualidade das texturas costuma resolver na "
                   "hora, e é de graça.");
  if (a.disk_percent >= 92)
    return decidir(LimiteDeDesempenho::Disco, "O disco é o limite.",
                   "O disco estar ocupado durante o jogo aponta para carregamento constante ou para algo trabalhando "
                   "em segundo plano. Vale conferir a saúde do disco na aba Diagnóstico: disco mecânico ou com "
                   "desgaste avançado se comporta assim, e nesse caso nenhum ajuste de software resolve.");
  if (a.gpu_percent >= 92)
    return decidir(LimiteDeDesempenho::Gpu, fmt::format("A placa de vídeo é o limite, trabalhando a {:.0f}%.", a.gpu_percent),
                   "Em jogo, isso costuma ser boa notícia: significa que o resto da máquina está entregando tudo que a "
                   "placa consegue consumir, e nenhum ajuste de sistema vai além disso. Para mais quadros, o caminho é "
                   "baixar as configurações gráficas ou a resolução — ou trocar a placa.");
  // With eight logical processors, one at 96 % and seven at 20 %, the mean is 29.5 %, so the rule
  // holds although the average looks low. From a mean of 60 % on, the load is no longer put down
  // to a single core.
  if (a.cpu_max_core >= 92 && a.cpu_total < 60)
    return decidir(LimiteDeDesempenho::CpuUmNucleo,
                   fmt::format("O processador é o limite, e por um núcleo só: o mais carregado está em {:.0f}% enquanto "
                               "o conjunto fica em {:.0f}%.",
                               a.cpu_max_core, a.cpu_total),
                   "Esta é a situação mais comum em FiveM e GTA V, e a mais mal interpretada. O Gerenciador de Tarefas "
                   "mostra a média — algo como 25% — e dá a impressão de que sobra máquina. Sobra, mas na parte "
                   "errada: o jogo depende de um núcleo e esse está no talo.\n\nO que muda isso é um processador com "
                   "núcleo mais rápido, não um com mais núcleos. Placa de vídeo melhor também não resolve, porque ela "
                   "já está esperando. É uma informação cara de descobrir errado.");
  if (a.cpu_total >= 92)
    return decidir(LimiteDeDesempenho::CpuTodos,
                   fmt::format("O processador é o limite: todos os núcleos em {:.0f}%.", a.cpu_total),
                   "Diferente do caso de um núcleo só, aqui a máquina está inteira ocupada. Vale conferir na aba "
                   "Painel se algum programa em segundo plano está consumindo o que deveria ir para o jogo, antes de "
                   "pensar em trocar peça.");
  // Reached when no rule held. If the card and the disk were never read, the summary says so
  // instead of claiming that nothing came near its limit.
  return decidir(LimiteDeDesempenho::NaoIdentificado,
                 sem_placa_nem_disco ? std::string(SEM_PLACA_NEM_DISCO)
                                     : std::string("Nenhum recurso chegou perto do limite na janela medida."),
                 "Isso significa que, no momento da medição, nada estava segurando a máquina. Se você sente travadas, "
                 "elas podem ser curtas demais para aparecer numa média — a aba Resultado mede engasgos, que é a "
                 "medida certa para esse caso. Preferimos dizer que não encontramos a apontar um culpado provável.");
}

// A total of 0 from the adapter is treated as unknown, so the second source is asked.
std::optional<double> memoria_da_placa_do_gargalo_mb() {
  if (auto placa = medicao::escolher_placa_monitorada(); placa && placa->vram_total_mb > 0) return placa->vram_total_mb;
  return acesso::memoria_dedicada_da_placa_mb();
}

BottleneckAnalysis sample_bottleneck(std::uint64_t segundos) {
  auto& relogio = so::relogio();
  const so::Duracao inicio = relogio.monotonico();
  LeiturasDoGargalo l;
  l.ram_total_gb = static_cast<double>(so::sistema().memoria().total_bytes) / GIB;
  l.vram_total_mb = memoria_da_placa_do_gargalo_mb();
  // Whole seconds, rounded down: at 3.9 s this is still 3, so a request for 4 starts one more
  // pass. A pass once begun is finished, and the run can last longer than asked.
  auto inteiros = [&] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(relogio.monotonico() - inicio).count());
  };
  while (inteiros() < segundos) {
    (void)so::informacao().carga_por_cpu();
    // The reading before this pause is discarded. The one kept thus comes 300 ms after another in
    // the same pass, not after the previous pass's script.
    relogio.dormir(std::chrono::milliseconds(300));
    const auto cpus = so::informacao().carga_por_cpu();
    const double disponivel = static_cast<double>(so::sistema().memoria().disponivel_bytes) / GIB;
    // An empty list adds no sample, which avoids dividing by zero. `samples` counts these entries,
    // so it can be lower than the number of passes.
    if (!cpus.empty()) {
      double soma = 0, maximo = 0;
      for (const auto& c : cpus) {
        soma += c.uso_pct;
        maximo = std::max(maximo, c.uso_pct);
      }
      l.totais.push_back(soma / static_cast<double>(cpus.size()));
      l.maximos.push_back(maximo);
    }
    // Counted before the script runs, so failed runs count too. That is how decidir_gargalo tells
    // "tried and got nothing" from "never tried".
    ++l.scripts_rodados;
    auto saida = acesso::rodar_powershell(SCRIPT_DO_GARGALO, 120);
    // A failed script loses only this pass's card and disk figures; the processor sample above is
    // kept.
    if (saida && saida->sucesso) {
      if (auto raw = ler_raw_contadores(saida->saida_padrao)) {
        if (raw->gpu) l.gpus.push_back(*raw->gpu);
        if (raw->disco) l.discos.push_back(*raw->disco);
        // Keeps the highest use seen. The first reading is compared with itself, so no made-up
        // starting value takes part.
        if (raw->vram_mb) l.vram_usada_mb = std::max(l.vram_usada_mb.value_or(*raw->vram_mb), *raw->vram_mb);
      }
    }
    // Here too the first reading is its own starting value; starting from 0 would hold the minimum
    // at 0 and always report memory as exhausted.
    l.menor_disponivel_gb = std::min(l.menor_disponivel_gb.value_or(disponivel), disponivel);
  }
  BottleneckAnalysis a = decidir_gargalo(l);
  // The time really spent, scripts and pauses included, not the number of seconds requested.
  a.seconds = std::chrono::duration<double>(relogio.monotonico() - inicio).count();
  return a;
}

}  // namespace quelmo::monitor
