// Windows tools and PowerShell scripts answered in-process: templates recognised with their values,
// every way PowerShell takes a script, loud failures for what the simulated PC does not know, stand-ins
// that change the machine, and children in the process table while they run.
#include <gtest/gtest.h>

#include <future>
#include <set>

#include "base/textos.hpp"
#include "so/plataforma.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado_comum.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using namespace std::chrono_literals;

using so::Raiz;

// The code is empty when the program did not start or had not ended within the wait, so a test
// that compares it with a number fails in both cases.
struct Resultado {
  std::string saida, erro;
  std::optional<std::uint32_t> codigo;
};

// Runs one program to its end and gathers all it wrote. A failed start is reported here as a test
// failure and gives an empty result, so callers need no check of their own.
Resultado rodar(so::Plataforma& p, so::PedidoDeProcesso pedido, std::string entrada = {}) {
  // Input is asked for only when there is some to send, so an empty string means a child without
  // an input pipe, not one with an empty input.
  pedido.com_entrada = !entrada.empty();
  auto f = p.processos->iniciar(pedido);
  if (!f) {
    ADD_FAILURE() << "não iniciou: " << f.error();
    return {};
  }
  if (!entrada.empty()) {
    // All the input goes in, and then the pipe is closed: a program that reads to the end of its
    // input would otherwise keep waiting, and so would the reads below.
    EXPECT_TRUE((*f)->escrever_entrada(entrada));
    (*f)->fechar_entrada();
  }
  // Errors are drained on another thread while this one drains the output. Reading one after the
  // other could block for good if the child filled the pipe nobody was reading.
  auto erro = std::async(std::launch::async, [&] {
    std::string t;
    for (auto b = (*f)->ler_erro(); !b.empty(); b = (*f)->ler_erro()) t += b;
    return t;
  });
  Resultado r;
  for (auto b = (*f)->ler_saida(); !b.empty(); b = (*f)->ler_saida()) r.saida += b;
  r.erro = erro.get();
  r.codigo = (*f)->esperar(kSemPressa);
  return r;
}

so::PedidoDeProcesso powershell(std::vector<std::string> argumentos) {
  so::PedidoDeProcesso p;
  p.programa = kPowershell;
  p.argumentos = std::move(argumentos);
  return p;
}

// Plain base64 with padding: each 3 bytes make 24 bits, cut into four indexes of 6 bits. "Man" is
// 0x4D616E, which gives 19, 22, 5, 46 and so "TWFu".
std::string base64(std::string_view bytes) {
  static constexpr char T[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string r;
  std::size_t i = 0;
  // Adding to i rather than subtracting from the size keeps the test right for inputs shorter than
  // 3 bytes, where an unsigned subtraction would wrap around.
  for (; i + 2 < bytes.size(); i += 3) {
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                       static_cast<unsigned char>(bytes[i + 2]);
    r += {T[v >> 18], T[(v >> 12) & 63], T[(v >> 6) & 63], T[v & 63]};
  }
  // One byte left gives two characters and two pad signs: "M" becomes "TQ==".
  if (bytes.size() - i == 1) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    r += {T[v >> 18], T[(v >> 12) & 63], '=', '='};
  } else if (bytes.size() - i == 2) {
    // Two bytes left fill 16 bits, so three characters and one pad sign: "Ma" becomes "TWE=".
    const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    r += {T[v >> 18], T[(v >> 12) & 63], T[(v >> 6) & 63], '='};
  }
  return r;
}

// PowerShell's -EncodedCommand takes base64 of UTF-16LE text, not of UTF-8, so each unit is
// written low byte first: "$" becomes 24 00.
std::string codificado(std::string_view script) {
  std::string le;
  for (char16_t u : base::para_utf16(script)) {
    le.push_back(static_cast<char>(u & 0xFF));
    le.push_back(static_cast<char>(u >> 8));
  }
  return base64(le);
}

// A template as a feature would keep it, and the stand-in that answers it (it also changes the machine,
// as the script would on Windows).
constexpr const char* kModeloDeServico =
    "$s = Get-Service -Name {{nome}} -ErrorAction Stop\n"
    "Set-Service -Name {{nome}} -StartupType {{tipo}}\n"
    "$s.Status";

