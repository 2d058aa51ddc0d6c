// The capture sidecar: where it may be run from, its check before a run, and timed captures of a
// simulated game through the stand-in, their failures and their one-at-a-time lock.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "medicao/captura.hpp"
#include "medicao/presentmon.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using namespace medicao;

const std::string kPresentMonAoLado = R"(C:\Program Files\QUELMO\PresentMon.exe)";
constexpr std::string_view kCabecalho =
    "Application,ProcessID,SwapChainAddress,PresentRuntime,SyncInterval,PresentFlags,AllowsTearing,PresentMode,"
    "FrameType,CPUStartQPC,FrameTime,CPUBusy,CPUWait,GPULatency,GPUTime,GPUBusy,GPUWait,VideoBusy,DisplayLatency,"
    "DisplayedTime,AnimationError,AnimationTime,AllInputToPhotonLatency,ClickToPhotonLatency,InstrumentedLatency";

sim::ModeloDeQuadros jogo_do_sidecar() {
  sim::ModeloDeQuadros m;
  m.processo = "Jogo.exe";
  m.engasgos_por_minuto = 0;
  return m;
}

// The clock runs ×10 here: the runner's headroom of 20 machine seconds is then two real seconds, room
// enough for the stand-in on a loaded host.
sim::MaquinaDeTeste com_jogo(sim::ModeloDeQuadros m = jogo_do_sidecar()) {
  sim::MaquinaDeTeste pc;
  pc.fator_do_relogio(10);
  pc.processo(m.processo, R"(D:\Jogos\)" + m.processo);
  return pc.com([m](sim::EstadoDaMaquina& e) { e.quadros.jogos.push_back(m); });
}

sim::RegraDeFalha regra(std::string operacao, std::string alvo, sim::EfeitoDeFalha efeito, std::uint32_t vezes = 0) {
  sim::RegraDeFalha r;
  r.operacao = std::move(operacao);
  r.alvo = std::move(alvo);
  r.efeito = std::move(efeito);
  r.vezes = vezes;
  return r;
}

sim::EfeitoDeFalha codigo(so::CodigoDoSo c) {
  sim::EfeitoDeFalha e;
  e.codigo = c;
  return e;
}

sim::EfeitoDeFalha saida(std::string texto, std::uint32_t cod) {
  sim::EfeitoDeFalha e;
  e.tipo = sim::EfeitoDeFalha::Tipo::Saida;
  e.saida = std::move(texto);
  e.codigo_de_saida = cod;
  return e;
}

sim::EfeitoDeFalha travar() {
  sim::EfeitoDeFalha e;
  e.tipo = sim::EfeitoDeFalha::Tipo::Travar;
  return e;
}

