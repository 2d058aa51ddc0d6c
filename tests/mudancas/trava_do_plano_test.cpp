// The change model's undo writes power schemes under the one plan lock every other scheme writer
// holds: each scheme write it starts finds the lock taken, as seen from another thread.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acesso/trava_do_plano.hpp"
#include "base/textos.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/restaurar_tudo.hpp"
#include "mudancas/setters.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::testes::trava_do_plano {
namespace {

namespace sim = so::simulado;
using namespace mudancas;

const std::string kEquilibrado = "381b4222-f694-41f0-9685-ff5bb260df2e";
const std::string kAlto = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
const std::string kSubgrupo = "54533251-82be-4824-96c1-47b60b740d00";
const std::string kMinimo = "893dee8e-2bef-41e0-89c6-b55d0929964c";

// Probes from a fresh thread because the caller may hold the lock itself: try_lock by the owner
// succeeds on a recursive mutex and is undefined on a plain one. std::launch::async forces that
// new thread, since a deferred task would run on the caller inside get(). The probe releases what
// it takes, so asking leaves the lock as it was.
bool livre_para_outra_thread() {
  return std::async(std::launch::async, [] {
           auto& m = acesso::trava_do_plano_quelmo();
           if (!m.try_lock()) return false;
           m.unlock();
           return true;
         }).get();
}

// The machine's own process starter, noting for every powercfg run that changes a scheme whether the
// plan lock was free to anyone else at that moment.
class ProcessosQueOlhamATrava : public so::Processos {
 public:
  explicit ProcessosQueOlhamATrava(std::shared_ptr<so::Processos> real) : real_(std::move(real)) {}
  struct Escrita {
    std::string argumento;
    bool com_a_trava_livre;
  };
  std::vector<Escrita> escritas;

  // Probes on the way in, before the process is started, so the answer reflects the lock at the
  // moment of the write; the caller waits until it is known. Only the first argument is looked at,
  // and every request is forwarded, recorded or not.
  so::ResultadoDoSo<std::unique_ptr<so::Filho>> iniciar(const so::PedidoDeProcesso& p) override {
    const bool powercfg = base::minusculas(p.programa).find("powercfg") != std::string::npos;
    if (powercfg && !p.argumentos.empty()) {
      const std::string a = base::minusculas(p.argumentos[0]);
      // Exact spellings after lowercasing, leading slash or dash included. A scheme write that
      // uses another form must be added here, or the test will not see it.
      if (a == "/setactive" || a == "-delete" || a == "-setacvalueindex" || a == "-setdcvalueindex")
        escritas.push_back({a, livre_para_outra_thread()});
    }
    return real_->iniciar(p);
  }
  so::ResultadoDoSo<void> iniciar_proprio_elevado(const std::vector<std::string>& a) override {
    return real_->iniciar_proprio_elevado(a);
  }
  so::ResultadoDoSo<void> iniciar_proprio(const std::vector<std::string>& a) override { return real_->iniciar_proprio(a); }
  std::string pasta_do_sistema() override { return real_->pasta_do_sistema(); }
  std::string pasta_do_windows() override { return real_->pasta_do_windows(); }
  std::string pasta_program_data() override { return real_->pasta_program_data(); }
  std::string executavel_proprio() override { return real_->executavel_proprio(); }
  std::uint32_t pid_proprio() override { return real_->pid_proprio(); }

 private:
  std::shared_ptr<so::Processos> real_;
};

TEST(TravaDoPlanoNoDesfazer, CadaEscritaDeEsquemaDoDesfazerEDoDesfazerTudoTemATrava) {
  struct Caso {
    std::string nome;
    ChangeRecord mudanca;
    bool desfazer_tudo;
  };
  // The setting carries a previous Dword of 5, so its undo has a concrete value to write back into
  // the scheme.
  PowerSetting ajuste{kEquilibrado, kSubgrupo, kMinimo, {}, std::nullopt};
  ajuste.previous.kind = TipoDeValorAnterior::Dword;
  ajuste.previous.dword = 5;
  const Caso casos[] = {
      {"troca de plano desfeita", PowerPlan{kEquilibrado}, false},
      {"ajuste de plano desfeito", ajuste, false},
      {"troca de plano no desfazer tudo", PowerPlan{kEquilibrado}, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    auto pc = sim::MaquinaDeTeste().criar();
    // The wrapper must take the real starter before it replaces it; the other way round it would
    // forward to itself.
    auto olho = std::make_shared<ProcessosQueOlhamATrava>(pc.plataforma->processos);
    pc.plataforma->processos = olho;
    so::GuardaDePlataforma guarda(pc.plataforma);
    // Makes the active plan differ from the kEquilibrado kept in the records, so undoing the plan
    // switch has a real change to make.
    ASSERT_TRUE(ativar_plano_de_energia(kAlto));

    auto h = ler_historico_de_mudancas();
    h.entradas = {AppliedOptimization{"ajuste_do_plano", "Ajuste do plano", base::agora_unix(), {c.mudanca}}};
    ASSERT_TRUE(gravar_historico(h));
    // Drops whatever the setup recorded, so that only the undo's own writes are judged below.
    olho->escritas.clear();
    if (c.desfazer_tudo) {
      auto r = executar_restaurar_tudo(h);
      ASSERT_TRUE(r) << r.error();
      ASSERT_EQ(r->itens.size(), 1u);
      EXPECT_TRUE(r->itens[0].success) << r->itens[0].message;
    } else {
      auto r = desfazer_do_historico("ajuste_do_plano", h);
      ASSERT_TRUE(r) << r.error();
      EXPECT_TRUE(r->success) << r->message;
    }
    // Without this check an undo that wrote nothing would pass, because the loop below would have
    // nothing to look at.
    ASSERT_FALSE(olho->escritas.empty()) << "o desfazer não escreveu no esquema";
    for (const auto& e : olho->escritas) EXPECT_FALSE(e.com_a_trava_livre) << "powercfg " << e.argumento;
    EXPECT_TRUE(livre_para_outra_thread()) << "a trava ficou presa depois do desfazer";
  }
}

}  // namespace
}  // namespace quelmo::testes::trava_do_plano
