/*
 * Builds window descriptions, counts the threads that follow the windows, and closes a window by
 * its label. The count changes under the lock its condition variable waits with, so a waiter sees
 * the last thread end.
 */
#include "overlay/janelas_por_cima.hpp"

#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "comandos/tarefas.hpp"
#include "estado/flags.hpp"
#include "so/plataforma.hpp"

namespace quelmo::overlay {

namespace {

}  // namespace

DescricaoDaJanelaWeb nova_janela_web(std::string rotulo, std::string pagina) {
  DescricaoDaJanelaWeb d;
  d.rotulo = std::move(rotulo);
  d.pagina = std::move(pagina);
  return d;
}

DescricaoDaJanelaWeb titulo_da_janela(DescricaoDaJanelaWeb d, std::string titulo) {
  d.titulo = std::move(titulo);
  return d;
}

bool interruptor_do_overlay_ligado() { return app::ler_flags().overlay; }

Resultado<void> ThreadsDasJanelas::lancar(std::function<void()> corpo) {
  {
    // Counted before the thread starts, so that a waiter can't find 0 while a start is under way;
    // a failed start takes its count back.
    std::lock_guard g(trava_);
    ++vivas_;
  }
  // Over the platform of the window it feeds, whatever a test installs meanwhile.
  try {
    app::lancar_thread([this, corpo = std::move(corpo)] {
      corpo();
      {
        std::lock_guard g(trava_);
        --vivas_;
      }
      cv_.notify_all();
    });
  } catch (const std::system_error& e) {
    std::lock_guard g(trava_);
    --vivas_;
    return falha(e.what());
  }
  return {};
}

bool ThreadsDasJanelas::esperar_todas() {
  std::unique_lock l(trava_);
  return cv_.wait_for(l, std::chrono::seconds(60), [&] { return vivas_ == 0; });
}

void fechar_janela(CascaDasJanelas& casca, std::string_view rotulo, const void* propria) {
  auto j = casca.janela(rotulo);
  // A different identity means a later window has taken the label, and that one stays open.
  if (!j || (propria && j->identidade() != propria)) return;
  (void)j->fechar();
}

}  // namespace quelmo::overlay
