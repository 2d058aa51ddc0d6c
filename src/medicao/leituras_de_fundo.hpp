#pragma once
// The collector's slow readings, filled in the background and reported with their age: the primary
// monitor's refresh rate and the latest match measurement in one cache, the network probe in
// another; and the input-to-screen latency chain read from a finished snapshot.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "base/json_opcional.hpp"
#include "medicao/telemetria.hpp"
#include "so/relogio.hpp"

namespace quelmo::medicao {

// The fields of a stored match measurement (medicoes.json) the collector reports.
struct UltimaMedicao {
  std::string jogo;  // the game's title, as the readings' reasons name it
  std::uint64_t quando = 0;
  double fps = 0;
  double low_1pct = 0;
  double engasgos_por_minuto = 0;
  bool confiavel = false;
  std::optional<double> frametime_medio_ms;
  std::optional<double> frametime_p95_ms;
  std::optional<double> frametime_p99_ms;
  std::optional<double> cpu_uso_pct;
  std::optional<double> gpu_uso_pct;
  std::optional<double> trancos_com_disco_pct;
  std::optional<std::uint64_t> trancos_medidos;
  // The match's frames came from PresentMon (its summary is stored) rather than event tracing.
  bool por_presentmon = false;
  bool operator==(const UltimaMedicao&) const = default;
};

struct LeituraDeFundo {
  so::Duracao guardada_em{0};               // monotonic
  bool monitor_principal = false;
  std::uint32_t hz = 0;
  std::optional<UltimaMedicao> medicao;
};

struct PerdaContada {
  std::uint32_t enviados = 0;
  std::uint32_t perdidos = 0;
  bool operator==(const PerdaContada&) const = default;
};
struct NadaEnviado {
  bool operator==(const NadaEnviado&) const = default;
};
struct DescartaPingAceitaPorta {
  bool operator==(const DescartaPingAceitaPorta&) const = default;
};
struct LimitaPing {
  bool operator==(const LimitaPing&) const = default;
};
using PerdaDaSonda = std::variant<PerdaContada, NadaEnviado, DescartaPingAceitaPorta, LimitaPing>;

struct ResultadoDaSonda {
  so::Duracao guardado_em{0};  // monotonic
  std::optional<std::string> alvo;
  std::optional<double> latencia_ms;
  std::optional<double> jitter_ms;
  PerdaDaSonda perda = NadaEnviado{};
};

// A cache shared with its refresh task: the value behind its lock, and the refresh-in-flight flag.
template <class T>
struct CacheDeFundo {
  std::mutex trava;
  std::condition_variable livre;
  std::optional<T> valor;
  std::atomic<bool> atualizando{false};

  std::optional<T> copia() {
    std::lock_guard g(trava);
    return valor;
  }
  void guardar(T v) {
    std::lock_guard g(trava);
    valor = std::move(v);
  }
  // Whether this caller turned the flag from clear to set (and so must start the refresh).
  bool reservar() { return !atualizando.exchange(true, std::memory_order_acq_rel); }
  void liberar() {
    {
      std::lock_guard g(trava);
      atualizando.store(false, std::memory_order_release);
    }
    livre.notify_all();
  }
  // Until no refresh is in flight, or `limite` of `relogio` has passed; answers whether none is.
  bool esperar_livre(so::Relogio& relogio, so::Duracao limite) {
    std::unique_lock l(trava);
    return relogio.esperar(livre, l, limite, [&] { return !atualizando.load(std::memory_order_acquire); });
  }
};

using CacheDaLeituraDeFundo = CacheDeFundo<LeituraDeFundo>;
using CacheDaSondaDeRede = CacheDeFundo<ResultadoDaSonda>;

// What the background reading needs from the areas built on this one.
struct FontesDaLeituraDeFundo {
  // The newest measurement, from the match history; empty: no measurement is known.
  std::function<std::optional<UltimaMedicao>()> ultima_medicao;
};

// The refresh task of the display and measurement cache: the primary monitor, the newest
// measurement (through `fontes`), stored with the current instant; then the flag is cleared.
void atualizar_leitura_de_fundo(const std::shared_ptr<CacheDaLeituraDeFundo>& cache, const FontesDaLeituraDeFundo& fontes);
// The network ping probe: it finds the game server by itself, pings it and stores its result with the
// current instant; then it clears the flag. Without a network interface in this build it finds no
// target and sends nothing, which the collector reports as absence of data.
void medir_sonda_de_rede(const std::shared_ptr<CacheDaSondaDeRede>& cache);

// ---- Latency chain ----

enum class EtapaDaLatencia : std::uint8_t { Entrada, JogoEPlaca, Fila, Apresentacao, Tela };

struct ParcelaDeLatencia {
  EtapaDaLatencia etapa = EtapaDaLatencia::Entrada;
  std::optional<double> ms;
  MetricQuality qualidade = MetricQuality::UNKNOWN;
  std::string origem;
  bool operator==(const ParcelaDeLatencia&) const = default;
};

struct CadeiaDeLatencia {
  std::vector<ParcelaDeLatencia> parcelas;
  std::optional<double> piso_ms;
  std::uint64_t etapas_com_valor = 0;
  std::uint64_t etapas_totais = 5;
  std::vector<std::string> observacoes;
  bool operator==(const CadeiaDeLatencia&) const = default;
};

CadeiaDeLatencia montar_cadeia_de_latencia(const Telemetry& t);

}  // namespace quelmo::medicao

QUELMO_VARIANTES(quelmo::medicao::EtapaDaLatencia, "Entrada", "JogoEPlaca", "Fila", "Apresentacao", "Tela");

QUELMO_DESCRICAO(quelmo::medicao::ParcelaDeLatencia) {
  static inline const auto campos = std::tuple{
      campo("etapa", &R::etapa),
      campo("ms", &R::ms).com(nullptr, json::finito_ou_nulo),
      campo("qualidade", &R::qualidade),
      campo("origem", &R::origem),
  };
};

QUELMO_DESCRICAO(quelmo::medicao::CadeiaDeLatencia) {
  static inline const auto campos = std::tuple{
      campo("parcelas", &R::parcelas),
      campo("piso_ms", &R::piso_ms).com(nullptr, json::finito_ou_nulo),
      campo("etapas_com_valor", &R::etapas_com_valor),
      campo("etapas_totais", &R::etapas_totais),
      campo("observacoes", &R::observacoes),
  };
};
