/*
 * Seeds a simulated PC with match records and change history, then runs a command by name through
 * the app's own command table. Records are built as raw JSON text and written to the data folder,
 * while applied changes go straight into the in-memory history of estado_. A case seeds first and
 * calls chamar afterwards, so the handler finds both in place. The machine is built before the
 * state and outlives it.
 */
#pragma once
// The proof commands called as the page calls them, over a simulated PC with medicoes.json and the
// change history laid down by the case.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "ajustes/ambiente_de_leitura.hpp"
#include "base/textos.hpp"
#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::teste {

struct PartidaGravada {
  std::string jogo = "cs2.exe";
  double fps = 100;
  double low = 50;
  // An empty list and no list are different records: the first is written as [], the second as
  // null, and mudancas_aplicadas is 0 for both.
  std::optional<std::vector<std::string>> aplicadas = std::vector<std::string>{};
  std::string driver;  // empty: no "ambiente"
  std::uint64_t quando = 1'000;
  bool confiavel = true;
};

// One stored record with every key the writer puts (24), the unused ones null.
inline std::string registro_de_partida(const PartidaGravada& p) {
  const std::string ambiente =
      p.driver.empty() ? "null"
                       : fmt::format(R"({{"driver":"{}","windows":"26100.2605","placa":null,"bios":null,"quelmo":null}})",
                                     p.driver);
  // jogo and driver go into the text as they are, so they must need no JSON escaping; the ids in
  // aplicadas are escaped by dump.
  return fmt::format(
      R"({{"jogo":"{}","quando":{},"fps":{},"low_1pct":{},"engasgos_por_minuto":0.5,"segundos":600.0,)"
      R"("confiavel":{},"mudancas_aplicadas":{},"ambiente":{},"frametime_medio_ms":null,"frametime_p95_ms":null,)"
      R"("frametime_p99_ms":null,"placa":null,"cpu_uso_pct":null,"gpu_uso_pct":null,"trancos_com_disco_pct":null,)"
      R"("trancos_medidos":null,"governador":null,"geracao":"NenhumaVisivel","presentmon":null,"quadros":null,)"
      R"("configuracao_do_jogo":null,"versao_do_formato":1,"eventos":null,"aplicadas":{},"pid":null}})",
      p.jogo, p.quando, p.fps, p.low, p.confiavel, p.aplicadas ? p.aplicadas->size() : 0, ambiente,
      p.aplicadas ? nlohmann::json(*p.aplicadas).dump() : "null");
}

class ComandoDeProva : public ::testing::Test {
 protected:
  explicit ComandoDeProva(MaquinaDeTeste m = MaquinaDeTeste("desktop-gamer")) : pc_(std::move(m)) {}

  Resultado<nlohmann::ordered_json> chamar(const std::string& nome, nlohmann::json args = nlohmann::json::object()) {
    const app::LinhaDeComando* linha = app::tabela_de_comandos().achar(nome);
    // An unknown name comes back as an ordinary error, so the case fails with the command's name
    // instead of dereferencing null.
    if (!linha) return std::unexpected("sem a linha " + nome);
    app::ArgumentosDoComando a(nome, args);
    app::ContextoDoComando c{estado_, nullptr, a, *estado_.execucao};
    return linha->tratador(c);
  }
  void gravar_medicoes(const std::vector<PartidaGravada>& partidas) {
    std::string texto = "[";
    // The comma goes before every record but the first, so an empty list still gives a valid "[]".
    for (std::size_t i = 0; i < partidas.size(); ++i) texto += (i ? "," : "") + registro_de_partida(partidas[i]);
    gravar("medicoes.json", texto + "]");
  }
  void gravar(const std::string& nome, const std::string& texto) {
    const std::string pasta = base::obter_pasta_de_dados();
    // A failed ASSERT in a helper leaves only the helper; the case itself goes on with the failure
    // recorded.
    ASSERT_TRUE(so::arquivos().criar_pastas(pasta));
    ASSERT_TRUE(so::arquivos().escrever(base::juntar_caminho(pasta, nome), texto));
  }
  void aplicar(const std::vector<std::string>& ids) {
    for (const auto& id : ids) {
      auto e = entrada(id);
      // 500 is earlier than PartidaGravada's default quando of 1000, so these changes come before
      // a match left at its default time.
      e.timestamp = 500;
      estado_.historico.valor.entradas.push_back(e);
    }
  }

  // Declared before estado_, so the simulated machine is in place when AppState is built.
  PcDeLeitura pc_;
  app::AppState estado_;
};

}  // namespace quelmo::teste
