#pragma once
// Windows services that Windows itself needs (Store, sign-in, device recognition) and that "lite"
// builds and other optimisers switch off: how each is set to start, and turning the disabled ones
// back on as one recorded, undoable change.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::ajustes {

struct LinhaDeServicoEssencial {
  std::string_view servico;
  std::string_view inicio;  // what re-enabling sets: "demand" or "auto"
};

// The eleven services, in their fixed order.
std::span<const LinhaDeServicoEssencial> servicos_essenciais();

enum class EstadoDoServicoEssencial : std::uint8_t { Desativado = 0, Ativo = 1, NaoExiste = 2, NaoConsegui = 3 };

std::string_view nome_do_estado_essencial(EstadoDoServicoEssencial e);

// HKLM Services\<name>\Start: 4 is Desativado, any other number Ativo, a missing key NaoExiste, and
// everything else (no value, not a number, a read error) NaoConsegui. Never fails.
EstadoDoServicoEssencial ler_start_do_servico(std::string_view servico);

struct ServicoEssencial {
  std::string servico;
  EstadoDoServicoEssencial inicio = EstadoDoServicoEssencial::NaoConsegui;
  bool operator==(const ServicoEssencial&) const = default;
};

struct ChecagemDosEssenciais {
  std::vector<ServicoEssencial> servicos;
  std::uint32_t desativados = 0;
  std::optional<std::string> fabricante;  // OEMInformation, as stored; none when blank or not a text
  std::optional<std::string> modelo;
};

// Reads the eleven services and the maker and model. Blocking (registry reads).
ChecagemDosEssenciais verificar_servicos_essenciais();


// "essenciais: <n> desativado(s)[: a, b] — fabricante Some("x")|None, modelo Some("y")|None".
std::string linha_de_log_dos_essenciais(const ChecagemDosEssenciais& c);

inline constexpr std::string_view TEXTO_RELIGAR_SEM_ADMIN =
    "Religar serviços do Windows exige executar o QUELMO como administrador.";

// Sets every disabled service of the table back to its start type and records the changes as one
// history entry. The caller holds the history lock for the whole call. Blocking (sc runs).
Resultado<mudancas::OptimizationResult> religar_servicos_essenciais(mudancas::HistoricoCarregado& historico);

}  // namespace quelmo::ajustes

QUELMO_VARIANTES(quelmo::ajustes::EstadoDoServicoEssencial, "Desativado", "Ativo", "NaoExiste", "NaoConsegui");
QUELMO_DESCRICAO(quelmo::ajustes::ServicoEssencial) {
  static inline const auto campos = std::tuple{campo("servico", &R::servico), campo("inicio", &R::inicio)};
};
QUELMO_DESCRICAO(quelmo::ajustes::ChecagemDosEssenciais) {
  static inline const auto campos = std::tuple{
      campo("servicos", &R::servicos),
      campo("desativados", &R::desativados),
      campo("fabricante", &R::fabricante),
      campo("modelo", &R::modelo),
  };
};
