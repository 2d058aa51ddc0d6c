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

QUELMO_VARIANTES(quelmo::ajustes::EstadoDaMudanca, "Intacto", "MudouPorFora", "NaoLeu", "NaoSeAplicaMais");
QUELMO_DESCRICAO(quelmo::ajustes::ItemDaVistoria) {
  static inline const auto campos = std::tuple{
      campo("id", &R::id),
      campo("nome", &R::nome),
      campo("estado", &R::estado),
      campo("retirado", &R::retirado),
  };
};
QUELMO_DESCRICAO(quelmo::ajustes::VistoriaDasMudancas) {
  static inline const auto campos = std::tuple{
      campo("itens", &R::itens),
      campo("fora_da_vistoria", &R::fora_da_vistoria),
      campo("com_politica_de_grupo", &R::com_politica_de_grupo),
  };
};
