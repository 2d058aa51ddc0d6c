#pragma once
// rota-historico.json: one record per route test, oldest first, at most 400, compact JSON in the data
// folder. The network history reads it; every route test appends to it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/json_opcional.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "so/rede.hpp"

namespace quelmo::rede {

inline constexpr std::size_t MAXIMO_DE_REGISTROS_DA_ROTA = 400;

// The segment of the route a hop lies in; stored by these names.
enum class TrechoDaRota { casa, tunel, operadora, internet, caminho, servidor, sem_resposta };
enum class VereditoDaRota { limpa, variacao, perda, servidor_nao_responde, nao_mediu };

std::string_view nome_do_trecho(TrechoDaRota t);

struct RegistroDaRota {
  std::int64_t quando = 0;          // Unix seconds, UTC
  std::uint8_t hora = 0;            // local
  std::uint8_t dia_da_semana = 0;   // local, 0 = Sunday
  std::string destino;
  bool do_jogo = false;
  bool chegou = false;
  std::optional<std::uint32_t> mediana_ms;  // at the last hop that answered
  std::optional<double> jitter_ms;
  double perda_pct = 0;
  VereditoDaRota veredito = VereditoDaRota::nao_mediu;
  std::optional<TrechoDaRota> trecho;  // only for variacao and perda
  std::optional<std::uint8_t> salto;
  std::optional<std::string> operadora;
};

// What a finished route test hands to the history.
struct SaltoMedido {
  std::uint32_t respondidos = 0;
  std::optional<std::uint32_t> mediana_ms;
  std::optional<double> jitter_ms;
  double perda_pct = 0;
  TrechoDaRota trecho = TrechoDaRota::sem_resposta;
  std::optional<std::string> operadora;
  std::uint8_t numero = 0;  // the TTL
  std::optional<so::EnderecoIp> endereco;
  std::uint32_t enviados = 0;
  std::optional<std::uint32_t> melhor_ms;
  std::optional<std::uint32_t> pior_ms;
  std::optional<std::uint32_t> asn;
};

struct VereditoDoTeste {
  enum class Tipo { Limpa, Problema, ServidorNaoResponde, NaoMediu };
  Tipo tipo = Tipo::NaoMediu;
  bool de_perda = false;  // Problema: loss, else variation
  TrechoDaRota trecho = TrechoDaRota::sem_resposta;
  std::optional<std::uint8_t> salto;  // Problema: where it starts; ServidorNaoResponde: the last hop that answered
  std::optional<std::string> operadora;
  double tamanho = 0;  // Problema: percent lost, or ms of jitter, at the last hop that answered
};

struct ResultadoDaRota {
  so::EnderecoIp destino;
  bool chegou = false;
  std::vector<SaltoMedido> saltos;  // route order
  VereditoDoTeste veredito;
  std::string frase;
  std::optional<std::string> observacao;
  std::optional<std::string> atribuicao;
};

// An address as its text; a verdict with the fields its kind has.
Resultado<so::EnderecoIp> ler_endereco(const json::Valor& v);
json::JsonOrdenado escrever_endereco(const so::EnderecoIp& e);
Resultado<VereditoDoTeste> ler_veredito(const json::Valor& v);
json::JsonOrdenado escrever_veredito(const VereditoDoTeste& v);

std::string caminho_do_historico_da_rota();

// A missing file is an empty history. Texts: "não consegui ler o histórico da rede: ..." and
// "o histórico da rede está ilegível: ...".
Resultado<std::vector<RegistroDaRota>> ler_historico_da_rota(const std::string& caminho);

// The file's exact form: a compact array, keys in record order.
Resultado<void> escrever_registros_da_rota(const std::vector<RegistroDaRota>& registros, std::string& saida);
void escrever_trecho(TrechoDaRota t, std::string& saida);

// Pure: the record of a test finished at `quando_s` (UTC) with the local zone `deslocamento_s` east of UTC.
RegistroDaRota registro_do_teste(const ResultadoDaRota& r, bool do_jogo, std::int64_t quando_s, std::int32_t deslocamento_s);

// Builds the record now and appends it, keeping the newest 400. An unreadable file is set aside (WARN
// line with its new name) and a new history begins. Callers answer the same whatever this gives; the
// text is for the log and for tests.
Resultado<void> anotar_rota_no_historico(const ResultadoDaRota& r, bool do_jogo);

}  // namespace quelmo::rede

QUELMO_VARIANTES(quelmo::rede::TrechoDaRota,
    "casa", "tunel", "operadora", "internet", "caminho", "servidor", "sem_resposta");
QUELMO_VARIANTES(quelmo::rede::VereditoDaRota, "limpa", "variacao", "perda", "servidor_nao_responde", "nao_mediu");
// One record, keys in order: the file's and the network history's form.
QUELMO_DESCRICAO(quelmo::rede::RegistroDaRota) {
  static inline const auto campos = std::tuple{
      campo("quando", &R::quando),
      campo("hora", &R::hora),
      campo("dia_da_semana", &R::dia_da_semana),
      campo("destino", &R::destino),
      campo("do_jogo", &R::do_jogo),
      campo("chegou", &R::chegou),
      campo("mediana_ms", &R::mediana_ms),
      campo("jitter_ms", &R::jitter_ms),
      campo("perda_pct", &R::perda_pct),
      campo("veredito", &R::veredito),
      campo("trecho", &R::trecho),
      campo("salto", &R::salto),
      campo("operadora", &R::operadora),
  };
};
QUELMO_VARIANTES(quelmo::rede::VereditoDoTeste::Tipo, "limpa", "problema", "servidor_nao_responde", "nao_mediu");
QUELMO_DESCRICAO(quelmo::rede::SaltoMedido) {
  static inline const auto campos = std::tuple{
      campo("numero", &R::numero),
      campo("endereco", &R::endereco).com(rede::ler_endereco, rede::escrever_endereco),
      campo("enviados", &R::enviados),
      campo("respondidos", &R::respondidos),
      campo("perda_pct", &R::perda_pct).com(nullptr, json::finito_ou_nulo),
      campo("melhor_ms", &R::melhor_ms),
      campo("mediana_ms", &R::mediana_ms),
      campo("pior_ms", &R::pior_ms),
      campo("jitter_ms", &R::jitter_ms).com(nullptr, json::finito_ou_nulo),
      campo("trecho", &R::trecho),
      campo("asn", &R::asn),
      campo("operadora", &R::operadora),
  };
};
QUELMO_DESCRICAO(quelmo::rede::ResultadoDaRota) {
  static inline const auto campos = std::tuple{
      campo("destino", &R::destino).com(rede::ler_endereco, rede::escrever_endereco),
      campo("chegou", &R::chegou),
      campo("saltos", &R::saltos),
      campo("veredito", &R::veredito).com(rede::ler_veredito, rede::escrever_veredito),
      campo("frase", &R::frase),
      campo("observacao", &R::observacao),
      campo("atribuicao", &R::atribuicao),
  };
};
