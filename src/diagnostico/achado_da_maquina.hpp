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
QUELMO_VARIANTES(quelmo::diagnostico::OrigemDoAchado,
    "Memoria", "Firmware", "Saude", "Conflitos", "Prontidao", "Gargalo", "Termico", "Boot", "Disco", "Monitor",
    "ConfigDoJogo", "PlacaDeVideo", "Pressao", "Esgotamento");
QUELMO_VARIANTES(quelmo::diagnostico::CausaDoAchado,
    "Memoria", "Armazenamento", "Refrigeracao", "Configuracao", "Conflito", "Indefinida");
QUELMO_VARIANTES(quelmo::diagnostico::PrioridadeDeRecuperacao, "P0", "P1", "P2", "P3");
QUELMO_VARIANTES(quelmo::diagnostico::Perdido, "Sim", "Nao", "Incerto");
QUELMO_DESCRICAO(quelmo::diagnostico::AcaoDeCorrecao) {
  static inline const auto campos = std::tuple{
      campo("comando", &R::comando),
      campo("argumento", &R::argumento),
      campo("rotulo", &R::rotulo),
      campo("exige_admin", &R::exige_admin),
  };
};
QUELMO_DESCRICAO(quelmo::diagnostico::AchadoDaMaquina) {
  static inline const auto campos = std::tuple{
      campo("id", &R::id),
      campo("origem", &R::origem),
      campo("causa", &R::causa),
      campo("title", &R::title),
      campo("measured", &R::measured),
      campo("advice", &R::advice),
      campo("severity", &R::severity)
          .com(nullptr, [](const jogos::Severity& s) { return JsonOrdenado(jogos::serialize_severity(s)); }),
      campo("fix_location", &R::fix_location)
          .com(nullptr, [](const jogos::FixLocation& f) { return JsonOrdenado(jogos::serialize_fix_location(f)); }),
      campo("confianca", &R::confianca),
      campo("acao", &R::acao),
  };
};
QUELMO_DESCRICAO(quelmo::diagnostico::Lacuna) {
  static inline const auto campos = std::tuple{
      campo("origem", &R::origem),
      campo("o_que", &R::o_que),
      campo("por_que", &R::por_que),
  };
};
QUELMO_DESCRICAO(quelmo::diagnostico::Recuperacao) {
  static inline const auto campos = std::tuple{
      campo("perdido", &R::perdido),
      campo("itens", &R::itens),  // [id, prioridade]
  };
};
QUELMO_DESCRICAO(quelmo::diagnostico::DiagnosticoDaMaquina) {
  static inline const auto campos = std::tuple{
      campo("frase", &R::frase),
      campo("detalhe", &R::detalhe),
      campo("principal", &R::principal),
      campo("corroboracoes", &R::corroboracoes),
      campo("achados", &R::achados),
      campo("lacunas", &R::lacunas),
      campo("recuperacao", &R::recuperacao),
  };
};

