#pragma once
// The A/B proof record shared by the alternating power-plan proof and the Turbo proof: one finished
// proof and its measured rounds, their JSON forms (compact in answers, indented in files, every key
// written), the measurement of one round and the share text. Kept here, below both runners.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "frame_boost/geracao.hpp"
#include "medicao/estatistica.hpp"
#include "medicao/resumo_de_quadros.hpp"

namespace quelmo::turbo {

enum class LadoDaRodada : std::uint8_t { SemQuelmo, ComQuelmo };
enum class DesfechoDaProva : std::uint8_t { Ganhou, Piorou, Indistinguivel, SemComparacaoJusta };
using frame_boost::GeracaoVista;

struct Rodada {
  LadoDaRodada lado = LadoDaRodada::SemQuelmo;
  double fps_do_jogo = 0;
  std::optional<double> low_1pct;
  std::optional<double> fps_exibido;  // PresentMon rounds only
  std::uint64_t quadros = 0;
  std::optional<GeracaoVista> geracao;
  std::optional<std::string> configuracao_do_jogo;
  bool pelo_presentmon = false;
  bool operator==(const Rodada&) const = default;
};

// `Resultado` of the proofs (the name is taken by the failure-or-value type here).
struct ResultadoDaProva {
  std::string jogo;
  std::uint64_t quando = 0;
  std::uint64_t segundos_por_rodada = 0;
  std::vector<Rodada> rodadas;
  std::optional<medicao::repeticoes::Resumo> fps_sem;
  std::optional<medicao::repeticoes::Resumo> fps_com;
  std::optional<medicao::repeticoes::Resumo> low_sem;
  std::optional<medicao::repeticoes::Resumo> low_com;
  std::optional<medicao::repeticoes::Diferenca> diferenca_fps;
  std::optional<medicao::repeticoes::Diferenca> diferenca_low;
  DesfechoDaProva desfecho = DesfechoDaProva::Indistinguivel;
  std::string leitura;
  bool contra_o_equilibrado = false;
  bool ficou_com_quelmo = false;
  std::optional<std::string> falha_ao_desfazer;
  bool operator==(const ResultadoDaProva&) const = default;
};

// A round's generation: its name, or absent.
Resultado<GeracaoVista> ler_geracao_da_rodada(const json::Valor& v);
json::JsonOrdenado escrever_geracao_da_rodada(const GeracaoVista& g);
// The file form: indented with two spaces.
std::string resultado_da_prova_no_arquivo(const ResultadoDaProva& r);
// Keys in any order; missing optional fields read as absent; a missing required one refuses.
Resultado<ResultadoDaProva> ler_resultado_da_prova(std::string_view texto);
// The form the console reads: the stored fields and `titulo`, the name a player knows the game by
// (jogos::titulo_do_jogo of `jogo`, which stays the process).
json::JsonOrdenado resultado_da_prova_para_a_pagina(const ResultadoDaProva& r);

// The round from a PresentMon capture, or else from the old channel's frame summary (the 1% low only
// from 1000 frame times). `geracao` is what was seen running.
Rodada rodada_do_presentmon(LadoDaRodada lado, const medicao::Resumo& resumo, GeracaoVista geracao);
Rodada rodada_do_canal_antigo(LadoDaRodada lado, const medicao::ResumoDeQuadros& quadros, std::uint64_t segundos,
                              GeracaoVista geracao);

// One round: the game's settings fingerprint, then PresentMon, then the old channel when PresentMon
// fails (logged at WARN). Blocking for the capture.
Resultado<Rodada> medir_rodada_da_prova(std::uint32_t pid, std::string_view executavel, LadoDaRodada lado,
                                        std::uint64_t segundos, const frame_boost::ConsultasDoGeradorProprio& gerador_proprio);

// The share text's labels: the two sides, then the sentences for a proof that got worse and was
// undone, and one where the undo failed.
struct RotulosDoVeredito {
  std::string sem;
  std::string com;
  std::string piorou_desfeito;
  std::string piorou_sem_desfazer;
};

// Why there is no share text: 0 no proof, 1 no fair comparison, 2 a side without a margin.
using TextoOuMotivo = std::expected<std::string, int>;
TextoOuMotivo montar_veredito_da_prova(const std::optional<ResultadoDaProva>& r, const RotulosDoVeredito& rotulos,
                                       const std::optional<std::string>& processador,
                                       const std::optional<std::string>& placa, std::string_view data);

// The proof's day in local time, "07/03/2025"; empty when out of range.
std::string data_da_prova(std::uint64_t quando);
// ProcessorNameString of the first processor, when it is text.
std::optional<std::string> nome_do_processador_da_prova();
// A text from outside for the share text: control characters dropped, at most 200 code points.
std::string texto_de_fora_para_compartilhar(std::string_view t);

// A side written as "140 ± 2": the mean without decimals, the margin rounded up (one decimal below 1),
// decimal commas.
std::string lado_para_compartilhar(const medicao::repeticoes::Resumo& r);

}  // namespace quelmo::turbo

QUELMO_VARIANTES_ESPERADO(quelmo::turbo::LadoDaRodada, "a variant name", "SemQuelmo", "ComQuelmo");
QUELMO_VARIANTES_ESPERADO(quelmo::turbo::DesfechoDaProva, "a variant name",
    "Ganhou", "Piorou", "Indistinguivel", "SemComparacaoJusta");
QUELMO_DESCRICAO(quelmo::turbo::Rodada) {
  static inline const auto campos = std::tuple{
      campo("lado", &R::lado),
      campo("fps_do_jogo", &R::fps_do_jogo),
      campo("low_1pct", &R::low_1pct),
      campo("fps_exibido", &R::fps_exibido),
      campo("quadros", &R::quadros),
      campo("geracao", &R::geracao).com(&turbo::ler_geracao_da_rodada, &turbo::escrever_geracao_da_rodada),
      campo("configuracao_do_jogo", &R::configuracao_do_jogo),
      campo("pelo_presentmon", &R::pelo_presentmon),
  };
};
QUELMO_DESCRICAO(quelmo::turbo::ResultadoDaProva) {
  using Resumo = medicao::repeticoes::Resumo;
  using Diferenca = medicao::repeticoes::Diferenca;
  static constexpr std::string_view nome = "struct Resultado";
  static constexpr bool recusar_array = true;
  static inline const auto campos = std::tuple{
      campo("jogo", &R::jogo),
      campo("quando", &R::quando),
      campo("segundos_por_rodada", &R::segundos_por_rodada),
      campo("rodadas", &R::rodadas),
      campo("fps_sem", &R::fps_sem),
      campo("fps_com", &R::fps_com),
      campo("low_sem", &R::low_sem),
      campo("low_com", &R::low_com),
      campo("diferenca_fps", &R::diferenca_fps),
      campo("diferenca_low", &R::diferenca_low),
      campo("desfecho", &R::desfecho),
      campo("leitura", &R::leitura),
      campo("contra_o_equilibrado", &R::contra_o_equilibrado),
      campo("ficou_com_quelmo", &R::ficou_com_quelmo),
      campo("falha_ao_desfazer", &R::falha_ao_desfazer),
  };
};

namespace quelmo::turbo {
inline std::string_view nome_do_lado(LadoDaRodada l) { return json::nome_da_variante(l); }
inline std::string_view nome_do_desfecho(DesfechoDaProva d) { return json::nome_da_variante(d); }
}  // namespace quelmo::turbo
