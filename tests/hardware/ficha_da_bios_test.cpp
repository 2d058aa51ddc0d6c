// The BIOS sheet: the checks at their thresholds, the probe's output read strictly, the whole sheet
// through the command over the simulated firmware, and the saved file on the Desktop.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "ajustes/exportar.hpp"
#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "app/registro_de_comandos.hpp"
#include "base/textos.hpp"
#include "casca/casca.hpp"
#include "hardware/ficha_da_bios.hpp"
#include "comando_de_teste.hpp"
#include "maquina_de_hardware.hpp"
#include "so/plataforma.hpp"

namespace quelmo::hardware {
namespace {

using teste::ComMaquinaDeHardware;
using Tipo = DefeitoConhecido::Tipo;
namespace fs = std::filesystem;

TEST(FichaDaBios, ModeloDoIdentificador) {
  const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> casos = {
      {"Intel64 Family 6 Model 183 Stepping 1", 183},
      {"AMD64 Family 25 Model 97 Stepping 2", 97},
      {"x86 family 6 MODEL +42", 42},
      {"Intel64 Family 6 Model", std::nullopt},
      {"Intel64 Family 6 Model 18x3", std::nullopt},
      {"Model 4294967295", 4294967295u},
      {"Model 4294967296", std::nullopt},
      {"Family 6 Model\u00A0 7 Model 9", 7},  // no-break space splits words; only the first "model" counts
      {"Family 6 Modelo 7", std::nullopt},
  };
  for (const auto& [id, esperado] : casos) EXPECT_EQ(modelo_do_identificador(id), esperado) << id;
}

TEST(FichaDaBios, ProcessadorDeNotebookPeloNome) {
  const std::vector<std::pair<std::string, bool>> casos = {
      {"13th Gen Intel(R) Core(TM) i9-13900HX", true},
      {"AMD Ryzen 7 7800X3D 8-Core Processor", false},
      {"Intel(R) Core(TM) Ultra 7 155H", false},  // three digits decide nothing
      {"AMD Ryzen 9 7945HX with Radeon Graphics", true},
      {"Intel(R) Core(TM) i7-1165G7 @ 2.80GHz", false},
      {"Intel(R) Core(TM) i5-8250U CPU", true},
      {"AMD Ryzen 7 7840HS w/ Radeon 780M Graphics", true},
      // The first four-digit word decides, even when a later one would say notebook.
      {"Xeon 2690 i7-8750H", false},
      {"", false},
  };
  for (const auto& [nome, esperado] : casos) EXPECT_EQ(e_processador_de_notebook(nome), esperado) << nome;
}

TEST(FichaDaBios, GeracaoRyzen) {
  EXPECT_EQ(geracao_ryzen_pelo_nome("AMD Ryzen 9 7950X3D 16-Core Processor"), 7u);
  EXPECT_EQ(geracao_ryzen_pelo_nome("AMD RYZEN 5 5600X"), 5u);
  EXPECT_EQ(geracao_ryzen_pelo_nome("AMD Ryzen AI 9 HX 370"), std::nullopt);
  EXPECT_EQ(geracao_ryzen_pelo_nome("Intel(R) Core(TM) i9-13900K"), std::nullopt);
}

LeituraDoFirmware leitura(std::string cpu, std::optional<std::uint32_t> modelo, std::optional<std::uint32_t> micro,
                          std::optional<double> tempo) {
  LeituraDoFirmware l;
  l.cpu = std::move(cpu);
  l.modelo = modelo;
  l.microcodigo = micro;
  l.tempo_da_bios_s = tempo;
  return l;
}

TEST(FichaDaBios, DefeitosNosLimites) {
  const std::string i9 = "13th Gen Intel(R) Core(TM) i9-13900K";
  struct Caso {
    LeituraDoFirmware l;
    std::vector<DefeitoConhecido> esperado;
  };
  const std::vector<Caso> casos = {
      {leitura(i9, 183, 302, std::nullopt), {{Tipo::MicrocodigoIntelAntigo, 302}}},
      {leitura(i9, 183, 303, std::nullopt), {}},
      {leitura(i9, 191, 0x100, std::nullopt), {}},  // another model number
      {leitura("13th Gen Intel(R) Core(TM) i9-13900HX", 183, 0x100, std::nullopt), {}},
      {leitura(i9, 183, 0x12B, 23.456), {{Tipo::MicrocodigoIntelAntigo, 0x12B}, {Tipo::BootLento, 23}}},
      {leitura(i9, std::nullopt, 0x100, 15.0), {}},
      {leitura(i9, std::nullopt, std::nullopt, 15.001), {{Tipo::BootLento, 15}}},
      {leitura(i9, std::nullopt, std::nullopt, 15.5), {{Tipo::BootLento, 16}}},
      {leitura("AMD Ryzen 9 9950X3D 16-Core Processor", std::nullopt, std::nullopt, 20), {{Tipo::BootLentoAm5, 20}}},
      {leitura("AMD Ryzen 9 7945HX with Radeon Graphics", std::nullopt, std::nullopt, 20), {{Tipo::BootLento, 20}}},
      {leitura("AMD Ryzen 5 5600X 6-Core Processor", std::nullopt, std::nullopt, 20), {{Tipo::BootLento, 20}}},
      {leitura("AMD Ryzen 5 5600X", std::nullopt, std::nullopt, 1e12), {{Tipo::BootLento, 4294967295u}}},
  };
  for (const auto& c : casos)
    EXPECT_EQ(checar_processador_intel(c.l), c.esperado) << *c.l.cpu << " " << c.l.tempo_da_bios_s.value_or(-1);
  LeituraDoFirmware sem_nome;
  sem_nome.modelo = 183;
  sem_nome.microcodigo = 1;
  EXPECT_TRUE(checar_processador_intel(sem_nome).empty());
}

constexpr std::string_view LACUNA_DO_MICROCODIGO = "Não deu para ler o modelo do chip ou a revisão do microcódigo.";
constexpr std::string_view LACUNA_DO_TEMPO = "O Windows não registrou quanto a placa-mãe levou no último boot.";

TEST(FichaDaBios, SaidaDaSonda) {
  const std::string intel = R"("Cpu":" 13th Gen Intel(R) Core(TM) i9-13900K ","Id":"Intel64 Family 6 Model 183 Stepping 1")";
  struct Caso {
    std::string saida;
    std::optional<std::uint32_t> microcodigo;
    std::vector<std::string_view> lacunas;
  };
  const std::vector<Caso> casos = {
      {"{" + intel + R"(,"Revisao":[0,0,0,0,43,1,0,0],"FwMs":23456,"Hvci":true})", 0x12B, {}},
      {"{" + intel + R"(,"Revisao":[0,0,0,0,0,0,0,0],"FwMs":9000,"Hvci":false})", std::nullopt, {LACUNA_DO_MICROCODIGO}},
      {"{" + intel + R"(,"Revisao":[0,0,0,0,43,1,0],"FwMs":0,"Hvci":false})", std::nullopt,
       {LACUNA_DO_MICROCODIGO, LACUNA_DO_TEMPO}},
      {R"({"Cpu":"AMD Ryzen 7 7800X3D","Id":"AMD64 Family 25 Model 97 Stepping 2","Revisao":[1,2,3,4,5,6,7,8],"FwMs":9000,"Hvci":false,"Extra":1})",
       std::nullopt, {}},
  };
  for (const auto& c : casos) {
    const auto f = ficha_da_saida(c.saida + "\r\n");
    ASSERT_TRUE(f) << c.saida;
    EXPECT_EQ(f->leitura.microcodigo, c.microcodigo) << c.saida;
    EXPECT_EQ(f->leitura.lacunas, std::vector<std::string>(c.lacunas.begin(), c.lacunas.end())) << c.saida;
  }
  EXPECT_EQ(ficha_da_saida("{" + intel + "}")->leitura.cpu, "13th Gen Intel(R) Core(TM) i9-13900K");

  for (const std::string& ruim : std::vector<std::string>{
           "",
           "  \r\n",
           "{" + intel + "} lixo",
           R"({"Revisao":[0,256]})",
           R"({"FwMs":15000.5})",
           R"({"FwMs":-1})",
           R"({"Hvci":"true"})",
           R"({"Cpu":1})",
           R"(["Cpu"])",
       })
    EXPECT_FALSE(ficha_da_saida(ruim)) << ruim;
}

TEST(FichaDaBios, SemNadaCadaLacunaNaOrdem) {
  const auto f = ficha_da_saida(R"({"Cpu":"  ","Id":null})");
  ASSERT_TRUE(f);
  EXPECT_EQ(ficha_para_json(*f).dump(),
            R"({"leitura":{"cpu":null,"modelo":null,"microcodigo":null,"integridade_de_memoria":null,)"
            R"("tempo_da_bios_s":null,"lacunas":["Não deu para ler o processador: os defeitos conhecidos não foram )"
            R"(conferidos.","O Windows não registrou quanto a placa-mãe levou no último boot.","Não deu para saber se )"
            R"(a Integridade de Memória está ligada."]},"defeitos":[],"notebook":false})");
}

