#include "so/fim_do_processo.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::so {

bool PortaDoFim::tentar_entrar() {
  std::lock_guard g(trava_);
  // The end's own thread still logs and flushes, which a machine's fault rule may turn into a change.
  if (fechada_ && std::this_thread::get_id() != quem_fechou_) return false;
  ++dentro_;
  return true;
}

void PortaDoFim::entrar() {
  if (tentar_entrar()) return;
  // The process is ending: this work never starts, so it is never cut half-way.
  std::unique_lock l(trava_);
  cv_.wait(l, [] { return false; });
}

void PortaDoFim::sair() {
  {
    std::lock_guard g(trava_);
    --dentro_;
  }
  cv_.notify_all();
}

std::size_t PortaDoFim::fechar(Relogio& relogio, Duracao limite) {
  std::unique_lock l(trava_);
  (void)relogio.esperar(cv_, l, limite, [&] { return dentro_ == 0; });
  fechada_ = true;
  quem_fechou_ = std::this_thread::get_id();
  return dentro_;
}

std::size_t PortaDoFim::dentro() {
  std::lock_guard g(trava_);
  return dentro_;
}

PortaDoFim& porta_do_fim() {
  // The process's own door: whichever run writes, the end is the process's. Never destroyed, as work
  // may still be waiting at it when static objects go.
  static auto* porta = new PortaDoFim();
  return *porta;
}

bool juntar_threads_entregues(Relogio& relogio, Duracao limite) {
  struct Juntadas {
    std::mutex trava;
    std::condition_variable cv;
    bool feito = false;
  };
  auto j = std::make_shared<Juntadas>();
  // A handed thread may be one that never ends (a driver that never answered): the join runs beside,
  // and is left to the end of the process past the limit.
  std::thread([j] {
    juntar_threads_entregues();
    {
      std::lock_guard g(j->trava);
      j->feito = true;
    }
    j->cv.notify_all();
  }).detach();
  std::unique_lock l(j->trava);
  return relogio.esperar(j->cv, l, limite, [&] { return j->feito; });
}

void esperar_o_que_grava() {
  if (!ha_plataforma()) return;
  auto& porta = porta_do_fim();
  if (const auto n = porta.dentro())
    base::anotar_no_log(base::NivelDoLog::Info,
                        fmt::format("fim do processo: esperando {} gravação(ões) ou mudança(s) em curso", n));
  if (const auto restam = porta.fechar(relogio(), LIMITE_DAS_GRAVACOES_NO_FIM))
    base::anotar_no_log(base::NivelDoLog::Warn,
                        fmt::format("fim do processo: {} gravação(ões) ou mudança(s) não terminaram em {} s; o que ficou "
                                    "pela metade é retomado na próxima abertura",
                                    restam, LIMITE_DAS_GRAVACOES_NO_FIM.count()));
  if (!juntar_threads_entregues(relogio(), LIMITE_DAS_THREADS_NO_FIM))
    base::anotar_no_log(base::NivelDoLog::Warn, "fim do processo: uma thread entregue para juntar ainda não terminou");
}

void terminar_o_processo(int codigo) {
  esperar_o_que_grava();
  const bool preso = chamadas_de_fora_em_curso() > 0 && ha_plataforma();
  if (preso)
    base::anotar_no_log(base::NivelDoLog::Warn,
                        "fim do processo: uma chamada a um driver ainda não voltou; o processo termina sem ela");
  std::fflush(stdout);
  std::fflush(stderr);
  // Everything is written by now. Windows' normal exit would still run every loaded library's own end
  // after cutting the other threads off wherever they stand, and a lock one of them held then (the
  // loader's, the heap's, under Wine the C library's) is never given back; ending as another process
  // would end us skips that step and keeps the code. Elsewhere only a call still inside a driver needs it.
#ifdef _WIN32
  const bool por_fora = ha_plataforma();
#else
  const bool por_fora = preso;
#endif
  if (por_fora) (void)controle().encerrar(processos().pid_proprio(), static_cast<std::uint32_t>(codigo));
  std::_Exit(codigo);
}

}  // namespace quelmo::so
