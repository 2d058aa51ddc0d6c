// Free space on the system disk: the finding's thresholds and advice, and the cleanup categories
// measured on the simulated disk (sparse files, links inside and at a category's root, missing
// environment variables).
#include "relatorios/espaco_do_disco.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/textos.hpp"
#include "so/plataforma.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::relatorios {
namespace {

namespace fs = std::filesystem;
namespace sim = so::simulado;
constexpr std::uint64_t GIB = 1ull << 30;

// The finding is computed from the free bytes handed in; the cleanup size comes through a
// callback, so the test can also see whether it was asked for.
TEST(EspacoDoDisco, LimiarDeDezGbEConselhoPeloQueSeLimpa) {
  const std::string libere =
      "Libere espaço apagando arquivos grandes ou desinstalando o que não usa. Abaixo de 10 GB o Windows começa a "
      "falhar de formas que ninguém associa a disco cheio.";
  // The limit is strict: exactly 10 GiB free gives no finding, one byte less gives one, and that
  // size still prints as 10,0 because the text rounds to one decimal.
  const struct {
    const char* nome;
    std::uint64_t livre;
    // Chooses the advice: 1 GiB of cleanable files names the cleanup tool, while GIB - 1 falls
    // back to the general text in libere.
    std::uint64_t limpavel;
    std::optional<std::string> medido;  // none: no finding
    // Left empty in the row without a finding; the loop moves on before comparing it.
    std::string conselho;
  } casos[] = {
      {"exatamente 10 GB", 10 * GIB, 5 * GIB, std::nullopt, ""},
      {"um byte a menos mostra 10.0", 10 * GIB - 1, GIB, "Restam 10,0 GB livres no disco do Windows.",
       "Cerca de 1,0 GB são temporários e cache que o Windows refaz sozinho: a Limpeza de Disco do próprio Windows "
       "(cleanmgr) apaga."},
      {"menos de 1 GB limpável", GIB / 2, GIB - 1, "Restam 0,5 GB livres no disco do Windows.", libere},
  };
  for (const auto& c : casos) {
    // Raised inside the callback, to prove that the costly folder measurement is skipped when
    // there is enough free space.
    bool mediu = false;
    const auto r = achados_do_espaco(acesso::EspacoDoDisco{500 * GIB, c.livre}, [&] {
      mediu = true;
      return c.limpavel;
    });
    // An empty list is a success here; only a failed disk reading makes the result false.
    ASSERT_TRUE(r) << c.nome;
    if (!c.medido) {
      EXPECT_TRUE(r->empty()) << c.nome;
      EXPECT_FALSE(mediu) << c.nome << ": nada usa a medida das categorias";
      continue;
    }
    ASSERT_EQ(r->size(), 1u) << c.nome;
    const auto& a = r->front();
    EXPECT_EQ(a.id, "disco_quase_cheio");
    EXPECT_EQ(a.measured, *c.medido) << c.nome;
    EXPECT_EQ(a.advice, c.conselho) << c.nome;
    EXPECT_EQ(a.causa, diagnostico::CausaDoAchado::Armazenamento);
    EXPECT_EQ(a.origem, diagnostico::OrigemDoAchado::Disco);
    EXPECT_EQ(a.severity, diagnostico::Severity::Critical);
    EXPECT_FALSE(a.acao);
  }
  // No disk reading must surface as an error, since an empty list would read as a disk with enough
  // space.
  const auto sem_disco = achados_do_espaco(std::nullopt, [] { return 0ull; });
  ASSERT_FALSE(sem_disco);
  EXPECT_EQ(sem_disco.error(), "nao consegui medir o espaco do disco do sistema");
}

class DiscoSimulado : public ::testing::Test {
 protected:
  // The default of 9.5 GiB lies under the 10 GiB limit, so a test that keeps it gets the finding.
  explicit DiscoSimulado(std::uint64_t livre = 9 * GIB + GIB / 2)
      : pc_(sim::MaquinaDeTeste()
                .com([livre](sim::EstadoDaMaquina& e) {
                  // Only C: is changed; the machine's other volumes keep their own free space.
                  for (auto& v : e.volumes)
                    if (v.raiz == "C:\\") v.livre_bytes = livre;
                })
                .criar()),
        guarda_(pc_.plataforma),
        disco_(pc_.maquina->pasta_do_disco(), so::posix::OpcoesDeArquivos{.sem_caixa = true}) {}

