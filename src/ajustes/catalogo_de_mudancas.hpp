#pragma once
// The program's own account of every kind of change it can make to a machine: the features that
// change it outside the tweak table, then one row per tweak still offered. Nothing here reads the
// machine; the only shared state consulted is the published kill-list, through `ajuste_retirado`.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ajustes/ajuste.hpp"
#include "base/registro.hpp"

namespace quelmo::ajustes {

enum class RiscoDaAlteracao : std::uint8_t { Baixo = 0, Medio = 1, Alto = 2 };
enum class EscopoDaAlteracao : std::uint8_t { Windows = 0, Jogo = 1, Driver = 2, Arquivo = 3 };

// "Baixo", ... / "Windows", ...: the JSON spellings.
std::string_view nome_do_risco(RiscoDaAlteracao r);
std::string_view nome_do_escopo(EscopoDaAlteracao e);

struct TipoDeAlteracao {
  std::string_view id;
  std::string_view titulo;
  std::string_view modulo;
  std::string_view o_que_muda;
  RiscoDaAlteracao risco = RiscoDaAlteracao::Baixo;
  EscopoDaAlteracao escopo = EscopoDaAlteracao::Windows;
  bool precisa_reiniciar = false;
  bool refaz_sozinho = false;  // what it removes is rebuilt by itself (caches)
  std::string_view desfazer;
  bool operator==(const TipoDeAlteracao&) const = default;
};

// The 25 features outside the tweak table, in their fixed order.
std::span<const TipoDeAlteracao> alteracoes_fixas();

// A tweak's row: modulo "catalog", escopo Windows, never rebuilt by itself; the risk by the first
// rule that holds (security trade-off, irreversible, FPS-risk note, expert class).
TipoDeAlteracao alteracao_do_ajuste(const OptimizationEntry& e);

// The fixed rows, then the rows of `tabela` in its order, retired tweaks left out.
std::vector<TipoDeAlteracao> montar_catalogo_de_mudancas(std::span<const OptimizationEntry> tabela);
std::vector<TipoDeAlteracao> montar_catalogo_de_mudancas();

json::JsonOrdenado catalogo_para_json(std::span<const TipoDeAlteracao> catalogo);

}  // namespace quelmo::ajustes

template <>
struct quelmo::json::Variantes<quelmo::ajustes::RiscoDaAlteracao> {
  static constexpr std::array<std::string_view, 3> nomes{"Baixo", "Medio", "Alto"};
};
template <>
struct quelmo::json::Variantes<quelmo::ajustes::EscopoDaAlteracao> {
  static constexpr std::array<std::string_view, 4> nomes{"Windows", "Jogo", "Driver", "Arquivo"};
};
template <>
struct quelmo::json::Descricao<quelmo::ajustes::TipoDeAlteracao> {
  using T = ajustes::TipoDeAlteracao;
  static inline const auto campos = std::tuple{
      campo("id", &T::id),
      campo("titulo", &T::titulo),
      campo("modulo", &T::modulo),
      campo("o_que_muda", &T::o_que_muda),
      campo("risco", &T::risco),
      campo("escopo", &T::escopo),
      campo("precisa_reiniciar", &T::precisa_reiniciar),
      campo("refaz_sozinho", &T::refaz_sozinho),
      campo("desfazer", &T::desfazer),
  };
};
