#include "app/comandos.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "app/registro_de_comandos.hpp"

namespace quelmo::app {

ArgumentosDoComando::ArgumentosDoComando(std::string_view comando, const nlohmann::json& objeto)
    : comando_(comando), objeto_(objeto) {}

namespace {
// Rows are kept by (length, name), so a lookup only ever compares names of the caller's length.
bool antes(std::string_view a, std::string_view b) { return a.size() != b.size() ? a.size() < b.size() : a < b; }
}  // namespace

void TabelaDeComandos::registrar(LinhaDeComando linha) {
  auto it = std::lower_bound(linhas_.begin(), linhas_.end(), linha.nome,
                             [](const LinhaDeComando& l, const std::string& n) { return antes(l.nome, n); });
  if (it != linhas_.end() && it->nome == linha.nome) {
    // Two rows with one name is a wiring fault of the build, not something to serve around.
    std::fprintf(stderr, "comando registrado duas vezes: %s\n", linha.nome.c_str());
    std::abort();
  }
  linhas_.insert(it, std::move(linha));
}

const LinhaDeComando* TabelaDeComandos::achar(std::string_view nome) const {
  if (nome.size() < 5 || nome.size() > 36) return nullptr;
  auto it = std::lower_bound(linhas_.begin(), linhas_.end(), nome,
                             [](const LinhaDeComando& l, std::string_view n) { return antes(l.nome, n); });
  if (it != linhas_.end() && it->nome == nome) return &*it;
  return nullptr;
}

const TabelaDeComandos& tabela_de_comandos() {
  static const TabelaDeComandos tabela = [] {
    TabelaDeComandos t;
    registrar_comandos_do_app(t);
    registrar_comandos_de_ajustes(t);
    registrar_comandos_de_aplicar_ajustes(t);
    registrar_comandos_de_mudancas(t);
    registrar_comandos_de_hardware(t);
    registrar_comandos_de_jogos(t);
    registrar_comandos_de_arquivos_de_jogos(t);
    registrar_comandos_de_biblioteca(t);
    registrar_comandos_de_medicao(t);
    registrar_comandos_de_otimizacao(t);
    registrar_comandos_de_catalogo_de_mudancas(t);
    registrar_comandos_de_modo_jogo(t);
    registrar_comandos_de_troca_de_hz(t);
    registrar_comandos_de_monitores(t);
    registrar_comandos_de_placa_e_memoria(t);
    registrar_comandos_de_bios(t);
    registrar_comandos_de_prova(t);
    registrar_comandos_de_provas(t);
    registrar_comandos_de_monitor(t);
    registrar_comandos_de_retratos(t);
    registrar_comandos_do_fivem(t);
    registrar_comandos_de_explicacao(t);
    registrar_comandos_de_desempenho(t);
    registrar_comandos_do_driver(t);
    registrar_comandos_de_energia(t);
    registrar_comandos_de_energia_de_jogo(t);
    registrar_comandos_de_calibracao(t);
    registrar_comandos_de_passos_de_energia(t);
    registrar_comandos_do_gerador(t);
    registrar_comandos_de_nucleos(t);
    registrar_comandos_do_turbo(t);
    registrar_comandos_de_cores(t);
    registrar_comandos_de_framegen(t);
    registrar_comandos_do_frame_boost(t);
    registrar_comandos_de_rede(t);
    registrar_comandos_de_ajudas_de_rede(t);
    registrar_comandos_de_testes_de_rede(t);
    registrar_comandos_de_suporte(t);
    registrar_comandos_de_diagnostico(t);
    registrar_comandos_de_relatorio(t);
    registrar_comandos_de_latencia(t);
    registrar_comandos_de_travadas(t);
    registrar_comandos_de_manutencao(t);
    registrar_comandos_do_overlay(t);
    registrar_comandos_da_comunidade(t);
    return t;
  }();
  return tabela;
}

}  // namespace quelmo::app
