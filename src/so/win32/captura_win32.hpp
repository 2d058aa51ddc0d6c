#pragma once
// Desktop duplication over DXGI with a Direct3D 11 device of the output's adapter; each new desktop image
// goes through a staging copy onto the generator's card (Vulkan), whose device abrir_placa opens.
#include "so/captura_da_tela.hpp"

namespace quelmo::so::win32 {

class CapturaWin32 : public CapturaDaTela {
 public:
  ResultadoDoSo<std::unique_ptr<DuplicacaoDaTela>> duplicar(std::string_view dispositivo,
                                                           std::shared_ptr<DispositivoDaPlaca> placa) override;
  ResultadoDoSo<std::unique_ptr<DuplicacaoDaTela>> duplicar_com_formatos(
      std::string_view dispositivo, std::shared_ptr<DispositivoDaPlaca> placa,
      std::span<const FormatoDaTela> formatos) override;
  ResultadoDaPlaca<std::shared_ptr<DispositivoDaPlaca>> abrir_placa(std::string_view dispositivo) override;
  std::optional<std::uint32_t> adaptador_da_saida(std::string_view dispositivo) override;
};

}  // namespace quelmo::so::win32
