#pragma once
// Whether each recorded tweak still holds on the machine as the program left it. Only reads.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ajustes/estado_do_ajuste.hpp"
#include "base/json.hpp"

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

json::JsonOrdenado vistoria_para_json(const VistoriaDasMudancas& v);

// (optimization_id, name) of each history entry, in history order.
using ParDoHistorico = std::pair<std::string, std::string>;

// Reads every action of every catalogue tweak in the list; the product plan and ids of other
// features are left out by name. Without administrator rights the boot and storage readings are
// taken as not read. Blocking: tools and scripts run; call it without the history lock.
VistoriaDasMudancas conferir_mudancas_aplicadas(const std::vector<ParDoHistorico>& pares);

}  // namespace quelmo::ajustes
