#pragma once
// A test over a simulated PC of its choosing: `usar` makes the machine and puts the program's platform
// over it, in place of the one before, until the test ends.
#include <gtest/gtest.h>

#include <memory>

#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/plataforma.hpp"

namespace quelmo::teste {

class NaMaquinaDeTeste : public ::testing::Test {
 protected:
  void usar(so::simulado::MaquinaDeTeste m) {
    guarda_.reset();
    pc_ = m.criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
  }
  void TearDown() override { guarda_.reset(); }

  so::simulado::MaquinaPronta pc_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

}  // namespace quelmo::teste
