// The Resizable BAR check: reading nvidia-smi's two outputs (real captures where they exist), the
// decision, and the check over machine templates through the command, nvidia-smi started only from
// its install folders.
#include "hardware/rbar.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "acesso/programas.hpp"
#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "app/registro_de_comandos.hpp"
#include "casca/casca.hpp"
#include "comando_de_teste.hpp"
#include "maquina_de_hardware.hpp"

namespace quelmo::hardware {
namespace {

using enum EstadoDoResizableBar;

// Reads the whole file in binary mode, so the line endings reach the parser exactly as they were
// captured. A file that cannot be opened gives an empty string rather than an error, so callers
// have to check for that themselves.
std::string fixture(const std::string& nome) {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/hardware/nvidia-smi/" + nome, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Puts a carriage return before each line feed, so "a\nb" becomes "a\r\nb". The input must have
// plain line feeds: text already in CRLF would end up with two carriage returns per line.
std::string com_crlf(const std::string& t) {
  std::string r;
  for (char c : t) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

TEST(TotalDoBar1, NasCapturasReais) {
  for (const char* nome : {"q-idle-591.86-win11-22621.en.txt", "q-idle-610.62-win11-26200.en.txt"}) {
    const std::string q = fixture(nome);
    // Stops here when the capture is missing, since an empty text would otherwise show up below as
    // a puzzling missing total.
    ASSERT_FALSE(q.empty()) << nome;
    // The frame-buffer "Total" of 8192 MiB comes first and must not be taken.
    EXPECT_EQ(total_do_bar1(q), 256u) << nome;
    // Same capture with Windows line endings: a carriage return left at the end of a line must not
    // hide the unit or the section header.
    EXPECT_EQ(total_do_bar1(com_crlf(q)), 256u) << nome;
  }
}

TEST(TotalDoBar1, SecaoMalFormada) {
  // A total counts only inside the BAR1 section, with a number and the MiB unit. Blank lines do
  // not close the section, but the next header does: in the "Conf Compute" row the 9 MiB belongs
  // to another section, so the answer is no value rather than 9.
  const struct {
    const char* caso;
    const char* saida;
    std::optional<std::uint64_t> total;
  } casos[] = {
      {"linhas em branco antes", "    BAR1 Memory Usage\n\n        Used : 1 MiB\n        Total : 8192 MiB\n", 8192},
      {"sem a unidade", "    BAR1 Memory Usage\n        Total : 8192\n", std::nullopt},
      {"não é número", "    BAR1 Memory Usage\n        Total : N/A MiB\n", std::nullopt},
      {"cabeçalho antes do Total", "    BAR1 Memory Usage\n        Used : 1 MiB\n    Conf Compute\n        Total : 9 MiB\n",
       std::nullopt},
      {"sem a seção", "    FB Memory Usage\n        Total : 8192 MiB\n", std::nullopt},
      {"a saída acaba", "    BAR1 Memory Usage\n        Used : 1 MiB\n", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(total_do_bar1(c.saida), c.total) << c.caso;
}

TEST(ConsultaDaPlaca, PrimeiraLinhaAteAVirgula) {
  // Only the first line is read, split at the comma and trimmed. "[N/A]" keeps the card's name and
  // leaves its memory empty, and the 8192 of the second card is not borrowed. A first line that is
  // blank or has no comma gives no card, even when a good line follows.
  const struct {
    const char* saida;
    std::optional<PlacaDoNvidiaSmi> placa;
  } casos[] = {
      {"NVIDIA GeForce RTX 2080 SUPER, 8192\r\n", PlacaDoNvidiaSmi{"NVIDIA GeForce RTX 2080 SUPER", 8192}},
      {" NVIDIA GeForce RTX 4090 , +24564", PlacaDoNvidiaSmi{"NVIDIA GeForce RTX 4090", 24564}},
      {"NVIDIA GeForce RTX 3070, [N/A]\nNVIDIA GeForce GTX 1080, 8192\n", PlacaDoNvidiaSmi{"NVIDIA GeForce RTX 3070", std::nullopt}},
      {"No devices were found\r\n", std::nullopt},
      {"\nNVIDIA GeForce RTX 3070, 8192\n", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(interpretar_consulta_da_placa(c.saida), c.placa) << c.saida;
}

TEST(DecidirResizableBar, PelaMemoriaEPelaSerie) {
  // The BAR counts as enabled once it reaches the largest power of two that fits in the memory:
  // for 12288 MiB that is 8192, so 8192 passes and 8191 does not. Below that, the name decides
  // between supported and unsupported, without regard to letter case. An empty name, a missing
  // figure or a memory of zero gives NaoSei.
  const struct {
    const char* nome;
    std::optional<std::uint64_t> memoria, bar1;
    EstadoDoResizableBar estado;
  } casos[] = {
      {"NVIDIA GeForce RTX 3070", 8192, 256, DesligadoESuportado},
      {"NVIDIA GeForce RTX 3070", 8192, 8192, Ligado},
      {"NVIDIA GeForce RTX 4070", 12288, 8192, Ligado},  // the largest power of two below the memory
      {"NVIDIA GeForce RTX 4070", 12288, 16384, Ligado},
      {"NVIDIA GeForce RTX 4070", 12288, 8191, DesligadoESuportado},
      {"NVIDIA GeForce RTX 2080 Ti", 11264, 256, DesligadoSemSuporte},
      {"NVIDIA GeForce GTX 1660 SUPER", 6144, 256, DesligadoSemSuporte},
      {"NVIDIA RTX A4000", 16376, 256, DesligadoESuportado},
      {"nvidia geforce rtx 4060 laptop gpu", 8188, 256, DesligadoESuportado},
      {"NVIDIA RTX", 8192, 256, DesligadoSemSuporte},
      {"NVIDIA GeForce RTX 3070", std::nullopt, 256, NaoSei},
      {"NVIDIA GeForce RTX 3070", 0, 256, NaoSei},
      {"NVIDIA GeForce RTX 3070", 8192, std::nullopt, NaoSei},
      {"", 8192, 256, NaoSei},
  };
  // The zeros stand in for missing figures in the failure message only; the decision itself
  // receives the optionals, so it can tell a missing BAR1 from a small one.
  for (const auto& c : casos)
    EXPECT_EQ(decidir_resizable_bar(c.nome, c.memoria, c.bar1), c.estado)
        << c.nome << " " << c.memoria.value_or(0) << " " << c.bar1.value_or(0);
}

class ResizableBarNaMaquina : public teste::ComMaquinaDeHardware {
 protected:
  nlohmann::ordered_json analyze_rbar() { return teste::json_do_comando("analyze_rbar"); }
};

TEST_F(ResizableBarNaMaquina, NosModelos) {
  const struct {
    const char* modelo;
    EstadoDoResizableBar estado;
    const char* placa;
  } casos[] = {
      {"desktop-nvidia", Ligado, "NVIDIA GeForce RTX 4070"},
      {"notebook-hibrido", DesligadoESuportado, "NVIDIA GeForce RTX 4060 Laptop GPU"},
      {"desktop-amd", NaoSei, ""},
  };
  for (const auto& c : casos) {
    // Replaces the simulated machine before the command runs, so no state from the previous row
    // reaches this one.
    usar(so::simulado::MaquinaDeTeste(c.modelo));
    const auto r = analyze_rbar();
    // Comparing the dumped text of ordered JSON also fixes the order of the keys and the absence
    // of extra ones, which comparing field by field would miss.
    EXPECT_EQ(r.dump(), nlohmann::ordered_json({{"estado", nome_de(c.estado)},
                                                {"modelo", c.placa},
                                                {"nota", nota_do_resizable_bar(c.estado)}})
                            .dump())
        << c.modelo;
  }
  // The expected notes above come from the same function the command uses, so they would match
  // whatever the wording. These two checks tie the text to what the user has to read: the firmware
  // option's name, and the mention of AMD cards.
  EXPECT_NE(nota_do_resizable_bar(DesligadoESuportado).find("\"Above 4G Decoding\""), std::string::npos);
  EXPECT_NE(nota_do_resizable_bar(NaoSei).find("placas AMD"), std::string::npos);
}

TEST_F(ResizableBarNaMaquina, SoPeloCaminhoDeInstalacao) {
  // Without System32's copy, an nvidia-smi.exe in the working folder is never started; the NVIDIA
  // folder of Program Files is the one other place.
  usar(so::simulado::MaquinaDeTeste("notebook-hibrido").com([](so::simulado::EstadoDaMaquina& e) {
    e.placa_e_memoria.nvidia_smi = false;
  }));
  // The content only has to exist as a file; what matters is that a file of the right name in the
  // working folder does not change the result of the lookup.
  ASSERT_TRUE(so::arquivos().escrever(R"(C:\Users\jogador\nvidia-smi.exe)", "MZ"));
  EXPECT_EQ(acesso::resolver_programa("nvidia-smi").has_value(), false);
  EXPECT_EQ(checar_resizable_bar().estado, NaoSei);

  // This half must come after the checks above, because once the file exists the lookup succeeds.
  // The final state is the one the same template gives in NosModelos, so the fallback folder leads
  // to the full check and not just to a path.
  ASSERT_TRUE(so::arquivos().criar_pastas(R"(C:\Program Files\NVIDIA Corporation\NVSMI)"));
  ASSERT_TRUE(so::arquivos().escrever(R"(C:\Program Files\NVIDIA Corporation\NVSMI\nvidia-smi.exe)", "MZ"));
  EXPECT_EQ(acesso::resolver_programa("nvidia-smi"), R"(C:\Program Files\NVIDIA Corporation\NVSMI\nvidia-smi.exe)");
  EXPECT_EQ(checar_resizable_bar().estado, DesligadoESuportado);
}

TEST_F(ResizableBarNaMaquina, SaidasInesperadas) {
  using so::simulado::EfeitoDeFalha;
  // Each effect carries the output text and the exit code. With code 9 the text is not taken as a
  // card, and with code 0 a line without a comma gives none either, so both leave the model empty.
  // Unreadable memory still keeps the name.
  const struct {
    const char* caso;
    EfeitoDeFalha efeito;
    std::string modelo;
  } casos[] = {
      {"ferramenta falha", {EfeitoDeFalha::Tipo::Saida, {}, "NVIDIA-SMI has failed.\r\n", 9}, ""},
      {"sem vírgula", {EfeitoDeFalha::Tipo::Saida, {}, "No devices were found\r\n", 0}, ""},
      {"memória ilegível", {EfeitoDeFalha::Tipo::Saida, {}, "NVIDIA GeForce RTX 4070, [N/A]\r\n", 0}, "NVIDIA GeForce RTX 4070"},
  };
  for (const auto& c : casos) {
    // The rule fires once: the first query gets the odd output, the second (if run) the real one.
    usar(so::simulado::MaquinaDeTeste("desktop-nvidia").falha({"processo.iniciar", "nvidia-smi.exe", c.efeito, 1}));
    // Without the fault this template answers Ligado, so NaoSei here shows that the odd output was
    // really used.
    const auto v = checar_resizable_bar();
    EXPECT_EQ(v.estado, NaoSei) << c.caso;
    EXPECT_EQ(v.modelo, c.modelo) << c.caso;
  }
}

}  // namespace
}  // namespace quelmo::hardware
