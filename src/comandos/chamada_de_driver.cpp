#include "comandos/chamada_de_driver.hpp"

#include <condition_variable>

#include "comandos/tarefas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {

namespace {
// Shared by the waiting caller and the thread that makes the call: the thread may outlive the wait.
struct ChamadaComPrazo {
  std::mutex m;
  std::condition_variable cv;
  bool pronta = false;
  bool abandonada = false;
  std::exception_ptr erro;
};
}  // namespace

bool dentro_do_prazo(so::Duracao prazo, std::function<void(const std::function<bool()>& seguir)> trabalho,
                     std::function<void()> se_atrasar) {
  auto c = std::make_shared<ChamadaComPrazo>();
  lancar_chamada_de_driver([c, trabalho = std::move(trabalho), se_atrasar = std::move(se_atrasar)] {
    const std::function<bool()> seguir = [c] {
      std::lock_guard g(c->m);
      return !c->abandonada;
    };
    std::exception_ptr erro;
    try {
      trabalho(seguir);
    } catch (...) {
      erro = std::current_exception();
    }
    bool abandonada = false;
    {
      std::lock_guard g(c->m);
      abandonada = c->abandonada;
      c->erro = erro;
      c->pronta = true;
    }
    c->cv.notify_all();
    if (!abandonada || erro || !se_atrasar) return;
    // Nobody is left to tell; the caller's own put-back says what it needs to.
    try {
      se_atrasar();
    } catch (...) {
    }
  });
  std::unique_lock l(c->m);
  if (!so::relogio().esperar(c->cv, l, prazo, [&] { return c->pronta; })) {
    c->abandonada = true;
    return false;
  }
  if (c->erro) std::rethrow_exception(c->erro);
  return true;
}

bool FilaDoDriver::Vez::chamar(so::Duracao prazo, std::function<void(const std::function<bool()>& seguir)> trabalho,
                               std::function<void()> se_atrasar) {
  // Taken before the call, so a late end can never come before the taking; freed by the caller in
  // time, else by the late call's own thread.
  const Ocupada ocupada = ocupada_;
  ocupada->store(true);
  auto erro = std::make_shared<std::exception_ptr>();
  const bool a_tempo = dentro_do_prazo(
      prazo,
      [erro, trabalho = std::move(trabalho)](const std::function<bool()>& seguir) {
        try {
          trabalho(seguir);
        } catch (...) {
          *erro = std::current_exception();
        }
      },
      [ocupada, erro, se_atrasar = std::move(se_atrasar)] {
        if (!*erro && se_atrasar) {
          try {
            se_atrasar();
          } catch (...) {
          }
        }
        ocupada->store(false);
      });
  if (!a_tempo) return false;
  ocupada->store(false);
  if (*erro) std::rethrow_exception(*erro);
  return true;
}

}  // namespace quelmo::app
