// quelmo-pc, the operator's tool, on a machine folder: each command's effect on the machine, and the
// usage text for arguments it does not take.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/rede/https_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
namespace fs = std::filesystem;

struct Saida {
  int codigo = -1;
  std::string texto;  // standard output and standard error together
};

std::string ferramenta() { return std::string(QUELMO_BINARIOS) + "/quelmo-pc"; }

std::string aspas(const std::string& s) {
  std::string r = "'";
  for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return r + "'";
}

Saida rodar_quelmo_pc(const std::vector<std::string>& argumentos) {
  std::string comando = aspas(ferramenta());
  for (const auto& a : argumentos) comando += " " + aspas(a);
  comando += " 2>&1";
  Saida s;
  std::FILE* f = ::popen(comando.c_str(), "r");
  if (!f) return s;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.texto.append(buf, n);
  const int status = ::pclose(f);
  s.codigo = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return s;
}

class QuelmoPc : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(ferramenta())) GTEST_SKIP() << "quelmo-pc não foi compilado";
    pasta_ = sim::pasta_temporaria_de_teste() + "/quelmo-pc-ferramenta-" + std::to_string(::getpid());
    fs::remove_all(pasta_);
  }
  void TearDown() override { fs::remove_all(pasta_); }

  sim::EstadoDaMaquina estado() {
    auto m = sim::abrir_maquina(pasta_);
    EXPECT_TRUE(m) << (m ? "" : m.error());
    return m ? (*m)->copia() : sim::EstadoDaMaquina{};
  }

  std::string pasta_;
};

TEST_F(QuelmoPc, CadaComandoMudaAMaquinaComoDiz) {
  auto r = rodar_quelmo_pc({"criar", pasta_, "--modelo", "notebook"});
  ASSERT_EQ(r.codigo, 0) << r.texto;
  EXPECT_EQ(estado().modelo, "notebook");
  EXPECT_NE(rodar_quelmo_pc({"criar", pasta_}).codigo, 0) << "uma pasta com máquina não se recria";

  r = rodar_quelmo_pc({"abrir-processo", pasta_, "cs2.exe", "--caminho", R"(D:\Jogos\cs2.exe)"});
  ASSERT_EQ(r.codigo, 0) << r.texto;
  const auto pid = static_cast<std::uint32_t>(std::stoul(r.texto));
  auto achar = [&](const sim::EstadoDaMaquina& e) -> const sim::ProcessoSimulado* {
    for (const auto& p : e.processos)
      if (p.pid == pid) return &p;
    return nullptr;
  };
  auto e = estado();
  ASSERT_NE(achar(e), nullptr);
  EXPECT_EQ(achar(e)->nome, "cs2.exe");
  EXPECT_EQ(achar(e)->caminho, R"(D:\Jogos\cs2.exe)");

  r = rodar_quelmo_pc({"mostrar", pasta_});
  ASSERT_EQ(r.codigo, 0);
  EXPECT_NE(r.texto.find("cs2.exe"), std::string::npos);
  EXPECT_NE(r.texto.find("NOTEBOOK-JOGADOR"), std::string::npos);

  ASSERT_EQ(rodar_quelmo_pc({"fechar-processo", pasta_, "CS2.EXE"}).codigo, 0);
  EXPECT_EQ(achar(estado()), nullptr);
  EXPECT_EQ(rodar_quelmo_pc({"fechar-processo", pasta_, std::to_string(pid)}).codigo, 1);

  ASSERT_EQ(rodar_quelmo_pc({"elevacao", pasta_, "nao"}).codigo, 0);
  EXPECT_FALSE(estado().elevado);
  ASSERT_EQ(rodar_quelmo_pc({"elevacao", pasta_, "sim"}).codigo, 0);
  EXPECT_TRUE(estado().elevado);

  // A value changed from outside, as another program would: the key is created, a value replaced.
  ASSERT_EQ(rodar_quelmo_pc({"registro", pasta_, R"(HKCU\System\Fora)", "Ligado", "REG_DWORD", "0x10"}).codigo, 0);
  ASSERT_EQ(rodar_quelmo_pc({"registro", pasta_, R"(HKCU\System\Fora)", "Ligado", "REG_DWORD", "3"}).codigo, 0);
  ASSERT_EQ(rodar_quelmo_pc({"registro", pasta_, R"(HKEY_LOCAL_MACHINE\SOFTWARE\Fora)", "Nome", "REG_SZ", "texto com espaço"}).codigo, 0);
  {
    const auto e = estado();
    const auto* n = sim::ler_valor(e.registro, quelmo::so::Raiz::HKCU, R"(System\Fora)", "Ligado");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(*n, sim::valor_dword(3));
    const auto* t = sim::ler_valor(e.registro, quelmo::so::Raiz::HKLM, R"(SOFTWARE\Fora)", "Nome");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(*t, sim::valor_sz("texto com espaço"));
  }

  ASSERT_EQ(rodar_quelmo_pc({"falha", pasta_, "registro.gravar", "HKLM\\*", "5", "--vezes", "2"}).codigo, 0);
  ASSERT_EQ(rodar_quelmo_pc({"falha", pasta_, "processo.iniciar", "powercfg.exe", "travar"}).codigo, 0);
  ASSERT_EQ(rodar_quelmo_pc({"falha", pasta_, "amd.ligar", "*", "lancar", "--vezes", "1"}).codigo, 0);
  const auto falhas = estado().falhas;
  ASSERT_EQ(falhas.size(), 3u);
  EXPECT_EQ(falhas[2].efeito.tipo, sim::EfeitoDeFalha::Tipo::Lancar);
  EXPECT_EQ(falhas[2].vezes, 1u);
  EXPECT_EQ(falhas[0].operacao, "registro.gravar");
  EXPECT_EQ(falhas[0].efeito.codigo, 5u);
  EXPECT_EQ(falhas[0].vezes, 2u);
  EXPECT_EQ(falhas[1].efeito.tipo, sim::EfeitoDeFalha::Tipo::Travar);
  EXPECT_EQ(falhas[1].vezes, 0u);

  const auto antes = estado().inicializacoes;
  ASSERT_EQ(rodar_quelmo_pc({"reiniciar", pasta_}).codigo, 0);
  EXPECT_EQ(estado().inicializacoes, antes + 1);

  r = rodar_quelmo_pc({"modelos"});
  EXPECT_EQ(r.codigo, 0);
  for (const char* m : {"desktop-gamer\n", "desktop-gamer-sem-admin\n", "notebook\n"})
    EXPECT_NE(r.texto.find(m), std::string::npos) << m;
}

