#pragma once
// The group protocol: the tweak catalogue cut into groups of related tweaks, and for one game, per
// group, its phase (measure without it, apply it, measure with it, done) and the advice drawn from
// the game's matches before and after the changes in place now. Keeps nothing; every call derives
// it all again from medicoes.json and the change history.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "partida/medicoes.hpp"
#include "prova/comparacao_por_jogo.hpp"

namespace quelmo::prova {

enum class GrupoDeAjustes : std::uint8_t {
  Energia = 0, Agendamento, Video, Memoria, Rede, Fundo, Visual, Boot, Higiene
};
// The six groups the protocol lists, in its order.
inline constexpr GrupoDeAjustes GRUPOS_DO_PROTOCOLO[] = {GrupoDeAjustes::Energia, GrupoDeAjustes::Video,
                                                        GrupoDeAjustes::Rede,    GrupoDeAjustes::Fundo,
                                                        GrupoDeAjustes::Boot,    GrupoDeAjustes::Higiene};

std::string_view nome_da_variante(GrupoDeAjustes g);
char letra_do_grupo(GrupoDeAjustes g);
std::string_view nome_do_grupo(GrupoDeAjustes g);
std::string_view descricao_do_grupo(GrupoDeAjustes g);

// Exact, case-sensitive id; ids outside the mapping belong to no group.
std::optional<GrupoDeAjustes> grupo_do_ajuste(std::string_view id);
// Reversible, not a security trade-off, not retired, in catalogue order.
std::vector<std::string> membros_do_grupo(GrupoDeAjustes g);

struct FaltaOAntes {
  bool operator==(const FaltaOAntes&) const = default;
};
struct ProntoParaAplicar {
  std::uint64_t amostras_antes = 0;
  bool operator==(const ProntoParaAplicar&) const = default;
};
struct EsperandoODepois {
  std::uint64_t amostras_depois = 0, faltam = 0;
  bool operator==(const EsperandoODepois&) const = default;
};
struct Concluido {
  bool operator==(const Concluido&) const = default;
};
using FaseDoGrupo = std::variant<FaltaOAntes, ProntoParaAplicar, EsperandoODepois, Concluido>;

struct Esperar {
  std::string falta;
  bool operator==(const Esperar&) const = default;
};
struct Manter {
  double ganho_pct = 0;
  bool operator==(const Manter&) const = default;
};
struct NaoMudouNada {
  bool operator==(const NaoMudouNada&) const = default;
};
struct ReverterSozinho {
  double queda_pct = 0;
  bool operator==(const ReverterSozinho&) const = default;
};
struct PiorouMasNaoReverto {
  double queda_pct = 0;
  std::string porque;
  bool operator==(const PiorouMasNaoReverto&) const = default;
};
using DecisaoDoGrupo = std::variant<Esperar, Manter, NaoMudouNada, ReverterSozinho, PiorouMasNaoReverto>;

struct LinhaDoProtocolo {
  GrupoDeAjustes grupo = GrupoDeAjustes::Energia;
  std::vector<std::string> itens;
  bool exige_reinicio = false;
  bool aplicado = false;
  FaseDoGrupo fase;
  DecisaoDoGrupo decisao;
};

inline constexpr std::string_view ERRO_SEM_MEDICOES =
    "Ainda não há nenhuma medição de jogo nesta máquina. O QUELMO mede sozinho depois de alguns minutos de "
    "partida — abra o jogo e jogue um pouco.";

// The game the protocol looks at when none is given: the name with most loaded matches (the first
// seen among equals); none with no match.
std::optional<std::string> jogo_mais_medido(std::span<const partida::MedicaoAutomatica> medicoes);

// The six rows over one verdict. `em_vigor` is the history as it is now.
std::vector<LinhaDoProtocolo> montar_protocolo(const ComparacaoPorJogo& veredito, std::span<const MudancaEmVigor> em_vigor);

json::JsonOrdenado linhas_do_protocolo_para_json(std::span<const LinhaDoProtocolo> linhas,
                                                 const ComparacaoPorJogo& veredito);

}  // namespace quelmo::prova

// The fields of the phases and decisions that carry any; their tags are written by the protocol's answer.
QUELMO_DESCRICAO(quelmo::prova::ProntoParaAplicar) {
  static inline const auto campos = std::tuple{campo("amostras_antes", &R::amostras_antes)};
};
QUELMO_DESCRICAO(quelmo::prova::EsperandoODepois) {
  static inline const auto campos = std::tuple{campo("amostras_depois", &R::amostras_depois), campo("faltam", &R::faltam)};
};
QUELMO_DESCRICAO(quelmo::prova::Esperar) {
  static inline const auto campos = std::tuple{campo("falta", &R::falta)};
};
QUELMO_DESCRICAO(quelmo::prova::Manter) {
  static inline const auto campos = std::tuple{campo("ganho_pct", &R::ganho_pct)};
};
QUELMO_DESCRICAO(quelmo::prova::ReverterSozinho) {
  static inline const auto campos = std::tuple{campo("queda_pct", &R::queda_pct)};
};
QUELMO_DESCRICAO(quelmo::prova::PiorouMasNaoReverto) {
  static inline const auto campos = std::tuple{campo("queda_pct", &R::queda_pct), campo("porque", &R::porque)};
};