// The same steps joined by semicolons, for a script sent through the input, where each line is a
// command. The line breaks of the other template are part of its text, so this form needs a
// template of its own.
constexpr const char* kModeloDeServicoEmUmaLinha =
    "$s = Get-Service -Name {{nome}} -ErrorAction Stop; Set-Service -Name {{nome}} -StartupType {{tipo}}; $s.Status";

void registrar_script_de_teste() {
  // Registration is made for the whole test process and not for one machine, and several tests
  // call this function, so it must run just once.
  static std::once_flag uma_vez;
  std::call_once(uma_vez, [] {
    const sim::FuncaoDeScript servico = [](const sim::ChamadaDeScript& c, sim::Maquina& m,
                                           sim::SaidaDoSubstituto& s) -> std::uint32_t {
                            // Parameters arrive as they stand in the script, quotes included; they
                            // have to be unquoted before they can be part of a registry path.
                            const std::string nome = sim::texto_de_aspas_simples(c.parametro("nome"));
                            const std::string tipo = sim::texto_de_aspas_simples(c.parametro("tipo"));
                            // These are the Start numbers Windows uses for services: 4 disabled, 3
                            // manual, 2 automatic. Any other text also ends up as 2.
                            const std::uint32_t inicio = tipo == "Disabled" ? 4 : tipo == "Manual" ? 3 : 2;
                            // The check and the write happen inside one change of the machine.
                            // Leaving with an error before the write means that an unknown service
                            // gets no Start value.
                            auto r = m.mudar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
                              const std::string k = R"(SYSTEM\CurrentControlSet\Services\)" + nome;
                              if (!sim::achar_chave(e.registro, Raiz::HKLM, k)) return std::unexpected(so::ERRO_SERVICO_INEXISTENTE);
                              sim::definir_valor(e.registro, Raiz::HKLM, k, "Start", sim::valor_dword(inicio));
                              return {};
                            });
                            if (!r) {
                              s.escrever_erro_texto("Get-Service : Não é possível localizar um serviço com o nome de serviço '" +
                                                    nome + "'.\r\n");
                              return 1;
                            }
                            // The status is a fixed text and is not read from the machine, so
                            // tests can expect it for any service that exists.
                            s.escrever_texto("Running\r\n");
                            return 0;
    };
    sim::registrar_script("teste.servico", kModeloDeServico, servico);
    // One function can serve both templates because they use the same parameter names, nome and
    // tipo.
    sim::registrar_script("teste.servico_em_uma_linha", kModeloDeServicoEmUmaLinha, servico);
  });
}