TEST_F(QuelmoPc, AbrirJogoPoeOJogoNaFrenteEmTelaCheiaComQuadros) {
  ASSERT_EQ(rodar_quelmo_pc({"criar", pasta_}).codigo, 0);
  struct Caso {
    const char* exe;
    const char* caminho;  // where the template installed it; "" for a game it does not have
  } casos[] = {
      {"cs2.exe", R"(D:\SteamLibrary\steamapps\common\Counter-Strike Global Offensive\game\bin\win64\cs2.exe)"},
      {"FortniteClient-Win64-Shipping.exe",
       R"(C:\Program Files\Epic Games\Fortnite\FortniteGame\Binaries\Win64\FortniteClient-Win64-Shipping.exe)"},
      {"VALORANT.exe", R"(C:\Riot Games\VALORANT\live\VALORANT.exe)"},
      {"JogoNovo.exe", ""},
  };
  auto m = sim::abrir_maquina(pasta_);
  ASSERT_TRUE(m);
  const auto hw = sim::ler_hardware(**m);
  ASSERT_FALSE(hw.telas.empty());
  ASSERT_TRUE(hw.telas[0].atual);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.exe);
    const auto r = rodar_quelmo_pc({"abrir-jogo", pasta_, c.exe});
    ASSERT_EQ(r.codigo, 0) << r.texto;
    const auto pid = static_cast<std::uint32_t>(std::stoul(r.texto));
    const auto e = estado();
    const sim::ProcessoSimulado* p = nullptr;
    for (const auto& q : e.processos)
      if (q.pid == pid) p = &q;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->caminho, c.caminho);
    ASSERT_EQ(p->janelas.size(), 1u);
    EXPECT_EQ(e.janelas.primeiro_plano, p->janelas[0].hwnd);
    const auto g = sim::geometria_da_janela(e.janelas, p->janelas[0].hwnd);
    EXPECT_EQ(g.retangulo, (so::Retangulo{0, 0, static_cast<std::int32_t>(hw.telas[0].atual->largura),
                                          static_cast<std::int32_t>(hw.telas[0].atual->altura)}));
    EXPECT_EQ(g.borda, 0);
    EXPECT_EQ(g.barra_de_titulo, 0);
    const auto jogos = sim::jogos_em_execucao(e, 60, pid);
    ASSERT_EQ(jogos.size(), 1u);
    EXPECT_GT(sim::quadros_do_jogo(jogos[0], 0, 10'000'000, 10'000'000).size(), 20u);
  }
}