// ---- Through the command, over the simulated firmware ----

using teste::Resposta;

class FichaNaMaquina : public ComMaquinaDeHardware {
 protected:
  Resposta chamar(std::string_view nome, std::string argumentos = "{}") {
    return teste::chamar_comando(nome, std::move(argumentos));
  }
  static so::simulado::MaquinaDeTeste com_firmware(std::string cpu, std::vector<std::uint8_t> revisao,
                                                  std::uint64_t post_ms) {
    return so::simulado::MaquinaDeTeste("desktop-nvidia").com([=](so::simulado::EstadoDaMaquina& e) {
      e.processador.marca = cpu;
      e.firmware.revisao_do_microcodigo = revisao;
      e.firmware.tempo_do_post_ms = post_ms;
      e.firmware.servicos_de_seguranca = {2};
    });
  }
};

TEST_F(FichaNaMaquina, I9ComMicrocodigoAntigoEBootLento) {
  usar(com_firmware("13th Gen Intel(R) Core(TM) i9-13900K", {0, 0, 0, 0, 0x2B, 0x01, 0, 0}, 23456));
  const Resposta r = chamar("ficha_da_bios");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto,
            R"({"leitura":{"cpu":"13th Gen Intel(R) Core(TM) i9-13900K","modelo":183,"microcodigo":299,)"
            R"("integridade_de_memoria":true,"tempo_da_bios_s":23.456,"lacunas":[]},"defeitos":[{"tipo":)"
            R"("MicrocodigoIntelAntigo","atual":299},{"tipo":"BootLento","segundos":23}],"notebook":false})");
}

