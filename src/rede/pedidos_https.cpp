#include "rede/pedidos_https.hpp"

#include "acesso/resumo_do_sistema.hpp"

namespace quelmo::rede {

so::PedidoHttps pedido_da_rede(std::string verbo, std::string endereco, so::Duracao limite, std::size_t teto) {
  so::PedidoHttps p;
  p.verbo = std::move(verbo);
  p.endereco = std::move(endereco);
  p.cabecalhos = {{"User-Agent", "QUELMO/" + std::string(acesso::VERSAO_DO_QUELMO)}};
  p.limite = limite;
  p.limite_do_corpo = teto;
  p.redirecionamentos = so::Redirecionamentos::Nenhum;
  return p;
}

std::string_view host_do_teste_de_velocidade() { return QUELMO_HOST_DO_TESTE_DE_VELOCIDADE; }

}  // namespace quelmo::rede
