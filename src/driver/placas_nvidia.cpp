#include "driver/placas_nvidia.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "comandos/tarefas.hpp"
#include "driver/nvidia_com_prazo.hpp"
#include "mudancas/drivers.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "so/relogio.hpp"

namespace quelmo::driver {

namespace {
struct ContagemDePlacas {
  std::mutex m;
  std::condition_variable cv;
  bool pronta = false;
  bool ha = false;
};
}  // namespace

bool ha_placa_nvidia() {
  auto c = std::make_shared<ContagemDePlacas>();
  // A hung driver keeps only this thread; the caller goes on without a card.
  app::lancar_chamada_de_driver([c] {
    bool ha = false;
    const mudancas::AcessoNvidia a = mudancas::acesso_nvidia();
    if (a.estado == mudancas::EstadoNvidia::Disponivel && a.driver) {
      std::uint32_t placas = 0;
      ha = a.driver->enumerar_gpus(placas) == so::NVAPI_OK && placas > 0;
    }
    {
      std::lock_guard g(c->m);
      c->ha = ha;
      c->pronta = true;
    }
    c->cv.notify_all();
  });
  std::unique_lock l(c->m);
  if (!so::relogio().esperar(c->cv, l, std::chrono::duration_cast<so::Duracao>(PRAZO_DA_CHAMADA_NVIDIA),
                             [&] { return c->pronta; })) {
    base::anotar_no_log(base::NivelDoLog::Warn, "driver da NVIDIA: a lista de placas não respondeu a tempo");
    return false;
  }
  return c->ha;
}

}  // namespace quelmo::driver