// The route template's lookup host checks the token it was given; `pedidos` shows what came, the
// token only as its digest; `ambiente` sets and removes a variable.
// The generator's cost is paid from now on by a window already showing; a recording starts a new folder.
TEST_F(QuelmoPc, GeradorMudaOCustoEPedeQuadros) {
  ASSERT_EQ(rodar_quelmo_pc({"criar", pasta_}).codigo, 0);
  {
    auto m = sim::abrir_maquina(pasta_);
    ASSERT_TRUE(m);
    ASSERT_TRUE((*m)->mudar([](sim::EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
      e.quadros.janela_do_gerador = {{40, 1, true, 0}, {44, 2, true, 0}, {40, 3, false, 0}};
      return {};
    }));
  }
  fs::create_directories(pasta_ + "/quadros");
  std::FILE* velho = std::fopen((pasta_ + "/quadros/000001.png").c_str(), "w");
  ASSERT_NE(velho, nullptr);
  std::fclose(velho);

  auto r = rodar_quelmo_pc({"gerador", pasta_, "custo", "8"});
  ASSERT_EQ(r.codigo, 0) << r.texto;
  auto e = estado();
  EXPECT_EQ(e.quadros.custo_do_gerador_pct, 8);
  ASSERT_EQ(e.quadros.janela_do_gerador.size(), 5u);
  std::map<std::uint32_t, sim::MudancaDaJanelaDoGerador> novas;
  for (std::size_t i = 3; i < 5; ++i) novas[e.quadros.janela_do_gerador[i].pid] = e.quadros.janela_do_gerador[i];
  EXPECT_FALSE(novas[40].mostrada);
  EXPECT_TRUE(novas[44].mostrada);
  EXPECT_EQ(novas[44].custo_pct, 8);
  EXPECT_GT(novas[44].utc_ns, 3);

  r = rodar_quelmo_pc({"gerador", pasta_, "gravar-quadros", "3"});
  ASSERT_EQ(r.codigo, 0) << r.texto;
  EXPECT_EQ(estado().quadros.quadros_a_gravar, 3u);
  EXPECT_FALSE(fs::exists(pasta_ + "/quadros/000001.png"));
}