TEST_F(FichaNaMaquina, NotebookSemDefeitoDeMicrocodigoEComLacunas) {
  usar(com_firmware("13th Gen Intel(R) Core(TM) i9-13900HX", {0, 0, 0, 0, 0x2B, 0x01, 0, 0}, 0));
  const Resposta r = chamar("ficha_da_bios");
  ASSERT_TRUE(r.ok) << r.texto;
  const auto j = nlohmann::ordered_json::parse(r.texto);
  EXPECT_TRUE(j["notebook"].get<bool>());
  EXPECT_TRUE(j["defeitos"].empty()) << r.texto;
  EXPECT_EQ(j["leitura"]["lacunas"], nlohmann::ordered_json::array({LACUNA_DO_TEMPO}));
}

TEST_F(FichaNaMaquina, SondaQueFalhaDaUmaSoLacuna) {
  usar(com_firmware("AMD Ryzen 9 9950X3D", {}, 20000).falha("powershell.script", "ficha_da_bios", so::ERRO_ACESSO_NEGADO));
  const Resposta r = chamar("ficha_da_bios");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto, ficha_para_json(ficha_sem_leitura()).dump());
  EXPECT_NE(r.texto.find("Não deu para ler o processador, o microcódigo nem o tempo de boot desta máquina."),
            std::string::npos);
}

TEST_F(FichaNaMaquina, SemDeviceGuardAIntegridadeFicaDesconhecida) {
  usar(com_firmware("AMD Ryzen 9 9950X3D 16-Core Processor", {1, 2, 3, 4, 5, 6, 7, 8}, 20000)
           .com([](so::simulado::EstadoDaMaquina& e) {
             e.processador.fabricante = "AuthenticAMD";
             e.firmware.device_guard = false;
           }));
  const Resposta r = chamar("ficha_da_bios");
  ASSERT_TRUE(r.ok) << r.texto;
  EXPECT_EQ(r.texto,
            R"({"leitura":{"cpu":"AMD Ryzen 9 9950X3D 16-Core Processor","modelo":97,"microcodigo":null,)"
            R"("integridade_de_memoria":null,"tempo_da_bios_s":20.0,"lacunas":["Não deu para saber se a )"
            R"(Integridade de Memória está ligada."]},"defeitos":[{"tipo":"BootLentoAm5","segundos":20}],)"
            R"("notebook":false})");
}

// ---- The saved sheet ----

class FichaSalva : public FichaNaMaquina {
 protected:
  std::string salvar(const std::string& texto, Resposta* r = nullptr) {
    const Resposta x = chamar("salvar_ficha_da_bios", nlohmann::json({{"texto", texto}}).dump());
    if (r) *r = x;
    return x.ok ? nlohmann::json::parse(x.texto).get<std::string>() : std::string();
  }
  std::size_t fichas_na_area_de_trabalho() {
    std::size_t n = 0;
    if (auto l = so::arquivos().listar(ajustes::pasta_da_area_de_trabalho()))
      for (const auto& e : *l) n += e.nome.starts_with("QUELMO - ficha da BIOS - ");
    return n;
  }
};

