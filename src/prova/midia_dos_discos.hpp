#pragma once
// On which drive each installed game lives, and whether that drive is a solid-state or a spinning
// disk. Windows' storage service says the medium; when it is off (common in modified builds) the
// disk's model name read by the older path is the only, weaker, hint.
//
// Blocking (PowerShell, the game library) and never fails: what could not be read is one lacuna.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "jogos/instalados.hpp"

namespace quelmo::prova {

enum class TipoDeMidia : std::uint8_t { Ssd = 0, Mecanico = 1, NaoDeuParaLer = 2 };

struct MidiaDoJogo {
  std::string jogo;
  std::string caminho;
  std::optional<char> unidade;  // upper case; none when the folder does not start with "X:"
  TipoDeMidia midia = TipoDeMidia::NaoDeuParaLer;
  std::optional<std::string> modelo;  // only from the older path, and only when not empty
  bool operator==(const MidiaDoJogo&) const = default;
};

struct MidiasDosJogos {
  std::vector<MidiaDoJogo> jogos;    // in the game library's order
  std::vector<std::string> lacunas;  // zero or one
  bool operator==(const MidiasDosJogos&) const = default;
};

struct MidiaDaUnidade {
  TipoDeMidia midia = TipoDeMidia::NaoDeuParaLer;
  std::optional<std::string> modelo;
  bool operator==(const MidiaDaUnidade&) const = default;
};
using MapaDeUnidades = std::map<char, MidiaDaUnidade>;

inline constexpr std::string_view LACUNA_SEM_SERVICO_DE_ARMAZENAMENTO =
    "O Windows não respondeu o tipo de mídia dos discos (SSD ou mecânico). Isso acontece quando o serviço de "
    "armazenamento está desligado, o que é comum em Windows modificado. O modelo de cada disco foi lido pelo "
    "caminho antigo e aparece do lado do jogo.";
inline constexpr std::string_view LACUNA_SEM_DISCOS = "Não deu para ler em que disco cada unidade está nesta máquina.";

// "C=4" lines of the storage script; a later line for a letter replaces the earlier one.
MapaDeUnidades ler_saida_do_armazenamento(std::string_view saida);
// "C:|model" lines of the older path.
MapaDeUnidades ler_saida_dos_modelos(std::string_view saida);

// The games placed on the map.
std::vector<MidiaDoJogo> situar_jogos(const std::vector<jogos::JogoInstalado>& jogos, const MapaDeUnidades& mapa);

// Runs at most the two scripts (120 s each) and reads the game library once.
MidiasDosJogos ler_midia_dos_discos();

// {"jogo","caminho","unidade","midia","modelo"}, absent values null.
json::JsonOrdenado serializar_midia_do_jogo(const MidiaDoJogo& j);

json::JsonOrdenado midias_para_json(const MidiasDosJogos& m);

}  // namespace quelmo::prova

QUELMO_VARIANTES(quelmo::prova::TipoDeMidia, "Ssd", "Mecanico", "NaoDeuParaLer");
QUELMO_DESCRICAO(quelmo::prova::MidiaDoJogo) {
  static inline const auto campos = std::tuple{
      campo("jogo", &R::jogo),
      campo("caminho", &R::caminho),
      campo("unidade", &R::unidade).com(nullptr, [](const char& u) { return JsonOrdenado(std::string(1, u)); }),
      campo("midia", &R::midia),
      campo("modelo", &R::modelo),
  };
};
QUELMO_DESCRICAO(quelmo::prova::MidiasDosJogos) {
  static inline const auto campos = std::tuple{
      campo("jogos", &R::jogos),
      campo("lacunas", &R::lacunas),
  };
};