TEST_F(QuelmoPc, AmbienteEPedidosAoHostModelo) {
  ASSERT_EQ(rodar_quelmo_pc({"criar", pasta_, "--modelo", "rede-rota"}).codigo, 0);
  auto nome_no_ambiente = [&](const std::string& nome) -> std::optional<std::string> {
    for (const auto& [k, v] : estado().ambiente)
      if (k == nome) return v;
    return std::nullopt;
  };
  EXPECT_EQ(nome_no_ambiente("QUELMO_IPINFO_TOKEN"), "token-de-exemplo-da-rota");
  ASSERT_EQ(rodar_quelmo_pc({"ambiente", pasta_, "QUELMO_IPINFO_TOKEN=errado"}).codigo, 0);
  EXPECT_EQ(nome_no_ambiente("QUELMO_IPINFO_TOKEN"), "errado");
  ASSERT_EQ(rodar_quelmo_pc({"ambiente", pasta_, "quelmo_ipinfo_token"}).codigo, 0);
  EXPECT_EQ(nome_no_ambiente("QUELMO_IPINFO_TOKEN"), std::nullopt);

  {
    auto m = sim::abrir_maquina(pasta_);
    ASSERT_TRUE(m) << m.error();
    auto https = sim::criar_https_simulado(*m);
    so::PedidoHttps p;
    p.endereco = "https://ipinfo.test/lite/198.18.0.1";
    p.cabecalhos = {{"User-Agent", "QUELMO/4.0.1"}, {"Authorization", "Bearer token-de-exemplo-da-rota"}};
    auto r = https->pedir(p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->corpo, R"({"asn":"AS26615","as_name":"TIM S A","country_code":"BR"})");
    p.cabecalhos.back().second = "Bearer errado";
    EXPECT_EQ(https->pedir(p)->status, 401);
  }
  const auto r = rodar_quelmo_pc({"pedidos", pasta_});
  ASSERT_EQ(r.codigo, 0) << r.texto;
  EXPECT_EQ(r.texto,
            "GET https://ipinfo.test/lite/198.18.0.1 agente=\"QUELMO/4.0.1\" "
            "chave-sha256=bf053e3804582c9f986bbec1b838bf9e7b5503e9d279b809a6d6ed62aa366c3f\n"
            "GET https://ipinfo.test/lite/198.18.0.1 agente=\"QUELMO/4.0.1\" "
            "chave-sha256=207ebc2355366e097e56d19d2deeba0571d45be62b968a5f7546a2a9e250dc20\n");
}

TEST_F(QuelmoPc, AgendadorGuardaOModeloDosSonos) {
  ASSERT_EQ(rodar_quelmo_pc({"criar", pasta_}).codigo, 0);
  auto r = rodar_quelmo_pc({"agendador", pasta_, "0.8", "0.02"});
  ASSERT_EQ(r.codigo, 0) << r.texto;
  EXPECT_EQ(estado().agendador, (sim::AgendadorSimulado{0.8, 0.02}));
  for (const char* parcela : {"1.5", "-0.1", "x"}) EXPECT_NE(rodar_quelmo_pc({"agendador", pasta_, "1", parcela}).codigo, 0);
  EXPECT_EQ(estado().agendador, (sim::AgendadorSimulado{0.8, 0.02}));
}

TEST_F(QuelmoPc, RelogioMudaOFatorEMostrarDizInicioPrioridadeEEcoQos) {
  ASSERT_EQ(rodar_quelmo_pc({"criar", pasta_, "--modelo", "desktop-gamer", "--relogio", "1"}).codigo, 0);
  EXPECT_EQ(estado().fator_do_relogio, 1) << "the template's own ×10 is replaced at creation";
  auto r = rodar_quelmo_pc({"relogio", pasta_, "250"});
  ASSERT_EQ(r.codigo, 0) << r.texto;
  EXPECT_EQ(estado().fator_do_relogio, 250);
  ASSERT_EQ(rodar_quelmo_pc({"relogio", pasta_, "0.5"}).codigo, 0);
  EXPECT_EQ(estado().fator_do_relogio, 0.5);

  r = rodar_quelmo_pc({"abrir-processo", pasta_, "Discord2.exe"});
  ASSERT_EQ(r.codigo, 0) << r.texto;
  const auto pid = static_cast<std::uint32_t>(std::stoul(r.texto));
  std::int64_t inicio_s = 0;
  {
    auto m = sim::abrir_maquina(pasta_);
    ASSERT_TRUE(m);
    ASSERT_TRUE((*m)->mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      for (auto& p : e.processos)
        if (p.pid == pid) {
          p.prioridade = so::PRIORIDADE_ABAIXO_DO_NORMAL;
          p.ecoqos = {1, 1};
          inicio_s = p.inicio_utc_ns / 1'000'000'000;
        }
      return {};
    }));
  }
  r = rodar_quelmo_pc({"mostrar", pasta_});
  ASSERT_EQ(r.codigo, 0);
  std::string linha;
  std::istringstream linhas(r.texto);
  for (std::string l; std::getline(linhas, l);)
    if (l.find("Discord2.exe") != std::string::npos) linha = l;
  ASSERT_NE(linha.find("Discord2.exe"), std::string::npos) << r.texto;
  EXPECT_NE(linha.find("início " + std::to_string(inicio_s)), std::string::npos) << linha;
  EXPECT_NE(linha.find("prioridade 16384"), std::string::npos) << linha;
  EXPECT_NE(linha.find("ecoqos ligado"), std::string::npos) << linha;
  // The others are at Windows' defaults.
  EXPECT_NE(r.texto.find("prioridade    32  ecoqos windows"), std::string::npos) << r.texto;
}

