/*
 * Reads the processor's PDH counters at intervals and condenses the samples into one summary. The
 * sampler addresses counters by their index in the path list, so the list and the indexes must
 * change together. Each sample collects first and then reads, refilling one item buffer held by
 * the query. The loop paces itself on a stop signal and returns its samples as a list of the kind
 * the summary takes. A counter without a valid reading stays absent rather than zero, and each
 * average divides by the samples that carry that figure.
 */
#include "medicao/amostrador_cpu.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "so/plataforma.hpp"

namespace quelmo::medicao {

void SinalDeParada::parar() {
  {
    // The flag changes under the lock the sleeper waits with, so a stop cannot slip in between the
    // sleeper's check of the flag and its wait and leave it unwoken.
    std::lock_guard g(trava_);
    // Only the first stop records its instant; a repeated call leaves it alone. It is written
    // before the flag, so whoever sees the flag set also finds the instant.
    if (!parado_.load(std::memory_order_relaxed) && so::ha_plataforma())
      instante_da_parada_ = so::relogio().monotonico();
    parado_.store(true, std::memory_order_release);
  }
  cv_.notify_all();
}

bool SinalDeParada::dormir(so::Duracao d) {
  auto& relogio = so::relogio();
  std::unique_lock l(trava_);
  const so::Duracao fim = relogio.monotonico() + d;
  relogio.esperar(cv_, l, d, [&] { return parado_.load(std::memory_order_acquire); });
  // With a sleep due to end at 1200 ms, a stop at 1200 still gives true, and one at 1199 gives
  // false.
  return !parado_.load(std::memory_order_acquire) || instante_da_parada_ >= fim;
}

template <std::size_t N>
std::optional<ConsultaPdh<N>> abrir_consulta_pdh(const std::array<std::string_view, N>& caminhos) {
  if (!so::ha_plataforma()) return std::nullopt;
  std::shared_ptr<so::Contadores> pdh = so::plataforma().contadores;
  if (!pdh) return std::nullopt;
  so::ConsultaPdh q = 0;
  if (pdh->abrir_consulta(q) != so::PDH_OK || q == 0) return std::nullopt;
  // The wrapper owns the handle from here on, so the query is closed on every later way out.
  ConsultaPdh<N> c(pdh, q);
  for (std::size_t i = 0; i < N; ++i) {
    so::ContadorPdh h = 0;
    // A failed counter leaves its own slot empty and the others keep their positions, which the
    // callers' fixed indexes rely on.
    if (pdh->adicionar_contador(q, caminhos[i], h) == so::PDH_OK && h != 0) c.contadores[i] = h;
  }
  pdh->coletar(q);
  return c;
}
// The template's body lives in this file, so a query of another size used elsewhere links only
// once it is instantiated here.
template std::optional<ConsultaPdh<5>> abrir_consulta_pdh(const std::array<std::string_view, 5>&);
template std::optional<ConsultaPdh<7>> abrir_consulta_pdh(const std::array<std::string_view, 7>&);
template std::optional<ConsultaPdh<14>> abrir_consulta_pdh(const std::array<std::string_view, 14>&);

bool utf16_valido(std::u16string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char16_t c = t[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= t.size() || t[i + 1] < 0xDC00 || t[i + 1] > 0xDFFF) return false;
      // Steps over the low half of the pair, which would otherwise be taken for an unpaired one on
      // the next turn.
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

bool contem(std::u16string_view texto, std::u16string_view parte) { return texto.find(parte) != std::u16string_view::npos; }

std::uint64_t para_u64_saturado(double v) {
  // Written as a negation so that NaN, which fails every comparison, also lands on 0.
  if (!(v > 0)) return 0;
  // The constant is 2^64. Converting a double that large to 64 bits is undefined, so the cast
  // below must not see it.
  if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

double arredondar(double v) { return std::round(v); }
double arredondar_1(double v) { return std::round(v * 10) / 10; }

void ler_instancias_do_contador(so::Contadores& pdh, std::optional<so::ContadorPdh> contador, std::uint32_t formato,
                                std::vector<so::ItemDoContador>& itens) {
  if (!contador || pdh.valores(*contador, formato, itens) != so::PDH_OK) {
    // The buffer is shared between reads: left alone, it could pass off an earlier counter's items
    // as this one's.
    itens.clear();
    return;
  }
  // An item PDH marks as not valid (a new instance without a previous collection, a counter that
  // went away) carries a leftover number, not a reading.
  std::erase_if(itens, [](const so::ItemDoContador& i) {
    return i.sem_nome || !utf16_valido(i.nome) || i.status != so::PDH_CSTATUS_VALID_DATA || !std::isfinite(i.valor);
  });
}

std::optional<double> ler_valor_do_contador(so::Contadores& pdh, std::optional<so::ContadorPdh> contador,
                                            std::uint32_t formato) {
  if (!contador) return std::nullopt;
  so::ValorPdh v;
  if (pdh.valor(*contador, formato, v) != so::PDH_OK) return std::nullopt;
  if (v.status != so::PDH_CSTATUS_VALID_DATA && v.status != so::PDH_CSTATUS_NEW_DATA) return std::nullopt;
  if (!std::isfinite(v.valor)) return std::nullopt;
  return v.valor;
}

namespace {
constexpr std::array<std::string_view, 7> CAMINHOS_DO_PROCESSADOR = {
    R"(\Processor Information(_Total)\% Processor Performance)",
    R"(\Processor Information(_Total)\Processor Frequency)",
    R"(\Processor Information(_Total)\% Processor Time)",
    R"(\Processor Information(_Total)\% Performance Limit)",
    R"(\Processor Information(_Total)\Performance Limit Flags)",
    R"(\Processor Information(*)\Parking Status)",
    R"(\Thermal Zone Information(*)\Temperature)",
};
}  // namespace

std::optional<ConsultaDoProcessador> open_cpu_counters() { return abrir_consulta_pdh<7>(CAMINHOS_DO_PROCESSADOR); }

AmostraDoProcessador sample_cpu_counters(ConsultaDoProcessador& c) {
  AmostraDoProcessador a;
  so::Contadores& pdh = c.pdh();
  pdh.coletar(c.consulta());

  ler_instancias_do_contador(pdh, c.contadores[5], so::PDH_FMT_DOUBLE, c.itens);
  std::uint32_t total = 0, acordados = 0;
  for (const auto& i : c.itens) {
    // Matches anywhere in the name, so a per-group total such as "0,_Total" is skipped too and not
    // counted as a processor.
    if (contem(i.nome, u"_Total")) continue;
    ++total;
    if (i.valor == 0.0) ++acordados;
  }
  // With no instance read both counts stay absent, which keeps "unknown" apart from "none awake".
  if (total > 0) {
    a.nucleos_total = total;
    a.nucleos_acordados = acordados;
  }

  ler_instancias_do_contador(pdh, c.contadores[6], so::PDH_FMT_DOUBLE, c.itens);
  for (const auto& i : c.itens) {
    // The counter is in kelvins: 300 becomes 26.85 °C. Zones outside 5 to 120 °C are ignored, and
    // the hottest of the rest is kept.
    const double celsius = i.valor - 273.15;
    if (!(celsius >= 5 && celsius <= 120)) continue;
    if (!a.temperatura_c || celsius > *a.temperatura_c) a.temperatura_c = celsius;
  }

  // % Processor Performance goes above 100 while the processor boosts: capped at 100 it would
  // report the nominal clock for a boosting processor.
  a.desempenho_pct = ler_valor_do_contador(pdh, c.contadores[0], so::PDH_FMT_DOUBLE | so::PDH_FMT_NOCAP100);
  a.frequencia_mhz = ler_valor_do_contador(pdh, c.contadores[1], so::PDH_FMT_DOUBLE);
  a.uso_pct = ler_valor_do_contador(pdh, c.contadores[2], so::PDH_FMT_DOUBLE);
  a.limite_pct = ler_valor_do_contador(pdh, c.contadores[3], so::PDH_FMT_DOUBLE);
  if (auto f = ler_valor_do_contador(pdh, c.contadores[4], so::PDH_FMT_DOUBLE)) a.flags_de_limite = para_u64_saturado(*f);
  return a;
}

std::vector<AmostraDoProcessador> rodar_amostrador_do_processador(SinalDeParada& parar, so::Duracao intervalo) {
  std::vector<AmostraDoProcessador> lista;
  auto consulta = open_cpu_counters();
  if (!consulta || parar.parado()) return lista;
  // A sample at every tick, and a last one when the stop cuts a sleep short.
  for (;;) {
    const bool tique = parar.dormir(intervalo);
    lista.push_back(sample_cpu_counters(*consulta));
    if (!tique) break;
  }
  return lista;
}

std::optional<ResumoCpu> summarize_cpu_samples(std::span<const AmostraDoProcessador> amostras) {
  std::vector<const AmostraDoProcessador*> uteis;
  // Clock and use are computed from these three together, so a sample lacking one is discarded
  // whole, its temperature and limits included.
  for (const auto& a : amostras)
    if (a.desempenho_pct && a.frequencia_mhz && a.uso_pct) uteis.push_back(&a);
  if (uteis.empty()) return std::nullopt;
  const double n = static_cast<double>(uteis.size());
  ResumoCpu r;
  r.amostras = uteis.size();
  r.amostras_descartadas = amostras.size() - uteis.size();

  double reportado = 0, efetivo = 0, uso = 0;
  double soma_limite = 0, com_limite = 0;
  std::uint64_t com_leitura = 0, limitadas = 0, com_flags = 0, termicas = 0, eletricas = 0;
  std::vector<double> temperaturas;
  double soma_acordados = 0, com_acordados = 0;
  for (const auto* a : uteis) {
    // 3000 MHz at 120% performance is a clock of 3600 MHz; at 50% busy it adds 1800 to the
    // effective sum.
    const double clock = *a->frequencia_mhz * *a->desempenho_pct / 100.0;
    reportado += clock;
    efetivo += clock * *a->uso_pct / 100.0;
    uso += *a->uso_pct;
    if (a->limite_pct) {
      soma_limite += *a->limite_pct;
      ++com_limite;
    }
    if (a->limite_pct || a->flags_de_limite) {
      ++com_leitura;
      // A nonzero flag is enough; with flags zero or absent, a limit below 95% still counts the
      // sample, and never twice.
      if (a->flags_de_limite && *a->flags_de_limite != 0) ++limitadas;
      else if (a->limite_pct && *a->limite_pct < 95) ++limitadas;
    }
    if (a->flags_de_limite) {
      ++com_flags;
      // The bits are tested separately, so one sample can count towards both causes.
      if (*a->flags_de_limite & 1u) ++termicas;
      if (*a->flags_de_limite & 2u) ++eletricas;
    }
    if (a->temperatura_c) temperaturas.push_back(*a->temperatura_c);
    if (a->nucleos_acordados) {
      soma_acordados += *a->nucleos_acordados;
      ++com_acordados;
    }
    if (!r.nucleos_total && a->nucleos_total) r.nucleos_total = a->nucleos_total;
  }
  r.clock_reportado_mhz = arredondar(reportado / n);
  r.clock_efetivo_mhz = arredondar(efetivo / n);
  r.uso_medio_pct = arredondar_1(uso / n);
  if (com_limite > 0) r.limite_medio_pct = arredondar_1(soma_limite / com_limite);
  if (com_leitura > 0)
    r.tempo_limitado_pct = arredondar(static_cast<double>(limitadas) / static_cast<double>(com_leitura) * 100.0);
  if (com_flags > 0) {
    // At least a fifth of the samples with flags, in whole numbers: 2 of 10 passes (10 >= 10), 1
    // of 10 does not.
    r.limite_termico = 5 * termicas >= com_flags;
    r.limite_eletrico = 5 * eletricas >= com_flags;
  }
  // A zone that never moves by half a degree while the processor works is a fixed value.
  if (temperaturas.size() >= 8) {
    // One sample at 10% use or more is enough to count as load. Without any, a steady temperature
    // is plausible and is kept.
    const bool com_carga = std::any_of(uteis.begin(), uteis.end(), [](const auto* a) { return *a->uso_pct >= 10; });
    const auto [menor, maior] = std::minmax_element(temperaturas.begin(), temperaturas.end());
    if (com_carga && *maior - *menor < 0.5) temperaturas.clear();
  }
  if (!temperaturas.empty()) {
    double soma = 0;
    for (double t : temperaturas) soma += t;
    r.temperatura_max_c = arredondar(*std::max_element(temperaturas.begin(), temperaturas.end()));
    r.temperatura_media_c = arredondar(soma / static_cast<double>(temperaturas.size()));
  }
  if (com_acordados > 0) r.nucleos_acordados_medio = arredondar_1(soma_acordados / com_acordados);
  return r;
}

}  // namespace quelmo::medicao
