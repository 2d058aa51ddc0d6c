#pragma once
// The memory of finished stutter-cause tests (travadas_testadas.json, oldest first, at most 200),
// and the note it puts on an investigation's suspects: when each was tested and how it ended, and
// no second proposal of a test that already failed under the same driver and Windows build.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "base/versao.hpp"
#include "travadas/hipoteses.hpp"
#include "travadas/julgamento.hpp"

namespace quelmo::travadas {

inline constexpr std::string_view VERSAO_DO_QUELMO = base::VERSAO_DO_QUELMO;
inline constexpr std::size_t TESTES_GUARDADOS = 200;
inline constexpr std::string_view SEM_PASTA_DE_DADOS =
    "Sem a pasta de dados do usuário (APPDATA), o QUELMO não tem onde anotar o que muda: o teste não roda.";

struct Registro {
  std::uint64_t quando = 0;
  std::string jogo;
  std::string processo;
  DecisaoDoTeste decisao = DecisaoDoTeste::Invalido;
  std::optional<double> razao;
  std::optional<std::pair<double, double>> ic;
  std::uint64_t travadas_normal = 0;
  double minutos_normal = 0;
  std::uint64_t travadas_acalmado = 0;
  double minutos_acalmado = 0;
  std::optional<double> variacao_do_fps;
  std::string versao_do_quelmo;
  std::optional<std::string> driver;
  std::optional<std::string> windows;
  bool operator==(const Registro&) const = default;
};

// The data folder's travadas_testadas.json; none without an absolute data folder.
std::optional<std::string> caminho_dos_testes_de_travada();

// Missing file: empty. Errors: "não consegui ler a memória dos testes de travada (…)", "a memória dos
// testes de travada está ilegível (…)".
Resultado<std::vector<Registro>> ler_memoria_dos_testes(const std::string& caminho);

// The list as the investigation and the test use it. An unreadable file is set aside once, here,
// and the memory starts empty with the set-aside warning in `aviso`: otherwise every later test
// would be refused for good.
struct MemoriaLida {
  std::vector<Registro> testes;
  std::optional<std::string> aviso;
};
Resultado<MemoriaLida> ler_testes_de_travada();

// Appends one finished test (set aside first when unreadable, cut to the last 200), saved atomically.
// Success carries the set-aside warning, if any.
Resultado<std::optional<std::string>> anotar_teste_de_travada(const JulgamentoDoTeste& julgamento,
                                                              const std::string& jogo, const std::string& processo,
                                                              const std::optional<std::string>& driver,
                                                              const std::optional<std::string>& windows,
                                                              const std::string& caminho);

std::string texto_da_memoria(const std::vector<Registro>& lista);

// Notes earlier tests on the Processo entries and turns a failed test's repeat into a recommendation.
// `deslocamento_local_s` gives the machine's offset from UTC at a Unix instant.
void resumir_testes_anteriores(std::vector<AvaliacaoDeHipotese>& avaliacoes, const std::string& jogo,
                               const std::vector<Registro>& testes, const std::optional<std::string>& driver,
                               const std::optional<std::string>& windows);

// "dd/mm/aaaa" in local time, or "data desconhecida" outside the calendar.
std::string data_do_teste(std::uint64_t quando);

}  // namespace quelmo::travadas

// Described in memoria.cpp: a number that is not finite is written null.
template <>
struct quelmo::json::Leitura<quelmo::travadas::Registro> {
  static Resultado<travadas::Registro> ler(const Valor& v);
};
template <>
struct quelmo::json::Escrita<quelmo::travadas::Registro> {
  static JsonOrdenado escrever(const travadas::Registro& r);
};