TEST_F(FichaSalva, GravaOTextoComoVeioNoNomeDatado) {
  const std::string texto = "  Ficha da BIOS\r\nProcessador: i9 ✓\n\n";
  const std::string caminho = salvar(texto);
  ASSERT_FALSE(caminho.empty());
  EXPECT_EQ(caminho, base::juntar_caminho(ajustes::pasta_da_area_de_trabalho(), base::nome_de(caminho)));
  const std::string nome = base::nome_de(caminho);
  EXPECT_TRUE(nome.starts_with("QUELMO - ficha da BIOS - ")) << nome;
  EXPECT_TRUE(nome.ends_with(".txt")) << nome;
  // "YYYY-MM-DD HHhMM" between the prefix and the extension.
  const std::string data = nome.substr(25, nome.size() - 29);
  ASSERT_EQ(data.size(), 16u) << nome;
  EXPECT_EQ(data[4], '-');
  EXPECT_EQ(data[10], ' ');
  EXPECT_EQ(data[13], 'h');
  EXPECT_EQ(lido(caminho), texto);
}

TEST_F(FichaSalva, TamanhoNoLimiteEVazio) {
  const std::string no_limite(MAIOR_FICHA_BYTES, 'x');
  EXPECT_EQ(lido(salvar(no_limite)), no_limite);
  // Counted in UTF-8 bytes: 65,535 bytes and one two-byte character go over.
  for (const std::string& recusado : {std::string(MAIOR_FICHA_BYTES + 1, 'x'), std::string(MAIOR_FICHA_BYTES - 1, 'x') + "é",
                                     std::string("  \t\r\n"), std::string()}) {
    Resposta r;
    EXPECT_TRUE(salvar(recusado, &r).empty());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.texto, "A ficha está vazia ou grande demais para salvar.") << recusado.size();
  }
}

TEST_F(FichaSalva, DuasVezesNoMesmoMinutoFicaOSegundo) {
  // The name carries the minute: try again should it turn between the two saves.
  bool mesmo_nome = false;
  for (int tentativa = 0; tentativa < 5 && !mesmo_nome; ++tentativa) {
    const std::string a = salvar("primeira");
    const std::string b = salvar("segunda");
    mesmo_nome = !a.empty() && a == b;
    if (mesmo_nome) {
      EXPECT_EQ(lido(b), "segunda");
    }
  }
  EXPECT_TRUE(mesmo_nome);
}

TEST_F(FichaSalva, LinkPlantadoNoNomeNaoESeguido) {
  // Where the Desktop lies on the host disk: find a probe file written there.
  const std::string desktop = ajustes::pasta_da_area_de_trabalho();
  ASSERT_TRUE(so::arquivos().escrever(base::juntar_caminho(desktop, "sonda-da-ficha"), "x"));
  fs::path host;
  for (const auto& e : fs::recursive_directory_iterator(pc_.maquina->pasta_do_disco()))
    if (e.path().filename() == "sonda-da-ficha") host = e.path().parent_path();
  ASSERT_FALSE(host.empty());
  const fs::path alvo = fs::path(pc_.maquina->pasta_do_disco()) / "alvo-fora.txt";
  std::ofstream(alvo) << "intocado";
  // The name carries the minute: plant, save, and try again should the minute turn in between.
  bool mesmo_nome = false;
  for (int tentativa = 0; tentativa < 5 && !mesmo_nome; ++tentativa) {
    const fs::path link = host / nome_do_arquivo_da_ficha();
    fs::remove(link);
    fs::create_symlink(alvo, link);
    const std::string caminho = salvar("ficha nova");
    mesmo_nome = base::nome_de(caminho) == link.filename().string();
    if (mesmo_nome) {
      EXPECT_FALSE(fs::is_symlink(link));
      EXPECT_EQ(lido(caminho), "ficha nova");
    }
  }
  EXPECT_TRUE(mesmo_nome);
  std::ifstream f(alvo);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(f)), {}), "intocado");
}

TEST_F(FichaSalva, ArgumentoQueNaoETexto) {
  const Resposta r = chamar("salvar_ficha_da_bios", R"({"texto":5})");
  EXPECT_FALSE(r.ok);
  EXPECT_TRUE(r.texto.starts_with("invalid args `texto` for command `salvar_ficha_da_bios`")) << r.texto;
  EXPECT_EQ(fichas_na_area_de_trabalho(), 0u);
}

}  // namespace
}  // namespace quelmo::hardware
