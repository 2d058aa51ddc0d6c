#pragma once
// Whether each recorded tweak still holds on the machine as the program left it. Only reads.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ajustes/estado_do_ajuste.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"

namespace quelmo::ajustes {

enum class EstadoDaMudanca : std::uint8_t { Intacto, MudouPorFora, NaoLeu, NaoSeAplicaMais };

// "Intacto", "MudouPorFora", "NaoLeu", "NaoSeAplicaMais".
std::string_view nome_do_estado_da_mudanca(EstadoDaMudanca e);

// One Diferente makes it MudouPorFora whatever else was read; then one NaoLeu makes it NaoLeu; all
// NaoSeAplica (at least one) is NaoSeAplicaMais; anything else, no action included, is Intacto.
EstadoDaMudanca juntar_estados_da_mudanca(const std::vector<EstadoDaAcao>& estados);

struct ItemDaVistoria {
  std::string id;
  std::string nome;  // the catalogue's title
  EstadoDaMudanca estado = EstadoDaMudanca::Intacto;
  bool retirado = false;
  bool operator==(const ItemDaVistoria&) const = default;
};

struct VistoriaDasMudancas {
  std::vector<ItemDaVistoria> itens;
  std::vector<std::string> fora_da_vistoria;  // history names of entries not inspected
  bool com_politica_de_grupo = false;
  bool operator==(const VistoriaDasMudancas&) const = default;
};

// (optimization_id, name) of each history entry, in history order.
using ParDoHistorico = std::pair<std::string, std::string>;

// Reads every action of every catalogue tweak in the list; the product plan and ids of other
// features are left out by name. Without administrator rights the boot and storage readings are
// taken as not read. Blocking: tools and scripts run; call it without the history lock.
VistoriaDasMudancas conferir_mudancas_aplicadas(const std::vector<ParDoHistorico>& pares);

}  // namespace quelmo::ajustes

template <>
struct quelmo::json::Variantes<quelmo::ajustes::EstadoDaMudanca> {
  static constexpr std::array<std::string_view, 4> nomes{"Intacto", "MudouPorFora", "NaoLeu", "NaoSeAplicaMais"};
};
template <>
struct quelmo::json::Descricao<quelmo::ajustes::ItemDaVistoria> {
  using I = ajustes::ItemDaVistoria;
  static constexpr std::string_view nome = "struct ItemDaVistoria";
  static inline const auto campos = std::tuple{
      campo("id", &I::id),
      campo("nome", &I::nome),
      campo("estado", &I::estado),
      campo("retirado", &I::retirado),
  };
};
template <>
struct quelmo::json::Descricao<quelmo::ajustes::VistoriaDasMudancas> {
  using V = ajustes::VistoriaDasMudancas;
  static constexpr std::string_view nome = "struct VistoriaDasMudancas";
  static inline const auto campos = std::tuple{
      campo("itens", &V::itens),
      campo("fora_da_vistoria", &V::fora_da_vistoria),
      campo("com_politica_de_grupo", &V::com_politica_de_grupo),
  };
};