// The clock kind lives in the folder: the program a test starts over it, with nothing of the test
// in its environment, opens it on the same clock.
TEST_F(QuelmoPc, RelogioVirtualFicaNaPastaEUmFatorVoltaAoDeParede) {
  ASSERT_EQ(rodar_quelmo_pc({"criar", pasta_, "--relogio", "virtual"}).codigo, 0);
  struct Passo {
    std::vector<std::string> comando;
    sim::TempoDaMaquina tempo;
    double fator;
    double teto;
    std::string mostrado;
  };
  const std::vector<Passo> passos = {
      {{}, sim::TempoDaMaquina::virtual_, 10, 0, "Relógio: virtual (espera o programa)"},
      {{"relogio", pasta_, "250"}, sim::TempoDaMaquina::parede, 250, 0, "Relógio: ×250"},
      {{"relogio", pasta_, "virtual:40"}, sim::TempoDaMaquina::virtual_, 250, 40,
       "Relógio: virtual (espera o programa, até ×40)"},
      {{"relogio", pasta_, "virtual"}, sim::TempoDaMaquina::virtual_, 250, 0, "Relógio: virtual (espera o programa)"},
  };
  for (const auto& p : passos) {
    SCOPED_TRACE(p.mostrado);
    if (!p.comando.empty()) {
      ASSERT_EQ(rodar_quelmo_pc(p.comando).codigo, 0);
    }
    EXPECT_EQ(estado().tempo, p.tempo);
    EXPECT_EQ(estado().fator_do_relogio, p.fator);
    EXPECT_EQ(estado().teto_do_virtual, p.teto);
    auto m = sim::abrir_maquina(pasta_);
    ASSERT_TRUE(m);
    EXPECT_EQ(dynamic_cast<sim::RelogioDaMaquina&>((*m)->relogio()).virtual_(),
              p.tempo == sim::TempoDaMaquina::virtual_);
    const auto r = rodar_quelmo_pc({"mostrar", pasta_});
    EXPECT_NE(r.texto.find(p.mostrado + ","), std::string::npos) << r.texto;
  }
}

TEST_F(QuelmoPc, ArgumentosErradosDaoOUsoECodigoDois) {
  const std::vector<std::vector<std::string>> casos = {
      {},
      {"voar"},
      {"criar"},
      {"criar", "a", "b"},
      {"criar", "a", "--sabor", "x"},
      {"criar", "a", "--modelo"},
      {"criar", "a", "--relogio", "0"},
      {"criar", "a", "--relogio", "depressa"},
      {"criar", "a", "--relogio", "virtual:0"},
      {"criar", "a", "--relogio", "virtual:"},
      {"elevacao", "a", "talvez"},
      {"registro", "a", R"(HKCU\X)", "n", "REG_DWORD"},
      {"registro", "a", R"(HKXX\X)", "n", "REG_DWORD", "1"},
      {"registro", "a", R"(HKCU\X)", "n", "REG_DWORD", "0x100000000"},
      {"registro", "a", R"(HKCU\X)", "n", "REG_DWORD", "-1"},
      {"registro", "a", R"(HKCU\X)", "n", "REG_BINARIO", "1"},
      {"falha", "a", "registro.ler", "*", "explodir"},
      {"falha", "a", "registro.ler", "*", "5", "--vezes", "muitas"},
      {"abrir-processo", "a", R"(C:\x\cs2.exe)"},
      {"abrir-jogo", "a"},
      {"abrir-jogo", "a", R"(C:\x\cs2.exe)"},
      {"relogio", "a"},
      {"relogio", "a", "rapido"},
      {"relogio", "a", "0"},
      {"relogio", "a", "-10"},
      {"relogio", "a", "inf"},
      {"modelos", "demais"},
      {"gerador", "a", "custo"},
      {"gerador", "a", "custo", "91"},
      {"gerador", "a", "custo", "-1"},
      {"gerador", "a", "gravar", "3"},
      {"gerador", "a", "gravar-quadros", "2.5"},
  };
  for (const auto& c : casos) {
    std::string nome;
    for (const auto& a : c) nome += a + " ";
    SCOPED_TRACE(nome);
    const auto r = rodar_quelmo_pc(c);
    EXPECT_EQ(r.codigo, 2);
    EXPECT_NE(r.texto.find("uso: quelmo-pc"), std::string::npos) << r.texto;
  }
  // A folder without a machine is an error of its own, not a usage one.
  const auto r = rodar_quelmo_pc({"mostrar", pasta_});
  EXPECT_EQ(r.codigo, 1);
  EXPECT_NE(r.texto.find("não há máquina simulada"), std::string::npos) << r.texto;
}