class Sidecar : public ::testing::Test {
 protected:
  void SetUp() override { usar(com_jogo()); }
  void usar(sim::MaquinaDeTeste m) {
    guarda_.reset();
    pc_ = m.criar();
    guarda_ = std::make_unique<so::GuardaDePlataforma>(pc_.plataforma);
  }
  std::uint32_t pid_do_jogo() {
    for (const auto& p : so::informacao().processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (p.nome == "Jogo.exe") return p.pid;
    ADD_FAILURE() << "sem o jogo";
    return 0;
  }
  sim::Maquina& maquina() { return *pc_.maquina; }

  sim::MaquinaPronta pc_;
  std::unique_ptr<so::GuardaDePlataforma> guarda_;
};

TEST_F(Sidecar, SoOArquivoComumAoLadoDoProgramaConta) {
  auto& arq = so::arquivos();
  EXPECT_EQ(localizar_presentmon(), kPresentMonAoLado);
  // Copies elsewhere never stand in for it.
  ASSERT_TRUE(arq.escrever(R"(C:\Windows\System32\PresentMon.exe)", "MZ"));
  ASSERT_TRUE(arq.escrever(R"(C:\Users\jogador\Downloads\PresentMon.exe)", "MZ"));
  ASSERT_TRUE(arq.apagar(kPresentMonAoLado));
  EXPECT_EQ(localizar_presentmon(), std::nullopt);
  EXPECT_EQ(capturar_presentmon(pid_do_jogo(), 1).error(), "o PresentMon não está junto do QUELMO: reinstale o programa");
  ASSERT_TRUE(arq.criar_pastas(kPresentMonAoLado));  // a folder in its place
  EXPECT_EQ(localizar_presentmon(), std::nullopt);
}

TEST(Sha256, VetoresConhecidosEFronteirasDeBloco) {
  std::string bytes;
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  const struct {
    std::string entrada;
    std::string_view digest;
  } casos[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {bytes, "f3a25aa93aa2fbba28d79260535bbd6a5eb0fc1c24a8b0f04e12b484c1dfe363"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.entrada.size());
    EXPECT_EQ(sha256_hex(c.entrada), c.digest);
  }
}

TEST_F(Sidecar, ConferenciaRecusaUmPresentMonTrocado) {
  ASSERT_TRUE(so::arquivos().escrever(kPresentMonAoLado, "abc"));
  const std::string certo = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  EXPECT_TRUE(conferir_presentmon(kPresentMonAoLado, certo));
  EXPECT_EQ(conferir_presentmon(kPresentMonAoLado, std::string(64, '0')).error(),
            "o PresentMon junto do QUELMO não é o que veio com ele: reinstale o programa");
  EXPECT_EQ(conferir_presentmon(kPresentMonAoLado, certo.substr(1)).error(),
            "o PresentMon junto do QUELMO não é o que veio com ele: reinstale o programa");
  ASSERT_TRUE(so::arquivos().apagar(kPresentMonAoLado));
  const auto ilegivel = conferir_presentmon(kPresentMonAoLado, certo);
  ASSERT_FALSE(ilegivel);
  EXPECT_TRUE(ilegivel.error().starts_with("não consegui conferir o PresentMon junto do QUELMO (")) << ilegivel.error();
  // Nothing stated, nothing checked: builds over the simulated PC state no digest.
  EXPECT_TRUE(conferir_presentmon(kPresentMonAoLado, ""));
  EXPECT_EQ(sha256_declarado_do_presentmon(), "");
}

TEST(ArgumentosDoPresentMon, SaoOsVetoresFixos) {
  EXPECT_EQ(argumentos_da_captura(4321, 20),
            (std::vector<std::string>{"--process_id", "4321", "--timed", "20", "--terminate_after_timed",
                                      "--output_stdout", "--no_console_stats", "--v2_metrics", "--track_frame_type",
                                      "--qpc_time", "--session_name", "QUELMO", "--stop_existing_session"}));
  EXPECT_EQ(argumentos_ao_vivo(7, "QuelmoNaTela"),
            (std::vector<std::string>{"--process_id", "7", "--output_stdout", "--no_console_stats", "--v2_metrics",
                                      "--track_frame_type", "--qpc_time", "--terminate_on_proc_exit", "--session_name",
                                      "QuelmoNaTela", "--stop_existing_session"}));
  EXPECT_EQ(argumentos_para_encerrar("QuelmoOverlay"),
            (std::vector<std::string>{"--session_name", "QuelmoOverlay", "--terminate_existing_session"}));
}

struct CasoDeJogo {
  const char* nome;
  std::function<void(sim::ModeloDeQuadros&)> ajuste;
  double fps;
  Gargalo gargalo;
  ModoDeApresentacao apresentacao;
};

TEST_F(Sidecar, MedeUmJogoRodando) {
  const CasoDeJogo casos[] = {
      {"placa de vídeo manda", [](auto&) {}, 200, Gargalo::Gpu, ModoDeApresentacao::Direta},
      {"processador manda", [](auto& m) { m.cpu_ms = 10; }, 100, Gargalo::Cpu, ModoDeApresentacao::Direta},
      {"limitado e composto", [](auto& m) { m.limite_fps = 60, m.modo = "Composed: Flip"; }, 60, Gargalo::Espera,
       ModoDeApresentacao::Composta},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto m = jogo_do_sidecar();
    c.ajuste(m);
    usar(com_jogo(m));
    const auto pid = pid_do_jogo();
    const auto r = medir_com_presentmon(pid, "Jogo", 5);
    ASSERT_TRUE(r) << r.error();
    EXPECT_NEAR(r->resumo.fps_do_jogo_medio, c.fps, c.fps * 0.05);
    EXPECT_NEAR(r->resumo.segundos, 5, 0.3);
    EXPECT_EQ(r->resumo.gargalo, c.gargalo);
    EXPECT_EQ(r->resumo.apresentacao, c.apresentacao);
    EXPECT_EQ(r->resumo.api, ApiGrafica::DirectX);
    EXPECT_TRUE(r->resumo.geradores.empty());
    EXPECT_EQ(r->quadros.nome, "Jogo");
    EXPECT_EQ(r->quadros.pid, pid);
    EXPECT_EQ(r->quadros.quadros, r->resumo.quadros_do_jogo);
    EXPECT_NEAR(r->quadros.fps, c.fps, c.fps * 0.05);
  }
}

TEST_F(Sidecar, GeradorApareceNosQuadrosGeradosENaTela) {
  auto m = jogo_do_sidecar();
  m.gerador = "AMD AFMF";
  usar(com_jogo(m));
  const auto r = medir_com_presentmon(pid_do_jogo(), "Jogo", 4);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->resumo.geradores, std::vector<std::string>{"AMD AFMF"});
  EXPECT_NEAR(static_cast<double>(r->resumo.quadros_gerados), static_cast<double>(r->resumo.quadros_do_jogo), 3);
  EXPECT_NEAR(r->resumo.fps_exibido, 2 * r->resumo.fps_do_jogo_medio, 0.05 * r->resumo.fps_exibido);
  EXPECT_NEAR(r->quadros.fps, r->resumo.fps_do_jogo_medio, 0.05 * r->quadros.fps);
}