  // Uses EXPECT and returns an empty string on failure, because ASSERT needs a function that
  // returns void.
  std::string host(const std::string& caminho) {
    auto h = disco_.caminho_no_host(caminho);
    EXPECT_TRUE(h) << caminho;
    return h ? *h : std::string();
  }
  // Large files are sparse on the host: sizes without the bytes.
  void arquivo(const std::string& caminho, std::uint64_t bytes) {
    // The order matters: the parent folder must exist before the file, and resize_file needs a
    // file that is already there.
    ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(caminho)));
    ASSERT_TRUE(so::arquivos().escrever(caminho, ""));
    fs::resize_file(host(caminho), bytes);
  }
  // A junction: a folder link on the simulated disk.
  void link(const std::string& caminho, const std::string& alvo) {
    // Creates the target, but only the parent of the link: the link's own name must still be free
    // when the symlink is made.
    ASSERT_TRUE(so::arquivos().criar_pastas(alvo));
    ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(caminho)));
    fs::create_directory_symlink(host(alvo), host(caminho));
  }
  // The variable must be defined, as the optional is dereferenced unchecked.
  std::string ambiente(const char* nome) { return *so::sistema().ambiente(nome); }

  // Members are built in this order and destroyed in reverse, so the machine exists before the
  // guard and the disk that use it, and outlives both.
  sim::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
  so::posix::ArquivosPosix disco_;
};

// The sum is 3000 + 700 + 300 = 4000; following the inner link would add 5 GiB and could not go
// unnoticed.
TEST_F(DiscoSimulado, LinkDentroDaPastaNaoEntraELinkNaRaizEPercorrido) {
  const std::string base = R"(C:\Users\jogador\Medida)";
  arquivo(base + R"(\a.bin)", 3000);
  arquivo(base + R"(\sub\b.bin)", 700);
  arquivo(base + R"(\sub\mais\c.bin)", 300);
  arquivo(R"(C:\Grande\g.bin)", 5 * GIB);
  link(base + R"(\atalho)", R"(C:\Grande)");
  EXPECT_EQ(somar_tamanho_da_pasta(base), 4000u);
  // A path that names a file yields that file's size, and a missing path yields 0, not an error.
  EXPECT_EQ(somar_tamanho_da_pasta(base + R"(\a.bin)"), 3000u);
  EXPECT_EQ(somar_tamanho_da_pasta(base + R"(\nao_existe)"), 0u);
  // A category folder moved elsewhere and left as a link is still measured.
  link(R"(C:\Users\jogador\MedidaLigada)", base);
  EXPECT_EQ(somar_tamanho_da_pasta(R"(C:\Users\jogador\MedidaLigada)"), 4000u);
}

// What counts is 1.5 + 0.25 + 0.25 = 2 GiB; the 40 GiB in Windows.old and the 8 GiB in WinSxS must
// stay out.
TEST_F(DiscoSimulado, TemporariosContamWindowsOldNaoEOAchadoDizQuantoSeLimpa) {
  arquivo(ambiente("TEMP") + R"(\setup.tmp)", GIB + GIB / 2);
  arquivo(R"(C:\Windows\Temp\x.log)", GIB / 4);
  arquivo(ambiente("LOCALAPPDATA") + R"(\Mozilla\Firefox\Profiles\abc.default\cache2\entries\1)", GIB / 4);
  // A profile entry that is a file yields a cache2 that does not exist.
  arquivo(ambiente("LOCALAPPDATA") + R"(\Mozilla\Firefox\Profiles\profiles.ini)", 100);
  arquivo(R"(C:\Windows.old\Windows\big.wim)", 40 * GIB);
  arquivo(R"(C:\Windows\WinSxS\big.cab)", 8 * GIB);
  // The comparison is exact to the byte, so even the 100 bytes of profiles.ini would show.
  EXPECT_EQ(medir_categorias_de_limpeza(), 2 * GIB);
  const auto r = checar_espaco_do_disco();
  ASSERT_TRUE(r && r->size() == 1u);
  EXPECT_EQ(r->front().measured, "Restam 9,5 GB livres no disco do Windows.");
  EXPECT_EQ(r->front().advice,
            "Cerca de 2,0 GB são temporários e cache que o Windows refaz sozinho: a Limpeza de Disco do próprio "
            "Windows (cleanmgr) apaga.");
}

// With SystemRoot missing, 1000 + 200 + 30 = 1230 bytes are still found under C:\Windows, while
// the CBS log and the minidump are left out.
TEST_F(DiscoSimulado, SemSystemRootSoAsPastasComunsCaemEmCWindows) {
  arquivo(R"(C:\Windows\Temp\x.log)", 1000);
  arquivo(R"(C:\Windows\SoftwareDistribution\Download\u.cab)", 200);
  arquivo(R"(C:\Windows\SoftwareDistribution\DeliveryOptimization\d.bin)", 30);
  arquivo(R"(C:\Windows\Logs\CBS\CBS.log)", 4);
  arquivo(R"(C:\Windows\Minidump\1.dmp)", 5);
  so::sistema().definir_ambiente("SystemRoot", std::nullopt);
  // Removed as well, so the exact sums do not depend on what the user's temporary folder holds.
  so::sistema().definir_ambiente("TEMP", std::nullopt);
  EXPECT_EQ(medir_categorias_de_limpeza(), 1230u);
  // Restoring the variable brings in the other two folders: 1230 + 4 + 5 = 1239.
  so::sistema().definir_ambiente("SystemRoot", R"(C:\Windows)");
  EXPECT_EQ(medir_categorias_de_limpeza(), 1239u);
}

}  // namespace
}  // namespace quelmo::relatorios
