#include "medicao/sessao_de_quadros.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "base/textos.hpp"
#include "comandos/tarefas.hpp"
#include "medicao/captura.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::medicao {
namespace {

using namespace std::chrono_literals;

// How long a stopped session may take to let its consumer go before the measurement gives up on it.
constexpr so::Duracao ESPERA_DO_CONSUMIDOR = 10s;
// Beyond this a sleep no longer fits the clock's nanoseconds.
constexpr std::uint64_t SEGUNDOS_MAXIMOS = 1'000'000'000;
constexpr std::uint32_t SEGUNDOS_DA_PARTIDA = 20;

// One frame measurement at a time in a run.
struct MedicaoEmCurso {
  std::atomic<bool> ocupada{false};
};

std::atomic<bool>& ocupada() {
  return so::plataforma().pertences.obter<MedicaoEmCurso>([] { return std::make_shared<MedicaoEmCurso>(); }).ocupada;
}

struct FimDoConsumidor {
  std::mutex m;
  std::condition_variable cv;
  std::optional<so::ResultadoDoSo<void>> resultado;
};

bool esperar_consumidor(FimDoConsumidor& f) {
  std::unique_lock g(f.m);
  return so::relogio().esperar(f.cv, g, ESPERA_DO_CONSUMIDOR, [&] { return f.resultado.has_value(); });
}

std::vector<std::int64_t> tirar_carimbos(CarimbosDoProcesso& c) {
  std::lock_guard g(c.trava);
  return std::move(c.carimbos);
}

// The gap between two stamps in ms (negative when the later one is earlier), without overflow.
double intervalo_ms(std::int64_t antes, std::int64_t depois, std::int64_t frequencia) {
  if (depois < antes) return -static_cast<double>(static_cast<std::uint64_t>(antes) - static_cast<std::uint64_t>(depois)) *
                             1000.0 / static_cast<double>(frequencia);
  return static_cast<double>(static_cast<std::uint64_t>(depois) - static_cast<std::uint64_t>(antes)) * 1000.0 /
         static_cast<double>(frequencia);
}

Resultado<ResumoDeQuadros> resumir_processo(CarimbosDoProcesso& c, std::string nome, std::uint32_t pid,
                                            double segundos) {
  const std::uint64_t quadros = c.contagem.load();
  const std::vector<std::int64_t> carimbos = tirar_carimbos(c);
  return resumir_tempos_de_quadro(std::move(nome), pid, quadros, segundos, tempos_dos_carimbos(carimbos),
                                  engasgos_dos_carimbos(carimbos));
}

}  // namespace

std::vector<double> tempos_dos_carimbos(std::span<const std::int64_t> carimbos, std::int64_t frequencia) {
  std::vector<double> r;
  if (frequencia <= 0 || carimbos.size() < 2) return r;
  r.reserve(carimbos.size() - 1);
  for (std::size_t i = 1; i < carimbos.size(); ++i) {
    const double g = intervalo_ms(carimbos[i - 1], carimbos[i], frequencia);
    if (g > 0 && g < MAIOR_INTERVALO_MS) r.push_back(g);
  }
  return r;
}

std::vector<double> tempos_dos_carimbos(std::span<const std::int64_t> carimbos) {
  return tempos_dos_carimbos(carimbos, so::relogio().qpc_frequencia());
}

std::vector<std::int64_t> engasgos_dos_carimbos(std::span<const std::int64_t> carimbos, std::int64_t frequencia) {
  std::vector<std::int64_t> r;
  if (frequencia <= 0 || carimbos.size() < 2) return r;
  std::vector<double> intervalos;
  intervalos.reserve(carimbos.size() - 1);
  for (std::size_t i = 1; i < carimbos.size(); ++i)
    intervalos.push_back(intervalo_ms(carimbos[i - 1], carimbos[i], frequencia));
  std::vector<double> ordenados = intervalos;
  const auto meio = ordenados.begin() + static_cast<std::ptrdiff_t>(ordenados.size() / 2);
  std::nth_element(ordenados.begin(), meio, ordenados.end());
  const double limiar = std::max(2.0 * *meio, 50.0);
  for (std::size_t i = 0; i < intervalos.size(); ++i)
    if (intervalos[i] > limiar && intervalos[i] < MAIOR_INTERVALO_MS) r.push_back(carimbos[i + 1]);
  return r;
}

