#pragma once
#include "so/registro_do_windows.hpp"

namespace quelmo::so::win32 {

// The Reg* calls on the 64-bit view, values read and written with their raw type and bytes.
class RegistroWin32 : public Registro {
 public:
  ResultadoDoSo<ValorDoRegistro> ler(Raiz raiz, std::string_view chave, std::string_view nome) override;
  ResultadoDoSo<bool> existe_chave(Raiz raiz, std::string_view chave) override;
  ResultadoDoSo<bool> criar_chave(Raiz raiz, std::string_view chave) override;
  ResultadoDoSo<void> gravar(Raiz raiz, std::string_view chave, std::string_view nome,
                             const ValorDoRegistro& valor) override;
  ResultadoDoSo<void> apagar_valor(Raiz raiz, std::string_view chave, std::string_view nome) override;
  ResultadoDoSo<void> apagar_chave(Raiz raiz, std::string_view chave) override;
  ResultadoDoSo<std::vector<std::string>> subchaves(Raiz raiz, std::string_view chave) override;
  ResultadoDoSo<std::vector<std::string>> valores(Raiz raiz, std::string_view chave) override;
};

}  // namespace quelmo::so::win32
