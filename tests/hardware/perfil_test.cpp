#include "hardware/perfil.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "comum/danos_de_estado.hpp"
#include "maquina_de_hardware.hpp"
#include "so/plataforma.hpp"

namespace quelmo::hardware {
namespace {

using teste::ComMaquinaDeHardware;

PerfilDeHardware exemplo() {
  PerfilDeHardware p;
  p.processador = "Intel(R) Core(TM) i5-14600K";
  p.nucleos_logicos = 20;
  p.memoria_gb = 32.0;
  p.disco_do_sistema = "SSD";
  p.placa = {"NVIDIA GeForce RTX 4070", FabricanteDaPlaca::Nvidia, FamiliaDaPlaca::Rtx40, "560.94"};
  p.telas = {{"LG ULTRAGEAR", R"(\\.\DISPLAY1)", true, 2560, 1440, 165, 165, VrrDaTela::Anunciado}};
  p.windows_build = 22631;
  p.lido_em = 1765843200;
  return p;
}

constexpr std::string_view EXEMPLO_INDENTADO = R"({
  "processador": "Intel(R) Core(TM) i5-14600K",
  "nucleos_logicos": 20,
  "memoria_gb": 32.0,
  "disco_do_sistema": "SSD",
  "placa": {
    "nome": "NVIDIA GeForce RTX 4070",
    "fabricante": "Nvidia",
    "familia": "Rtx40",
    "driver": "560.94"
  },
  "telas": [
    {
      "nome": "LG ULTRAGEAR",
      "dispositivo": "\\\\.\\DISPLAY1",
      "principal": true,
      "largura": 2560,
      "altura": 1440,
      "hz_atual": 165,
      "hz_maximo": 165,
      "vrr": "Anunciado"
    }
  ],
  "windows_build": 22631,
  "windows_modificado": null,
  "lido_em": 1765843200
})";

TEST(PerfilJson, FormaIndentadaDoArquivoEFormaCompactaDasRespostas) {
  EXPECT_EQ(perfil_em_texto_indentado(exemplo()), EXEMPLO_INDENTADO);

  PerfilDeHardware p = exemplo();
  p.placa = {"", FabricanteDaPlaca::Desconhecido, FamiliaDaPlaca::Desconhecida, std::nullopt};
  p.telas.clear();
  p.memoria_gb = 15.8;
  p.windows_build.reset();
  p.windows_modificado = WindowsModificado{"Ghost Spectre", std::nullopt};
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(p)),
            R"({"processador":"Intel(R) Core(TM) i5-14600K","nucleos_logicos":20,"memoria_gb":15.8,)"
            R"("disco_do_sistema":"SSD","placa":{"nome":"","fabricante":"Desconhecido","familia":"Desconhecida",)"
            R"("driver":null},"telas":[],"windows_build":null,"windows_modificado":{"nome":"Ghost Spectre",)"
            R"("autor":null},"lido_em":1765843200})");
}

TEST(PerfilJson, LeDeVoltaOQueEscreve) {
  PerfilDeHardware com_tudo = exemplo();
  com_tudo.windows_modificado = WindowsModificado{"Tiny11", "NTDEV"};
  com_tudo.telas.push_back({"", R"(\\.\DISPLAY2)", false, 1920, 1080, 60, 75, VrrDaTela::Desconhecido});
  for (const auto& p : {exemplo(), com_tudo}) {
    auto lido = perfil_de_texto(perfil_em_texto_indentado(p));
    ASSERT_TRUE(lido) << lido.error();
    EXPECT_EQ(*lido, p);
  }
}

// The indented example with one line replaced.
std::string trocado(std::string_view de, std::string_view para) {
  std::string t(EXEMPLO_INDENTADO);
  const auto i = t.find(de);
  EXPECT_NE(i, std::string::npos) << de;
  if (i != std::string::npos) t.replace(i, de.size(), para);
  return t;
}

