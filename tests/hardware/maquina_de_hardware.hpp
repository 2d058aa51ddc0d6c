#pragma once
// A simulated PC per test for the hardware profile, a run of its own (its caches of basic facts, the
// last profile and the PowerShell host go with it), the machine's hardware and registry at hand, and a
// clock whose monotonic reading the test can move ahead.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "acesso/powershell.hpp"
#include "acesso/sondas.hpp"
#include "hardware/perfil.hpp"
#include "so/plataforma.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::hardware::teste {

// The machine's clock with `adiantar` added to its monotonic reading.
class RelogioAdiantavel : public so::Relogio {
 public:
  explicit RelogioAdiantavel(std::shared_ptr<so::Relogio> base) : base_(std::move(base)) {}
  void adiantar(so::Duracao d) { extra_ += d.count(); }

  so::Duracao monotonico() override { return base_->monotonico() + so::Duracao(extra_.load()); }
  std::int64_t utc_ns() override { return base_->utc_ns() + extra_.load(); }
  std::int32_t deslocamento_local_s(std::int64_t utc) override { return base_->deslocamento_local_s(utc); }
  void dormir(so::Duracao d) override { base_->dormir(d); }
  // On the machine's own waits, so a clock that waits for the program still sees this one's waiters.
  void esperar_ate(std::condition_variable& cv, std::unique_lock<std::mutex>& trava, so::Duracao fim) override {
    base_->esperar_ate(cv, trava, fim - so::Duracao(extra_.load()));
  }
  std::chrono::nanoseconds em_tempo_real(so::Duracao d) override { return base_->em_tempo_real(d); }
  std::int64_t qpc() override { return base_->qpc(); }
  std::int64_t qpc_frequencia() override { return base_->qpc_frequencia(); }
  void periodo_de_1ms(bool ligado) override { base_->periodo_de_1ms(ligado); }

 private:
  std::shared_ptr<so::Relogio> base_;
  std::atomic<std::int64_t> extra_{0};
};

class ComMaquinaDeHardware : public ::testing::Test {
 protected:
  void SetUp() override { usar(so::simulado::MaquinaDeTeste("desktop-nvidia")); }
  void TearDown() override { guarda_.reset(); }

  void usar(so::simulado::MaquinaDeTeste m) {
    guarda_.reset();
    pc_ = m.criar();
    auto p = std::make_shared<so::Plataforma>(*pc_.plataforma);
    relogio_ = std::make_shared<RelogioAdiantavel>(p->relogio);
    p->relogio = relogio_;
    guarda_ = std::make_unique<so::GuardaDePlataforma>(p);
  }

  // A new run of the program over the same machine: a fresh platform over the same seams, so nothing
  // the last run kept is remembered.
  void nova_execucao() {
    auto p = std::make_shared<so::Plataforma>(*so::plataforma_atual());
    guarda_.reset();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(p);
  }

  so::simulado::HardwareSimulado hardware() { return so::simulado::ler_hardware(*pc_.maquina); }
  void definir(const so::simulado::HardwareSimulado& h) { ASSERT_TRUE(so::simulado::definir_hardware(*pc_.maquina, h)); }

  void valor(so::Raiz raiz, std::string chave, std::string nome, so::ValorDoRegistro v) {
    ASSERT_TRUE(pc_.maquina->mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      so::simulado::definir_valor(e.registro, raiz, chave, nome, v);
      return {};
    }));
  }

  std::optional<std::string> lido(std::string_view caminho) {
    auto r = so::arquivos().ler(caminho);
    return r ? std::optional<std::string>(*r) : std::nullopt;
  }

  so::simulado::MaquinaPronta pc_;
  std::shared_ptr<RelogioAdiantavel> relogio_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

}  // namespace quelmo::hardware::teste
