#pragma once
// The Turbo's recipe for one game and the store of recipes, turbo.json in the data folder, with the two
// small markers beside it: turbo_energia (game power switched on by the Turbo) and turbo_base (the
// driver FPS cap the Turbo created). Every read-modify-write of turbo.json runs under one lock.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "frame_boost/escala.hpp"
#include "turbo/resultado_da_prova.hpp"

namespace quelmo::turbo {

enum class Gargalo : std::uint8_t { Placa, Processador, Memoria, Nenhum, SemCarga, Jogo };
using frame_boost::NivelDeEscala;

struct Receita {
  Gargalo gargalo = Gargalo::Nenhum;
  std::optional<NivelDeEscala> escala;
  std::optional<std::uint8_t> multiplicador;  // none: no Frame Boost; 0 automatic; 1 the scale alone
  bool energia = false;
  bool memoria = false;
  std::string explicacao;
  bool operator==(const Receita&) const = default;
};

// The same set-up: scale, multiplier and game power (the class, memory hint and sentence aside).
bool mesma_receita(const Receita& a, const Receita& b);

struct Perfil {
  Receita receita;
  std::optional<double> fps_antes;
  std::uint64_t medido_em = 0;
  std::optional<DesfechoDaProva> prova;
  bool operator==(const Perfil&) const = default;
};

struct Perfis {
  std::map<std::string, Perfil> jogos;
  std::map<std::string, bool> menor_atraso;
  bool operator==(const Perfis&) const = default;
};

Resultado<Perfis> interpretar_arquivo_turbo(std::string_view texto);

std::string caminho_do_arquivo_turbo();
std::string pasta_do_turbo();
std::string no_turbo(std::string_view nome);

// Never fails: a missing or unreadable file is an empty store.
Perfis ler_arquivo_turbo();
// Atomic; an unreadable file is set aside once before it is replaced.
Resultado<void> gravar_arquivo_turbo(const Perfis& p);
// The one lock of turbo.json: `mudar` changes the store read under it, and a true answer writes it back.
Resultado<void> mudar_arquivo_turbo(const std::function<bool(Perfis&)>& mudar);

std::optional<Perfil> ler_perfil_turbo_do_jogo(std::string_view chave);
Resultado<void> guardar_receita_do_jogo(std::string_view chave, const Perfil& perfil);
// The stored choice, else whether the game is a competitive one.
bool menor_atraso_do_jogo(std::string_view chave);
bool menor_atraso_em(const Perfis& p, std::string_view chave);

// The game key: the catalogue id, else the lower-cased file name with its ".exe".
std::string chave_do_turbo(std::string_view executavel);

inline constexpr std::string_view INICIO_SEM_ESCALA =
    "A placa de vídeo está no limite. A escala (o jogo com menos pixels) está desligada nos Ajustes: ";
// The recipe as applied under the settings' scale switch: without it the scale goes and the sentence
// says what is left; a multiplier of 1 (the scale alone) goes with the scale.
Receita receita_efetiva(const Receita& r, bool escala_permitida);

std::string leitura_da_prova_do_turbo(DesfechoDaProva d, std::string_view leitura_do_juiz);

// turbo_energia: exists exactly while the Turbo itself holds game power on; a damaged one still
// counts (set aside and made again). File errors are ignored.
void marcar_energia_do_turbo(bool ligou);
bool turbo_ligou_a_energia();

// turbo_base: the lower-cased executable whose driver cap the Turbo created; nothing removes it.
void gravar_base_do_turbo(const std::optional<std::string>& executavel);
// The history id ("limite_nvidia:<exe>") named by turbo_base (a leading "limite_nvidia:" is accepted), or
// none when the file is missing or names no game's file (then it is set aside with a warning).
std::optional<std::string> id_da_base_do_turbo();

}  // namespace quelmo::turbo

QUELMO_VARIANTES_ESPERADO(quelmo::turbo::Gargalo, "a variant name",
    "Placa", "Processador", "Memoria", "Nenhum", "SemCarga", "Jogo");
namespace quelmo::turbo {
inline std::string_view nome_do_gargalo(Gargalo g) { return json::nome_da_variante(g); }
}  // namespace quelmo::turbo

// Described in receita.cpp (turbo.json: names only, a non-finite FPS written null, maps of games).
template <>
struct quelmo::json::Leitura<quelmo::turbo::Receita> {
  static Resultado<turbo::Receita> ler(const Valor& v);
};
template <>
struct quelmo::json::Escrita<quelmo::turbo::Receita> {
  static JsonOrdenado escrever(const turbo::Receita& r);
};
template <>
struct quelmo::json::Leitura<quelmo::turbo::Perfil> {
  static Resultado<turbo::Perfil> ler(const Valor& v);
};
template <>
struct quelmo::json::Escrita<quelmo::turbo::Perfil> {
  static JsonOrdenado escrever(const turbo::Perfil& p);
};
template <>
struct quelmo::json::Leitura<quelmo::turbo::Perfis> {
  static Resultado<turbo::Perfis> ler(const Valor& v);
};
template <>
struct quelmo::json::Escrita<quelmo::turbo::Perfis> {
  static JsonOrdenado escrever(const turbo::Perfis& p);
};
