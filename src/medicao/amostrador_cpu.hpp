#pragma once
// The processor's performance counters: real speed against nominal, busy share, firmware limits and
// their causes, the ACPI thermal zones and parked logical processors. One query of seven counters,
// one sample of it, a sampling loop for a thread of its own, and the summary of a series.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "so/contadores.hpp"
#include "so/relogio.hpp"

namespace quelmo::medicao {

// A stop flag that also wakes the sampler it was given to, so a stop never waits out an interval.
class SinalDeParada {
 public:
  void parar();
  bool parado() const { return parado_.load(std::memory_order_acquire); }
  // Sleeps `d` on the seam's clock, or less when stopped meanwhile. True when the sleep's end came at
  // or before the stop: a tick due at the very instant of the stop is a tick, whichever thread the
  // scheduler ran first, so the samples a window takes do not depend on it.
  bool dormir(so::Duracao d);

 private:
  std::atomic<bool> parado_{false};
  so::Duracao instante_da_parada_{0};  // under trava_
  std::mutex trava_;
  std::condition_variable cv_;
};

// An open PDH query: its handle and a handle per counter (absent when this machine lacks it).
// Closed when it goes; move-only.
template <std::size_t N>
class ConsultaPdh {
 public:
  ConsultaPdh() = default;
  ConsultaPdh(std::shared_ptr<so::Contadores> pdh, so::ConsultaPdh consulta) : pdh_(std::move(pdh)), consulta_(consulta) {}
  ConsultaPdh(ConsultaPdh&& o) noexcept { *this = std::move(o); }
  ConsultaPdh& operator=(ConsultaPdh&& o) noexcept {
    if (this != &o) {
      fechar();
      pdh_ = std::move(o.pdh_);
      consulta_ = o.consulta_;
      contadores = o.contadores;
      itens = std::move(o.itens);
      nome_escolhido = std::move(o.nome_escolhido);
      o.consulta_ = 0;
    }
    return *this;
  }
  ConsultaPdh(const ConsultaPdh&) = delete;
  ConsultaPdh& operator=(const ConsultaPdh&) = delete;
  ~ConsultaPdh() { fechar(); }

  void fechar() {
    if (pdh_ && consulta_) pdh_->fechar_consulta(consulta_);
    consulta_ = 0;
  }
  so::Contadores& pdh() const { return *pdh_; }
  so::ConsultaPdh consulta() const { return consulta_; }

  std::array<std::optional<so::ContadorPdh>, N> contadores{};
  // Reused by every instance-array read, so a sample allocates nothing once it has grown.
  std::vector<so::ItemDoContador> itens;
  std::u16string nome_escolhido;  // an instance's name kept across two reads

 private:
  std::shared_ptr<so::Contadores> pdh_;
  so::ConsultaPdh consulta_ = 0;
};

// Opens a query on the platform's counters and adds `caminhos` in order (a failed one stays
// absent), then collects once so the first sample has a previous collection. None when the
// platform has no counters or the query itself cannot be opened.
template <std::size_t N>
std::optional<ConsultaPdh<N>> abrir_consulta_pdh(const std::array<std::string_view, N>& caminhos);

using ConsultaDoProcessador = ConsultaPdh<7>;

struct AmostraDoProcessador {
  std::optional<double> desempenho_pct;
  std::optional<double> frequencia_mhz;
  std::optional<double> uso_pct;
  std::optional<double> limite_pct;
  std::optional<std::uint64_t> flags_de_limite;
  std::optional<double> temperatura_c;
  std::optional<std::uint32_t> nucleos_acordados;
  std::optional<std::uint32_t> nucleos_total;
  bool operator==(const AmostraDoProcessador&) const = default;
};

struct ResumoCpu {
  std::uint64_t amostras = 0;
  std::uint64_t amostras_descartadas = 0;
  double clock_reportado_mhz = 0;
  double clock_efetivo_mhz = 0;
  std::optional<double> uso_medio_pct;
  std::optional<double> limite_medio_pct;
  std::optional<double> tempo_limitado_pct;
  std::optional<bool> limite_termico;
  std::optional<bool> limite_eletrico;
  std::optional<double> temperatura_max_c;
  std::optional<double> temperatura_media_c;
  std::optional<double> nucleos_acordados_medio;
  std::optional<std::uint32_t> nucleos_total;
  bool operator==(const ResumoCpu&) const = default;
};

std::optional<ConsultaDoProcessador> open_cpu_counters();
AmostraDoProcessador sample_cpu_counters(ConsultaDoProcessador& consulta);
// The body of a sampler thread: samples every `intervalo` until `parar` is set, then the list.
std::vector<AmostraDoProcessador> rodar_amostrador_do_processador(SinalDeParada& parar, so::Duracao intervalo);
std::optional<ResumoCpu> summarize_cpu_samples(std::span<const AmostraDoProcessador> amostras);

// The valid items of a wildcard counter, left in `itens` (in PDH's order): an item whose own status
// is not valid data, whose name is null or not valid UTF-16, or whose value is not finite, is no
// reading. An absent counter or a failed read gives none. Allocates nothing once `itens` has grown.
void ler_instancias_do_contador(so::Contadores& pdh, std::optional<so::ContadorPdh> contador, std::uint32_t formato,
                                std::vector<so::ItemDoContador>& itens);
// One counter's value with PdhGetFormattedCounterValue: absent on a missing handle, a failed call,
// a status that is not valid data or a value that is not finite.
std::optional<double> ler_valor_do_contador(so::Contadores& pdh, std::optional<so::ContadorPdh> contador,
                                            std::uint32_t formato);

// Whether a UTF-16 text holds no unpaired surrogate.
bool utf16_valido(std::u16string_view texto);
bool contem(std::u16string_view texto, std::u16string_view parte);
// A counter value as an unsigned integer: truncated, negative (and NaN) as 0, saturated at the top.
std::uint64_t para_u64_saturado(double v);

// Half away from zero, and to one decimal.
double arredondar(double v);
double arredondar_1(double v);

}  // namespace quelmo::medicao

QUELMO_DESCRICAO(quelmo::medicao::ResumoCpu) {
  static inline const auto campos = std::tuple{
      campo("amostras", &R::amostras),
      campo("amostras_descartadas", &R::amostras_descartadas).com_padrao(),
      campo("clock_reportado_mhz", &R::clock_reportado_mhz),
      campo("clock_efetivo_mhz", &R::clock_efetivo_mhz),
      campo("uso_medio_pct", &R::uso_medio_pct),
      campo("limite_medio_pct", &R::limite_medio_pct),
      campo("tempo_limitado_pct", &R::tempo_limitado_pct),
      campo("limite_termico", &R::limite_termico),
      campo("limite_eletrico", &R::limite_eletrico),
      campo("temperatura_max_c", &R::temperatura_max_c),
      campo("temperatura_media_c", &R::temperatura_media_c),
      campo("nucleos_acordados_medio", &R::nucleos_acordados_medio),
      campo("nucleos_total", &R::nucleos_total),
  };
};