struct CasoDeFalha {
  const char* nome;
  std::function<void(sim::MaquinaDeTeste&)> preparar;
  std::function<void(const Resultado<ResumosDaCaptura>&)> confere;
};

TEST_F(Sidecar, CadaFalhaChegaComSeuTexto) {
  auto texto_igual = [](std::string esperado) {
    return [esperado](const Resultado<ResumosDaCaptura>& r) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), esperado);
    };
  };
  auto comeca_com = [](std::string esperado) {
    return [esperado](const Resultado<ResumosDaCaptura>& r) {
      ASSERT_FALSE(r);
      EXPECT_TRUE(r.error().starts_with(esperado)) << r.error();
    };
  };
  auto mede = [](const Resultado<ResumosDaCaptura>& r) {
    ASSERT_TRUE(r) << r.error();
    EXPECT_NEAR(r->resumo.fps_do_jogo_medio, 200, 10);
  };
  const std::string nenhum = "nenhum quadro capturado: o jogo estava minimizado, pausado ou fechado";
  const CasoDeFalha casos[] = {
      {"não abre", [](auto& m) { m.falha(regra("processo.iniciar", "presentmon.exe", codigo(so::ERRO_ACESSO_NEGADO))); },
       comeca_com("Failed to run " + kPresentMonAoLado + ": ")},
      {"trava e passa do limite", [](auto& m) { m.falha(regra("processo.iniciar", "presentmon.exe", travar())); },
       [](const Resultado<ResumosDaCaptura>& r) {
         ASSERT_FALSE(r);
         EXPECT_NE(r.error().find("não terminou em 22 s e foi encerrado"), std::string::npos) << r.error();
       }},
      {"sem permissão para rastrear",
       [](auto& m) { m.falha(regra("presentmon.capturar", "QUELMO", codigo(so::ERRO_ACESSO_NEGADO))); },
       comeca_com("o PresentMon não conseguiu medir: error: failed to start trace session: access denied.")},
      {"sem administrador", [](auto& m) { m.elevado(false); },
       comeca_com("o PresentMon não conseguiu medir: error: failed to start trace session: access denied.")},
      {"falha sem nada dizer", [](auto& m) { m.falha(regra("presentmon.capturar", "*", saida("", 1))); },
       texto_igual("o PresentMon não conseguiu medir: ")},
      {"sucesso sem saída", [](auto& m) { m.falha(regra("presentmon.capturar", "*", saida(" \r\n", 0))); },
       texto_igual("o PresentMon não devolveu nada")},
      {"só o cabeçalho", [](auto& m) { m.falha(regra("presentmon.capturar", "*", saida("{{cabecalho}}", 0))); },
       texto_igual(nenhum)},
      {"cabeçalho de outra versão",
       [](auto& m) { m.falha(regra("presentmon.capturar", "*", saida("Application,swapchainaddress,FrameTime\r\n", 0))); },
       texto_igual("a saída do PresentMon não tem as colunas esperadas (versão testada: 2.6.0): "
                   "Application,swapchainaddress,FrameTime")},
      {"falha com saída é lida", [](auto& m) { m.falha(regra("presentmon.capturar", "*", saida("{{csv}}", 3))); },
       mede},
      {"linhas em branco antes do cabeçalho",
       [](auto& m) { m.falha(regra("presentmon.capturar", "*", saida("\r\n   \r\n\r\n{{csv}}", 0))); }, mede},
      {"jogo minimizado",
       [](auto& m) { m.com([](sim::EstadoDaMaquina& e) { e.quadros.jogos.back().minimizado = true; }); },
       texto_igual(nenhum)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto m = com_jogo();
    c.preparar(m);
    usar(m);
    c.confere(medir_com_presentmon(pid_do_jogo(), "Jogo", 2));
  }
}

