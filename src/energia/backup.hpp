#pragma once
// The plan the power engine replaced, with every value it held (backup.json), and the ways back: the
// saved plan made active again, the product plan built again from scratch, or Windows' Balanced.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"

namespace quelmo::energia {

struct ValorGuardado {
  std::string plano;
  std::string subgrupo;
  std::string ajuste;
  std::optional<std::string> alias;
  std::optional<std::uint32_t> ac, dc;
  bool operator==(const ValorGuardado&) const = default;
};

struct Backup {
  std::string plano_anterior;
  std::optional<std::string> nome_anterior;
  std::uint64_t capturado_em = 0;
  std::vector<ValorGuardado> valores;
  bool operator==(const Backup&) const = default;
};

struct RestauracaoDoPlano {
  std::string plano_ativo;
  std::vector<std::string> divergentes;
  bool plano_quelmo_apagado = false;
  bool quelmo_refeito = false;
  bool operator==(const RestauracaoDoPlano&) const = default;
};

// Strict: a missing required key, a repeated key or a wrong type fails; a `plano_anterior` that is
// not GUID-shaped fails too (it would reach powercfg).
Resultado<Backup> interpretar_backup(std::string_view texto);

std::optional<Backup> ler_backup_de_energia();
// No when the file is missing; the read or parse error otherwise.
Resultado<bool> existe_backup_de_energia();
// Pretty-printed, saved atomically; an unreadable file there is set aside first.
Resultado<void> gravar_backup_de_energia(const Backup& b);

// Both hold the plan lock for their whole run, the rebuild included.
Resultado<RestauracaoDoPlano> restaurar_plano_anterior(bool refazer_plano_quelmo);
Resultado<RestauracaoDoPlano> restaurar_padrao_do_windows();

}  // namespace quelmo::energia

QUELMO_DESCRICAO(quelmo::energia::ValorGuardado) {
  static inline const auto campos = std::tuple{
      campo("plano", &R::plano), campo("subgrupo", &R::subgrupo), campo("ajuste", &R::ajuste),
      campo("alias", &R::alias), campo("ac", &R::ac),             campo("dc", &R::dc),
  };
};
QUELMO_DESCRICAO(quelmo::energia::Backup) {
  static inline const auto campos = std::tuple{
      campo("plano_anterior", &R::plano_anterior),
      campo("nome_anterior", &R::nome_anterior),
      campo("capturado_em", &R::capturado_em),
      campo("valores", &R::valores),
  };
};
QUELMO_DESCRICAO(quelmo::energia::RestauracaoDoPlano) {
  static inline const auto campos = std::tuple{
      campo("plano_ativo", &R::plano_ativo),
      campo("divergentes", &R::divergentes),
      campo("plano_quelmo_apagado", &R::plano_quelmo_apagado),
      campo("quelmo_refeito", &R::quelmo_refeito),
  };
};
