// How the PC reaches the internet: the adapter rule, the findings table, and the page command over
// the simulated PC's network scenarios and its WLAN faults.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "comandos/comandos.hpp"
#include "estado/estado.hpp"
#include "rede/diagnostico_da_conexao.hpp"
#include "rede/pings.hpp"
#include "rede/placa_da_internet.hpp"
#include "so/plataforma.hpp"
#include "simulado/rede/estado_rede.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::testes {
namespace {

using rede::AchadoDeRede;
using rede::Banda;
using rede::GravidadeDeRede;
using rede::Ligacao;
using rede::LeituraDoWifi;
using rede::Sinal;
using rede::TipoDePlaca;
using so::simulado::EstadoDaMaquina;
using so::simulado::MaquinaDeTeste;

// Every bit set is how an adapter reports a link speed it does not know. It must not be read as a
// huge number.
constexpr std::uint64_t TODOS_OS_BITS = ~std::uint64_t{0};

// The description can overrule the interface type: type 6 is cable for the Realtek card but
// virtual once the text names a VPN, Hyper-V or VirtualBox, in capitals or not. With an empty
// description the type decides alone, so 53 is virtual and 6 is cable.
TEST(PlacaDaInternet, ClasseDaPlaca) {
  struct Caso {
    std::uint32_t tipo;
    const char* descricao;
    TipoDePlaca esperado;
  } casos[] = {
      {71, "Intel(R) Wi-Fi 6 AX201 160MHz", TipoDePlaca::WiFi},
      {71, "Microsoft Wi-Fi Direct Virtual Adapter", TipoDePlaca::Virtual},
      {6, "Cisco AnyConnect VPN Ethernet", TipoDePlaca::Virtual},
      {6, "Realtek PCIe GbE Family Controller", TipoDePlaca::Cabo},
      {6, "Hyper-V Ethernet", TipoDePlaca::Virtual},
      {6, "ADAPTADOR VIRTUALBOX", TipoDePlaca::Virtual},
      {23, "WAN Miniport (PPPOE)", TipoDePlaca::Virtual},
      {53, "", TipoDePlaca::Virtual},
      {131, "Teredo", TipoDePlaca::Virtual},
      {243, "Celular", TipoDePlaca::Outra},
      {6, "", TipoDePlaca::Cabo},
  };
  for (const auto& c : casos) EXPECT_EQ(rede::classificar_placa(c.tipo, c.descricao), c.esperado) << c.descricao;
}

// The larger of the two directions counts, in whole megabits rounded down: 100,000,000 and
// 1,000,000,000 give 1000. Two zeros mean no speed, while 999,999 is a known speed that rounds to
// 0, so callers must tell an empty result from zero.
TEST(PlacaDaInternet, VelocidadeEmMbps) {
  struct Caso {
    std::uint64_t envio, recepcao;
    std::optional<std::uint64_t> esperado;
  } casos[] = {
      {0, 0, std::nullopt},
      {TODOS_OS_BITS, TODOS_OS_BITS, std::nullopt},
      {TODOS_OS_BITS, 1'000'000'000, std::nullopt},  // the larger one is "not known"
      {999'999, 0, 0},
      {100'000'000, 1'000'000'000, 1000},
      {2'500'000'000, 0, 2500},
  };
  for (const auto& c : casos) EXPECT_EQ(rede::velocidade_em_mbps(c.envio, c.recepcao), c.esperado) << c.envio;
}

// The input is in lower case on purpose, so the test shows that the letters are rewritten in upper
// case and the braces kept.
TEST(PlacaDaInternet, TextoDoGuidComoOWindowsEscreve) {
  const auto g = so::guid_de("{6b29fc40-ca47-1067-b31d-00dd010662da}");
  ASSERT_TRUE(g);
  EXPECT_EQ(rede::texto_do_guid(*g), "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
}

// Builds a card with separate IPv4 and IPv6 indexes, since Windows can give one adapter a
// different index for each protocol. Type 6 and 1 Gb/s both ways are the defaults.
so::simulado::AdaptadorSimulado adaptador(std::uint32_t v4, std::uint32_t v6, std::string descricao,
                                          std::string amigavel, std::uint32_t tipo = 6) {
  // Only the last digit of the IPv4 index goes into the GUID, which keeps its length right: index
  // 20 ends in 0. Cards whose indexes are ten apart therefore share a name, so the tests tell them
  // apart by description or friendly name.
  return {v4, v6, "{00000000-0000-0000-0000-00000000000" + std::to_string(v4 % 10) + "}", std::move(descricao),
          std::move(amigavel), tipo, 1'000'000'000, 1'000'000'000};
}

// The route yields one interface index, and a card matches if either of its indexes equals it.
// List order settles a tie: with route 5, a first card whose IPv6 index is 5 wins over a second
// whose IPv4 index is 5.
TEST(PlacaDaInternet, AchaPelaRotaNoPcSimulado) {
  auto so_ipv6 = adaptador(0, 9, "", "Ethernet 2");
  // With an IPv4 index of 0 the helper would end the GUID in 0, so it is set by hand to match the
  // IPv6 index, 9.
  so_ipv6.nome_do_adaptador = "{00000000-0000-0000-0000-000000000009}";
  struct Caso {
    const char* nome;
    std::vector<so::simulado::AdaptadorSimulado> adaptadores;
    std::optional<std::uint32_t> rota;
    // Empty means that no card may be found, either because there is no route or because the route
    // points at an index outside the list.
    std::optional<std::string> nome_amigavel;
  } casos[] = {
      {"pelo índice IPv4", {adaptador(3, 4, "A", "Um"), adaptador(5, 6, "B", "Dois")}, 5, "Dois"},
      {"pelo índice IPv6 sozinho", {adaptador(3, 4, "A", "Um"), so_ipv6}, 9, "Ethernet 2"},
      {"o primeiro que casa", {adaptador(3, 5, "A", "Um"), adaptador(5, 6, "B", "Dois")}, 5, "Um"},
      {"sem rota", {adaptador(3, 4, "A", "Um")}, std::nullopt, std::nullopt},
      {"rota para placa que não está na lista", {adaptador(3, 4, "A", "Um")}, 8, std::nullopt},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto pc = MaquinaDeTeste()
                  .com([&](EstadoDaMaquina& e) {
                    e.rede.adaptadores = c.adaptadores;
                    e.rede.rota = c.rota;
                  })
                  .criar();
    // The search takes only the target address and reaches the machine through the installed
    // platform. The guard is declared after the PC, so it is destroyed first.
    so::GuardaDePlataforma guarda(pc.plataforma);
    const auto p = rede::achar_placa_da_internet(rede::ALVO_PADRAO_DO_PING);
    // Checked before the name, because both optionals are read below and must agree on having a
    // value.
    ASSERT_EQ(p.has_value(), c.nome_amigavel.has_value());
    if (p) { EXPECT_EQ(p->nome_amigavel, *c.nome_amigavel); }
  }
}

// Covers the retry loop around the adapter list: a "buffer too small" answer leads to another
// request, up to three in all. Two such answers still leave a third round that succeeds, while
// three use up the attempts and no card is found.
TEST(PlacaDaInternet, ListaQueNaoCabeNoBufferEPedidaDeNovoAteTresVezes) {
  std::vector<so::simulado::AdaptadorSimulado> muitas;
  for (std::uint32_t i = 1; i <= 20; ++i) muitas.push_back(adaptador(i, i, "Placa " + std::to_string(i), "P"));
  struct Caso {
    const char* nome;
    std::uint32_t estouros;  // rounds the fault rule answers ERROR_BUFFER_OVERFLOW
    bool achou;
  } casos[] = {{"20 placas pedem um buffer maior", 0, true},
               {"duas respostas de buffer pequeno e a terceira lista", 2, true},
               {"três respostas de buffer pequeno", 3, false}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    MaquinaDeTeste m;
    m.com([&](EstadoDaMaquina& e) {
      e.rede.adaptadores = muitas;
      // The route points at the last of the twenty cards, so a list cut short to fit a small
      // buffer would not contain the expected one.
      e.rede.rota = 20;
    });
    // With zero no fault is added, and the size of the list alone has to force the larger buffer.
    if (c.estouros) m.falha("rede.adaptadores", "*", so::ERRO_BUFFER_ESTOURADO, c.estouros);
    auto pc = m.criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    const auto p = rede::achar_placa_da_internet(rede::ALVO_PADRAO_DO_PING);
    ASSERT_EQ(p.has_value(), c.achou);
    if (p) { EXPECT_EQ(p->descricao, "Placa 20"); }
  }
}

// ---- The findings, from the connection alone ----

Ligacao cabo(std::optional<std::uint64_t> mbps) {
  Ligacao l;
  l.tipo = Ligacao::Tipo::Cabo;
  l.placa = "Realtek PCIe GbE Family Controller";
  // An empty value stands for a cable whose speed could not be read, which is a different case
  // from 0.
  l.velocidade_mbps = mbps;
  return l;
}

Ligacao wifi(LeituraDoWifi leitura) {
  Ligacao l;
  l.tipo = Ligacao::Tipo::WiFi;
  l.placa = "Intel(R) Wi-Fi 6 AX201 160MHz";
  l.leitura = std::move(leitura);
  return l;
}

// Builds a reading in which the list of networks was obtained. An empty band stands for my own
// access point missing from that list: channel and neighbourhood then stay empty, and the canal, n
// and melhor arguments are ignored.
LeituraDoWifi lida(std::optional<Banda> banda, std::uint32_t canal, std::int32_t rssi, Sinal sinal, std::uint32_t n,
                   std::optional<rede::MelhorCanal> melhor) {
  LeituraDoWifi l;
  l.estado = LeituraDoWifi::Estado::Lida;
  l.conexao.banda = banda;
  if (banda) l.conexao.canal = canal;
  // Strength and its class are passed separately and not derived here, so each case must give a
  // pair that agrees, such as -75 dBm with Fraco.
  l.conexao.rssi_dbm = rssi;
  l.conexao.sinal = sinal;
  if (banda) {
    rede::Vizinhanca v;
    // Splits the count between same-channel and overlapping networks: 5 becomes 2 and 3. The
    // findings must speak of the sum, so a rule that counted only one of the two would fail the
    // cases.
    v.mesmo_canal = n / 2;
    v.sobrepostas = n - n / 2;
    v.melhor_canal = melhor;
    l.vizinhanca = v;
  }
  return l;
}

// Signal strength is known even when the list is empty, so a weak signal can still be reported.
// Band and channel stay unset because they come from the list.
LeituraDoWifi lista_vazia(std::int32_t rssi, Sinal sinal) {
  LeituraDoWifi l;
  l.estado = LeituraDoWifi::Estado::ListaVazia;
  l.conexao.rssi_dbm = rssi;
  l.conexao.sinal = sinal;
  return l;
}

constexpr const char* BOM_CABO = "Você está no cabo: a ligação mais estável que existe para jogar.";
constexpr const char* INFO_2_4 =
    "Ainda é 2,4 GHz, a faixa que micro-ondas, Bluetooth e os vizinhos mais usam: se o roteador tiver 5 GHz, o ping "
    "varia menos lá.";
constexpr const char* LISTA_VAZIA =
    "Você está no Wi-Fi, mas o Windows devolveu a lista de redes vazia: sem banda, canal nem vizinhos para avaliar "
    "agora. Tente de novo em alguns segundos.";
constexpr const char* SEM_LOCALIZACAO =
    "Você está no Wi-Fi, mas o Windows não deixa o QUELMO ver as redes: ligue \"Permitir que aplicativos da área de "
    "trabalho acessem sua localização\" em Configurações > Privacidade e segurança > Localização. O QUELMO não usa a "
    "sua localização; o Windows trata a lista de redes Wi-Fi como se fosse.";

// The cases sit on both sides of each limit. A cable warns from 1 to 100 Mb but not at 101, at 0
// or when unknown. Four networks on the channel count as crowded and three do not. A better
// channel is suggested only when the channel is crowded, even if the signal is weak.
TEST(AchadosDeRede, UmaFrasePorAchado) {
  using G = GravidadeDeRede;
  Ligacao sem_rede;
  // Starts from a healthy 1000 Mb cable and changes the type, so the case also shows that the type
  // is judged before the speed: a tunnel never gets the cable sentence.
  Ligacao virtual_ = cabo(1000);
  virtual_.tipo = Ligacao::Tipo::Virtual;
  virtual_.placa = "WireGuard Tunnel";
  Ligacao outra = cabo(std::nullopt);
  outra.tipo = Ligacao::Tipo::Outra;
  outra.placa = "Modem celular";
  // The state is left at its default, which has to be the "could not read" one for the expected
  // sentence to come out. The reason is placed inside that sentence, so it is written in lower
  // case and without a full stop.
  LeituraDoWifi nao_li;
  nao_li.motivo = "a placa não aparece na lista de placas Wi-Fi do Windows";
  LeituraDoWifi sem_permissao;
  sem_permissao.estado = LeituraDoWifi::Estado::SemPermissaoDeLocalizacao;
  struct Caso {
    const char* nome;
    Ligacao ligacao;
    // The full list in the order the page shows it. A case with two findings fails if they come
    // out swapped.
    std::vector<AchadoDeRede> esperado;
  } casos[] = {
      {"sem rede", sem_rede,
       {{G::Atencao, "Sem rota para a internet agora: nenhuma placa de rede está ligada a uma rede."}}},
      {"cabo de 100", cabo(100),
       {{G::Atencao, "Seu cabo negociou 100 Mb: cabo, porta ou roteador com defeito (um cabo bom negocia 1000). Não "
                     "aumenta o ping, mas limita downloads e pode ser sinal de cabo com fio rompido."}}},
      {"cabo de 1", cabo(1), {{G::Atencao, std::string("Seu cabo negociou 1 Mb: cabo, porta ou roteador com defeito (um "
                                                       "cabo bom negocia 1000). Não aumenta o ping, mas limita "
                                                       "downloads e pode ser sinal de cabo com fio rompido.")}}},
      {"cabo de 101", cabo(101), {{G::Bom, BOM_CABO}}},
      {"cabo de 1000", cabo(1000), {{G::Bom, BOM_CABO}}},
      {"cabo de 0", cabo(0), {{G::Bom, BOM_CABO}}},
      {"cabo sem velocidade", cabo(std::nullopt), {{G::Bom, BOM_CABO}}},
      {"virtual", virtual_,
       {{G::Info, "A internet sai por uma placa virtual (WireGuard Tunnel), de VPN ou máquina virtual. O ping e a rota "
                  "medidos aqui são os do túnel, não os da sua conexão."}}},
      {"outra", outra, {{G::Info, "A internet sai por Modem celular, que não é cabo nem Wi-Fi comum."}}},
      {"sem permissão de localização", wifi(sem_permissao), {{G::Info, SEM_LOCALIZACAO}}},
      {"não li", wifi(nao_li),
       {{G::Info, "Você está no Wi-Fi, mas não consegui ler os detalhes dele: a placa não aparece na lista de placas "
                  "Wi-Fi do Windows."}}},
      {"lista vazia, qualidade 45", wifi(lista_vazia(-78, Sinal::Fraco)),
       {{G::Info, LISTA_VAZIA},
        {G::Atencao, "Sinal fraco (-78 dBm): a placa retransmite pacote, e cada retransmissão é um pico de ping. "
                     "Aproxime o PC do roteador ou use cabo."}}},
      {"lista vazia, sinal bom", wifi(lista_vazia(-65, Sinal::Bom)), {{G::Info, LISTA_VAZIA}}},
      {"meu AP fora da lista, qualidade 70", wifi(lida(std::nullopt, 0, -65, Sinal::Bom, 0, std::nullopt)),
       {{G::Bom, "Wi-Fi com sinal bom (-65 dBm) e canal sem disputa forte."}}},
      {"2,4 GHz canal 6, -55 dBm, 3 vizinhos", wifi(lida(Banda::G2_4, 6, -55, Sinal::Forte, 3, std::nullopt)),
       {{G::Bom, "Wi-Fi em 2,4 GHz, canal 6 com sinal bom (-55 dBm) e canal sem disputa forte."}, {G::Info, INFO_2_4}}},
      {"2,4 GHz, -75 dBm, 5 redes, canal 1 com 1", wifi(lida(Banda::G2_4, 6, -75, Sinal::Fraco, 5, rede::MelhorCanal{1, 1, 5})),
       {{G::Atencao, "2,4 GHz com sinal fraco (-75 dBm) e 5 redes no seu canal: use 5 GHz, cabo, ou mude o roteador "
                     "para o canal 1 (1 rede lá, contra 5 no seu)."}}},
      {"2,4 GHz, 4 redes, sem sugestão", wifi(lida(Banda::G2_4, 6, -50, Sinal::Forte, 4, std::nullopt)),
       {{G::Atencao, "2,4 GHz com 4 redes no seu canal: use 5 GHz ou cabo."}}},
      {"5 GHz, -50 dBm, 4 redes, sem sugestão", wifi(lida(Banda::G5, 36, -50, Sinal::Forte, 4, std::nullopt)),
       {{G::Atencao, "4 redes no seu canal: troque o canal do roteador ou use cabo."}}},
      {"5 GHz, -82 dBm, nenhuma rede", wifi(lida(Banda::G5, 36, -82, Sinal::MuitoFraco, 0, std::nullopt)),
       {{G::Atencao, "Sinal fraco (-82 dBm): aproxime o PC do roteador ou use cabo."}}},
      {"5 GHz, -72 dBm, 6 redes, canal 149 com 0", wifi(lida(Banda::G5, 36, -72, Sinal::Fraco, 6, rede::MelhorCanal{149, 0, 6})),
       {{G::Atencao, "Sinal fraco (-72 dBm) e 6 redes no seu canal: mude o roteador para o canal 149 (0 redes lá, "
                     "contra 6 no seu), ou use cabo."}}},
      {"sinal fraco com sugestão mas só 3 redes: a sugestão não entra",
       wifi(lida(Banda::G5, 36, -72, Sinal::Fraco, 3, rede::MelhorCanal{149, 0, 3})),
       {{G::Atencao, "Sinal fraco (-72 dBm): aproxime o PC do roteador ou use cabo."}}},
      {"banda desconhecida com sinal fraco, como 5 GHz", wifi(lida(std::nullopt, 0, -79, Sinal::Fraco, 0, std::nullopt)),
       {{G::Atencao, "Sinal fraco (-79 dBm): aproxime o PC do roteador ou use cabo."}}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto a = rede::achados_da_ligacao(c.ligacao);
    // The sizes must match before the loop, which indexes both lists by the same position.
    ASSERT_EQ(a.size(), c.esperado.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].gravidade, c.esperado[i].gravidade) << i;
      EXPECT_EQ(a[i].frase, c.esperado[i].frase) << i;
    }
  }
}

// ---- The page command over the simulated PC ----

nlohmann::ordered_json cenario(const std::string& nome) {
  // A scenario that cannot be opened gives empty text, on which the parser throws, so a misspelt
  // name fails the test and does not run on a blank network.
  std::ifstream f(so::simulado::pasta_dos_modelos() + "/rede/" + nome + ".json");
  std::stringstream s;
  s << f.rdbuf();
  return nlohmann::ordered_json::parse(s.str());
}

// Runs the page command from end to end: build the simulated PC, install it as the platform, find
// the handler in the command table and call it directly, returning its JSON.
class RedeWifi : public ::testing::Test {
 protected:
  nlohmann::ordered_json chamar(MaquinaDeTeste m) {
    auto pc = m.criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    const app::LinhaDeComando* linha = app::tabela_de_comandos().achar("rede_wifi");
    // EXPECT is used because ASSERT can only return from a void function. The early return below
    // then keeps a missing command from dereferencing a null pointer.
    EXPECT_NE(linha, nullptr);
    if (!linha) return {};
    app::ArgumentosDoComando a("rede_wifi", nlohmann::json::object());
    // The context is given the argument object and the fixture's state, so both are set up before
    // it. The command takes no arguments, hence the empty object.
    app::ContextoDoComando c{estado_, nullptr, a, *estado_.execucao};
    auto r = linha->tratador(c);
    EXPECT_TRUE(r) << (r ? "" : r.error());
    // A failed command gives a null JSON value. The failure has already been recorded by the line
    // above, with the command's error text.
    return r ? *r : nlohmann::ordered_json{};
  }
  static MaquinaDeTeste no_cenario(const std::string& nome) {
    MaquinaDeTeste m;
    // The parsed scenario is moved into the lambda, so the change does not depend on this
    // function's locals. Only the network part of the machine is replaced; a test can add further
    // changes or faults on top.
    m.com([j = cenario(nome)](EstadoDaMaquina& e) { so::simulado::cenario_de_rede_de_json(j, e.rede); });
    return m;
  }
  app::AppState estado_;
};

// Compares the whole text, so key order and the absence of extra keys are part of what the page
// relies on.
TEST_F(RedeWifi, DesktopDeFabricaNoCabo) {
  EXPECT_EQ(chamar(MaquinaDeTeste("desktop-gamer")).dump(),
            R"({"ligacao":{"tipo":"cabo","placa":"Realtek PCIe GbE Family Controller","velocidade_mbps":1000},)"
            R"("achados":[{"gravidade":"Bom","frase":"Você está no cabo: a ligação mais estável que existe para jogar."}]})");
}

TEST_F(RedeWifi, CadaCenarioDeRede) {
  struct Caso {
    const char* cenario;
    // Compared as text, so keys that do not apply must be absent and not null: a VPN has no speed
    // and "sem_rede" has not even a card.
    const char* ligacao;  // the "ligacao" object, whole
    const char* gravidade;
    // Only the start is compared, since the full sentences are checked in the findings table. In
    // the 2.4 GHz scenario, 2 networks on the channel plus 2 overlapping make the 4 of the
    // sentence, against 2 on channel 1.
    const char* comeco_da_frase;
  } casos[] = {
      {"cabo-1000", R"({"tipo":"cabo","placa":"Realtek PCIe GbE Family Controller","velocidade_mbps":1000})", "Bom",
       "Você está no cabo"},
      {"cabo-100", R"({"tipo":"cabo","placa":"Realtek PCIe GbE Family Controller","velocidade_mbps":100})", "Atencao",
       "Seu cabo negociou 100 Mb: "},
      {"wifi-2-4-canal-6",
       R"({"tipo":"wi_fi","placa":"Intel(R) Wi-Fi 6 AX201 160MHz","leitura":{"estado":"lida","conexao":{"ssid":"CasaDoJogador",)"
       R"("banda":"2,4 GHz","canal":6,"rssi_dbm":-75,"sinal":"Fraco","qualidade":50,"padrao":"Wi-Fi 4","recepcao_mbps":144,)"
       R"("envio_mbps":130},"vizinhanca":{"mesmo_canal":2,"sobrepostas":2,"total_ouvidas":6,"melhor_canal":{"canal":1,)"
       R"("disputando":2,"no_seu":4}}}})",
       "Atencao",
       "2,4 GHz com sinal fraco (-75 dBm) e 4 redes no seu canal: use 5 GHz, cabo, ou mude o roteador para o canal 1 "
       "(2 redes lá, contra 4 no seu)."},
      {"wifi-5",
       R"({"tipo":"wi_fi","placa":"Intel(R) Wi-Fi 6 AX201 160MHz","leitura":{"estado":"lida","conexao":{"ssid":"CasaDoJogador-5G",)"
       R"("banda":"5 GHz","canal":36,"rssi_dbm":-50,"sinal":"Forte","qualidade":100,"padrao":"Wi-Fi 6","recepcao_mbps":1201,)"
       R"("envio_mbps":960},"vizinhanca":{"mesmo_canal":0,"sobrepostas":0,"total_ouvidas":3,"melhor_canal":null}}})",
       "Bom", "Wi-Fi em 5 GHz, canal 36 com sinal bom (-50 dBm) e canal sem disputa forte."},
      {"sem-localizacao",
       R"({"tipo":"wi_fi","placa":"Intel(R) Wi-Fi 6 AX201 160MHz","leitura":{"estado":"sem_permissao_de_localizacao"}})",
       "Info", "Você está no Wi-Fi, mas o Windows não deixa o QUELMO ver as redes"},
      {"vpn", R"({"tipo":"virtual","placa":"WireGuard Tunnel"})", "Info",
       "A internet sai por uma placa virtual (WireGuard Tunnel)"},
      {"sem-rede", R"({"tipo":"sem_rede"})", "Atencao", "Sem rota para a internet agora"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cenario);
    const auto j = chamar(no_cenario(c.cenario));
    EXPECT_EQ(j["ligacao"].dump(), c.ligacao);
    ASSERT_EQ(j["achados"].size(), 1u);
    EXPECT_EQ(j["achados"][0]["gravidade"], c.gravidade);
    EXPECT_TRUE(j["achados"][0]["frase"].get<std::string>().starts_with(c.comeco_da_frase)) << j["achados"][0]["frase"];
  }
}

// Each WLAN call fails in turn and the command still succeeds, with the failure told in the
// reading. Error 5 on the connection or the list means missing location permission. Another error
// on the connection is reported with its number, while on the list it counts as an empty list.
TEST_F(RedeWifi, FalhasDoServicoDoWifiViramLeitura) {
  struct Caso {
    const char* nome;
    // An empty function leaves the scenario as it is. Each row uses either this or a fault, not
    // both.
    std::function<void(EstadoDaMaquina&)> mudar;
    const char* operacao;
    so::CodigoDoSo codigo;
    const char* leitura;  // the "leitura" object, or its "estado" alone when it carries a "conexao"
  } casos[] = {
      {"o serviço não abre", {}, "rede.wlan_abrir", 1062,
       R"j({"estado":"nao_li","motivo":"o serviço do Wi-Fi do Windows não respondeu (erro 1062)"})j"},
      {"a enumeração falha", {}, "rede.wlan_interfaces", 1062,
       R"({"estado":"nao_li","motivo":"a placa não aparece na lista de placas Wi-Fi do Windows"})"},
      {"a placa não é interface WLAN",
       [](EstadoDaMaquina& e) { e.rede.wifi->interface = "{11111111-2222-3333-4444-555555555555}"; }, "", 0,
       R"({"estado":"nao_li","motivo":"a placa não aparece na lista de placas Wi-Fi do Windows"})"},
      {"conexão atual negada", {}, "rede.wlan_conexao", 5, R"({"estado":"sem_permissao_de_localizacao"})"},
      {"conexão atual com outro erro", {}, "rede.wlan_conexao", 87,
       R"j({"estado":"nao_li","motivo":"o Windows recusou ler a conexão atual (erro 87)"})j"},
      {"lista negada", {}, "rede.wlan_lista", 5, R"({"estado":"sem_permissao_de_localizacao"})"},
      {"lista com outro erro", {}, "rede.wlan_lista", 87, "lista_vazia"},
      {"lista vazia", [](EstadoDaMaquina& e) { e.rede.wifi->ouvidos.clear(); }, "", 0, "lista_vazia"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto m = no_cenario("wifi-2-4-canal-6");
    // Added after the scenario, because the change edits the Wi-Fi data that the scenario fills
    // in.
    if (c.mudar) m.com(c.mudar);
    // Tests the first character: an empty operation name means that no fault is wanted.
    if (*c.operacao) m.falha(c.operacao, "*", c.codigo);
    const auto j = chamar(std::move(m));
    const auto& leitura = j["ligacao"]["leitura"];
    // The empty-list rows carry a marker in place of JSON, because their reading also holds the
    // connection, which is checked on its own.
    if (leitura["estado"] == "lista_vazia") {
      EXPECT_EQ(std::string(c.leitura), "lista_vazia");
      // Quality 50 without the list: -75 dBm by the quality scale, still weak.
      EXPECT_EQ(leitura["conexao"].dump(),
                R"({"ssid":"CasaDoJogador","banda":null,"canal":null,"rssi_dbm":-75,"sinal":"Fraco","qualidade":50,)"
                R"("padrao":"Wi-Fi 4","recepcao_mbps":144,"envio_mbps":130})");
      // Two findings: the empty list itself and the weak signal, which is still known without the
      // list.
      ASSERT_EQ(j["achados"].size(), 2u);
      EXPECT_EQ(j["achados"][0]["frase"], LISTA_VAZIA);
    } else {
      EXPECT_EQ(leitura.dump(), c.leitura);
      EXPECT_EQ(j["achados"].size(), 1u);
    }
  }
}

// My access point is missing but the others are still heard, so the state is "lida" and not
// "lista_vazia". Band, channel and neighbourhood are null, and the strength comes from the
// quality: 70 gives -65 dBm, just as 50 gives -75 in the test above.
TEST_F(RedeWifi, MeuPontoDeAcessoForaDaListaUsaAQualidade) {
  auto m = no_cenario("wifi-5");
  m.com([](EstadoDaMaquina& e) {
    e.rede.wifi->qualidade = 70;
    // The first entry is my own access point, so only that one is removed.
    e.rede.wifi->ouvidos.erase(e.rede.wifi->ouvidos.begin());
  });
  const auto j = chamar(std::move(m));
  EXPECT_EQ(j["ligacao"]["leitura"].dump(),
            R"({"estado":"lida","conexao":{"ssid":"CasaDoJogador-5G","banda":null,"canal":null,"rssi_dbm":-65,)"
            R"("sinal":"Bom","qualidade":70,"padrao":"Wi-Fi 6","recepcao_mbps":1201,"envio_mbps":960},"vizinhanca":null})");
  EXPECT_EQ(j["achados"].dump(), R"([{"gravidade":"Bom","frase":"Wi-Fi com sinal bom (-65 dBm) e canal sem disputa forte."}])");
}

// The radio type alone cannot tell Wi-Fi 6 from 6E, as both report 10. Only the 6 GHz band, taken
// from my access point's frequency, makes it 6E, so without the list the same connection falls
// back to "Wi-Fi 6".
TEST_F(RedeWifi, GeracaoDoWifiPeloPhyEPelaBanda) {
  struct Caso {
    std::uint32_t phy;
    std::uint32_t khz;  // of my own access point
    bool com_lista;
    // Held as JSON so that a row can expect null, which is the answer for type 4, with no
    // generation to name.
    nlohmann::ordered_json padrao;
  } casos[] = {
      {7, 5'180'000, true, "Wi-Fi 4"},  {8, 5'180'000, true, "Wi-Fi 5"},   {10, 5'180'000, true, "Wi-Fi 6"},
      {10, 5'955'000, true, "Wi-Fi 6E"}, {10, 5'955'000, false, "Wi-Fi 6"}, {11, 5'955'000, true, "Wi-Fi 7"},
      {4, 2'437'000, true, nullptr},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(testing::Message() << c.phy << " " << c.khz << " " << c.com_lista);
    auto m = no_cenario("wifi-5");
    m.com([&](EstadoDaMaquina& e) {
      e.rede.wifi->tipo_phy = c.phy;
      // Must come before the list is cleared, since indexing an empty vector is undefined.
      e.rede.wifi->ouvidos[0].frequencia_khz = c.khz;
      if (!c.com_lista) e.rede.wifi->ouvidos.clear();
    });
    const auto j = chamar(std::move(m));
    EXPECT_EQ(j["ligacao"]["leitura"]["conexao"]["padrao"], c.padrao);
  }
}

}  // namespace
}  // namespace quelmo::testes
