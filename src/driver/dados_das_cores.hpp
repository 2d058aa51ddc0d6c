#pragma once
// The colour feature's files: the per-game profiles (cores-perfis.json) and the displays' values from
// before the first change (cores-originais.json), their readers, writers and the page's profile text.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"

namespace quelmo::driver {

struct Ajuste {
  std::int32_t saturacao = 50;
  std::int32_t brilho = 0;
  std::int32_t contraste = 0;
  std::int32_t gama = 100;
  std::int32_t matiz = 0;
  bool operator==(const Ajuste&) const = default;
};

struct Perfis {
  std::map<std::string, Ajuste> por_jogo;
  bool so_com_jogo = false;
  bool operator==(const Perfis&) const = default;
};

// [monitor id, property name, value]; the id is the AMD list position, `identidade` the monitor's
// name there, so a restore can tell that another monitor took the place.
struct CorAmdGuardada {
  std::uint64_t monitor = 0;
  std::string propriedade;
  std::int32_t valor = 0;
  std::string identidade;
  bool operator==(const CorAmdGuardada&) const = default;
};

struct Originais {
  std::map<std::string, std::vector<std::uint16_t>> rampas;
  std::map<std::uint32_t, std::int32_t> nvidia;
  std::vector<CorAmdGuardada> amd;
  bool vazio() const { return rampas.empty() && nvidia.empty() && amd.empty(); }
  bool operator==(const Originais&) const = default;
};

// Never fail: a missing, unreadable or invalid file reads as empty.
Perfis ler_perfis_do_arquivo(std::string_view caminho);
Originais ler_originais_do_arquivo(std::string_view caminho);
// Whether the file is there but does not read (so it must be set aside before a new one is written).
bool arquivo_ilegivel(std::string_view caminho, bool perfis);

// Pretty-printed (two spaces). A file that is there and does not read is first renamed beside itself
// (WARN line), so values it may still hold are not written over.
Resultado<void> gravar_perfis_no_arquivo(std::string_view caminho, const Perfis& p);
Resultado<void> gravar_originais_no_arquivo(std::string_view caminho, const Originais& o);

// Stores or removes one game's adjustment and sets the switch, all under one process-wide lock so
// two saves at once never lose one. `jogo` is trimmed and cut to 120 characters; an empty key changes
// no game; no adjustment, or exactly the neutral one as sent, removes the game; any other is clamped.
// Touches no display.
Resultado<Perfis> salvar_perfil_de_cores(std::string_view caminho, std::string_view jogo,
                                         const std::optional<Ajuste>& ajuste, bool so_com_jogo);
// The five values clamped to what the displays accept.
Ajuste limitar_ajuste(const Ajuste& a);

// The compact form the page receives: {"por_jogo":{...},"so_com_jogo":b}, keys in byte order.
std::string serializar_perfis(const Perfis& p);
json::JsonOrdenado perfis_para_json(const Perfis& p);

}  // namespace quelmo::driver

QUELMO_DESCRICAO(quelmo::driver::Ajuste) {
  static inline const auto campos = std::tuple{
      campo("saturacao", &R::saturacao), campo("brilho", &R::brilho), campo("contraste", &R::contraste),
      campo("gama", &R::gama),           campo("matiz", &R::matiz),
  };
};
