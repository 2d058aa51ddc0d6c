#include "app/restaurar_tudo.hpp"

#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {

namespace {
constexpr std::uint32_t MB_OK = 0x0;
constexpr std::uint32_t MB_ICONINFORMATION = 0x40;
}  // namespace

// Nothing of the change model is built yet, so there is never a change to undo: the outcome is the
// one for a PC where nothing was active.
int restaurar_tudo_pela_desinstalacao(const std::optional<std::string>& dados) {
  constexpr int codigo = 0;
  so::sistema().caixa_de_mensagem("QUELMO", "O QUELMO não tinha nenhuma mudança ativa neste PC.",
                                  MB_OK | MB_ICONINFORMATION);
  if (dados) {
    const std::string caminho =
        base::juntar_caminho(base::juntar_caminho(*dados, "brevane"), "restauracao-resultado.txt");
    (void)so::arquivos().escrever(caminho, "0");
  }
  return codigo;
}

}  // namespace quelmo::app
