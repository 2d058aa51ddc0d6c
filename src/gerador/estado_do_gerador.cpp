/*
 * Keeps one status record for the process and decides which threads may still change it. A start
 * takes the next session number, makes it current and writes the initial status in one locked
 * step. The session's thread carries its number in a thread-local, and a write compares it with
 * the current one under the same lock. Readers get a copy, which can be turned into a JSON object
 * with null for absent values.
 */
#include "gerador/estado_do_gerador.hpp"

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include "so/plataforma.hpp"

namespace quelmo::gerador {
namespace {

using json::JsonOrdenado;

// The run's status and session numbers.
struct EstadoDoPc {
  std::mutex trava;
  std::optional<EstadoDoGerador> guardado;
  // Only grows, so a number is not reused after corrente has gone back to 0.
  std::uint64_t ultima_sessao = 0;
  // Changed under trava, yet atomic because sessao_da_thread_e_a_corrente reads it without the
  // lock; 0 means no session is current.
  std::atomic<std::uint64_t> corrente{0};
};
EstadoDoPc& estado_do_pc() {
  return so::plataforma().pertences.obter<EstadoDoPc>([] { return std::make_shared<EstadoDoPc>(); });
}
// Per thread, not per process: a session thread's own number, set once on it; off one, 0.
thread_local std::uint64_t sessao_da_thread = 0;

JsonOrdenado area_para_json(const std::optional<AreaDoGerador>& a) {
  if (!a) return nullptr;
  return JsonOrdenado{{"x", a->x}, {"y", a->y}, {"largura", a->largura}, {"altura", a->altura}};
}

template <class T>
JsonOrdenado opcional_para_json(const std::optional<T>& v) {
  if (!v) return nullptr;
  return JsonOrdenado(*v);
}

// The caller must hold pc.trava for as long as it uses the reference, which points into the shared
// record. The default is stored on first use.
EstadoDoGerador& estado_sob_a_trava(EstadoDoPc& pc) {
  if (!pc.guardado) pc.guardado = estado_padrao_do_gerador();
  return *pc.guardado;
}

}  // namespace

std::string_view nome_da_situacao(SituacaoDoGerador s) {
  switch (s) {
    case SituacaoDoGerador::Parado: return "Parado";
    case SituacaoDoGerador::ProcurandoJanela: return "ProcurandoJanela";
    case SituacaoDoGerador::Gerando: return "Gerando";
    case SituacaoDoGerador::SemQuadros: return "SemQuadros";
    case SituacaoDoGerador::Erro: return "Erro";
    case SituacaoDoGerador::DesligadoPorPerdaDeFps: return "DesligadoPorPerdaDeFps";
  }
  // Reached only by a value outside the enumeration.
  return "Parado";
}

EstadoDoGerador estado_padrao_do_gerador() {
  EstadoDoGerador e;
  e.pid_do_gerador = so::processos().pid_proprio();
  return e;
}

JsonOrdenado estado_do_gerador_para_json(const EstadoDoGerador& e) {
  const auto& c = e.contadores;
  const auto& s = e.sessao;
  return JsonOrdenado{
      {"situacao", nome_da_situacao(e.situacao)},
      {"processo", e.processo},
      {"multiplicador", e.multiplicador},
      {"automatico", e.automatico},
      {"sem_limite", e.sem_limite},
      {"area", area_para_json(e.area)},
      {"fps_reais", e.fps_reais},
      {"fps_apresentados", e.fps_apresentados},
      {"contadores",
       {{"reais", c.reais},
        {"gerados", c.gerados},
        {"descartados", c.descartados},
        {"recusados", c.recusados},
        {"custo_ms", c.custo_ms},
        {"iguais", c.iguais},
        {"fora_do_jogo", c.fora_do_jogo}}},
      {"erro", opcional_para_json(e.erro)},
      {"razao_fps", opcional_para_json(e.razao_fps)},
      {"atraso_ms", opcional_para_json(e.atraso_ms)},
      {"pid_do_gerador", e.pid_do_gerador},
      {"hz", e.hz},
      {"hdr", e.hdr},
      {"placa", opcional_para_json(e.placa)},
      {"integrada", e.integrada},
      {"refeitas", e.refeitas},
      {"placa_ms_por_s", opcional_para_json(e.placa_ms_por_s)},
      {"fps_exibidos", opcional_para_json(e.fps_exibidos)},
      {"leve", e.leve},
      {"comparacoes", e.comparacoes},
      {"sessao",
       {{"segundos", s.segundos},
        {"soma_do_jogo", s.soma_do_jogo},
        {"soma_apresentados", s.soma_apresentados},
        {"soma_exibidos", s.soma_exibidos},
        {"segundos_exibidos", s.segundos_exibidos}}},
      {"escala", e.escala ? JsonOrdenado(frame_boost::nome_do_nivel_de_escala(*e.escala)) : JsonOrdenado(nullptr)},
      {"ampliada", area_para_json(e.ampliada)},
      {"aviso_da_escala", opcional_para_json(e.aviso_da_escala)},
  };
}

EstadoDoGerador estado_do_gerador() {
  auto& pc = estado_do_pc();
  std::lock_guard trava(pc.trava);
  // A read before the first write returns a default without storing it.
  return pc.guardado ? *pc.guardado : estado_padrao_do_gerador();
}

// mudar runs with the lock held, and the mutex is not recursive: calling estado_do_gerador or
// another writer from inside it would lock the mutex twice.
void escrever_estado_do_gerador(const std::function<void(EstadoDoGerador&)>& mudar) {
  auto& pc = estado_do_pc();
  std::lock_guard trava(pc.trava);
  // Tested inside the lock, so no start can slip in between the test and the write. A thread
  // marked 3 is dropped once session 4 is current or corrente is 0, while an unmarked thread
  // passes.
  if (sessao_da_thread != 0 && sessao_da_thread != pc.corrente.load()) return;
  mudar(estado_sob_a_trava(pc));
}

// estado_inicial receives the record as the preceding session left it, not a fresh default, so it
// has to reset whatever must not carry over.
std::uint64_t abrir_sessao_do_gerador(const std::function<void(EstadoDoGerador&)>& estado_inicial) {
  auto& pc = estado_do_pc();
  std::lock_guard trava(pc.trava);
  const std::uint64_t n = ++pc.ultima_sessao;
  pc.corrente.store(n);
  estado_inicial(estado_sob_a_trava(pc));
  return n;
}

void marcar_thread_da_sessao(std::uint64_t numero) { sessao_da_thread = numero; }

void deixar_sem_sessao_corrente() {
  auto& pc = estado_do_pc();
  std::lock_guard trava(pc.trava);
  pc.corrente.store(0);
}

// The answer can be out of date as soon as it is returned; a status write repeats the test under
// the lock.
bool sessao_da_thread_e_a_corrente() {
  return sessao_da_thread == 0 || sessao_da_thread == estado_do_pc().corrente.load();
}

double uma_casa(double x) { return std::round(x * 10.0) / 10.0; }

}  // namespace quelmo::gerador