std::vector<std::int64_t> engasgos_dos_carimbos(std::span<const std::int64_t> carimbos) {
  return engasgos_dos_carimbos(carimbos, so::relogio().qpc_frequencia());
}

void receber_evento_de_quadro(const so::RegistroDeEvento& registro) {
  if (registro.id != EVENTO_INICIO_DO_PRESENT || !(registro.provedor == PROVEDOR_DXGI)) return;
  auto* coleta = static_cast<ColetaDeQuadros*>(registro.contexto);
  if (!coleta) return;
  CarimbosDoProcesso* alvo = nullptr;
  if (registro.pid == coleta->pid.load(std::memory_order_relaxed)) {
    alvo = &coleta->medido;
  } else {
    const std::uint32_t segundo = coleta->segundo_pid.load(std::memory_order_relaxed);
    if (segundo == 0 || registro.pid != segundo) return;
    alvo = &coleta->segundo;
  }
  alvo->contagem.fetch_add(1, std::memory_order_relaxed);
  std::unique_lock g(alvo->trava, std::try_to_lock);
  if (!g.owns_lock()) return;
  if (alvo->carimbos.size() < MAXIMO_DE_CARIMBOS) alvo->carimbos.push_back(registro.carimbo);
}

so::ResultadoDoSo<void> parar_sessao_de_quadros() { return so::rastreamento().parar_sessao(SESSAO_DE_QUADROS); }

so::ResultadoDoSo<void> ler_sessao_de_quadros(ColetaDeQuadros& coleta) {
  so::PedidoDeConsumo pedido;
  pedido.sessao = std::string(SESSAO_DE_QUADROS);
  // Raw stamps: counter ticks, as the frequency that turns them into milliseconds assumes, and the
  // same clock as the capture sidecar's CPUStartQPC.
  pedido.modo = so::MODO_TEMPO_REAL | so::MODO_REGISTRO_DE_EVENTO | so::MODO_CARIMBO_CRU;
  pedido.retorno = receber_evento_de_quadro;
  pedido.contexto = &coleta;
  auto trace = so::rastreamento().abrir(pedido);
  if (!trace) return std::unexpected(trace.error());
  (void)(*trace)->processar();
  return {};
}

