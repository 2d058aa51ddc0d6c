#include "overlay/janelas_por_cima.hpp"

#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "comandos/tarefas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::overlay {

namespace {

struct FonteDaAlca {
  std::mutex trava;
  std::function<Resultado<AlcaDaCasca>()> fonte;
  std::function<bool()> interruptor;
};

FonteDaAlca& fonte_da_alca() {
  static auto* f = new FonteDaAlca();
  return *f;
}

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

void definir_fonte_da_alca(std::function<Resultado<AlcaDaCasca>()> fonte) {
  auto& f = fonte_da_alca();
  std::lock_guard g(f.trava);
  f.fonte = std::move(fonte);
}

Resultado<AlcaDaCasca> alca_global() {
  std::function<Resultado<AlcaDaCasca>()> fonte;
  {
    auto& f = fonte_da_alca();
    std::lock_guard g(f.trava);
    fonte = f.fonte;
  }
  if (!fonte) return falha("O QUELMO ainda está abrindo: tente de novo em um segundo.");
  return fonte();
}

void definir_consulta_do_interruptor(std::function<bool()> consulta) {
  auto& f = fonte_da_alca();
  std::lock_guard g(f.trava);
  f.interruptor = std::move(consulta);
}

bool interruptor_do_overlay_ligado() {
  std::function<bool()> c;
  {
    auto& f = fonte_da_alca();
    std::lock_guard g(f.trava);
    c = f.interruptor;
  }
  return c ? c() : true;
}

Resultado<void> ThreadsDasJanelas::lancar(std::function<void()> corpo) {
  {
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
  if (!j || (propria && j->identidade() != propria)) return;
  (void)j->fechar();
}

}  // namespace quelmo::overlay
