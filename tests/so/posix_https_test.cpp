// The posix back end's HTTPS client under the shared contract. The stand-in server is this program's
// child, started on first use; it ends when the program does (its input closes with the program).
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "so/contrato_https.hpp"
#include "so/posix/https_posix.hpp"
#include "so/posix/relogio_posix.hpp"

extern char** environ;

namespace quelmo::testes {
namespace https_posix {

// Starts the script with its input and output on pipes and blocks until it prints one line of
// JSON, so a returned server has already announced its ports.
std::expected<ServidorHttpsDeTeste, std::string> iniciar_servidor() {
  const std::string fontes = std::string(QUELMO_FIXTURES) + "/../tests/comum";
  int entrada[2], saida[2];
  // Close-on-exec keeps the raw ends out of the children; the dup2 copies on 0 and 1 lose the
  // flag. A child holding the write end of its own input would never see it close.
  if (::pipe2(entrada, O_CLOEXEC) != 0 || ::pipe2(saida, O_CLOEXEC) != 0) return std::unexpected("pipe2 falhou");
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  posix_spawn_file_actions_adddup2(&acoes, entrada[0], 0);
  posix_spawn_file_actions_adddup2(&acoes, saida[1], 1);
  const std::string script = fontes + "/servidor_https.py";
  char* argv[] = {const_cast<char*>("python3"), const_cast<char*>(script.c_str()), nullptr};
  pid_t pid = 0;
  const int e = posix_spawnp(&pid, "python3", &acoes, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&acoes);
  ::close(entrada[0]);
  ::close(saida[1]);
  if (e != 0) return std::unexpected("python3 não iniciou: " + std::string(std::strerror(e)));
  // The write end of its input stays open, unused, until this program ends.
  std::string linha;
  // Read byte by byte up to the newline. End of file or an error also ends the loop, and what came
  // so far then goes to the parser.
  char c;
  while (::read(saida[0], &c, 1) == 1 && c != '\n') linha += c;
  ::close(saida[0]);
  // With exceptions off, bad text gives a discarded value, which becomes an error that quotes the
  // line.
  const auto j = nlohmann::json::parse(linha, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::unexpected("o servidor não disse suas portas: " + linha);
  auto porta = [&](const char* nome) { return static_cast<std::uint16_t>(j.value(nome, 0)); };
  return ServidorHttpsDeTeste{porta("servidor"), porta("outro-nome"), porta("outra-ca-servidor"), porta("recusa"),
                              fontes + "/certificados/ca.pem"};
}

FabricaDeHttps fabrica_https_posix() {
  return {.nome = "posix",
          .servidor =
              [] {
                // Started once, on the first call; a failure is kept too and returned to later
                // callers.
                static const auto s = iniciar_servidor();
                return s;
              },
          .cliente = [](std::map<std::string, std::uint16_t> portas, const std::string& ca) {
            so::posix::OpcoesDoClienteHttps o;
            o.relogio = std::make_shared<so::posix::RelogioPosix>();
            o.arquivo_da_ca = ca;
            // Takes over the map, as the lambda outlives this call. A listed host goes to loopback
            // on its own port; another gives nullopt.
            o.destino = [portas = std::move(portas)](const so::EnderecoHttps& e)
                -> std::optional<std::pair<std::string, std::uint16_t>> {
              const auto it = portas.find(e.host);
              if (it == portas.end()) return std::nullopt;
              return std::pair<std::string, std::uint16_t>{"127.0.0.1", it->second};
            };
            return so::posix::criar_cliente_https(std::move(o));
          }};
}

}  // namespace https_posix
}  // namespace quelmo::testes

QUELMO_INSTANCIAR_CONTRATO_HTTPS(posix, https_posix::fabrica_https_posix());
