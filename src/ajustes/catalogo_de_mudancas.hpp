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

QUELMO_VARIANTES(quelmo::ajustes::RiscoDaAlteracao, "Baixo", "Medio", "Alto");
QUELMO_VARIANTES(quelmo::ajustes::EscopoDaAlteracao, "Windows", "Jogo", "Driver", "Arquivo");
QUELMO_DESCRICAO(quelmo::ajustes::TipoDeAlteracao) {
  static inline const auto campos = std::tuple{
      campo("id", &R::id),
      campo("titulo", &R::titulo),
      campo("modulo", &R::modulo),
      campo("o_que_muda", &R::o_que_muda),
      campo("risco", &R::risco),
      campo("escopo", &R::escopo),
      campo("precisa_reiniciar", &R::precisa_reiniciar),
      campo("refaz_sozinho", &R::refaz_sozinho),
      campo("desfazer", &R::desfazer),
  };
};
