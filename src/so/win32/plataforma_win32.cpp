#include "so/win32/plataforma_win32.hpp"

#include "so/win32/arquivos_win32.hpp"
#include "so/win32/captura_win32.hpp"
#include "so/win32/contadores_win32.hpp"
#include "so/win32/driver_amd_win32.hpp"
#include "so/win32/driver_intel_win32.hpp"
#include "so/win32/entrada_win32.hpp"
#include "so/win32/janela_do_gerador_win32.hpp"
#include "so/win32/falhas_win32.hpp"
#include "so/win32/https_win32.hpp"
#include "so/win32/janelas_win32.hpp"
#include "so/win32/nvidia_win32.hpp"
#include "so/win32/processos_win32.hpp"
#include "so/win32/rastreamento_win32.hpp"
#include "so/win32/rede_win32.hpp"
#include "so/win32/registro_win32.hpp"
#include "so/win32/relogio_win32.hpp"
#include "so/win32/sistema_win32.hpp"
#include "so/win32/telas_win32.hpp"

namespace quelmo::so::win32 {

std::shared_ptr<Plataforma> plataforma_win32() {
  auto p = std::make_shared<Plataforma>();
  p->relogio = std::make_shared<RelogioWin32>();
  p->relogio_real = std::make_shared<RelogioRealWin32>();
  p->arquivos = std::make_shared<ArquivosWin32>();
  p->processos = std::make_shared<ProcessosWin32>(p->relogio);
  p->registro = std::make_shared<RegistroWin32>();
  p->sistema = std::make_shared<SistemaWin32>();
  p->informacao = std::make_shared<InformacaoWin32>();
  p->controle = std::make_shared<ControleWin32>();
  p->rastreamento = std::make_shared<RastreamentoWin32>();
  p->telas = std::make_shared<TelasWin32>();
  p->janelas = std::make_shared<JanelasWin32>();
  p->contadores = std::make_shared<ContadoresWin32>();
  p->sensores_nvidia = criar_sensores_nvidia_win32();
  p->driver_nvidia = criar_driver_nvidia_win32();
  p->rede = std::make_shared<RedeWin32>();
  p->entrada = std::make_shared<EntradaWin32>();
  p->captura = std::make_shared<CapturaWin32>();
  p->janela_do_gerador = std::make_shared<JanelasDoGeradorWin32>();
  p->driver_amd = criar_driver_amd_win32();
  p->falhas_fatais = falhas_fatais_win32();
  p->https = criar_cliente_https_win32({.relogio = p->relogio});
  p->driver_intel = criar_driver_intel_win32();
  return p;
}

}  // namespace quelmo::so::win32