TEST_F(QuelmoPc, MostrarDizAsCoresDasTelas) {
  const struct {
    const char* modelo;
    std::vector<std::string> linhas;
  } casos[] = {
      {"desktop-nvidia",
       {"  vibração da saída 0: 0 (de 0 a 63, padrão 0)", "  vibração da saída 1: 0 (de 0 a 63, padrão 0)",
        R"(Rampa de gama \\.\DISPLAY1: identidade)", R"(Rampa de gama \\.\DISPLAY2: identidade)"}},
      {"desktop-amd",
       {"  tela 1 \"\": sem cor própria", "Saturacao 100 (de 0 a 200, passo 1)", "Temperatura 6500 (de 3000 a 10000, passo 100)",
        "Driver AMD: carrega; versão 0x000200000000007D; placas [dedicada]",
        "  sensores: uso 97 %, 68 °C (ponto quente 84.5), 2480 MHz, 231.5 W, 7340 MB de VRAM"}},
  };
  for (const auto& c : casos) {
    fs::remove_all(pasta_);
    ASSERT_EQ(rodar_quelmo_pc({"criar", pasta_, "--modelo", c.modelo}).codigo, 0);
    const auto r = rodar_quelmo_pc({"mostrar", pasta_});
    ASSERT_EQ(r.codigo, 0) << r.texto;
    for (const auto& l : c.linhas) EXPECT_NE(r.texto.find(l), std::string::npos) << c.modelo << ": " << l << "\n" << r.texto;
  }
}

TEST_F(QuelmoPc, VersaoMudaODriverEOBuildQueOWindowsInforma) {
  ASSERT_EQ(rodar_quelmo_pc({"criar", pasta_}).codigo, 0);
  ASSERT_EQ(rodar_quelmo_pc({"versao", pasta_, "driver", "33.0.15.7000"}).codigo, 0);
  ASSERT_EQ(rodar_quelmo_pc({"versao", pasta_, "windows", "26200.7019"}).codigo, 0);
  const auto e = estado();
  const auto* driver = sim::ler_valor(e.registro, so::Raiz::HKLM, std::string(so::CHAVE_DA_CLASSE_DE_VIDEO) + "\\0000",
                                      "DriverVersion");
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(sim::texto_do_valor(*driver), "33.0.15.7000");
  EXPECT_EQ(e.windows.build, 26200u);
  EXPECT_EQ(e.windows.revisao, 7019u);
  const auto* ubr = sim::ler_valor(e.registro, so::Raiz::HKLM, R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)", "UBR");
  ASSERT_NE(ubr, nullptr);
  EXPECT_EQ(*ubr, sim::valor_dword(7019));
  for (const std::vector<std::string>& errado : {std::vector<std::string>{"versao", pasta_, "driver", "33.0"},
                                                 {"versao", pasta_, "windows", "26200.x"}})
    EXPECT_EQ(rodar_quelmo_pc(errado).codigo, 1) << errado[3];
  EXPECT_EQ(rodar_quelmo_pc({"versao", pasta_, "bios", "1"}).codigo, 2);
}

