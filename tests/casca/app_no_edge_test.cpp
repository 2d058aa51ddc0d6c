#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/textos.hpp"
#include "casca/app_no_edge.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::casca {
namespace {

constexpr const char* EDGE = R"(C:\Program Files (x86)\Microsoft\Edge\Application\msedge.exe)";
constexpr const char* EDGE_DO_USUARIO = R"(C:\Users\jogador\AppData\Local\Microsoft\Edge\Application\msedge.exe)";

struct Valor {
  std::uint32_t tipo = so::REG_SZ;
  std::string texto;
};

struct CasoDoCaminho {
  std::string nome;
  std::optional<Valor> hklm, hkcu;
  std::vector<std::string> arquivos;  // files that exist
  std::optional<std::string> esperado;
};

TEST(AppNoEdge, CaminhoRegistradoPeloWindows) {
  const std::vector<CasoDoCaminho> casos = {
      {"HKLM", Valor{so::REG_SZ, EDGE}, std::nullopt, {EDGE}, EDGE},
      {"só HKCU, a instalação por usuário", std::nullopt, Valor{so::REG_SZ, EDGE_DO_USUARIO}, {EDGE_DO_USUARIO},
       EDGE_DO_USUARIO},
      {"HKLM antes de HKCU", Valor{so::REG_SZ, EDGE}, Valor{so::REG_SZ, EDGE_DO_USUARIO}, {EDGE, EDGE_DO_USUARIO}, EDGE},
      {"HKLM aponta um arquivo que não existe", Valor{so::REG_SZ, EDGE}, Valor{so::REG_SZ, EDGE_DO_USUARIO},
       {EDGE_DO_USUARIO}, EDGE_DO_USUARIO},
      {"entre aspas", Valor{so::REG_SZ, std::string("\"") + EDGE + "\""}, std::nullopt, {EDGE}, EDGE},
      {"REG_EXPAND_SZ", Valor{so::REG_EXPAND_SZ, R"(%ProgramFiles(x86)%\Microsoft\Edge\Application\msedge.exe)"},
       std::nullopt, {EDGE}, EDGE},
      {"um nome sem valor no ambiente fica como está",
       Valor{so::REG_EXPAND_SZ, R"(%NaoExiste%\msedge.exe)"}, std::nullopt, {EDGE}, std::nullopt},
      {"caminho relativo", Valor{so::REG_SZ, "msedge.exe"}, std::nullopt, {EDGE}, std::nullopt},
      {"uma pasta", Valor{so::REG_SZ, R"(C:\Program Files (x86)\Microsoft\Edge\Application)"}, std::nullopt, {EDGE},
       std::nullopt},
      {"um valor que não é texto", Valor{so::REG_DWORD, ""}, std::nullopt, {EDGE}, std::nullopt},
      {"nada registrado", std::nullopt, std::nullopt, {EDGE}, std::nullopt},
  };
  for (const auto& c : casos) {
    so::simulado::MaquinaDeTeste m;
    m.ambiente("ProgramFiles(x86)", R"(C:\Program Files (x86))");
    for (const auto& [raiz, v] : {std::pair{so::Raiz::HKLM, c.hklm}, std::pair{so::Raiz::HKCU, c.hkcu}}) {
      if (!v) continue;
      so::ValorDoRegistro valor{v->tipo, base::utf16le_com_nul(v->texto)};
      if (v->tipo == so::REG_DWORD) valor.dados = {1, 0, 0, 0};
      m.valor(raiz, std::string(CHAVE_DO_CAMINHO_DO_EDGE), "", valor);
    }
    auto pc = m.criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    for (const auto& a : c.arquivos) {
      ASSERT_TRUE(so::arquivos().criar_pastas(a.substr(0, a.rfind('\\')))) << c.nome;
      ASSERT_TRUE(so::arquivos().escrever(a, "MZ")) << c.nome;
    }
    EXPECT_EQ(achar_o_edge(), c.esperado) << c.nome;
  }
}

TEST(AppNoEdge, LugarDaJanelaSoQuandoDado) {
  const std::vector<std::string> sempre = {"--app=http://127.0.0.1:1/?segredo=ab", R"(--user-data-dir=C:\d\perfil)",
                                           "--no-first-run", "--no-default-browser-check", "--disable-sync",
                                           "--disable-background-mode"};
  struct Caso {
    std::optional<LugarDaJanela> lugar;
    std::vector<std::string> depois;
  };
  const std::vector<Caso> casos = {
      {std::nullopt, {}},
      {LugarDaJanela{900, 640, {}, {}}, {"--window-size=900,640"}},
      {LugarDaJanela{900, 640, 62, 64}, {"--window-size=900,640", "--window-position=62,64"}},
      {LugarDaJanela{0, 640, 62, 64}, {}},
  };
  for (const auto& c : casos) {
    auto esperado = sempre;
    esperado.insert(esperado.end(), c.depois.begin(), c.depois.end());
    EXPECT_EQ(argumentos_do_edge("http://127.0.0.1:1/?segredo=ab", R"(C:\d\perfil)", c.lugar), esperado);
  }
}

}  // namespace
}  // namespace quelmo::casca
