// The shell's windows as the overlay area sees them: the FPS card and the crosshair are windows of
// the application handle that setup stores.
#include <cmath>

#include "comandos/execucao.hpp"
#include "app/inicio.hpp"
#include "ajustes/comandos/registro_do_overlay.hpp"
#include "app/registro_de_comandos.hpp"
#include "casca/casca.hpp"

namespace quelmo::app {
namespace {

class JanelaDaCasca final : public overlay::JanelaPorCima {
 public:
  explicit JanelaDaCasca(std::shared_ptr<casca::Janela> j) : j_(std::move(j)) {}
  const void* identidade() const override { return j_.get(); }
  Resultado<void> ignorar_mouse() override { return j_->ignorar_mouse(); }
  Resultado<void> tamanho_px(std::int32_t l, std::int32_t a) override { return j_->definir_tamanho_px(l, a); }
  Resultado<void> posicao_px(std::int32_t x, std::int32_t y) override { return j_->definir_posicao_px(x, y); }
  Resultado<void> mostrar() override { return j_->mostrar(); }
  Resultado<void> esconder() override { return j_->esconder(); }
  Resultado<void> fechar() override { return j_->fechar(); }
  Resultado<void> por_cima_sem_ativar() override { return j_->por_cima_sem_ativar(); }
  Resultado<void> avaliar_script(std::string_view s) override { return j_->avaliar_script(s); }
  Resultado<void> desenhar(const base::Desenho& d) override { return j_->desenhar(d); }
  double escala() override {
    const auto m = j_->monitor_atual();
    return m && std::isfinite(m->escala) && m->escala > 0 ? m->escala : 1.0;
  }
  base::MedidorDeTexto medidor_de_texto() override { return j_->medidor_de_texto(); }

 private:
  std::shared_ptr<casca::Janela> j_;
};

class CascaDoApp final : public overlay::CascaDasJanelas {
 public:
  explicit CascaDoApp(std::shared_ptr<casca::Aplicacao> app) : app_(std::move(app)) {}
  std::shared_ptr<overlay::JanelaPorCima> janela(std::string_view rotulo) override {
    auto j = app_->janela(rotulo);
    if (!j) return nullptr;
    return std::make_shared<JanelaDaCasca>(std::move(j));
  }
  Resultado<std::shared_ptr<overlay::JanelaPorCima>> criar(const overlay::DescricaoDaJanelaWeb& d) override {
    auto j = app_->criar_sobreposicao({.rotulo = d.rotulo,
                                       .endereco = d.pagina,
                                       .largura = d.largura,
                                       .altura = d.altura,
                                       .titulo = d.titulo,
                                       .visivel = false});
    if (!j) return std::unexpected(std::move(j.error()));
    return std::shared_ptr<overlay::JanelaPorCima>(std::make_shared<JanelaDaCasca>(std::move(*j)));
  }

 private:
  std::shared_ptr<casca::Aplicacao> app_;
};

overlay::AlcaDaCasca alca_de(std::shared_ptr<casca::Aplicacao> app) {
  return app ? std::make_shared<CascaDoApp>(std::move(app)) : nullptr;
}

}  // namespace

Resultado<overlay::AlcaDaCasca> alca_do_app() {
  auto app = app_global();
  if (!app) return std::unexpected(std::move(app.error()));
  return alca_de(std::move(*app));
}

}  // namespace quelmo::app

namespace quelmo::overlay {

Resultado<AlcaDaCasca> alca_global() { return app::alca_do_app(); }

}  // namespace quelmo::overlay
