/*
 * Builds a Plataforma by filling each of its parts with the posix implementation.
 */
#include "so/posix/plataforma_posix.hpp"

#include "so/posix/arquivos_posix.hpp"
#include "so/posix/falhas_posix.hpp"
#include "so/posix/processos_posix.hpp"
#include "so/posix/rastreamento_posix.hpp"
#include "so/posix/rede_posix.hpp"
#include "so/posix/relogio_posix.hpp"
#include "so/posix/sistema_posix.hpp"
#include "so/posix/drivers_posix.hpp"
#include "so/posix/telas_posix.hpp"

namespace quelmo::so::posix {

std::shared_ptr<Plataforma> plataforma_posix(std::string raiz, bool sem_caixa) {
  auto p = std::make_shared<Plataforma>();
  // One read-only map serves files and processes, so both find "C:\app\x" at the same R/C/app/x.
  auto mapa = std::make_shared<const MapaDeCaminhos>(std::move(raiz), sem_caixa);
  p->relogio = std::make_shared<RelogioPosix>();
  p->relogio_real = std::make_shared<RelogioRealPosix>();
  p->arquivos = std::make_shared<ArquivosPosix>(mapa);
  // Needs p->relogio set first: given a null clock, ProcessosPosix makes one of its own, and
  // limits would then be measured on a different object from the platform's.
  p->processos = std::make_shared<ProcessosPosix>(p->relogio, mapa);
  p->registro = std::make_shared<RegistroAusente>();
  p->sistema = std::make_shared<SistemaPosix>();
  p->informacao = std::make_shared<InformacaoPosix>();
  p->controle = std::make_shared<ControlePosix>();
  p->rastreamento = criar_rastreamento_posix();
  p->telas = criar_telas_posix();
  p->driver_nvidia = criar_driver_nvidia_posix();
  p->driver_amd = criar_driver_amd_posix();
  p->driver_intel = criar_driver_intel_posix();
  p->rede = criar_rede_posix();
  p->falhas_fatais = falhas_fatais_posix();
  return p;
}

}  // namespace quelmo::so::posix