// The measuring calls read every capture into the same kept rows: a shorter capture after a longer
// one, with other chains, modes and generators, is summarised exactly as if it were read alone.
TEST_F(Sidecar, CapturasSeguidasNaoHerdamNadaUmaDaOutra) {
  auto csv = [](int linhas, std::string cadeia, std::string modo, std::string gerador, double ms) {
    std::string s = std::string(kCabecalho) + "\r\n";
    std::int64_t qpc = 2466961432001;
    for (int i = 0; i < linhas; ++i) {
      const bool dwm = i % 4 == 3;
      const double t = ms + (i % 5) * 0.25;
      qpc += static_cast<std::int64_t>(t * 10000);
      const std::string tipo = !dwm && !gerador.empty() && i % 3 == 1 ? gerador : "Application";
      s += (dwm ? "dwm.exe,1268,0x224B280A1C0" : "Jogo.exe,9120," + cadeia) + ",DXGI,0,0,1," + (dwm ? "Composed: Flip" : modo) +
           "," + tipo + "," + std::to_string(qpc) + "," + std::to_string(t) + "," + std::to_string(t * 0.6) +
           ",0.52,1.17," + std::to_string(t * 0.9) + "," + std::to_string(t * 0.85) + ",0.41,0.0," +
           (i % 7 == 0 ? "NA" : "18.25") + "," + std::to_string(t) + ",NA,1939.53,NA," + (i % 9 == 0 ? "41.5" : "NA") +
           ",NA\r\n";
    }
    // A row with a cell too many is counted, not read.
    return s + "Jogo.exe,9120," + cadeia + ",a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v,w\r\n";
  };
  const std::string longa = csv(240, "0x2A70D2CAC00", "Hardware: Independent Flip", "AMD_AFMF", 6.9);
  const std::string curta = csv(36, "0x1B3C", "Composed: Flip", "", 16.6);
  auto m = com_jogo();
  m.falha(regra("presentmon.capturar", "*", saida(longa, 0), 1));
  m.falha(regra("presentmon.capturar", "*", saida(curta, 0), 1));
  usar(m);
  const auto pid = pid_do_jogo();
  for (const auto* texto : {&longa, &curta}) {
    SCOPED_TRACE(texto == &longa ? "a longa" : "a curta depois dela");
    const auto sozinha = ler_csv_do_presentmon(*texto);
    ASSERT_TRUE(sozinha) << sozinha.error();
    const auto esperado = resumir_captura(*sozinha, "Jogo", pid);
    ASSERT_TRUE(esperado) << esperado.error();
    const auto r = medir_com_presentmon(pid, "Jogo", 2);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->resumo, esperado->resumo);
    EXPECT_EQ(r->quadros, esperado->quadros);
  }
}

TEST_F(Sidecar, ProcessoQueNaoRodaNaoTemQuadros) {
  EXPECT_EQ(medir_com_presentmon(999996, "Fechado", 1).error(),
            "nenhum quadro capturado: o jogo estava minimizado, pausado ou fechado");
  const auto captura = capturar_presentmon(999996, 1);
  ASSERT_TRUE(captura) << captura.error();
  EXPECT_TRUE(captura->linhas.empty());
}

TEST_F(Sidecar, UmaCapturaEsperaAOutraEUmaFalhaNaoPrendeATrava) {
  // One failing capture first: the lock must be free afterwards.
  auto m = com_jogo();
  m.falha(regra("presentmon.capturar", "*", saida("", 1), 1));
  usar(m);
  ASSERT_FALSE(capturar_presentmon(pid_do_jogo(), 1));

  // Both under the same session name: without the lock the second start would take over the
  // first one's session and cut it short.
  const auto pid = pid_do_jogo();
  auto a = std::async(std::launch::async, [&] { return capturar_presentmon(pid, 3); });
  auto b = std::async(std::launch::async, [&] { return capturar_presentmon(pid, 3); });
  const auto ra = a.get(), rb = b.get();
  ASSERT_TRUE(ra) << ra.error();
  ASSERT_TRUE(rb) << rb.error();
  const double frequencia = static_cast<double>(so::relogio().qpc_frequencia());
  auto trecho = [&](const CapturaDoPresentMon& c) {
    std::int64_t menor = INT64_MAX, maior = INT64_MIN;
    for (const auto& l : c.linhas) {
      menor = std::min(menor, *l.CPUStartQPC);
      maior = std::max(maior, *l.CPUStartQPC);
    }
    return std::pair{menor, maior};
  };
  const auto [a0, a1] = trecho(*ra);
  const auto [b0, b1] = trecho(*rb);
  EXPECT_NEAR((a1 - a0) / frequencia, 3, 0.2);
  EXPECT_NEAR((b1 - b0) / frequencia, 3, 0.2);
  EXPECT_TRUE(a1 < b0 || b1 < a0) << "the captures overlapped";
}

}  // namespace
}  // namespace quelmo::testes
