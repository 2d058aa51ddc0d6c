// The graphics card and driver report and the shader-cache reading: maker, generic driver, the
// driver's age and the note, the cache walk over a simulated disk, and the command over templates.
#include "hardware/placa_de_video.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/despacho.hpp"
#include "app/registro_de_comandos.hpp"
#include "casca/casca.hpp"
#include "comando_de_teste.hpp"
#include "comandos/comandos.hpp"
#include "maquina_de_hardware.hpp"
#include "so/tempo.hpp"

namespace quelmo::hardware {
namespace {

namespace fs = std::filesystem;
using so::simulado::EstadoDaMaquina;
using so::simulado::MaquinaDeTeste;

TEST(MarcaDaPlaca, PeloNome) {
  const struct {
    std::optional<std::string> nome;
    const char* marca;
  } casos[] = {
      {"AMD Radeon RX 7800 XT", "amd"},
      {"Intel(R) Arc(TM) A770 Graphics", "intel"},
      {"NVIDIA Quadro P2000", "nvidia"},
      {"NVIDIA GeForce RTX 4070", "nvidia"},
      {"Intel(R) Iris(R) Xe Graphics", "intel"},
      {"ATI Radeon HD 5450", "amd"},
      {"Microsoft Basic Display Adapter", "desconhecida"},
      {std::nullopt, "desconhecida"},
  };
  for (const auto& c : casos) EXPECT_EQ(marca_da_placa(c.nome), c.marca) << c.nome.value_or("(nenhum)");
}

TEST(DriverGenerico, PeloProvedorOuPeloNome) {
  const struct {
    std::optional<std::string> provedor, nome;
    bool generico;
  } casos[] = {
      {"  MICROSOFT \r\n", "NVIDIA GeForce RTX 4070", true},
      {"Microsoft Corporation", "NVIDIA GeForce RTX 4070", false},
      {"Microsoft Corporation", "Microsoft Basic Display Adapter", true},
      {std::nullopt, "Microsoft Basic Display Adapter", false},
      {"Microsoft", std::nullopt, true},
      {"NVIDIA", std::nullopt, false},
  };
  for (const auto& c : casos)
    EXPECT_EQ(driver_generico(c.provedor, c.nome), c.generico) << c.provedor.value_or("-") << " / " << c.nome.value_or("-");
}

TEST(TextoDoTamanho, UnidadesDe1024EEmpateParaOPar) {
  const std::pair<std::uint64_t, const char*> casos[] = {
      {0, "0 B"},           {1023, "1023 B"},         {1024, "1 KB"},       {12 * 1024 + 300, "12 KB"},
      {(1 << 20) - 1, "1024 KB"}, {1 << 20, "1 MB"},  {734ull << 20, "734 MB"}, {3ull << 29, "1.5 GB"},
      // Exact halves go to the even digit; a byte past the half goes up.
      {1536, "2 KB"}, {2560, "2 KB"}, {2561, "3 KB"}, {3584, "4 KB"}, {(5ull << 20) / 2, "2 MB"},
      {5ull << 28, "1.2 GB"}, {7ull << 28, "1.8 GB"}, {(5ull << 28) + 1, "1.3 GB"},
      {~0ull, "17179869184.0 GB"},
  };
  for (const auto& [n, t] : casos) EXPECT_EQ(texto_do_tamanho(n), t) << n;
}

TEST(DiasDesde, SoADataInteira) {
  const std::int64_t hoje = 20000;  // 2024-10-04
  const struct {
    const char* data;
    std::optional<std::int64_t> dias;
  } casos[] = {
      {"2024-10-04", 0}, {"2024-10-03", 1}, {"2024-10-05", -1}, {"2023-04-12", 541},
      {"2024-02-29", 218}, {"2023-02-29", std::nullopt}, {"2024-10-04T00:00", std::nullopt},
      {"04/10/2024", std::nullopt}, {"", std::nullopt}, {"2024-13-01", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(dias_desde(c.data, hoje), c.dias) << c.data;
}

TEST(NotaDosShaders, FrasesNaOrdem) {
  EXPECT_EQ(nota_dos_shaders(0, 0, std::nullopt), "Nenhum cache de shader encontrado nesta máquina.");
  EXPECT_EQ(nota_dos_shaders(0, 0, 540), "Nenhum cache de shader encontrado nesta máquina.");
  EXPECT_EQ(nota_dos_shaders(0, 0, -3), "Nenhum cache de shader encontrado nesta máquina.");
  EXPECT_EQ(nota_dos_shaders(0, 0, 541),
            "Além disso, o driver de vídeo tem 541 dias — mais de um ano e meio. Em placa usada para jogo isso "
            "costuma custar desempenho e estabilidade, e atualizar é de graça.");
  const std::string tudo = nota_dos_shaders(3ull << 29, 2, 600);
  EXPECT_TRUE(tudo.starts_with("1.5 GB em cache de shader.")) << tudo;
  const auto velhos = tudo.find("Há 2 cache(s) com entrada mais antiga");
  const auto idade = tudo.find("Além disso, o driver de vídeo tem 600 dias");
  EXPECT_NE(velhos, std::string::npos);
  EXPECT_LT(velhos, idade);
}

TEST(InterpretarPlacaDoDriver, UmObjetoSo) {
  const struct {
    const char* saida;
    std::optional<RawGpu> placa;
  } casos[] = {
      {R"({"Name":"NVIDIA GeForce RTX 4070","DriverVersion":"32.0.15.6094","DriverDate":"2024-09-13"})" "\r\n",
       RawGpu{"NVIDIA GeForce RTX 4070", "32.0.15.6094", "2024-09-13"}},
      {R"({"Name":null,"Extra":1})", RawGpu{}},
      {"null", std::nullopt},
      {"", std::nullopt},
      {R"({"Name":"A"} x)", std::nullopt},
      {R"({"Name":5})", std::nullopt},
      {R"([{"Name":"A"}])", std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(interpretar_placa_do_driver(c.saida), c.placa) << c.saida;
}

// ---- Over simulated machines ----

std::string data_de_dias_atras(std::int64_t dias) {
  const std::int64_t agora = so::relogio().utc_ns();
  const auto d = base::data_hora_de(agora - dias * 86'400'000'000'000, so::relogio().deslocamento_local_s(agora));
  char t[16];
  std::snprintf(t, sizeof t, "%04d-%02d-%02d", d.ano, d.mes, d.dia);
  return t;
}

class PlacaNaMaquina : public teste::ComMaquinaDeHardware {
 protected:
  void trocar(MaquinaDeTeste m) { usar(std::move(m)); }

  nlohmann::ordered_json placa_de_video() { return teste::json_do_comando("placa_de_video"); }

  // A file below the user's local application data, `dias` old.
  void arquivo(const std::string& relativo, std::size_t bytes, int dias) {
    const fs::path p = fs::path(pc_.maquina->pasta_do_disco()) / "C/Users/jogador/AppData/Local" / relativo;
    fs::create_directories(p.parent_path());
    { std::ofstream(p, std::ios::binary) << std::string(bytes, 'x'); }
    // On the machine's clock, so the ages compare with its today.
    const std::int64_t ns = so::relogio().utc_ns() - std::int64_t{dias} * 86'400'000'000'000;
    const timespec t[2] = {{ns / 1'000'000'000, ns % 1'000'000'000}, {ns / 1'000'000'000, ns % 1'000'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
  }
  fs::path local(const std::string& relativo) {
    return fs::path(pc_.maquina->pasta_do_disco()) / "C/Users/jogador/AppData/Local" / relativo;
  }
};

TEST_F(PlacaNaMaquina, NosModelos) {
  const struct {
    const char* modelo;
    const char* marca;
    const char* nome;
    const char* origem;
    double vram_gb;
  } casos[] = {
      {"desktop-nvidia", "nvidia", "NVIDIA GeForce RTX 4070", "NVIDIA", 12.0},
      {"desktop-amd", "amd", "AMD Radeon RX 7800 XT", "Advanced Micro Devices, Inc.", 15.984375},
      // The integrated GPU holds the first class entry: the memory shown is still the named card's.
      {"notebook-hibrido", "nvidia", "NVIDIA GeForce RTX 4060 Laptop GPU", "NVIDIA", 8.0},
  };
  for (const auto& c : casos) {
    trocar(MaquinaDeTeste(c.modelo));
    const std::string data = data_de_dias_atras(100);
    ASSERT_TRUE(pc_.maquina->mudar([&](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.placa_e_memoria.datas_dos_drivers = {{c.nome, data}};
      return {};
    }));
    const auto r = placa_de_video();
    EXPECT_EQ(r["marca"], c.marca) << c.modelo;
    EXPECT_EQ(r["nome"], c.nome) << c.modelo;
    EXPECT_EQ(r["driver_data"], data) << c.modelo;
    EXPECT_EQ(r["driver_dias"], 100) << c.modelo;
    EXPECT_EQ(r["driver_origem"], c.origem) << c.modelo;
    EXPECT_EQ(r["driver_generico"], false) << c.modelo;
    EXPECT_DOUBLE_EQ(r["vram_gb"].get<double>(), c.vram_gb) << c.modelo;
  }
}

TEST_F(PlacaNaMaquina, FormaDaResposta) {
  const auto r = placa_de_video();
  std::vector<std::string> chaves;
  for (const auto& [k, v] : r.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"marca", "nome", "driver", "driver_data", "driver_dias", "driver_origem",
                                               "driver_generico", "vram_gb"}));
  // Windows' 32.0.15.6094 is what NVIDIA's own panel calls 560.94.
  EXPECT_EQ(r["driver"], "560.94");
}

TEST_F(PlacaNaMaquina, DriverGenericoDoWindows) {
  trocar(MaquinaDeTeste("desktop-nvidia").com([](EstadoDaMaquina& e) { e.placa_e_memoria.provedor = "Microsoft"; }));
  EXPECT_EQ(placa_de_video()["driver_generico"], true);
}

TEST_F(PlacaNaMaquina, SemDataDeDriverNenhumaPlaca) {
  trocar(MaquinaDeTeste("desktop-nvidia").com([](EstadoDaMaquina& e) {
    e.placa_e_memoria.datas_dos_drivers = {{"Intel(R) UHD Graphics 770", std::nullopt},
                                           {"NVIDIA GeForce RTX 4070", std::nullopt}};
    e.placa_e_memoria.provedor = "";
  }));
  const auto r = placa_de_video();
  EXPECT_EQ(r.dump(), R"({"marca":"desconhecida","nome":null,"driver":null,"driver_data":null,"driver_dias":null,)"
                      R"("driver_origem":null,"driver_generico":false,"vram_gb":0.125})");
}

TEST_F(PlacaNaMaquina, ProvedorLidoUmaVezPorProcesso) {
  EXPECT_EQ(placa_de_video()["driver_origem"], "NVIDIA");
  ASSERT_TRUE(pc_.maquina->mudar([](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.placa_e_memoria.provedor = "Microsoft";
    return {};
  }));
  EXPECT_EQ(placa_de_video()["driver_origem"], "NVIDIA");
}

TEST_F(PlacaNaMaquina, CachesDeShader) {
  ASSERT_TRUE(pc_.maquina->mudar([&](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.placa_e_memoria.datas_dos_drivers = {{"NVIDIA GeForce RTX 4070", data_de_dias_atras(30)}};
    return {};
  }));
  arquivo(R"(NVIDIA/DXCache/a.bin)", 10 * 1024, 60);  // compiled by the previous driver
  arquivo(R"(NVIDIA/DXCache/sub/b.bin)", 2 * 1024, 5);
  arquivo(R"(D3DSCache/grande/c.bin)", 200 * 1024, 1);
  fs::create_directories(local("AMD/DxCache"));  // empty: not listed
  // A link inside a cache to a big folder counts as one entry of its own, not followed.
  arquivo(R"(Outro/enorme.bin)", 900 * 1024, 1);
  fs::create_directory_symlink(local("Outro"), local("NVIDIA/DXCache/atalho"));
  // A link standing for the cache folder itself is followed.
  arquivo(R"(Real/GL/d.bin)", 1024, 2);
  fs::create_directory_symlink(local("Real/GL"), local("NVIDIA/GLCache"));

  const AnaliseDeShaders a = ler_drivers_de_video();
  std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t, bool>> vistos;
  for (const auto& c : a.caches) vistos.emplace_back(c.id, c.bytes, c.files, c.stale);
  EXPECT_EQ(vistos, (std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t, bool>>{
                        {"nvidia_dx", 12 * 1024, 3, true},
                        {"windows", 200 * 1024, 1, false},
                        {"nvidia_gl", 1024, 1, false},
                    }));
  EXPECT_EQ(a.total_bytes, 213u * 1024);
  EXPECT_EQ(a.total_formatted, "213 KB");
  EXPECT_EQ(a.driver_age_days, 30);
  ASSERT_FALSE(a.caches.empty());
  EXPECT_EQ(a.caches[0].path, R"(C:\Users\jogador\AppData\Local\NVIDIA\DXCache)");
  EXPECT_EQ(a.caches[0].name, "Cache do DirectX (NVIDIA)");
  EXPECT_TRUE(a.note.starts_with("213 KB em cache de shader.")) << a.note;
  EXPECT_NE(a.note.find("Há 1 cache(s)"), std::string::npos) << a.note;
  EXPECT_EQ(analise_para_json(a)["caches"][0]["oldest"], [&] {
    const auto s = data_de_dias_atras(60);  // yyyy-MM-dd → dd/mm/yyyy
    return s.substr(8, 2) + "/" + s.substr(5, 2) + "/" + s.substr(0, 4);
  }());
}

TEST_F(PlacaNaMaquina, PastasSemLocalAppDataAbsoluto) {
  // Never a folder under the working folder: the caches under an unusable base count as absent.
  for (std::optional<std::string> valor : {std::optional<std::string>(), std::optional<std::string>("AppData\\Local")}) {
    so::sistema().definir_ambiente("LOCALAPPDATA", valor);
    const auto pastas = listar_pastas_de_shader();
    ASSERT_EQ(pastas.size(), 7u);
    EXPECT_EQ(pastas[0].caminho, std::nullopt);
    EXPECT_EQ(pastas[2].id, "nvidia_nv");
    EXPECT_EQ(pastas[2].caminho, R"(C:\Users\jogador\AppData\Local\Temp\NVIDIA Corporation\NV_Cache)");
    EXPECT_EQ(pastas[6].caminho, std::nullopt);
    const auto r = teste::chamar_comando("clean_shader_cache", R"({"id":"windows"})");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.texto, "`Cache de shader do Windows` não existe nesta máquina.");
  }
}

TEST_F(PlacaNaMaquina, LimparTiraOQueDaEGuardaAPasta) {
  arquivo("NVIDIA/DXCache/a.bin", 3 * 1024, 1);
  arquivo("NVIDIA/DXCache/sub/fundo/b.bin", 2 * 1024, 1);
  arquivo("NVIDIA/DXCache/em_uso.bin", 1024, 1);
  // A link inside goes as a link; the folder it points to keeps every byte.
  arquivo("Fora/precioso.bin", 5 * 1024, 1);
  fs::create_directory_symlink(local("Fora"), local("NVIDIA/DXCache/atalho"));
  ASSERT_TRUE(pc_.maquina->mudar([](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    e.falhas.push_back({"arquivos.apagar", "*em_uso.bin", {}, 0});
    return {};
  }));

  const auto r = teste::json_do_comando("clean_shader_cache", R"({"id":"nvidia_dx"})");
  std::vector<std::string> chaves;
  for (const auto& [k, v] : r.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"freed_mb", "message"}));
  // 5 KB of files plus the link's own size (the walk counts a link as an entry of its own).
  EXPECT_TRUE(r["message"].get<std::string>().starts_with("5 KB liberados de Cache do DirectX (NVIDIA). A primeira "
                                                          "partida vai compilar de novo e pode engasgar; da segunda "
                                                          "em diante fica melhor que estava."))
      << r["message"];
  EXPECT_TRUE(fs::is_directory(local("NVIDIA/DXCache")));
  EXPECT_TRUE(fs::exists(local("NVIDIA/DXCache/em_uso.bin")));
  EXPECT_FALSE(fs::exists(local("NVIDIA/DXCache/sub")));
  EXPECT_FALSE(fs::is_symlink(local("NVIDIA/DXCache/atalho")));
  EXPECT_TRUE(fs::exists(local("Fora/precioso.bin")));

  // All in use: nothing freed, and said so.
  const auto nada = teste::json_do_comando("clean_shader_cache", R"({"id":"nvidia_dx"})");
  EXPECT_EQ(nada["freed_mb"], 0.0);
  EXPECT_TRUE(nada["message"].get<std::string>().starts_with("0 B liberados de ")) << nada["message"];
}

TEST_F(PlacaNaMaquina, LimparRecusaIdDesconhecidoPastaAusenteEAtalho) {
  arquivo("Alvo/x.bin", 1024, 1);
  fs::create_directory_symlink(local("Alvo"), local("D3DSCache"));
  const struct {
    const char* argumentos;
    const char* texto;
  } casos[] = {
      {R"({"id":"NVIDIA_DX"})", "`NVIDIA_DX` não é um cache conhecido."},
      {R"({"id":"amd_gl"})", "`Cache do OpenGL (AMD)` não existe nesta máquina."},
      {R"({"id":"windows"})",
       "Cache de shader do Windows é um atalho para outra pasta; o QUELMO não apaga o que fica do outro lado."},
  };
  for (const auto& c : casos) {
    const auto r = teste::chamar_comando("clean_shader_cache", c.argumentos);
    EXPECT_FALSE(r.ok) << c.argumentos;
    EXPECT_EQ(r.texto, c.texto) << c.argumentos;
  }
  EXPECT_TRUE(fs::exists(local("Alvo/x.bin")));
  const auto sem_id = teste::chamar_comando("clean_shader_cache", "{}");
  EXPECT_FALSE(sem_id.ok);
  EXPECT_NE(sem_id.texto.find("id"), std::string::npos) << sem_id.texto;
}

TEST_F(PlacaNaMaquina, AnalisePeloComando) {
  arquivo("Intel/ShaderCache/s.bin", 2560, 3);
  const auto r = teste::json_do_comando("analyze_shaders");
  ASSERT_EQ(r["caches"].size(), 1u);
  EXPECT_EQ(r["caches"][0]["id"], "intel");
  EXPECT_EQ(r["caches"][0]["formatted"], "2 KB");
  EXPECT_EQ(r["total_formatted"], "2 KB");
  EXPECT_TRUE(r["note"].get<std::string>().starts_with("2 KB em cache de shader.")) << r["note"];
}

}  // namespace
}  // namespace quelmo::hardware