TEST(PerfilJson, TextosIlegiveis) {
  const std::pair<const char*, std::string> casos[] = {
      {"sem lido_em", trocado(",\n  \"lido_em\": 1765843200", "")},
      {"vrr em minúsculas", trocado("\"Anunciado\"", "\"anunciado\"")},
      {"família que não existe", trocado("\"Rtx40\"", "\"Rtx60\"")},
      {"fabricante como número", trocado("\"Nvidia\"", "1")},
      {"núcleos negativos", trocado("\"nucleos_logicos\": 20", "\"nucleos_logicos\": -20")},
      {"largura fracionária", trocado("\"largura\": 2560", "\"largura\": 2560.5")},
      {"hz acima de 32 bits", trocado("\"hz_atual\": 165", "\"hz_atual\": 4294967296")},
      {"chave repetida", trocado("\"nucleos_logicos\": 20,", "\"nucleos_logicos\": 20,\n  \"nucleos_logicos\": 20,")},
      {"segundo valor depois", std::string(EXEMPLO_INDENTADO) + "\n{}"},
      {"tela sem vrr", trocado(",\n      \"vrr\": \"Anunciado\"", "")},
      {"placa sem familia", trocado("\"familia\": \"Rtx40\",", "")},
      {"windows_modificado sem nome", trocado("\"windows_modificado\": null", "\"windows_modificado\": {\"autor\": \"x\"}")},
      {"build como texto", trocado("\"windows_build\": 22631", "\"windows_build\": \"22631\"")},
      {"vazio", ""},
  };
  for (const auto& [caso, texto] : casos) EXPECT_FALSE(perfil_de_texto(texto)) << caso;
}

TEST(PerfilJson, OpcionaisAusentesEChavesDesconhecidas) {
  std::string t(EXEMPLO_INDENTADO);
  auto tirar = [&](std::string_view de, std::string_view para) {
    const auto k = t.find(de);
    ASSERT_NE(k, std::string::npos) << de;
    t.replace(k, de.size(), para);
  };
  tirar(",\n  \"windows_build\": 22631,\n  \"windows_modificado\": null", ",\n  \"extra\": {\"x\": [1]}");
  tirar(",\n    \"driver\": \"560.94\"", ",\n    \"outra\": true");
  auto lido = perfil_de_texto(t);
  ASSERT_TRUE(lido) << lido.error();
  EXPECT_EQ(lido->windows_build, std::nullopt);
  EXPECT_EQ(lido->windows_modificado, std::nullopt);
  EXPECT_EQ(lido->placa.driver, std::nullopt);
  EXPECT_EQ(lido->telas, exemplo().telas);

  auto inteiro = perfil_de_texto(trocado("\"memoria_gb\": 32.0", "\"memoria_gb\": 32"));
  ASSERT_TRUE(inteiro);
  EXPECT_EQ(inteiro->memoria_gb, 32.0);
}

// ---- hardware.json and the slot ----

class ArquivoDoPerfil : public ComMaquinaDeHardware {
 protected:
  void sem(const char* variavel) { so::sistema().definir_ambiente(variavel, std::nullopt); }
  bool existe(std::string_view caminho) { return so::arquivos().metadados(caminho).has_value(); }
};

TEST_F(ArquivoDoPerfil, CaminhoPelasVariaveisDeAmbiente) {
  EXPECT_EQ(caminho_do_hardware_json(), R"(C:\Users\jogador\AppData\Roaming\brevane\hardware.json)");
  sem("APPDATA");
  so::sistema().definir_ambiente("HOME", R"(D:\casa)");
  EXPECT_EQ(caminho_do_hardware_json(), R"(D:\casa\brevane\hardware.json)");
  sem("HOME");
  EXPECT_EQ(caminho_do_hardware_json(), R"(.\brevane\hardware.json)");
}

TEST_F(ArquivoDoPerfil, SemProvaESemArquivoNaoHaPerfil) { EXPECT_EQ(ler_hardware_json(), std::nullopt); }

TEST_F(ArquivoDoPerfil, GravaIndentadoELeDoArquivoSemPorNoSlot) {
  gravar_hardware_json(exemplo());
  EXPECT_EQ(lido(caminho_do_hardware_json()), std::string(EXEMPLO_INDENTADO));
  EXPECT_EQ(ler_hardware_json(), exemplo());
  EXPECT_EQ(copiar_ultimo_perfil_de_hardware(), std::nullopt);
}

TEST_F(ArquivoDoPerfil, OSlotValeMaisQueOArquivoDeQualquerIdade) {
  gravar_hardware_json(exemplo());
  PerfilDeHardware lembrado = exemplo();
  lembrado.lido_em = 1;
  guardar_ultimo_perfil_de_hardware(lembrado, so::Duracao(0));
  relogio_->adiantar(std::chrono::hours(24 * 30));
  EXPECT_EQ(ler_hardware_json(), lembrado);
  ASSERT_TRUE(so::arquivos().apagar(caminho_do_hardware_json()));
  EXPECT_EQ(ler_hardware_json(), lembrado);
}

TEST_F(ArquivoDoPerfil, ArquivoEstragadoNaoEhPerfilEFicaComoEstava) {
  const std::string estragado = trocado("\"Anunciado\"", "\"Sim\"");
  ASSERT_TRUE(so::arquivos().criar_pastas(R"(C:\Users\jogador\AppData\Roaming\brevane)"));
  ASSERT_TRUE(so::arquivos().escrever(caminho_do_hardware_json(), estragado));
  EXPECT_EQ(ler_hardware_json(), std::nullopt);
  EXPECT_EQ(lido(caminho_do_hardware_json()), estragado);
  ASSERT_TRUE(so::arquivos().escrever(caminho_do_hardware_json(), std::string(EXEMPLO_INDENTADO) + "\xff"));
  EXPECT_EQ(ler_hardware_json(), std::nullopt);
}

