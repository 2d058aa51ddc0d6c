#pragma once
// The one way this program talks to the outside: a client with a time limit, a body cap, the product's
// User-Agent and Accept "*/*", over the seam's HTTPS client (certificate and name always verified).
// The back end's calls share `cliente_do_servidor` and the refusal texts; the published configuration
// and the release check build their own with `montar_cliente`.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/resultado.hpp"
#include "base/versao.hpp"
#include "so/https.hpp"

namespace quelmo::comunidade {

inline constexpr std::string_view USER_AGENT = "QUELMO/" QUELMO_VERSAO;
inline constexpr std::string_view TEXTO_SEM_PREPARO = "Não consegui preparar a conexão.";
inline constexpr std::string_view TEXTO_SEM_CONTATO = "Não consegui falar com o servidor do QUELMO agora.";
inline constexpr std::string_view TEXTO_MUITOS_PEDIDOS = "Muitos pedidos seguidos. Espere um minuto.";
inline constexpr std::string_view TEXTO_BACKUP_GRANDE = "O backup passou do tamanho que a nuvem guarda.";
inline constexpr std::string_view TEXTO_SEM_BACKUP = "Ainda não há backup seu na nuvem.";

// The build's settings: the back end's https origin (no trailing slash) and the other hosts reached.
std::string_view endereco_do_servidor();
std::string_view host_dos_arquivos();
std::string_view host_da_api_de_versoes();
std::string_view host_das_paginas_de_versoes();
std::string_view prefixo_do_convite();
bool build_oficial();

using Pares = std::vector<std::pair<std::string, std::string>>;

// application/x-www-form-urlencoded, pairs in the order given: letters, digits and "*-._" as they are,
// a blank as "+", every other byte as %XX.
std::string codificar_consulta(const Pares& pares);

class ClienteDoQuelmo {
 public:
  ClienteDoQuelmo(std::shared_ptr<so::ClienteHttps> https, so::Duracao limite, std::size_t limite_do_corpo,
                  so::Redirecionamentos redirecionamentos);

  // `extras` replace the client's own headers of the same name (Accept), never add a second one.
  so::ResultadoHttps get(std::string endereco, const Pares& extras = {}) const;
  // A compact JSON body, sent as "application/json".
  so::ResultadoHttps post_json(std::string endereco, std::string corpo) const;

 private:
  so::ResultadoHttps pedir(so::PedidoHttps p, const Pares& extras) const;

  std::shared_ptr<so::ClienteHttps> https_;
  so::Duracao limite_;
  std::size_t limite_do_corpo_;
  so::Redirecionamentos redirecionamentos_;
};

// A client of the platform's HTTPS; TEXTO_SEM_PREPARO when the platform has none. Same-origin
// redirects only.
Resultado<ClienteDoQuelmo> montar_cliente(so::Duracao limite, std::size_t limite_do_corpo);
// The back end's: 20 s from connecting to the last body byte, answers up to 16 MiB.
Resultado<ClienteDoQuelmo> cliente_do_servidor();

// The text for an answer outside 200..299, read from its `Erro` body ({"erro": code}; other fields
// ignored). A body over 64 KiB, not JSON, or not of that shape carries no code. Never fails.
std::string ler_erro_do_servidor(int status, std::string_view corpo);

}  // namespace quelmo::comunidade
