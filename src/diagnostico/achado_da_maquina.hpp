#pragma once
// The machine diagnosis's records: each finding with its group, cause, texts, severity, where the
// remedy lies, how it is known and its one-click fix; the checks that could not be done; the
// recovery summary; and the whole diagnosis. Written to JSON only, in a fixed key order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "diagnostico/achado_do_exame.hpp"
#include "diagnostico/confianca.hpp"

namespace quelmo::diagnostico {

enum class OrigemDoAchado : std::uint8_t {
  Memoria, Firmware, Saude, Conflitos, Prontidao, Gargalo, Termico, Boot, Disco, Monitor, ConfigDoJogo, PlacaDeVideo,
  Pressao, Esgotamento
};
enum class CausaDoAchado : std::uint8_t { Memoria, Armazenamento, Refrigeracao, Configuracao, Conflito, Indefinida };
enum class PrioridadeDeRecuperacao : std::uint8_t { P0, P1, P2, P3 };
enum class Perdido : std::uint8_t { Sim, Nao, Incerto };

std::string_view nome_da_origem(OrigemDoAchado o);
std::string_view nome_da_causa(CausaDoAchado c);
std::string_view nome_da_prioridade(PrioridadeDeRecuperacao p);
std::string_view nome_do_perdido(Perdido p);

struct AcaoDeCorrecao {
  std::string comando;
  std::optional<std::string> argumento;
  std::string rotulo;
  bool exige_admin = false;
  bool operator==(const AcaoDeCorrecao&) const = default;
};

struct AchadoDaMaquina {
  std::string id;
  OrigemDoAchado origem = OrigemDoAchado::Prontidao;
  CausaDoAchado causa = CausaDoAchado::Indefinida;
  std::string title;
  std::string measured;
  std::string advice;
  Severity severity = Severity::Ok;
  FixLocation fix_location = FixLocation::None;
  Confianca confianca = Confianca::Inferido;
  std::optional<AcaoDeCorrecao> acao;
  bool operator==(const AchadoDaMaquina&) const = default;
};

struct Lacuna {
  OrigemDoAchado origem = OrigemDoAchado::Prontidao;
  std::string o_que;
  std::string por_que;
  bool operator==(const Lacuna&) const = default;
};

struct Recuperacao {
  Perdido perdido = Perdido::Incerto;
  std::vector<std::pair<std::string, PrioridadeDeRecuperacao>> itens;
  bool operator==(const Recuperacao&) const = default;
};

struct DiagnosticoDaMaquina {
  std::string frase;
  std::string detalhe;
  std::optional<AchadoDaMaquina> principal;  // a copy of an entry of `achados`
  std::vector<AchadoDaMaquina> corroboracoes;
  std::vector<AchadoDaMaquina> achados;
  std::vector<Lacuna> lacunas;
  Recuperacao recuperacao;
  bool operator==(const DiagnosticoDaMaquina&) const = default;
};

// Compact text (no blanks between tokens), non-ASCII letters kept as UTF-8.
std::string escrever_diagnostico(const DiagnosticoDaMaquina& d);

// A finding with its cause, confidence and one-click fix following from the group and the id
// together (an id met in another group gets that group's defaults). Never fails.
AchadoDaMaquina correcao_do_achado(OrigemDoAchado origem, std::string id, std::string title, std::string measured,
                                   std::string advice, Severity severity, FixLocation fix_location);

// Where a finding goes in the recovery list; none for a passed one.
std::optional<PrioridadeDeRecuperacao> prioridade_do_achado(const AchadoDaMaquina& a);

// How directly the evidence was seen, weakest last: Declarado 0, Historico 1, Medido 2, Inferido 3.
int forca_da_confianca(Confianca c);

// The group's label shown for a check that could not be done.
std::string_view rotulo_da_origem(OrigemDoAchado o);

}  // namespace quelmo::diagnostico

// Every key present, in declaration order; a missing record or argument is null, an empty list [].
template <>
struct quelmo::json::Variantes<quelmo::diagnostico::OrigemDoAchado> {
  static constexpr std::array<std::string_view, 14> nomes{
      "Memoria", "Firmware", "Saude",   "Conflitos", "Prontidao",    "Gargalo",      "Termico",
      "Boot",    "Disco",    "Monitor", "ConfigDoJogo", "PlacaDeVideo", "Pressao", "Esgotamento"};
};
template <>
struct quelmo::json::Variantes<quelmo::diagnostico::CausaDoAchado> {
  static constexpr std::array<std::string_view, 6> nomes{"Memoria",      "Armazenamento", "Refrigeracao",
                                                         "Configuracao", "Conflito",      "Indefinida"};
};
template <>
struct quelmo::json::Variantes<quelmo::diagnostico::PrioridadeDeRecuperacao> {
  static constexpr std::array<std::string_view, 4> nomes{"P0", "P1", "P2", "P3"};
};
template <>
struct quelmo::json::Variantes<quelmo::diagnostico::Perdido> {
  static constexpr std::array<std::string_view, 3> nomes{"Sim", "Nao", "Incerto"};
};
template <>
struct quelmo::json::Descricao<quelmo::diagnostico::AcaoDeCorrecao> {
  using A = diagnostico::AcaoDeCorrecao;
  static inline const auto campos = std::tuple{
      campo("comando", &A::comando),
      campo("argumento", &A::argumento),
      campo("rotulo", &A::rotulo),
      campo("exige_admin", &A::exige_admin),
  };
};
template <>
struct quelmo::json::Descricao<quelmo::diagnostico::AchadoDaMaquina> {
  using A = diagnostico::AchadoDaMaquina;
  static inline const auto campos = std::tuple{
      campo("id", &A::id),
      campo("origem", &A::origem),
      campo("causa", &A::causa),
      campo("title", &A::title),
      campo("measured", &A::measured),
      campo("advice", &A::advice),
      campo("severity", &A::severity)
          .com(nullptr, [](const jogos::Severity& s) { return JsonOrdenado(jogos::serialize_severity(s)); }),
      campo("fix_location", &A::fix_location)
          .com(nullptr, [](const jogos::FixLocation& f) { return JsonOrdenado(jogos::serialize_fix_location(f)); }),
      campo("confianca", &A::confianca),
      campo("acao", &A::acao),
  };
};
template <>
struct quelmo::json::Descricao<quelmo::diagnostico::Lacuna> {
  using L = diagnostico::Lacuna;
  static inline const auto campos = std::tuple{
      campo("origem", &L::origem),
      campo("o_que", &L::o_que),
      campo("por_que", &L::por_que),
  };
};
template <>
struct quelmo::json::Descricao<quelmo::diagnostico::Recuperacao> {
  using R = diagnostico::Recuperacao;
  static inline const auto campos = std::tuple{
      campo("perdido", &R::perdido),
      campo("itens", &R::itens),  // [id, prioridade]
  };
};
template <>
struct quelmo::json::Descricao<quelmo::diagnostico::DiagnosticoDaMaquina> {
  using D = diagnostico::DiagnosticoDaMaquina;
  static inline const auto campos = std::tuple{
      campo("frase", &D::frase),
      campo("detalhe", &D::detalhe),
      campo("principal", &D::principal),
      campo("corroboracoes", &D::corroboracoes),
      campo("achados", &D::achados),
      campo("lacunas", &D::lacunas),
      campo("recuperacao", &D::recuperacao),
  };
};

