#include "so/win32/plataforma_win32.hpp"

#include "so/win32/arquivos_win32.hpp"
#include "so/win32/contadores_win32.hpp"
#include "so/win32/entrada_win32.hpp"
#include "so/win32/https_win32.hpp"
#include "so/win32/janelas_win32.hpp"
#include "so/win32/processos_win32.hpp"
#include "so/win32/rede_win32.hpp"
#include "so/win32/registro_win32.hpp"
#include "so/win32/relogio_win32.hpp"
#include "so/win32/sistema_win32.hpp"
#include "so/win32/telas_win32.hpp"

namespace quelmo::so::win32 {
namespace {

// Event tracing is not served by this back end yet: each call says so.
class RastreamentoAusente : public Rastreamento {
 public:
  ResultadoDoSo<void> iniciar_sessao(std::string_view, const PropriedadesDaSessao&) override {
    return erro(ERRO_NAO_SUPORTADO);
  }
  ResultadoDoSo<void> habilitar_provedor(std::string_view, const Guid&, std::uint8_t, std::uint64_t) override {
    return erro(ERRO_NAO_SUPORTADO);
  }
  ResultadoDoSo<void> parar_sessao(std::string_view) override { return erro(ERRO_NAO_SUPORTADO); }
  ResultadoDoSo<std::unique_ptr<TraceAberto>> abrir(const PedidoDeConsumo&) override {
    return erro(ERRO_NAO_SUPORTADO);
  }
};

}  // namespace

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
  p->rastreamento = std::make_shared<RastreamentoAusente>();
  p->telas = std::make_shared<TelasWin32>();
  p->janelas = std::make_shared<JanelasWin32>();
  p->contadores = std::make_shared<ContadoresWin32>();
  p->rede = std::make_shared<RedeWin32>();
  p->entrada = std::make_shared<EntradaWin32>();
  p->https = criar_cliente_https_win32({.relogio = p->relogio});
  return p;
}

}  // namespace quelmo::so::win32
