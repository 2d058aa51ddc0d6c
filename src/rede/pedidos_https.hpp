#pragma once
// The network tests' HTTPS requests: the product's User-Agent, a time limit from connecting to the last
// byte and a body cap, no redirect followed. The outside hosts they reach are build settings.
#include <cstddef>
#include <string>
#include <string_view>

#include "so/https.hpp"

namespace quelmo::rede {

so::PedidoHttps pedido_da_rede(std::string verbo, std::string endereco, so::Duracao limite, std::size_t teto);

std::string_view host_do_teste_de_velocidade();

}  // namespace quelmo::rede