TEST_F(ArquivoDoPerfil, CadaDanoNaoEhPerfilEVaiDeLadoComAvisoAntesDoNovo) {
  const std::string caminho = caminho_do_hardware_json();
  auto danos = quelmo::teste::danos_de_estado();
  danos.push_back({"link para um perfil de fora", [](so::simulado::Maquina& m, const std::string& c) {
                     quelmo::teste::plantar_link_para_fora(m, c, EXEMPLO_INDENTADO);
                   }});
  for (const auto& d : danos) {
    SCOPED_TRACE(d.nome);
    quelmo::teste::esvaziar_o_log();
    d.plantar(*pc_.maquina, caminho);
    const auto antes = so::arquivos().metadados(caminho);
    ASSERT_TRUE(antes);
    const auto fora = lido(quelmo::teste::ALVO_DO_LINK);
    EXPECT_EQ(ler_hardware_json(), std::nullopt);
    EXPECT_TRUE(quelmo::teste::copias_ilegiveis(caminho).empty()) << "reading moves nothing";
    PerfilDeHardware novo = exemplo();
    novo.lido_em += 1;
    gravar_hardware_json(novo);
    const auto copias = quelmo::teste::copias_ilegiveis(caminho);
    ASSERT_EQ(copias.size(), 1u);
    quelmo::teste::esperar_a_mesma_forma(*antes, *base::pasta_de(caminho) + "\\" + copias[0]);
    const auto log = lido(*base::caminho_do_log()).value_or("");
    EXPECT_NE(log.find("[WARN] hardware.json ilegível ("), std::string::npos) << log;
    EXPECT_EQ(ler_hardware_json(), novo);
    EXPECT_EQ(lido(quelmo::teste::ALVO_DO_LINK), fora);
    quelmo::teste::limpar_dano(*pc_.maquina, caminho);
  }
}

TEST_F(ArquivoDoPerfil, FalhaAoGravarDeixaOArquivoAntigo) {
  gravar_hardware_json(exemplo());
  PerfilDeHardware novo = exemplo();
  novo.lido_em = 2;
  for (const char* operacao : {"arquivos.renomear", "arquivos.escrever"}) {
    ASSERT_TRUE(pc_.maquina->mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.falhas = {so::simulado::RegraDeFalha{operacao, "*hardware*", {}, 0}};
      return {};
    }));
    gravar_hardware_json(novo);
    EXPECT_EQ(lido(caminho_do_hardware_json()), std::string(EXEMPLO_INDENTADO)) << operacao;
    // The temporary sibling does not stay behind.
    auto entradas = so::arquivos().listar(R"(C:\Users\jogador\AppData\Roaming\brevane)");
    ASSERT_TRUE(entradas);
    ASSERT_EQ(entradas->size(), 1u) << operacao;
    EXPECT_EQ((*entradas)[0].nome, "hardware.json");
  }
}

// The simulated disk has no current folder: what reaches it is seen by one-shot fault rules on the
// relative paths, used up when the program touches them.
std::vector<std::string> regras_intactas(so::simulado::Maquina& m) {
  return m.consultar([](const so::simulado::EstadoDaMaquina& e) {
    std::vector<std::string> r;
    for (const auto& f : e.falhas) r.push_back(f.operacao);
    return r;
  });
}

TEST_F(ArquivoDoPerfil, ProcessoElevadoNaoCriaArquivoNaPastaAtual) {
  for (const bool elevado : {true, false}) {
    usar(so::simulado::MaquinaDeTeste("desktop-nvidia")
             .elevado(elevado)
             .falha(so::simulado::RegraDeFalha{"arquivos.criar_pastas", R"(.\brevane)", {}, 1})
             .falha(so::simulado::RegraDeFalha{"arquivos.escrever", R"(.\brevane\*)", {}, 1}));
    sem("APPDATA");
    sem("HOME");
    gravar_hardware_json(exemplo());
    if (elevado)
      EXPECT_EQ(regras_intactas(*pc_.maquina), (std::vector<std::string>{"arquivos.criar_pastas", "arquivos.escrever"}));
    else  // reached: the folder's (planted) failure ends the save there
      EXPECT_EQ(regras_intactas(*pc_.maquina), std::vector<std::string>{"arquivos.escrever"});
  }
}

}  // namespace
}  // namespace quelmo::hardware