TEST(FerramentasSimuladas, ScriptConhecidoPorTodosOsCaminhosQueOPowershellAceita) {
  registrar_script_de_teste();
  // This text has CRLF line ends and a final line break, while the template has bare LF and no
  // final one; it must be recognised all the same.
  const std::string script = "$s = Get-Service -Name 'SysMain' -ErrorAction Stop\r\n"
                             "Set-Service -Name 'SysMain' -StartupType 'Disabled'\r\n"
                             "$s.Status\r\n";
  const std::string uma_linha = "$s = Get-Service -Name 'SysMain' -ErrorAction Stop; Set-Service -Name 'SysMain' -StartupType 'Disabled'; $s.Status\n";
  const struct {
    const char* nome;
    std::vector<std::string> argumentos;
    std::string entrada;
  } casos[] = {
      {"-Command", {"-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-Command", script}, ""},
      {"-EncodedCommand", {"-NoLogo", "-NoP", "-EncodedCommand", codificado(script)}, ""},
      {"-enc abreviado", {"-nop", "-enc", codificado(script)}, ""},
      {"-Command - pela entrada, um comando por linha", {"-NoProfile", "-Command", "-"}, uma_linha},
      {"comando sem -Command", {"-NoProfile", script}, ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Each way gets its own machine. On a shared one, Start would still be 4 from the row before,
    // and a way that changed nothing would pass that check.
    auto pc = sim::MaquinaDeTeste().criar();
    const auto r = rodar(*pc.plataforma, powershell(c.argumentos), c.entrada);
    EXPECT_EQ(r.codigo, std::optional<std::uint32_t>(0)) << base::de_cp850(r.erro);
    EXPECT_EQ(r.saida, "Running\r\n") << base::de_cp850(r.erro);
    // The output alone would not show that the right service was touched. A failed read becomes a
    // default value here, which is then compared like any other.
    EXPECT_EQ(pc.plataforma->registro->ler(Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Services\SysMain)", "Start")
                  .value_or(so::ValorDoRegistro{}),
              sim::valor_dword(4));
  }
}

TEST(FerramentasSimuladas, ValoresDosModelosVoltamComoEstaoNoScript) {
  registrar_script_de_teste();
  // Blanks before the script and empty lines after it do not count when it is matched with a
  // template.
  auto c = sim::reconhecer_script("  $s = Get-Service -Name 'it''s' -ErrorAction Stop\n"
                                  "Set-Service -Name 'it''s' -StartupType 'Manual'\n$s.Status\n\n");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->id, "teste.servico");
  EXPECT_EQ(c->parametro("nome"), "'it''s'");
  EXPECT_EQ(c->parametro("tipo"), "'Manual'");
  EXPECT_EQ(c->parametro("nenhum"), "");
  // A script that only starts like the template is another script.
  EXPECT_FALSE(sim::reconhecer_script("$s = Get-Service -Name 'x' -ErrorAction Stop\nRestart-Computer"));

  // Curly quotes count as single quotes, as they do in PowerShell. A doubled one inside becomes
  // one of the same kind, and text that is not a complete quoted literal, such as a lone quote,
  // comes back unchanged.
  const struct {
    const char* literal;
    const char* texto;
  } aspas[] = {
      {"'simples'", "simples"},
      {"'it''s'", "it's"},
      {"''", ""},
      {"'a\u2019\u2019b'", "a\u2019b"},
      {"\u2018curvas\u2019", "curvas"},
      {"sem aspas", "sem aspas"},
      {"'", "'"},
  };
  for (const auto& a : aspas) {
    SCOPED_TRACE(a.literal);
    EXPECT_EQ(sim::texto_de_aspas_simples(a.literal), a.texto);
  }
}