TEST_F(QuelmoPc, VerbosDeEnergiaListamAtivamEMudamAMao) {
  constexpr std::string_view EQUILIBRADO = "381b4222-f694-41f0-9685-ff5bb260df2e";
  constexpr std::string_view ALTO = "8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c";
  ASSERT_EQ(rodar_quelmo_pc({"criar", pasta_}).codigo, 0);
  auto r = rodar_quelmo_pc({"energia-planos", pasta_, "--ajuste", "PROCTHROTTLEMIN"});
  ASSERT_EQ(r.codigo, 0) << r.texto;
  EXPECT_NE(r.texto.find(std::string(EQUILIBRADO) + "  Equilibrado *  tomada 5 bateria 5\n"), std::string::npos) << r.texto;
  EXPECT_NE(r.texto.find(std::string(ALTO) + "  Alto desempenho  tomada 100 bateria 5\n"), std::string::npos) << r.texto;

  // By alias or by GUIDs, on the active plan or a named one; the other side is left alone.
  struct Caso {
    std::vector<std::string> argumentos;
    std::string esperado;
  };
  const std::vector<Caso> casos = {
      {{"energia-valor", pasta_, "ativo", "PROCTHROTTLEMAX", "tomada", "80"},
       std::string(EQUILIBRADO) + "  Equilibrado *  tomada 80 bateria 100\n"},
      {{"energia-valor", pasta_, std::string(EQUILIBRADO),
        "54533251-82be-4824-96c1-47b60b740d00/BC5038F7-23E0-4960-96DA-33ABAF5935EC", "bateria", "70"},
       std::string(EQUILIBRADO) + "  Equilibrado *  tomada 80 bateria 70\n"},
  };
  for (const auto& c : casos) {
    ASSERT_EQ(rodar_quelmo_pc(c.argumentos).codigo, 0);
    r = rodar_quelmo_pc({"energia-planos", pasta_, "--ajuste", "PROCTHROTTLEMAX"});
    EXPECT_NE(r.texto.find(c.esperado), std::string::npos) << r.texto;
  }

  ASSERT_EQ(rodar_quelmo_pc({"energia-ativar", pasta_, std::string(ALTO)}).codigo, 0);
  r = rodar_quelmo_pc({"energia-planos", pasta_});
  EXPECT_NE(r.texto.find(std::string(ALTO) + "  Alto desempenho *\n"), std::string::npos) << r.texto;
  // A change by hand is no plan switch the program asked for.
  EXPECT_TRUE(estado().quadros.ativacoes_de_plano.empty());

  for (const auto& errado : std::vector<std::vector<std::string>>{
           {"energia-ativar", pasta_, "00000000-0000-0000-0000-000000000000"},
           {"energia-valor", pasta_, "ativo", "NAOEXISTE", "tomada", "1"},
           {"energia-planos", pasta_, "--ajuste", "NAOEXISTE"}}) {
    r = rodar_quelmo_pc(errado);
    EXPECT_EQ(r.codigo, 1) << errado[0] << ": " << r.texto;
  }
  EXPECT_EQ(rodar_quelmo_pc({"energia-valor", pasta_, "ativo", "PROCTHROTTLEMAX", "meio", "1"}).codigo, 2);
  r = rodar_quelmo_pc({"energia-planos", pasta_});
  EXPECT_NE(r.texto.find(std::string(ALTO) + "  Alto desempenho *\n"), std::string::npos) << r.texto;
}

}  // namespace
}  // namespace quelmo::testes

