#include "driver/nvidia_com_prazo.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "comandos/chamada_de_driver.hpp"
#include "mudancas/drivers.hpp"
#include "so/plataforma.hpp"

namespace quelmo::driver {

jogos::LeituraDaNvidia ler_tetos_da_nvidia(std::chrono::nanoseconds prazo) {
  // Shared: the thread that talks to a hung driver keeps the library alive after the platform goes.
  std::shared_ptr<so::DriverNvidia> d = so::ha_plataforma() ? so::plataforma().driver_nvidia : nullptr;
  // The process's one NVIDIA access: loaded once, shared with the settings and their undo.
  if (!d || mudancas::acesso_nvidia().estado != mudancas::EstadoNvidia::Disponivel) return {};
  jogos::LeituraDaNvidia r;
  // Before the GPU list answers, this may not be an NVIDIA PC at all: a gap all the same, the library did load.
  const auto lacuna = [&](std::string texto) {
    r.sem_placa = false;
    r.lacuna = std::move(texto);
    return r;
  };
  const auto atrasou = [&](const char* etapa) {
    return lacuna(std::string("Driver NVIDIA: o driver da NVIDIA não respondeu a tempo ") + etapa + ".");
  };
  // Each step is one call under its own deadline. A step that does not answer keeps only its thread,
  // which closes the session once the driver answers; a driver that throws is one that did not answer,
  // its session going with the library's state.
  using Status = so::StatusNvapi;
  try {
    const auto gpus = app::com_prazo<std::pair<Status, std::uint32_t>>(prazo, [d](const std::function<bool()>&) {
      std::uint32_t n = 0;
      const Status st = d->enumerar_gpus(n);
      return std::pair{st, n};
    });
    if (!gpus) return atrasou("ao listar as placas");
    if (gpus->first != so::NVAPI_OK || gpus->second == 0) return r;
    r.sem_placa = false;
    const auto sessao = app::com_prazo<std::pair<Status, so::SessaoNvidia>>(
        prazo,
        [d](const std::function<bool()>&) {
          so::SessaoNvidia s = 0;
          const Status st = d->criar_sessao(s);
          return std::pair{st, s};
        },
        [d](std::pair<Status, so::SessaoNvidia>& p) {
          if (p.first == so::NVAPI_OK) d->destruir_sessao(p.second);
        });
    if (!sessao) return atrasou("ao abrir a configuração");
    if (sessao->first != so::NVAPI_OK) return lacuna("Driver NVIDIA: não consegui abrir a configuração do driver da NVIDIA.");
    const so::SessaoNvidia s = sessao->second;
    // A step on the open session: its status; a late one closes the session itself.
    const auto na_sessao = [&](std::function<Status()> f) {
      return app::com_prazo<Status>(
          prazo, [f = std::move(f)](const std::function<bool()>&) { return f(); },
          [d, s](Status&) { d->destruir_sessao(s); });
    };
    const auto ajustes = na_sessao([d, s] { return d->carregar_ajustes(s); });
    if (!ajustes) return atrasou("ao ler a configuração atual");
    if (*ajustes != so::NVAPI_OK) {
      d->destruir_sessao(s);
      return lacuna("Driver NVIDIA: não consegui ler a configuração atual do driver da NVIDIA.");
    }
    auto perfil = std::make_shared<so::PerfilNvidiaDoDriver>(0);
    const auto base = na_sessao([d, s, perfil] { return d->perfil_base(s, *perfil); });
    if (!base) return atrasou("ao abrir o perfil global");
    if (*base != so::NVAPI_OK) {
      d->destruir_sessao(s);
      return lacuna("Driver NVIDIA: não consegui abrir o perfil global do driver da NVIDIA.");
    }
    // The last step closes the session itself, in time or late.
    const auto lido = app::com_prazo<jogos::LeituraDaNvidia>(prazo, [d, s, p = *perfil, r](const std::function<bool()>&) {
      jogos::LeituraDaNvidia l = r;
      so::AjusteLidoNvidia limite, vsync;
      if (d->ler_ajuste_com_origem(s, p, jogos::AJUSTE_LIMITADOR_NVIDIA, limite) == so::NVAPI_OK) l.limite = limite.valor;
      l.vsync_forcado = d->ler_ajuste_com_origem(s, p, jogos::AJUSTE_VSYNC_NVIDIA, vsync) == so::NVAPI_OK &&
                        !vsync.predefinido && jogos::vsync_nvidia_forcado(vsync.valor);
      d->destruir_sessao(s);
      return l;
    });
    if (!lido) return atrasou("ao ler o perfil global");
    return *lido;
  } catch (...) {
    jogos::LeituraDaNvidia falhou;
    falhou.sem_placa = false;
    falhou.lacuna = "Driver NVIDIA: o driver da NVIDIA falhou no meio da leitura.";
    return falhou;
  }
}

jogos::TetosEscondidos procurar_tetos_escondidos() {
  return jogos::procurar_tetos_escondidos([] { return ler_tetos_da_nvidia(); });
}

}  // namespace quelmo::driver