Resultado<QuadrosDetalhados> medir_quadros_etw_detalhado(std::uint32_t pid, std::string nome,
                                                         std::optional<SegundoProcesso> segundo_processo,
                                                         std::uint64_t segundos) {
  auto elevado = so::sistema().elevado();
  if (!elevado || !*elevado)
    return falha(
        "Medir quadros exige executar como administrador: o canal de eventos do Windows que informa cada quadro "
        "entregue só é aberto com essa permissão.");
  if (ocupada().exchange(true)) return falha("Já existe uma medição de quadros em andamento.");
  auto coleta = std::make_shared<ColetaDeQuadros>();
  struct Liberar {
    std::shared_ptr<ColetaDeQuadros> c;
    ~Liberar() {
      c->segundo_pid.store(0);
      ocupada().store(false);
    }
  } liberar{coleta};

  (void)parar_sessao_de_quadros();  // one left by an earlier run
  so::PropriedadesDaSessao propriedades;
  propriedades.relogio = so::RELOGIO_QPC;
  if (auto r = so::rastreamento().iniciar_sessao(SESSAO_DE_QUADROS, propriedades); !r) {
    if (r.error() == so::ERRO_JA_EXISTE)
      return falha("Já há uma sessão de medição presa no sistema. Reinicie o PC e tente de novo.");
    return falha(fmt::format("Não foi possível iniciar a medição (código {}).", r.error()));
  }
  if (auto r = so::rastreamento().habilitar_provedor(SESSAO_DE_QUADROS, PROVEDOR_DXGI, NIVEL_INFORMACAO, 0); !r) {
    (void)parar_sessao_de_quadros();
    return falha(fmt::format("Não foi possível escutar os eventos de quadro (código {}).", r.error()));
  }

  // The buffers are ready before the first event can arrive.
  const std::size_t reserva = static_cast<std::size_t>(
      std::min<std::uint64_t>(std::min(segundos, SEGUNDOS_MAXIMOS) * CARIMBOS_POR_SEGUNDO, MAXIMO_DE_CARIMBOS));
  coleta->medido.carimbos.reserve(reserva);
  if (segundo_processo) coleta->segundo.carimbos.reserve(reserva);
  coleta->medido.contagem = 0;
  coleta->segundo.contagem = 0;
  coleta->pid = pid;
  coleta->segundo_pid = segundo_processo ? segundo_processo->pid : 0;

  auto fim = std::make_shared<FimDoConsumidor>();
  try {
    app::lancar_thread([coleta, fim] {
      auto r = ler_sessao_de_quadros(*coleta);
      {
        std::lock_guard g(fim->m);
        fim->resultado = r;
      }
      fim->cv.notify_all();
    });
  } catch (...) {
    (void)parar_sessao_de_quadros();
    return falha(fmt::format("Não foi possível ler os eventos de quadro (código {}).", so::ERRO_SEM_MEMORIA));
  }

  auto& relogio = so::relogio();
  const auto inicio = relogio.monotonico();
  relogio.dormir(std::chrono::seconds(static_cast<std::int64_t>(std::min(segundos, SEGUNDOS_MAXIMOS))));
  const double decorridos = std::chrono::duration<double>(relogio.monotonico() - inicio).count();

  // A consumer that does not let go is left behind with its own buffers; the measurement does not hang on it.
  (void)parar_sessao_de_quadros();
  if (!esperar_consumidor(*fim)) {
    (void)parar_sessao_de_quadros();
    if (!esperar_consumidor(*fim))
      return falha(fmt::format("Não foi possível ler os eventos de quadro (código {}).", so::ERRO_TEMPO_ESGOTADO));
  }
  if (auto r = *fim->resultado; !r)
    return falha(fmt::format("Não foi possível ler os eventos de quadro (código {}).", r.error()));

  if (coleta->medido.contagem.load() == 0)
    return falha(fmt::format(
        "Nenhum quadro foi contado em {} segundos. O {} pode estar minimizado, parado numa tela de carregamento, "
        "ou desenhando por um caminho antigo que este canal não cobre. Preferimos dizer que não medimos a mostrar "
        "zero quadros.",
        segundos, nome));
  QuadrosDetalhados r;
  auto medido = resumir_processo(coleta->medido, std::move(nome), pid, decorridos);
  if (!medido) return falha(medido.error());
  r.medido = std::move(*medido);
  if (segundo_processo && coleta->segundo.contagem.load() > 0) {
    auto segundo = resumir_processo(coleta->segundo, segundo_processo->nome, segundo_processo->pid, decorridos);
    if (!segundo) return falha(segundo.error());
    r.segundo = std::move(*segundo);
  }
  return r;
}

Resultado<ResumoDeQuadros> medir_quadros_etw(std::uint32_t pid, std::string nome, std::uint64_t segundos) {
  auto r = medir_quadros_etw_detalhado(pid, std::move(nome), std::nullopt, segundos);
  if (!r) return falha(r.error());
  ResumoDeQuadros q = std::move(r->medido);
  q.tempos_ms = {};
  q.instantes_qpc = {};
  return q;
}

Resultado<MedicaoDaPartida> medir_quadros_da_partida(std::string nome, std::uint32_t pid) {
  auto pm = medir_com_presentmon(pid, nome, SEGUNDOS_DA_PARTIDA);
  if (pm) return MedicaoDaPartida{std::move(pm->quadros), std::move(pm->resumo)};
  // The sidecar's own words may reach the log; they must not forge lines there.
  base::anotar_no_log(base::NivelDoLog::Warn,
                      "PresentMon não mediu (" + base::escapar_controles(pm.error()) + "); medindo pelo canal antigo");
  auto etw = medir_quadros_etw_detalhado(pid, std::move(nome), std::nullopt, SEGUNDOS_DA_PARTIDA);
  if (!etw) return falha(etw.error());
  return MedicaoDaPartida{std::move(etw->medido), std::nullopt};
}

}  // namespace quelmo::medicao
