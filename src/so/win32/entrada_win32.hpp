#pragma once
#include "so/entrada.hpp"

namespace quelmo::so::win32 {

// Raw mouse input through a message-only window of the calling thread.
class EntradaWin32 : public EntradaBruta {
 public:
  ResultadoDoSo<std::unique_ptr<JanelaDeEntrada>> criar_janela() override;
};

}  // namespace quelmo::so::win32
