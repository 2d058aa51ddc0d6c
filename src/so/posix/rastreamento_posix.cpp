/*
 * Fills the tracing interface with refusals: the session, provider and open calls ignore their
 * arguments and return at once, so no state is kept and no TraceAberto is built. Callers get the
 * class through criar_rastreamento_posix, as its Rastreamento base.
 */
#include "so/posix/rastreamento_posix.hpp"

namespace quelmo::so::posix {
namespace {

class RastreamentoPosix : public Rastreamento {
 public:
  ResultadoDoSo<void> iniciar_sessao(std::string_view, const PropriedadesDaSessao&) override {
    return std::unexpected(ERRO_NAO_SUPORTADO);
  }
  ResultadoDoSo<void> habilitar_provedor(std::string_view, const Guid&, std::uint8_t, std::uint64_t) override {
    return std::unexpected(ERRO_NAO_SUPORTADO);
  }
  ResultadoDoSo<void> parar_sessao(std::string_view) override { return std::unexpected(ERRO_NAO_SUPORTADO); }
  ResultadoDoSo<std::unique_ptr<TraceAberto>> abrir(const PedidoDeConsumo&) override {
    return std::unexpected(ERRO_NAO_SUPORTADO);
  }
};

}  // namespace

std::shared_ptr<Rastreamento> criar_rastreamento_posix() { return std::make_shared<RastreamentoPosix>(); }

}  // namespace quelmo::so::posix
