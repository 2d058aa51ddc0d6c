#include "driver/placas_nvidia.hpp"

#include "comandos/chamada_de_driver.hpp"
#include "driver/nvidia_com_prazo.hpp"
#include "mudancas/drivers.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "so/relogio.hpp"

namespace quelmo::driver {

bool ha_placa_nvidia() {
  // A hung driver keeps only its own thread; the caller goes on without a card.
  const auto ha = app::chamar_driver_com_prazo<bool>(PRAZO_DA_CHAMADA_NVIDIA, [] {
    const mudancas::AcessoNvidia a = mudancas::acesso_nvidia();
    std::uint32_t placas = 0;
    return a.estado == mudancas::EstadoNvidia::Disponivel && a.driver && a.driver->enumerar_gpus(placas) == so::NVAPI_OK &&
           placas > 0;
  });
  if (!ha) {
    base::anotar_no_log(base::NivelDoLog::Warn, "driver da NVIDIA: a lista de placas não respondeu a tempo");
    return false;
  }
  return *ha;
}

}  // namespace quelmo::driver
