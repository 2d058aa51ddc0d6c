#pragma once
// The before/after lab: the player measures the running game a few times before a change and a few
// after it, and reads for five frame metrics whether the sides differ beyond their 95% intervals.
// The runs live in lab.json, so an experiment survives a restart.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "frame_boost/geracao.hpp"
#include "medicao/resumo_de_captura.hpp"

namespace quelmo::prova {

enum class LadoDoLab : std::uint8_t { Antes, Depois };
enum class ConfiancaDoLab : std::uint8_t { Alta, Media, SemDiferenca, Insuficiente };

struct RodadaDoLab {
  std::uint64_t quando = 0;
  double fps = 0;
  std::optional<double> low_1pct;
  double frametime_ms = 0;
  double p99_ms = 0;
  double engasgos_por_minuto = 0;
  bool com_geracao = false;
  bool operator==(const RodadaDoLab&) const = default;
};

struct Laboratorio {
  std::string jogo;
  std::string nome;
  std::vector<RodadaDoLab> antes;
  std::vector<RodadaDoLab> depois;
  bool operator==(const Laboratorio&) const = default;
};

struct LinhaDoVeredito {
  std::string metrica;
  std::optional<double> antes;
  std::optional<double> depois;
  std::optional<double> diferenca_pct;
  ConfiancaDoLab confianca = ConfiancaDoLab::Insuficiente;
  bool menor_e_melhor = false;
};

struct VereditoDoLab {
  std::string nome;
  std::uint64_t rodadas_antes = 0;
  std::uint64_t rodadas_depois = 0;
  std::uint64_t minimo_por_lado = 3;
  std::vector<LinhaDoVeredito> linhas;
  std::uint64_t descartadas = 0;
};

std::string caminho_do_lab();
// The empty lab when there is no file; an unreadable one is set aside once and reads as empty.
Laboratorio ler_lab();
Resultado<void> salvar_lab(const Laboratorio& lab);
std::string lab_no_arquivo(const Laboratorio& lab);
Resultado<Laboratorio> lab_do_texto(std::string_view texto);

LinhaDoVeredito comparar_linha_do_lab(std::string metrica, bool menor_e_melhor, const std::vector<double>& antes,
                                      const std::vector<double>& depois);
VereditoDoLab montar_veredito_do_lab(const Laboratorio& lab);

// The run a capture gives; `com_geracao`: frame generation was seen.
RodadaDoLab rodada_do_lab(const medicao::Resumo& resumo, std::uint64_t quando, bool com_geracao);
// Appends the run, starting over for another game or for a before-run after after-runs.
void acrescentar_ao_lab(Laboratorio& lab, const std::string& jogo, const std::string& nome, LadoDoLab lado,
                        const RodadaDoLab& rodada);

inline constexpr std::uint32_t SEGUNDOS_MINIMOS_DO_LAB = 10;
inline constexpr std::uint32_t SEGUNDOS_MAXIMOS_DO_LAB = 120;

// The whole measurement: find the game, capture, store, answer the new verdict. Blocking.
Resultado<VereditoDoLab> medir_para_o_lab(std::string_view processo, LadoDoLab lado, std::uint32_t segundos,
                                          const frame_boost::ConsultasDoGeradorProprio& gerador_proprio);

}  // namespace quelmo::prova

QUELMO_VARIANTES(quelmo::prova::LadoDoLab, "Antes", "Depois");
QUELMO_VARIANTES(quelmo::prova::ConfiancaDoLab, "Alta", "Media", "SemDiferenca", "Insuficiente");
QUELMO_DESCRICAO(quelmo::prova::RodadaDoLab) {
  static constexpr std::string_view nome = "struct Rodada";
  static inline const auto campos = std::tuple{
      campo("quando", &R::quando),
      campo("fps", &R::fps),
      campo("low_1pct", &R::low_1pct),
      campo("frametime_ms", &R::frametime_ms),
      campo("p99_ms", &R::p99_ms),
      campo("engasgos_por_minuto", &R::engasgos_por_minuto),
      campo("com_geracao", &R::com_geracao),
  };
};
QUELMO_DESCRICAO(quelmo::prova::Laboratorio) {
  static inline const auto campos = std::tuple{
      campo("jogo", &R::jogo),
      campo("nome", &R::nome),
      campo("antes", &R::antes),
      campo("depois", &R::depois),
  };
};
// The verdict is only written: the answer of the lab's commands.
QUELMO_DESCRICAO(quelmo::prova::LinhaDoVeredito) {
  static inline const auto campos = std::tuple{
      campo("metrica", &R::metrica),
      campo("antes", &R::antes),
      campo("depois", &R::depois),
      campo("diferenca_pct", &R::diferenca_pct),
      campo("confianca", &R::confianca),
      campo("menor_e_melhor", &R::menor_e_melhor),
  };
};
QUELMO_DESCRICAO(quelmo::prova::VereditoDoLab) {
  static inline const auto campos = std::tuple{
      campo("nome", &R::nome),
      campo("rodadas_antes", &R::rodadas_antes),
      campo("rodadas_depois", &R::rodadas_depois),
      campo("minimo_por_lado", &R::minimo_por_lado),
      campo("linhas", &R::linhas),
      campo("descartadas", &R::descartadas),
  };
};
