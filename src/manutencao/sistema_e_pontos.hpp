#pragma once
// The page file handed back to Windows, restore points and System Protection, and the Windows version
// line. None of these is recorded in the change history.
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "mudancas/pontos_de_restauracao.hpp"

namespace quelmo::manutencao {

Resultado<std::string> ligar_paginacao_automatica();

struct RestoreStatus {
  bool available = false;
  std::string message;
  std::vector<mudancas::RestorePoint> points;
};
RestoreStatus ler_estado_dos_pontos();
Resultado<std::string> criar_ponto_manual();

// SystemDrive when it is one ASCII letter and a colon, else "C:".
std::string unidade_do_sistema_para_o_script();
Resultado<std::string> ligar_protecao_do_sistema();

inline constexpr std::string_view VERSAO_DESCONHECIDA = "Windows (version unknown)";
inline constexpr std::uint64_t LIMITE_DO_VER_S = 10;
// cmd /C ver by its full path, through the runner with a limit; its output when it is valid UTF-8.
std::string versao_do_windows();
json::JsonOrdenado informacao_da_plataforma();

}  // namespace quelmo::manutencao

QUELMO_DESCRICAO(quelmo::manutencao::RestoreStatus) {
  static inline const auto campos =
      std::tuple{campo("available", &R::available), campo("message", &R::message), campo("points", &R::points)};
};
