#pragma once
#include "so/rede.hpp"

namespace quelmo::so::win32 {

struct BibliotecaWlan;

// ICMP echoes through the IP Helper, the best route and the adapter list, the WLAN client (wlanapi.dll
// from System32, absent where the WLAN service is not installed), a TCP connect with a limit and the
// system's name resolution, and listeners on the loopback.
class RedeWin32 : public Rede {
 public:
  RedeWin32();
  ~RedeWin32() override;
  RespostaDeEco eco(const PedidoDeEco& pedido) override;
  ResultadoDoSo<std::uint32_t> melhor_interface(const EnderecoIp& destino) override;
  ListaDeAdaptadores adaptadores(std::uint32_t tamanho) override;
  ResultadoDoSo<std::unique_ptr<ClienteWlan>> abrir_wlan() override;
  ResultadoDoSo<Duracao> conectar_tcp(const EnderecoIp& destino, std::uint16_t porta, Duracao limite) override;
  ResultadoDoSo<std::vector<EnderecoIp>> resolver_nome(std::string_view nome) override;
  ResultadoDoSo<std::unique_ptr<OuvinteTcp>> ouvir_tcp_no_loopback(std::uint16_t porta) override;

 private:
  bool winsock_ = false;
  std::shared_ptr<BibliotecaWlan> wlan_;
};

}  // namespace quelmo::so::win32
