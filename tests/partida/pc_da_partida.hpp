#pragma once
// A simulated PC for the match pipeline: the change commands' fixture (history, fault rules, log)
// with the game-mode state emptied around each case, the pipeline's files by name, and records made
// in code.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ajustes/comandos_de_mudancas.hpp"
#include "partida/arquivos_da_partida.hpp"
#include "partida/governador.hpp"
#include "partida/medicoes.hpp"
#include "simulado/maquina/maquina.hpp"
#include "so/pastas.hpp"

namespace quelmo::teste {

class PcDaPartida : public ComandosDeMudancas {
 protected:
  explicit PcDaPartida(MaquinaDeTeste m = MaquinaDeTeste("windows11-de-fabrica")) : ComandosDeMudancas(std::move(m)) {}

  static std::string caminho(std::string_view nome) { return partida::na_pasta_de_dados(nome); }
  void gravar(std::string_view nome, std::string_view texto) {
    ASSERT_TRUE(so::arquivos().criar_pastas(base::obter_pasta_de_dados()));
    ASSERT_TRUE(so::arquivos().escrever(caminho(nome), texto));
  }
  std::optional<std::string> ler_arquivo(std::string_view nome) {
    auto t = so::arquivos().ler(caminho(nome));
    return t ? std::optional<std::string>(*t) : std::nullopt;
  }
  // Names in the data folder that begin with `prefixo`.
  std::vector<std::string> na_pasta_comecando(std::string_view prefixo) {
    std::vector<std::string> r;
    if (auto l = so::arquivos().listar(base::obter_pasta_de_dados()))
      for (const auto& e : *l)
        if (e.nome.starts_with(prefixo)) r.push_back(e.nome);
    return r;
  }
  bool no_log(std::string_view linha) {
    for (const auto& l : log())
      if (l == linha) return true;
    return false;
  }
  bool no_log_comecando(std::string_view inicio) {
    for (const auto& l : log())
      if (l.starts_with(inicio)) return true;
    return false;
  }
  void sem_falhas() {
    ASSERT_TRUE(pc_.maquina->anotar([](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.falhas.clear();
      return {};
    }));
  }
};

// A reliable match of `jogo` measured at `quando`, without frame generation or a PresentMon summary.
inline partida::MedicaoAutomatica partida_de(std::string jogo, std::uint64_t quando, double fps, double low = 0,
                                              double engasgos = 0, bool confiavel = true) {
  partida::MedicaoAutomatica m;
  m.jogo = std::move(jogo);
  m.quando = quando;
  m.fps = fps;
  m.low_1pct = low == 0 ? fps * 0.8 : low;
  m.engasgos_por_minuto = engasgos;
  m.segundos = 20;
  m.confiavel = confiavel;
  m.geracao = partida::GeracaoVista::NenhumaVisivel;
  m.versao_do_formato = 1;
  return m;
}

}  // namespace quelmo::teste
