// The metric collector's own cost: one collection with its 200 ms wait made negligible (a clock a
// million times faster), one tick of each sampler over the simulated PC, the allocations of a tick
// once its buffers have grown (over a counter library that itself allocates nothing), and the size
// of the snapshot's JSON.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "base/json.hpp"
#include "base/textos.hpp"
#include "medicao/amostrador_cpu.hpp"
#include "medicao/amostrador_gpu.hpp"
#include "medicao/coletor.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

#include "contar_alocacoes.hpp"

namespace {

namespace sim = quelmo::so::simulado;
namespace med = quelmo::medicao;
namespace so = quelmo::so;

sim::MaquinaPronta maquina_com_jogo(double fator) {
  return sim::MaquinaDeTeste().fator_do_relogio(fator).processo("cs2.exe").criar();
}

void ColetaSemAEspera(benchmark::State& state) {
  auto pc = maquina_com_jogo(1e6);
  so::GuardaDePlataforma g(pc.plataforma);
  auto c = med::novo_coletor_de_metricas();
  c.atualizar_fundo = [](const auto&) {};
  c.sondar_rede = [](const auto&) {};
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto p = med::collect_telemetry(c);
    bytes = quelmo::json::escrever_json_compacto(quelmo::json::escrever(p)).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes_do_json"] = static_cast<double>(bytes);
}
BENCHMARK(ColetaSemAEspera)->Unit(benchmark::kMillisecond);

void TiqueDoAmostradorDoProcessador(benchmark::State& state) {
  auto pc = maquina_com_jogo(100);
  so::GuardaDePlataforma g(pc.plataforma);
  auto q = med::open_cpu_counters();
  for (auto _ : state) benchmark::DoNotOptimize(med::sample_cpu_counters(*q));
}
BENCHMARK(TiqueDoAmostradorDoProcessador)->Unit(benchmark::kMicrosecond);

void TiqueDoAmostradorDaPlaca(benchmark::State& state) {
  auto pc = maquina_com_jogo(100);
  so::GuardaDePlataforma g(pc.plataforma);
  auto q = med::abrir_contadores_da_placa();
  for (auto _ : state) {
    benchmark::DoNotOptimize(med::amostrar_contadores_da_placa(*q));
    benchmark::DoNotOptimize(med::read_nvml_sensors(true));
  }
}
BENCHMARK(TiqueDoAmostradorDaPlaca)->Unit(benchmark::kMicrosecond);

// A counter library that hands out fixed items without allocating once the caller's buffer is big
// enough: what is left is the sampler's own allocations per tick.
class PdhParado : public so::Contadores {
 public:
  PdhParado() {
    for (int i = 0; i < 24; ++i)
      itens_.push_back({quelmo::base::para_utf16("0," + std::to_string(i)), false, so::PDH_CSTATUS_VALID_DATA, 0});
    itens_.push_back({u"_Total", false, so::PDH_CSTATUS_VALID_DATA, 0});
  }
  so::StatusPdh abrir_consulta(so::ConsultaPdh& q) override { return q = 1, so::PDH_OK; }
  so::StatusPdh adicionar_contador(so::ConsultaPdh, std::string_view, so::ContadorPdh& c) override {
    return c = ++proximo_, so::PDH_OK;
  }
  so::StatusPdh coletar(so::ConsultaPdh) override { return so::PDH_OK; }
  so::StatusPdh valor(so::ContadorPdh, std::uint32_t, so::ValorPdh& v) override {
    v = {so::PDH_CSTATUS_VALID_DATA, 50};
    return so::PDH_OK;
  }
  so::StatusPdh valores(so::ContadorPdh, std::uint32_t, std::vector<so::ItemDoContador>& itens) override {
    itens.resize(itens_.size());
    for (std::size_t i = 0; i < itens_.size(); ++i) {
      itens[i].nome.assign(itens_[i].nome);
      itens[i].sem_nome = false;
      itens[i].status = itens_[i].status;
      itens[i].valor = 300;
    }
    return so::PDH_OK;
  }
  so::StatusPdh fechar_consulta(so::ConsultaPdh) override { return so::PDH_OK; }
  std::int32_t adaptadores_dxgi(std::vector<so::AdaptadorDxgi>&) override { return 0; }

 private:
  std::vector<so::ItemDoContador> itens_;
  so::ContadorPdh proximo_ = 0;
};

void AlocacoesPorTique(benchmark::State& state) {
  auto pc = sim::MaquinaDeTeste().criar();
  pc.plataforma->contadores = std::make_shared<PdhParado>();
  so::GuardaDePlataforma g(pc.plataforma);
  auto cpu = med::open_cpu_counters();
  auto placa = med::abrir_contadores_da_placa();
  med::sample_cpu_counters(*cpu);  // the buffers grow once
  med::amostrar_contadores_da_placa(*placa);
  std::uint64_t antes = 0, depois = 0, tiques = 0;
  for (auto _ : state) {
    antes = alocacoes.load();
    benchmark::DoNotOptimize(med::sample_cpu_counters(*cpu));
    benchmark::DoNotOptimize(med::amostrar_contadores_da_placa(*placa));
    depois += alocacoes.load() - antes;
    ++tiques;
  }
  state.counters["alocacoes_por_tique"] = tiques ? static_cast<double>(depois) / static_cast<double>(tiques) : 0;
}
BENCHMARK(AlocacoesPorTique)->Unit(benchmark::kMicrosecond);

}  // namespace
