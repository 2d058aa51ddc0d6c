#pragma once
// The stutter-cause test's windows measured from the frames, and the judgement over them: stutter
// rates of both sides, their ratio with a group-sequential interval widened by over-dispersion, the
// paired change of frame rate and the decision. Pure computation.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "medicao/resumo_de_captura.hpp"

namespace quelmo::travadas {

enum class LadoDaJanela : std::uint8_t { Normal = 0, Acalmado = 1 };

enum class DecisaoDoTeste : std::uint8_t {
  Manter = 0,
  SemMelhoriaQueImporta = 1,
  SemMelhoriaConfiavel = 2,
  PiorouAsTravadas = 3,
  PiorouOFps = 4,
  Invalido = 5,
  Continuar = 6,
};

}  // namespace quelmo::travadas

template <>
struct quelmo::json::Variantes<quelmo::travadas::DecisaoDoTeste> {
  static constexpr std::array<std::string_view, 7> nomes{
      "Manter", "SemMelhoriaQueImporta", "SemMelhoriaConfiavel", "PiorouAsTravadas", "PiorouOFps", "Invalido", "Continuar"};
};
template <>
struct quelmo::json::Variantes<quelmo::travadas::LadoDaJanela> {
  static constexpr std::array<std::string_view, 2> nomes{"Normal", "Acalmado"};
};

namespace quelmo::travadas {

inline std::string_view nome_da_decisao(DecisaoDoTeste d) { return json::nome_da_variante(d); }
Resultado<DecisaoDoTeste> decisao_pelo_nome(std::string_view nome);
inline std::string_view nome_do_lado_da_janela(LadoDaJanela l) { return json::nome_da_variante(l); }
// A number that is not finite is written null, as JSON has no word for it; so is either end of an interval.
json::JsonOrdenado real_finito(const double& x);
json::JsonOrdenado intervalo_finito(const std::pair<double, double>& ic);
Resultado<std::pair<double, double>> ler_intervalo(const json::Valor& v);

struct JanelaPlanejada {
  std::int64_t inicio_qpc = 0;
  std::int64_t fim_qpc = 0;
  LadoDaJanela lado = LadoDaJanela::Normal;
};

struct JanelaMedida {
  LadoDaJanela lado = LadoDaJanela::Normal;
  std::uint64_t travadas = 0;
  double minutos = 0;
  std::optional<double> fps;
  bool valida = false;
  std::optional<std::string> motivo;
};

struct JulgamentoDoTeste {
  std::vector<JanelaMedida> janelas;
  std::uint64_t travadas_normal = 0;
  double minutos_normal = 0;
  std::uint64_t travadas_acalmado = 0;
  double minutos_acalmado = 0;
  std::optional<double> razao;
  std::optional<std::pair<double, double>> ic;
  double dispersao = 1;
  std::optional<double> variacao_do_fps;
  DecisaoDoTeste decisao = DecisaoDoTeste::Invalido;
  std::string frase;
};

std::vector<JanelaMedida> medir_janela_do_teste(std::span<const medicao::QuadroDoJogo> quadros,
                                                std::span<const JanelaPlanejada> janelas, std::int64_t frequencia);

// `etapa` 0 counts as 1, above 3 as 3.
JulgamentoDoTeste julgar_teste_da_travada(std::span<const JanelaMedida> janelas, std::string_view processo,
                                          unsigned etapa);


}  // namespace quelmo::travadas

template <>
struct quelmo::json::Descricao<quelmo::travadas::JanelaMedida> {
  using J = travadas::JanelaMedida;
  static constexpr std::string_view nome = "struct JanelaMedida";
  static inline const auto campos = std::tuple{
      campo("lado", &J::lado),
      campo("travadas", &J::travadas),
      campo("minutos", &J::minutos).com(&Leitura<double>::ler, &travadas::real_finito),
      campo("fps", &J::fps).com(&Leitura<double>::ler, &travadas::real_finito),
      campo("valida", &J::valida),
      campo("motivo", &J::motivo),
  };
};
template <>
struct quelmo::json::Descricao<quelmo::travadas::JulgamentoDoTeste> {
  using J = travadas::JulgamentoDoTeste;
  static constexpr std::string_view nome = "struct JulgamentoDoTeste";
  static inline const auto campos = std::tuple{
      campo("janelas", &J::janelas),
      campo("travadas_normal", &J::travadas_normal),
      campo("minutos_normal", &J::minutos_normal).com(&Leitura<double>::ler, &travadas::real_finito),
      campo("travadas_acalmado", &J::travadas_acalmado),
      campo("minutos_acalmado", &J::minutos_acalmado).com(&Leitura<double>::ler, &travadas::real_finito),
      campo("razao", &J::razao).com(&Leitura<double>::ler, &travadas::real_finito),
      campo("ic", &J::ic).com(&travadas::ler_intervalo, &travadas::intervalo_finito),
      campo("dispersao", &J::dispersao).com(&Leitura<double>::ler, &travadas::real_finito),
      campo("variacao_do_fps", &J::variacao_do_fps).com(&Leitura<double>::ler, &travadas::real_finito),
      campo("decisao", &J::decisao),
      campo("frase", &J::frase),
  };
};