namespace quelmo::testes {
namespace {

TEST_F(QuelmoPc, QuadrosMudaOModeloDoJogoERecusaOQueOArquivoRecusaria) {
  ASSERT_EQ(rodar_quelmo_pc({"criar", pasta_}).codigo, 0);
  const std::string quelmo = "11111111-2222-3333-4444-555555555555";
  for (const auto& [campo, valor] : std::vector<std::pair<std::string, std::string>>{
           {"cpu_ms", "2.5"}, {"fator_por_plano." + quelmo, "1.08"}, {"ruido_do_plano", "0.015"}, {"gerador", "FSR"},
           {"efeito.CPMINCORES1.50", "1.05"}, {"fps_nos_nucleos_de_desempenho", "1.1"}}) {
    const auto r = rodar_quelmo_pc({"quadros", pasta_, "cs2.exe", campo, valor});
    ASSERT_EQ(r.codigo, 0) << campo << ": " << r.texto;
  }
  const auto e = estado();
  const auto it = std::find_if(e.quadros.jogos.rbegin(), e.quadros.jogos.rend(),
                               [](const sim::ModeloDeQuadros& q) { return q.processo == "cs2.exe"; });
  ASSERT_NE(it, e.quadros.jogos.rend());
  EXPECT_EQ(it->cpu_ms, 2.5);
  EXPECT_EQ(it->gerador, "FSR");
  EXPECT_EQ(it->ruido_do_plano, 0.015);
  EXPECT_EQ(it->fator_por_plano, (std::vector<std::pair<std::string, double>>{{quelmo, 1.08}}));
  EXPECT_EQ(it->efeito_por_ajuste, (std::vector<sim::EfeitoDeAjuste>{{"CPMINCORES1", 50, 1.05}}));
  EXPECT_EQ(it->fps_nos_nucleos_de_desempenho, 1.1);
  for (const auto& [campo, valor] : std::vector<std::pair<std::string, std::string>>{
           {"cpu_ms", "-1"}, {"fator_por_plano." + quelmo, "0"}, {"nao_existe", "1"}, {"processo", "outro.exe"},
           {"efeito.CPMINCORES1.50", "0"}, {"efeito.CPMINCORES1.x", "1.1"}, {"fps_nos_nucleos_de_desempenho", "0"}}) {
    const auto r = rodar_quelmo_pc({"quadros", pasta_, "cs2.exe", campo, valor});
    EXPECT_EQ(r.codigo, 2) << campo << ": " << r.texto;
  }
  EXPECT_EQ(estado().quadros, e.quadros);
}

TEST_F(QuelmoPc, MostrarListaOsPlanosEAgendarRodaNoRelogioDaMaquina) {
  ASSERT_EQ(rodar_quelmo_pc({"criar", pasta_}).codigo, 0);
  auto r = rodar_quelmo_pc({"mostrar", pasta_});
  EXPECT_NE(r.texto.find("Planos de energia (3):"), std::string::npos) << r.texto;
  EXPECT_NE(r.texto.find("381b4222-f694-41f0-9685-ff5bb260df2e"), std::string::npos) << r.texto;
  EXPECT_NE(r.texto.find("  (ativo)"), std::string::npos) << r.texto;
  EXPECT_NE(r.texto.find("Trocas de plano (0):"), std::string::npos) << r.texto;

  ASSERT_EQ(rodar_quelmo_pc({"relogio", pasta_, "1000"}).codigo, 0);
  r = rodar_quelmo_pc({"abrir-processo", pasta_, "cs2.exe"});
  ASSERT_EQ(r.codigo, 0) << r.texto;
  r = rodar_quelmo_pc({"agendar", pasta_, "20", "fechar-processo", pasta_, "cs2.exe"});
  ASSERT_EQ(r.codigo, 0) << r.texto;
  const pid_t agendado = static_cast<pid_t>(std::stol(r.texto));
  // The waiting process becomes the scheduled command itself, so once it has ended the command has
  // run, however late the host let it. Nobody here reaps it: a zombie has ended too.
  auto acabou = [&] {
    std::ifstream f("/proc/" + std::to_string(agendado) + "/stat");
    std::string stat;
    if (!std::getline(f, stat)) return true;
    const auto fecha = stat.rfind(')');
    return fecha != std::string::npos && fecha + 2 < stat.size() && stat[fecha + 2] == 'Z';
  };
  // A real process on the host's clock; the bound only ends a hung case.
  for (int i = 0; i < 6000 && !acabou(); ++i) ::usleep(10'000);
  ASSERT_TRUE(acabou()) << "o comando agendado não terminou";
  for (const auto& p : estado().processos) EXPECT_NE(p.nome, "cs2.exe");
}

}  // namespace
}  // namespace quelmo::testes