TEST(FerramentasSimuladas, OQueOPcSimuladoNaoConheceFalhaAlto) {
  registrar_script_de_teste();
  // An unknown script is named by its first line that is not blank, trimmed. Parameters may be
  // shortened only while they stay unique: -NoP is taken elsewhere in these tests, but -No could
  // also mean -NoLogo or -NonInteractive.
  const struct {
    const char* nome;
    std::vector<std::string> argumentos;
    std::string erro;
  } casos[] = {
      {"script desconhecido", {"-NoProfile", "-Command", "\n  Get-Foo -Bar 1\nGet-Baz\n"},
       "máquina simulada: script desconhecido: Get-Foo -Bar 1\r\n"},
      {"parâmetro desconhecido", {"-Quieto", "-Command", "x"},
       "máquina simulada: parâmetro do powershell desconhecido: -Quieto\r\n"},
      {"parâmetro ambíguo", {"-No", "-Command", "x"}, "máquina simulada: parâmetro do powershell desconhecido: -No\r\n"},
      {"sem script", {"-NoProfile"}, "máquina simulada: powershell sem script\r\n"},
      {"base64 quebrado", {"-EncodedCommand", "não!"}, "máquina simulada: -EncodedCommand não é base64\r\n"},
      {"arquivo ausente", {"-File", R"(C:\nada.ps1)"}, "máquina simulada: o script C:\\nada.ps1 não existe\r\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto pc = sim::MaquinaDeTeste().criar();
    const auto r = rodar(*pc.plataforma, powershell(c.argumentos));
    // PowerShell itself starts in all these rows; the refusal is told by exit code 1 and a message
    // on the error pipe, with nothing on the output.
    EXPECT_EQ(r.codigo, std::optional<std::uint32_t>(1));
    EXPECT_EQ(base::de_cp850(r.erro), c.erro);
    EXPECT_EQ(r.saida, "");
  }
}

TEST(FerramentasSimuladas, ScriptEmArquivoNoDiscoDaMaquina) {
  registrar_script_de_teste();
  auto pc = sim::MaquinaDeTeste().criar();
  // The file begins with a UTF-8 byte order mark and has CRLF line ends. Neither may keep its text
  // from matching the template.
  ASSERT_TRUE(pc.plataforma->arquivos->escrever(
      R"(C:\Users\jogador\AppData\Local\Temp\s.ps1)",
      "\xEF\xBB\xBF$s = Get-Service -Name 'Spooler' -ErrorAction Stop\r\nSet-Service -Name 'Spooler' -StartupType "
      "'Manual'\r\n$s.Status"));
  // The path differs from the written one only in case, so this also checks that the machine's
  // disk finds files without regard to it.
  const auto r = rodar(*pc.plataforma, powershell({"-File", R"(c:\users\JOGADOR\appdata\local\temp\S.PS1)"}));
  EXPECT_EQ(r.codigo, std::optional<std::uint32_t>(0));
  EXPECT_EQ(pc.plataforma->registro->ler(Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Services\Spooler)", "Start")
                .value_or(so::ValorDoRegistro{}),
            sim::valor_dword(3));
}

TEST(FerramentasSimuladas, TextoDosSubstitutosSaiNoCodigoDePaginaDoIdioma) {
  registrar_script_de_teste();
  const char* script = "$s = Get-Service -Name 'Nenhum' -ErrorAction Stop\nSet-Service -Name 'Nenhum' -StartupType 'Manual'\n$s.Status";
  const std::string texto = "Get-Service : Não é possível localizar um serviço com o nome de serviço 'Nenhum'.\r\n";
  for (const char* idioma : {"pt-BR", "en-US"}) {
    SCOPED_TRACE(idioma);
    auto pc = sim::MaquinaDeTeste().idioma(idioma).criar();
    const auto r = rodar(*pc.plataforma, powershell({"-Command", script}));
    EXPECT_EQ(r.codigo, std::optional<std::uint32_t>(1));
    // Raw bytes are compared because the ã of "Não" exists in code page 850 but not in 437.
    EXPECT_EQ(r.erro, std::string(idioma) == "pt-BR" ? base::para_cp850(texto) : base::para_cp437(texto));
  }
}

TEST(FerramentasSimuladas, ProgramasSemSubstitutoNaoExistemEONomeNaoTemCaixa) {
  auto pc = sim::MaquinaDeTeste().criar();
  so::PedidoDeProcesso p;
  p.programa = R"(C:\Windows\System32\netsh.exe)";  // on disk, but nothing answers for it
  auto f = pc.plataforma->processos->iniciar(p);
  EXPECT_EQ(f ? so::ERRO_OK : f.error(), so::ERRO_ARQUIVO_NAO_ENCONTRADO);
  p.programa = R"(C:\Windows\Nada\netsh.exe)";
  f = pc.plataforma->processos->iniciar(p);
  // The two codes tell apart a program that cannot be found in a known folder and a folder that
  // does not exist.
  EXPECT_EQ(f ? so::ERRO_OK : f.error(), so::ERRO_CAMINHO_NAO_ENCONTRADO);
  // PowerShell answers whatever the spelling of its path.
  p = powershell({"-Command", "Get-Nada"});
  p.programa = R"(c:\WINDOWS\SYSTEM32\windowspowershell\V1.0\PowerShell.EXE)";
  // Exit code 1 means that PowerShell was found and turned down an unknown script. Had the path
  // not been matched, rodar would have recorded a failed start.
  EXPECT_EQ(rodar(*pc.plataforma, p).codigo, std::optional<std::uint32_t>(1));
  EXPECT_EQ(sim::nome_da_ferramenta(R"(C:\x\PowerCfg.EXE)"), "powercfg.exe");
  EXPECT_EQ(sim::nome_da_ferramenta("sc"), "sc.exe");
}

// A plan copied without a GUID given gets one drawn from the machine's seed: the same steps on the same
// machine give the same GUIDs, another seed others, and no copy repeats one.
TEST(FerramentasSimuladas, OGuidDeUmaCopiaDePlanoVemDaSementeDaMaquina) {
  // Makes three copies on one new machine and returns the tool's outputs, which carry the new
  // GUIDs.
  auto copias = [](std::uint64_t semente) {
    // The seed is set while the machine is still being described, before any tool can draw from
    // it.
    auto pc = sim::MaquinaDeTeste().com([&](sim::EstadoDaMaquina& e) { e.rede.semente = semente; }).criar();
    so::PedidoDeProcesso p;
    p.programa = R"(C:\Windows\System32\powercfg.exe)";
    p.argumentos = {"-duplicatescheme", "381b4222-f694-41f0-9685-ff5bb260df2e"};
    std::vector<std::string> saidas;
    for (int i = 0; i < 3; ++i) {
      const auto r = rodar(*pc.plataforma, p);
      EXPECT_EQ(r.codigo, std::optional<std::uint32_t>(0)) << r.saida;
      saidas.push_back(r.saida);
    }
    return saidas;
  };
  const auto uma = copias(5);
  EXPECT_EQ(copias(5), uma);
  EXPECT_NE(copias(6), uma);
  // A set drops repeated texts, so equal sizes mean that the three outputs all differ.
  EXPECT_EQ(std::set<std::string>(uma.begin(), uma.end()).size(), uma.size());
}

TEST(FerramentasSimuladas, FilhosAparecemNaTabelaEnquantoRodam) {
  static std::once_flag uma_vez;
  std::call_once(uma_vez, [] {
    sim::registrar_ferramenta("espera_entrada", [](const so::PedidoDeProcesso& p, sim::Maquina&, sim::SaidaDoSubstituto& s) {
      s.escrever(p.argumentos.empty() ? "" : p.argumentos[0]);
      (void)s.ler_toda_entrada();
      return 7u;
    });
  });
  auto pc = sim::MaquinaDeTeste().criar();
  auto& p = *pc.plataforma;
  so::PedidoDeProcesso pedido;
  pedido.programa = R"(C:\Ferramentas\Espera_Entrada.exe)";
  pedido.argumentos = {"pronto"};
  pedido.com_entrada = true;
  auto f = p.processos->iniciar(pedido);
  ASSERT_TRUE(f) << f.error();
  // This read is also the meeting point: the process table is looked at only after the child has
  // shown that it runs.
  EXPECT_EQ((*f)->ler_saida(), "pronto");
  auto achar = [&]() -> std::optional<so::InformacaoDeProcesso> {
    for (const auto& i : p.informacao->processos().value_or(std::vector<so::InformacaoDeProcesso>{}))
      if (i.pid == (*f)->pid()) return i;
    return std::nullopt;
  };
  auto visto = achar();
  ASSERT_TRUE(visto);
  EXPECT_EQ(visto->nome, "Espera_Entrada.exe");
  EXPECT_EQ(visto->caminho, pedido.programa);
  EXPECT_EQ(visto->pai, p.processos->pid_proprio());
  EXPECT_TRUE(p.controle->abrir((*f)->pid()));
  EXPECT_TRUE(p.controle->definir_prioridade((*f)->pid(), so::PRIORIDADE_ABAIXO_DO_NORMAL));
  EXPECT_EQ(p.controle->prioridade((*f)->pid()).value_or(0), so::PRIORIDADE_ABAIXO_DO_NORMAL);
  (*f)->fechar_entrada();
  // Closing the input lets the child's read finish, and its return value becomes the exit code.
  // Only then must it be gone from the table.
  EXPECT_EQ((*f)->esperar(kSemPressa), std::optional<std::uint32_t>(7));
  EXPECT_FALSE(achar());
  // The input, once closed, takes nothing more.
  auto tarde = (*f)->escrever_entrada("tarde");
  EXPECT_EQ(tarde ? so::ERRO_OK : tarde.error(), so::ERRO_HANDLE_INVALIDO);
}

}  // namespace
}  // namespace quelmo::testes
