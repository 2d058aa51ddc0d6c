/*
 * Finds the adapter that carries internet traffic, reads its Wi-Fi details when it is a wireless
 * one, and turns the result into Portuguese sentences and JSON for display. diagnosticar_conexao
 * fills a Ligacao first and derives the findings from it afterwards, so achados_da_ligacao makes
 * no system calls and depends on its argument alone. ler_wifi reports failures as states of
 * LeituraDoWifi instead of errors. The state decides which of its fields hold data, and both the
 * sentences and the JSON branch on it. No state is kept between calls.
 */
#include "rede/diagnostico_da_conexao.hpp"

#include <algorithm>
#include <string_view>

#include "base/textos.hpp"
#include "rede/inicial_maiuscula.hpp"
#include "rede/pings.hpp"
#include "rede/placa_da_internet.hpp"
#include "so/plataforma.hpp"

namespace quelmo::rede {
namespace {

using json::JsonOrdenado;
using Estado = LeituraDoWifi::Estado;

// The 802.11 standard limits a network name to 32 bytes.
constexpr std::size_t BYTES_DO_SSID = 32;

// A network name is raw bytes and need not be valid UTF-8, so it is converted with substitution
// before it reaches a sentence or the JSON. Anything past the 32nd byte is dropped.
std::string texto_do_ssid(const std::vector<std::uint8_t>& bytes) {
  const std::size_t n = std::min(bytes.size(), BYTES_DO_SSID);
  return base::utf8_com_substituicao(std::string_view(reinterpret_cast<const char*>(bytes.data()), n));
}

// Each limit belongs to the better class: -60 dBm is Forte, -61 is Bom, -80 is still Fraco and -81
// is MuitoFraco.
Sinal sinal_do_rssi(std::int32_t dbm) {
  if (dbm >= -60) return Sinal::Forte;
  if (dbm >= -70) return Sinal::Bom;
  if (dbm >= -80) return Sinal::Fraco;
  return Sinal::MuitoFraco;
}

// These limits are the dBm ones carried over to the quality scale: 80 / 2 - 100 = -60, 60 gives
// -70 and 40 gives -80. Change both functions together, or the same signal gets a different class
// depending on whether the network list could be read.
Sinal sinal_da_qualidade(std::uint32_t q) {
  if (q >= 80) return Sinal::Forte;
  if (q >= 60) return Sinal::Bom;
  if (q >= 40) return Sinal::Fraco;
  return Sinal::MuitoFraco;
}

// The two scales agree: a quality q is q / 2 - 100 dBm.
std::int32_t rssi_da_qualidade(std::uint32_t q) { return static_cast<std::int32_t>(std::min(q, 100u) / 2) - 100; }

// Only the band separates 6E from 6, so a call without a band answers "Wi-Fi 6" for both. An
// unlisted type gives no name at all.
std::optional<std::string> padrao_do_phy(std::uint32_t phy, std::optional<Banda> banda) {
  switch (phy) {
    case 7: return "Wi-Fi 4";
    case 8: return "Wi-Fi 5";
    case 10: return banda == Banda::G6 ? "Wi-Fi 6E" : "Wi-Fi 6";
    case 11: return "Wi-Fi 7";
    default: return std::nullopt;
  }
}

// Builds the network from the current connection alone. The dBm figure is an estimate from the
// quality (50 gives -75), the rates are cut down to whole Mb/s, and band and channel stay empty
// because only the network list carries a frequency.
RedeWifi rede_sem_lista(const so::ConexaoWlan& c) {
  RedeWifi r;
  r.ssid = texto_do_ssid(c.ssid);
  r.qualidade = c.qualidade;
  r.rssi_dbm = rssi_da_qualidade(c.qualidade);
  r.sinal = sinal_da_qualidade(c.qualidade);
  r.padrao = padrao_do_phy(c.tipo_phy, std::nullopt);
  r.recepcao_mbps = c.recepcao_kbps / 1000;
  r.envio_mbps = c.envio_kbps / 1000;
  return r;
}

// The reason is placed in the middle of a sentence that adds its own full stop, so pass a
// lower-case fragment without final punctuation.
LeituraDoWifi nao_li(std::string motivo) {
  LeituraDoWifi l;
  l.estado = Estado::NaoLi;
  l.motivo = std::move(motivo);
  return l;
}

LeituraDoWifi sem_permissao() {
  LeituraDoWifi l;
  l.estado = Estado::SemPermissaoDeLocalizacao;
  return l;
}

// Tries the sources in order: WLAN service, interface, current connection, network list. A failure
// up to the connection leaves nothing to show, while a failed or empty list still returns what the
// connection told.
LeituraDoWifi ler_wifi(const PlacaDaInternet& placa) {
  so::Rede* rede = so::rede();
  auto cliente = rede->abrir_wlan();
  if (!cliente) return nao_li("o serviço do Wi-Fi do Windows não respondeu (erro " + std::to_string(cliente.error()) + ")");
  // The client closes when `cliente` goes, on every path below.
  const auto interface = achar_interface_wifi(**cliente, placa.nome_do_adaptador);
  if (!interface) return nao_li("a placa não aparece na lista de placas Wi-Fi do Windows");
  const auto conexao = (*cliente)->conexao_atual(*interface);
  // Access denied is tested before the general failure, so the user is told about the location
  // permission instead of seeing an error code.
  if (!conexao && conexao.error() == so::ERRO_ACESSO_NEGADO) return sem_permissao();
  // A call that succeeds but brings no connection also ends here, and shows error 0.
  if (!conexao || !*conexao)
    return nao_li("o Windows recusou ler a conexão atual (erro " + std::to_string(conexao ? 0 : conexao.error()) + ")");
  const so::ConexaoWlan& c = **conexao;
  // Without the location permission Windows hides the network's name and address.
  if (c.ssid.empty() && std::all_of(c.bssid.begin(), c.bssid.end(), [](auto b) { return b == 0; }))
    return sem_permissao();

  const auto lista = (*cliente)->lista_bss(*interface);
  if (!lista && lista.error() == so::ERRO_ACESSO_NEGADO) return sem_permissao();
  // Other list errors are treated like an empty list: the connection's own data is kept, without
  // band, channel or neighbours.
  if (!lista || !*lista || (*lista)->empty()) {
    LeituraDoWifi l;
    l.estado = Estado::ListaVazia;
    l.conexao = rede_sem_lista(c);
    return l;
  }
  std::vector<EntradaDaLista> entradas;
  for (const auto& e : **lista) entradas.push_back({texto_do_ssid(e.ssid), e.frequencia_khz, e.rssi_dbm, e.bssid});

  LeituraDoWifi l;
  l.estado = Estado::Lida;
  l.conexao = rede_sem_lista(c);
  // Matched by the access point's address and not by name, since several access points can share
  // one name. When it is not in the list, the estimated signal stays, and band, channel and
  // neighbourhood remain empty although the state is Lida.
  const auto meu = std::find_if(entradas.begin(), entradas.end(), [&](const auto& e) { return e.bssid == c.bssid; });
  std::optional<BandaECanal> bc;
  if (meu != entradas.end()) {
    l.conexao.rssi_dbm = meu->rssi_dbm;
    l.conexao.sinal = sinal_do_rssi(meu->rssi_dbm);
    bc = banda_e_canal_da_frequencia(meu->frequencia_khz);
  }
  // Band and channel are set together; achados_do_wifi_lido reads the channel after testing only
  // the band.
  if (bc) {
    l.conexao.banda = bc->banda;
    l.conexao.canal = bc->canal;
    Vizinhanca v = contar_vizinhanca(c.bssid, *bc, entradas);
    v.melhor_canal = sugerir_melhor_canal(l.conexao.ssid, *bc, entradas);
    l.vizinhanca = v;
  }
  // Worked out again now that the band may be known, which can turn "Wi-Fi 6" into "Wi-Fi 6E".
  l.conexao.padrao = padrao_do_phy(c.tipo_phy, l.conexao.banda);
  return l;
}

bool fraco(Sinal s) { return s == Sinal::Fraco || s == Sinal::MuitoFraco; }

std::vector<AchadoDeRede> achados_do_wifi_lido(const LeituraDoWifi& l) {
  const RedeWifi& r = l.conexao;
  // Networks on the same channel and overlapping ones count alike: 1 + 3 reaches the limit of 4.
  // Without a neighbourhood the count is 0 and crowding is not reported.
  const std::uint32_t n = l.vizinhanca ? l.vizinhanca->mesmo_canal + l.vizinhanca->sobrepostas : 0;
  const std::string rssi = std::to_string(r.rssi_dbm);
  std::vector<std::string> problemas;
  if (fraco(r.sinal)) problemas.push_back("sinal fraco (" + rssi + " dBm)");
  if (n >= 4) problemas.push_back(std::to_string(n) + " redes no seu canal");
  const bool em_2_4 = r.banda == Banda::G2_4;
  if (problemas.empty()) {
    std::string detalhe;
    if (r.banda) detalhe = " em " + std::string(texto_da_banda(*r.banda)) + ", canal " + std::to_string(*r.canal);
    std::vector<AchadoDeRede> a{
        {GravidadeDeRede::Bom, "Wi-Fi" + detalhe + " com sinal bom (" + rssi + " dBm) e canal sem disputa forte."}};
    if (em_2_4)
      a.push_back({GravidadeDeRede::Info,
                   "Ainda é 2,4 GHz, a faixa que micro-ondas, Bluetooth e os vizinhos mais usam: se o roteador tiver "
                   "5 GHz, o ping varia menos lá."});
    return a;
  }
  std::optional<std::string> sugestao;
  // A channel change is suggested only for crowding; a weak signal alone does not bring it up.
  if (n >= 4 && l.vizinhanca && l.vizinhanca->melhor_canal) {
    const MelhorCanal& m = *l.vizinhanca->melhor_canal;
    sugestao = "mude o roteador para o canal " + std::to_string(m.canal) + " (" + std::to_string(m.disputando) +
               (m.disputando == 1 ? " rede" : " redes") + " lá, contra " + std::to_string(m.no_seu) + " no seu)";
  }
  const std::string juntos = base::juntar(problemas, " e ");
  std::string acao;
  // On 2.4 GHz the advice starts with leaving the band, and a better channel comes last. On other
  // bands the channel comes first, then moving closer for a weak signal.
  if (em_2_4) acao = sugestao ? "use 5 GHz, cabo, ou " + *sugestao : "use 5 GHz ou cabo";
  else if (sugestao) acao = *sugestao + ", ou use cabo";
  else acao = fraco(r.sinal) ? "aproxime o PC do roteador ou use cabo" : "troque o canal do roteador ou use cabo";
  // At -75 dBm on 5 GHz with few neighbours this gives "Sinal fraco (-75 dBm): aproxime o PC do
  // roteador ou use cabo."
  const std::string frase = em_2_4 ? "2,4 GHz com " + juntos + ": " + acao + "." : com_inicial_maiuscula(juntos) + ": " + acao + ".";
  return {{GravidadeDeRede::Atencao, frase}};
}

JsonOrdenado leitura_para_json(const LeituraDoWifi& l) {
  JsonOrdenado j = JsonOrdenado::object();
  switch (l.estado) {
    case Estado::Lida:
      j["estado"] = "lida";
      j["conexao"] = json::escrever(l.conexao);
      j["vizinhanca"] = json::escrever(l.vizinhanca);
      break;
    case Estado::SemPermissaoDeLocalizacao: j["estado"] = "sem_permissao_de_localizacao"; break;
    case Estado::ListaVazia:
      j["estado"] = "lista_vazia";
      j["conexao"] = json::escrever(l.conexao);
      break;
    case Estado::NaoLi:
      j["estado"] = "nao_li";
      j["motivo"] = l.motivo;
      break;
  }
  return j;
}

}  // namespace

DiagnosticoDeConexao diagnosticar_conexao() {
  DiagnosticoDeConexao d;
  Ligacao& l = d.ligacao;
  const auto placa = achar_placa_da_internet(alvo_do_ping());
  if (!placa) {
    l.tipo = Ligacao::Tipo::SemRede;
  } else {
    l.placa = placa->descricao.empty() ? placa->nome_amigavel : placa->descricao;
    switch (placa->tipo) {
      case TipoDePlaca::Cabo:
        l.tipo = Ligacao::Tipo::Cabo;
        l.velocidade_mbps = placa->velocidade_mbps;
        break;
      case TipoDePlaca::Virtual: l.tipo = Ligacao::Tipo::Virtual; break;
      case TipoDePlaca::Outra: l.tipo = Ligacao::Tipo::Outra; break;
      case TipoDePlaca::WiFi:
        l.tipo = Ligacao::Tipo::WiFi;
        l.leitura = ler_wifi(*placa);
        break;
    }
  }
  d.achados = achados_da_ligacao(l);
  return d;
}

std::vector<AchadoDeRede> achados_da_ligacao(const Ligacao& l) {
  using G = GravidadeDeRede;
  switch (l.tipo) {
    case Ligacao::Tipo::SemRede:
      return {{G::Atencao, "Sem rota para a internet agora: nenhuma placa de rede está ligada a uma rede."}};
    case Ligacao::Tipo::Cabo:
      // A missing speed or 0 counts as unknown and falls through to the good finding. A reading of
      // 100 warns; 1000 does not.
      if (l.velocidade_mbps && *l.velocidade_mbps >= 1 && *l.velocidade_mbps <= 100)
        return {{G::Atencao, "Seu cabo negociou " + std::to_string(*l.velocidade_mbps) +
                                 " Mb: cabo, porta ou roteador com defeito (um cabo bom negocia 1000). Não aumenta o "
                                 "ping, mas limita downloads e pode ser sinal de cabo com fio rompido."}};
      return {{G::Bom, "Você está no cabo: a ligação mais estável que existe para jogar."}};
    case Ligacao::Tipo::Virtual:
      return {{G::Info, "A internet sai por uma placa virtual (" + l.placa +
                            "), de VPN ou máquina virtual. O ping e a rota medidos aqui são os do túnel, não os da sua "
                            "conexão."}};
    case Ligacao::Tipo::Outra:
      return {{G::Info, "A internet sai por " + l.placa + ", que não é cabo nem Wi-Fi comum."}};
    case Ligacao::Tipo::WiFi: break;
  }
  const LeituraDoWifi& w = l.leitura;
  switch (w.estado) {
    case Estado::SemPermissaoDeLocalizacao:
      return {{G::Info,
               "Você está no Wi-Fi, mas o Windows não deixa o QUELMO ver as redes: ligue \"Permitir que aplicativos "
               "da área de trabalho acessem sua localização\" em Configurações > Privacidade e segurança > "
               "Localização. O QUELMO não usa a sua localização; o Windows trata a lista de redes Wi-Fi como se "
               "fosse."}};
    case Estado::NaoLi: return {{G::Info, "Você está no Wi-Fi, mas não consegui ler os detalhes dele: " + w.motivo + "."}};
    case Estado::ListaVazia: {
      std::vector<AchadoDeRede> a{{G::Info,
                                   "Você está no Wi-Fi, mas o Windows devolveu a lista de redes vazia: sem banda, canal "
                                   "nem vizinhos para avaliar agora. Tente de novo em alguns segundos."}};
      // The signal here comes from the quality estimate, so a quality of 50 adds this second
      // finding with -75 dBm.
      if (fraco(w.conexao.sinal))
        a.push_back({G::Atencao, "Sinal fraco (" + std::to_string(w.conexao.rssi_dbm) +
                                     " dBm): a placa retransmite pacote, e cada retransmissão é um pico de ping. "
                                     "Aproxime o PC do roteador ou use cabo."});
      return a;
    }
    case Estado::Lida: return achados_do_wifi_lido(w);
  }
  return {};
}

// The keys under "ligacao" vary with "tipo": a reader must check it first, as "sem_rede" carries
// nothing else.
JsonOrdenado diagnostico_para_json(const DiagnosticoDeConexao& d) {
  JsonOrdenado l = JsonOrdenado::object();
  const Ligacao& g = d.ligacao;
  switch (g.tipo) {
    case Ligacao::Tipo::Cabo:
      l["tipo"] = "cabo";
      l["placa"] = g.placa;
      // An unknown cable speed is written as null, so the key is present for every cable
      // connection.
      l["velocidade_mbps"] = g.velocidade_mbps ? JsonOrdenado(*g.velocidade_mbps) : JsonOrdenado(nullptr);
      break;
    case Ligacao::Tipo::WiFi:
      l["tipo"] = "wi_fi";
      l["placa"] = g.placa;
      l["leitura"] = leitura_para_json(g.leitura);
      break;
    case Ligacao::Tipo::Virtual:
      l["tipo"] = "virtual";
      l["placa"] = g.placa;
      break;
    case Ligacao::Tipo::Outra:
      l["tipo"] = "outra";
      l["placa"] = g.placa;
      break;
    case Ligacao::Tipo::SemRede: l["tipo"] = "sem_rede"; break;
  }
  JsonOrdenado j = JsonOrdenado::object();
  j["ligacao"] = std::move(l);
  j["achados"] = json::escrever(d.achados);
  return j;
}

}  // namespace quelmo::rede
