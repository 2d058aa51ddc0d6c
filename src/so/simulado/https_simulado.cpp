/*
 * Builds an HTTPS client that is the POSIX one with its options tied to a simulated machine: the
 * machine's clock, a test CA in its folder, its table of local servers and its planned failures.
 * servir_localmente fills that table and puts the CA in place. The hooks ask the machine whenever
 * they run, so a server added after the client was made is still found.
 */
#include "so/simulado/https_simulado.hpp"

#include <algorithm>
#include <filesystem>

#include "so/posix/https_posix.hpp"
#include "so/simulado/contexto.hpp"
#include "so/simulado/maquina.hpp"

namespace quelmo::so::simulado {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for the negative values that a
// signed char gives above 127.
std::string minusculas(std::string_view t) {
  std::string r(t);
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r;
}

}  // namespace

std::shared_ptr<ClienteHttps> criar_https_simulado(std::shared_ptr<Maquina> maquina) {
  posix::OpcoesDoClienteHttps o;
  o.relogio = maquina->relogio_compartilhado();
  o.arquivo_da_ca = (std::filesystem::path(maquina->pasta()) / CA_DE_TESTE).string();
  // The closure holds its own shared_ptr, so the machine outlives the hook. Port 0 stands for a
  // host with no local server.
  o.destino = [m = maquina](const EnderecoHttps& e) -> std::optional<std::pair<std::string, std::uint16_t>> {
    const auto porta = m->consultar([&](const EstadoDaMaquina& s) -> std::uint16_t {
      for (const auto& l : s.rede.servidores_locais)
        if (l.host == e.host) return l.porta;
      return 0;
    });
    if (porta == 0) return std::nullopt;
    return std::pair<std::string, std::uint16_t>{"127.0.0.1", porta};
  };
  o.antes_de_conectar = [m = maquina](const EnderecoHttps& e) -> std::optional<FalhaHttps> {
    const auto codigo = efeito_em_codigo(*m, "https.pedido", e.host);
    if (!codigo) return std::nullopt;
    return *codigo == ERRO_TEMPO_ESGOTADO ? FalhaHttps::TempoEsgotado : FalhaHttps::SemConexao;
  };
  return posix::criar_cliente_https(std::move(o));
}

Resultado<void> servir_localmente(Maquina& maquina, std::string_view host, std::uint16_t porta,
                                  const std::string& arquivo_da_ca) {
  // An empty path leaves the folder's CA as it is.
  if (!arquivo_da_ca.empty()) {
    std::error_code ec;
    std::filesystem::copy_file(arquivo_da_ca, std::filesystem::path(maquina.pasta()) / CA_DE_TESTE,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return falha("não foi possível copiar a CA de teste: " + ec.message());
  }
  const std::string nome = minusculas(host);
  auto r = maquina.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    auto& l = e.rede.servidores_locais;
    // Removing first keeps one entry per host: serving a host on 8443 and then on 9000 leaves only
    // 9000, and port 0 just removes it.
    std::erase_if(l, [&](const ServidorLocal& s) { return s.host == nome; });
    if (porta != 0) l.push_back({nome, porta});
    return {};
  });
  if (!r) return falha("não foi possível gravar a máquina (código " + std::to_string(r.error()) + ")");
  return {};
}

}  // namespace quelmo::so::simulado
