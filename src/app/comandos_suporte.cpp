#include <nlohmann/json.hpp>

#include "app/comandos.hpp"
#include "app/pagina.hpp"
#include "app/registro_de_comandos.hpp"
#include "app/sessao.hpp"
#include "relatorios/suporte.hpp"

namespace quelmo::app {
namespace {

// Never an error: every source that cannot be read shows up inside the text.
Resultado<json::JsonOrdenado> relatorio_de_suporte(ContextoDoComando&) {
  const auto seguro = modo_seguro();
  relatorios::EstadoDaCasca casca;
  casca.abertura_ms = abertura_da_pagina().tempo_de_abertura();
  casca.quedas_seguidas = seguro.value("quedas_seguidas", std::uint32_t{0});
  casca.modo_seguro = seguro.value("ativo", false);
  return json::JsonOrdenado(relatorios::texto_do_suporte(relatorios::montar_dados_do_suporte(casca)));
}

}  // namespace

void registrar_comandos_de_suporte(TabelaDeComandos& t) {
  t.registrar(LinhaDeComando{"relatorio_de_suporte", 21, Forma::SincronoValorOuErro, {}, relatorio_de_suporte});
}

}  // namespace quelmo::app
