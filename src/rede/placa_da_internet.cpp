/*
 * Finds the adapter that carries traffic to an address and tells what kind of link it is. The
 * system's routing names an interface index, the adapter list is searched for that index, and the
 * matching record is converted to UTF-8, classified and given a speed. Its GUID-shaped name is
 * then the key that finds the same adapter among the WLAN interfaces. Failures along the way come
 * back as none.
 */
#include "rede/placa_da_internet.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::rede {
namespace {

constexpr std::uint32_t BUFFER_INICIAL = 16'384;
constexpr int TENTATIVAS_DA_LISTA = 3;

// Matched against the description only: a friendly name is the user's to write.
constexpr std::string_view PALAVRAS_DE_VIRTUAL[] = {
    "hyper-v", "virtual", "vmware",   "virtualbox", "tap-windows", "tap adapter", "wireguard", "wintun",
    "vpn",     "tunnel",  "zerotier", "tailscale",  "radmin",      "hamachi",     "openvpn",   "loopback"};

}  // namespace

// The order decides: virtual interface types and words are tested before Wi-Fi and cable, because
// a virtual adapter can report the Ethernet type. Type IF_ETHERNET with "Hyper-V Virtual Ethernet
// Adapter" gives Virtual, not Cabo.
TipoDePlaca classificar_placa(std::uint32_t tipo, std::string_view descricao) {
  if (tipo == so::IF_PPP || tipo == so::IF_PROP_VIRTUAL || tipo == so::IF_TUNNEL) return TipoDePlaca::Virtual;
  const std::string d = base::minusculas(descricao);
  for (auto p : PALAVRAS_DE_VIRTUAL)
    if (d.find(p) != std::string::npos) return TipoDePlaca::Virtual;
  if (tipo == so::IF_IEEE80211) return TipoDePlaca::WiFi;
  if (tipo == so::IF_ETHERNET) return TipoDePlaca::Cabo;
  return TipoDePlaca::Outra;
}

std::optional<std::uint64_t> velocidade_em_mbps(std::uint64_t envio, std::uint64_t recepcao) {
  const std::uint64_t maior = std::max(envio, recepcao);
  // Zero and all ones both mean an unknown speed. Below 1'000'000 bits the division yields 0,
  // which is still a known speed.
  if (maior == 0 || maior == std::numeric_limits<std::uint64_t>::max()) return std::nullopt;
  return maior / 1'000'000;
}

std::optional<PlacaDaInternet> achar_placa_da_internet(const so::EnderecoIp& destino) {
  so::Rede* rede = so::rede();
  if (!rede) return std::nullopt;
  const auto indice = rede->melhor_interface(destino);
  if (!indice) return std::nullopt;
  std::uint32_t tamanho = BUFFER_INICIAL;
  so::ListaDeAdaptadores lista;
  // The list can grow between two calls, so each retry uses the size the last one asked for. A
  // third overflow leaves the error set and ends in none.
  for (int i = 0; i < TENTATIVAS_DA_LISTA; ++i) {
    lista = rede->adaptadores(tamanho);
    if (lista.erro != so::ERRO_BUFFER_ESTOURADO) break;
    tamanho = lista.tamanho_necessario;
  }
  if (lista.erro != so::ERRO_OK) return std::nullopt;
  for (const auto& a : lista.adaptadores) {
    if (a.indice_ipv4 != *indice && a.indice_ipv6 != *indice) continue;
    PlacaDaInternet p;
    p.descricao = base::de_utf16(a.descricao);
    p.nome_amigavel = base::de_utf16(a.nome_amigavel);
    p.nome_do_adaptador = base::utf8_com_substituicao(a.nome_do_adaptador);
    p.tipo = classificar_placa(a.tipo, p.descricao);
    p.velocidade_mbps = velocidade_em_mbps(a.envio_bps, a.recepcao_bps);
    return p;
  }
  return std::nullopt;
}

std::string texto_do_guid(const so::Guid& g) {
  // The text is 38 characters plus the terminator.
  char buf[40];
  std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.d1, g.d2, g.d3, g.d4[0],
                g.d4[1], g.d4[2], g.d4[3], g.d4[4], g.d4[5], g.d4[6], g.d4[7]);
  return buf;
}

std::optional<so::Guid> achar_interface_wifi(so::ClienteWlan& cliente, std::string_view nome_do_adaptador) {
  const auto lista = cliente.interfaces();
  if (!lista) return std::nullopt;
  for (const auto& g : *lista)
    if (base::iguais_sem_caixa_ascii(texto_do_guid(g), nome_do_adaptador)) return g;
  return std::nullopt;
}

}  // namespace quelmo::rede
