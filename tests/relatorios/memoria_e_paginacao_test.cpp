// The memory and page-file probe: which findings each reading gives and in what order, the strict
// reading of the two answers, and the probe over the simulated PC with its queries failing.
#include "relatorios/memoria_e_paginacao.hpp"

#include <gtest/gtest.h>

#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::relatorios {
namespace {

using diagnostico::Severity;
using E = LeituraDaPaginacao::Estado;

constexpr std::uint64_t KB = 1048576;  // per GB
// Long enough that memoria_sem_observacao is not raised: the cases at two hours never list it,
// while the one at 30 minutes does.
constexpr std::uint64_t DUAS_HORAS_MS = 2 * 3600 * 1000;

// Memory of `t` GB with `c` GB promised to programs.
RawMemory memoria(double t, double c, bool automatica = true) {
  // The promised amount is virtual total minus virtual free, so free virtual stays 0 and `c` GB
  // arrives unchanged: memoria(16, 30) is later reported as 30,0 GB promised. Free physical memory
  // is fixed at 1 GB because no case here varies it.
  return RawMemory{static_cast<std::uint64_t>(t * KB), std::uint64_t{1} * KB, static_cast<std::uint64_t>(c * KB), 0,
                   automatica};
}
// Sizes are in MB while memory is in KB, so 5120 here is 5 GB and 10 is about 0.01 GB.
LeituraDaPaginacao arquivo(std::uint64_t alocada_mb, std::uint64_t pico_mb) {
  return {E::Lida, RawPagefile{"C:\\pagefile.sys", alocada_mb, pico_mb}};
}
// Two different states that must stay apart: Nenhuma is an answer saying there is no page file and
// leads to pagefile_off, while NaoLida means no answer and leads to no finding about the page
// file.
const LeituraDaPaginacao SEM_ARQUIVO{E::Nenhuma, {}};
const LeituraDaPaginacao NAO_LIDO{E::NaoLida, {}};

// Keeps the order of the findings, so comparing the result checks the sequence shown to the user
// as well as which findings exist.
std::vector<std::string> ids(const ExameDeMemoriaEPaginacao& e) {
  std::vector<std::string> r;
  for (const auto& a : e.achados) r.push_back(a.id);
  return r;
}

TEST(ExameDeMemoria, AchadosDeCadaLeituraEmOrdem) {
  const struct {
    const char* caso;
    std::optional<RawMemory> memoria;
    // The page file counts as small from a peak of 0.8 of its size: 5120 MB * 0.8 = 4096 MB gives
    // pagefile_small, and 4095 gives pagefile_ok. An allocation of 10 MB, about 0.01 GB, is
    // treated like having none.
    LeituraDaPaginacao paginacao;
    // A short uptime adds memoria_sem_observacao only when the peak has shown nothing yet. After
    // one minute with a 4 GB peak on 8 GB of RAM, memoria_esgotada_historico is reported and the
    // uptime note is left out.
    std::uint64_t ligado_ms;
    std::vector<std::string> ids;
    // Severity of the first finding only. It depends on the reading and not just on the id:
    // pagefile_off is Critical with 8 GB and Important with 16 GB. With a null total it is
    // Critical too, and the 40 GB promised raise no over_committed because there is nothing to
    // compare them with.
    Severity primeira;
  } casos[] = {
      {"8 GB sem paginação", memoria(8, 4), SEM_ARQUIVO, DUAS_HORAS_MS, {"pagefile_off", "low_ram"}, Severity::Critical},
      {"16 GB sem paginação", memoria(16, 4), SEM_ARQUIVO, DUAS_HORAS_MS, {"pagefile_off"}, Severity::Important},
      {"0.01 GB conta como desligada", memoria(16, 4), arquivo(10, 0), DUAS_HORAS_MS, {"pagefile_off"},
       Severity::Important},
      {"pico de exatamente 0.8 do tamanho", memoria(32, 4), arquivo(5120, 4096), DUAS_HORAS_MS, {"pagefile_small"},
       Severity::Important},
      {"logo abaixo de 0.8", memoria(32, 4), arquivo(5120, 4095), DUAS_HORAS_MS, {"pagefile_ok"}, Severity::Ok},
      {"tamanho fixo", memoria(32, 4, false), arquivo(5120, 100), DUAS_HORAS_MS, {"pagefile_manual"},
       Severity::Important},
      {"8.5 GB conta como pouca", memoria(8.5, 4), arquivo(5120, 100), DUAS_HORAS_MS, {"low_ram", "pagefile_ok"},
       Severity::Important},
      {"30 minutos ligado vem depois dos importantes", memoria(8, 4), arquivo(4096, 100), 30 * 60 * 1000,
       {"low_ram", "pagefile_ok", "memoria_sem_observacao"}, Severity::Important},
      {"metade da memória no pico, recém ligado", memoria(8, 4), arquivo(8192, 4096), 60 * 1000,
       {"memoria_esgotada_historico", "low_ram", "pagefile_ok"}, Severity::Critical},
      {"excesso de compromisso vai para a frente", memoria(16, 20, false), arquivo(2048, 100), DUAS_HORAS_MS,
       {"over_committed", "pagefile_manual"}, Severity::Critical},
      {"excesso após memória esgotada", memoria(16, 30), arquivo(16384, 14336), DUAS_HORAS_MS,
       {"over_committed", "pagefile_small", "memoria_esgotada_historico"}, Severity::Critical},
      {"TotalVisibleKb nulo", RawMemory{std::nullopt, 0, 40 * KB, 0, true}, SEM_ARQUIVO, DUAS_HORAS_MS,
       {"pagefile_off"}, Severity::Critical},
      // A page-file query that did not answer says nothing about the page file.
      {"paginação não lida", memoria(8, 4), NAO_LIDO, DUAS_HORAS_MS, {"low_ram"}, Severity::Important},
  };
  for (const auto& c : casos) {
    const auto e = avaliar_memoria_e_paginacao(c.memoria, c.paginacao, c.ligado_ms);
    EXPECT_EQ(ids(e), c.ids) << c.caso;
    // The id comparison above lets the test go on after a mismatch, so this has to stop it before
    // front() is called on an empty list.
    ASSERT_FALSE(e.achados.empty()) << c.caso;
    EXPECT_EQ(e.achados.front().severity, c.primeira) << c.caso;
    EXPECT_TRUE(e.lido) << c.caso;
  }
}

TEST(ExameDeMemoria, TextosComNumerosEConselhoPelaMemoria) {
  auto e = avaliar_memoria_e_paginacao(memoria(8, 4), SEM_ARQUIVO, 30 * 60 * 1000);
  // Must be an ASSERT: the lines below index three findings, and a shorter list would be read past
  // its end.
  ASSERT_EQ(ids(e), (std::vector<std::string>{"pagefile_off", "low_ram", "memoria_sem_observacao"}));
  EXPECT_EQ(e.achados[0].measured, "Nenhuma paginação configurada, com 8,0 GB de RAM.");
  EXPECT_TRUE(e.achados[0].advice.starts_with("Com esta quantidade de memória")) << e.achados[0].advice;
  EXPECT_EQ(e.achados[1].measured, "8,0 GB de memória física.");
  EXPECT_EQ(e.achados[2].measured,
            "PC ligado há 30 minutos. O pico de memória é contado desde o boot e zera a cada reinício.");
  EXPECT_EQ(e.arquivo_de_paginacao, "não encontrado");

  // Same finding as with 8 GB, but the advice changes with the amount of RAM, so its opening words
  // are checked for both sizes.
  e = avaliar_memoria_e_paginacao(memoria(16, 4), SEM_ARQUIVO, DUAS_HORAS_MS);
  EXPECT_TRUE(e.achados[0].advice.starts_with("Sua memória é folgada")) << e.achados[0].advice;

  // One reading feeds three texts: 16384 MB is 16 GB of page file and 14336 MB a 14 GB peak. The
  // demand in the third text is physical memory plus peak, 16 + 14 = 30 GB, and equals the 30 GB
  // promised only because of the numbers picked here.
  e = avaliar_memoria_e_paginacao(memoria(16, 30), arquivo(16384, 14336), DUAS_HORAS_MS);
  EXPECT_EQ(e.achados[0].measured, "30,0 GB prometidos para 16,0 GB de memória física.");
  EXPECT_EQ(e.achados[1].measured, "Já chegou a usar 14,0 GB de 16,0 GB disponíveis.");
  EXPECT_EQ(e.achados[2].measured,
            "Pico de 14,0 GB de paginação desde que o PC ligou, com 16,0 GB de memória física: a demanda chegou a "
            "cerca de 30,0 GB.");
  EXPECT_EQ(e.achados[2].fix_location, diagnostico::FixLocation::Hardware);
  // Exact comparison of a double works because 14336 / 1024 is exactly 14.
  EXPECT_EQ(e.paginacao_pico_gb, 14.0);
  EXPECT_EQ(e.arquivo_de_paginacao, "C:\\pagefile.sys");

  e = avaliar_memoria_e_paginacao(memoria(8, 4), NAO_LIDO, DUAS_HORAS_MS);
  EXPECT_EQ(e.arquivo_de_paginacao, "não foi possível ler");

  // Without the memory reading the whole result is discarded, even though the page file did
  // answer: its path is reported as unreadable, the numbers are zero and `lido` is false.
  // Comparing the whole struct catches a value left behind in any field.
  e = avaliar_memoria_e_paginacao(std::nullopt, arquivo(1, 1), DUAS_HORAS_MS);
  EXPECT_EQ(e, (ExameDeMemoriaEPaginacao{"não foi possível ler", {}, 0, 0, 0, 0, 0, false, false}));
}

TEST(ExameDeMemoria, LeituraEstritaDasRespostas) {
  // Fields may come by name in an object or by position in an array, and a null or absent field
  // stays empty without harming the others. A negative, fractional or wrongly typed value, a
  // repeated key or an empty text refuses the whole answer, so a half-trusted reading never
  // reaches the findings.
  const struct {
    const char* saida;
    std::optional<RawMemory> esperado;
  } memorias[] = {
      {R"({"TotalVisibleKb":8388608,"FreePhysicalKb":1,"TotalVirtualKb":2,"FreeVirtualKb":3,"Automatic":true})",
       RawMemory{8388608, 1, 2, 3, true}},
      {R"([8388608,null,2,3,false])", RawMemory{8388608, std::nullopt, 2, 3, false}},
      {R"({"TotalVisibleKb":null})", RawMemory{}},
      {R"({"TotalVisibleKb":-1})", std::nullopt},
      {R"({"TotalVisibleKb":1.5})", std::nullopt},
      {R"({"Automatic":"True"})", std::nullopt},
      {R"({"TotalVisibleKb":1,"TotalVisibleKb":1})", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : memorias) EXPECT_EQ(interpretar_memoria(c.saida), c.esperado) << c.saida;
  // In the raw string the double backslash is a JSON escape, and in the expected value it is a C++
  // one; both stand for a single backslash.
  EXPECT_EQ(interpretar_paginacao(R"(["C:\\pagefile.sys",4864,310])"), (RawPagefile{"C:\\pagefile.sys", 4864, 310}));
  EXPECT_EQ(interpretar_paginacao(R"({"Name":null,"PeakUsageMb":5})"), (RawPagefile{std::nullopt, std::nullopt, 5}));
  EXPECT_EQ(interpretar_paginacao(R"({"Name":3})"), std::nullopt);
}

// Built by a lambda so that only the type is set and the other fields of the effect keep their
// defaults.
const so::simulado::EfeitoDeFalha TRAVAR = [] {
  so::simulado::EfeitoDeFalha e;
  e.tipo = so::simulado::EfeitoDeFalha::Tipo::Travar;
  return e;
}();

class MemoriaNoPc : public ::testing::Test {
 protected:
  // The probe takes no argument and reads whichever platform the guard has installed. `pc` is
  // declared first so that it is destroyed after the guard that refers to its platform.
  ExameDeMemoriaEPaginacao examinar(so::simulado::MaquinaDeTeste m) {
    auto pc = m.criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    auto r = examinar_memoria_e_paginacao();
    return r;
  }
};

TEST_F(MemoriaNoPc, DesktopSaudavelEConsultasQueFalham) {
  auto e = examinar(so::simulado::MaquinaDeTeste("desktop-gamer"));
  EXPECT_TRUE(e.lido);
  EXPECT_EQ(e.ram_total_gb, 32.0);
  EXPECT_EQ(e.arquivo_de_paginacao, "C:\\pagefile.sys");
  EXPECT_TRUE(e.paginacao_automatica);
  ASSERT_FALSE(e.achados.empty());
  EXPECT_EQ(e.achados.front().id, "pagefile_ok");

  e = examinar(so::simulado::MaquinaDeTeste("pc-8gb-sem-paginacao-no-hd"));
  EXPECT_EQ(ids(e).front(), "pagefile_off");
  EXPECT_EQ(e.achados.front().severity, Severity::Critical);
  EXPECT_EQ(e.arquivo_de_paginacao, "não encontrado");
  EXPECT_FALSE(e.paginacao_automatica);

  // The page-file query failing is no "page file off": no finding that would offer to change Windows.
  for (const char* efeito : {"codigo", "travar"}) {
    // The simulated PC really has no page file here, which makes the check meaningful: a probe
    // that took a failed query for an empty answer would report pagefile_off.
    auto m = so::simulado::MaquinaDeTeste("desktop-gamer").com([](so::simulado::EstadoDaMaquina& x) {
      x.saude.paginacao.reset();
    });
    // Wrapped in std::string because comparing two `const char*` would compare addresses and not
    // text.
    if (std::string(efeito) == "codigo")
      m.falha("powershell.script", "relatorios.uso_da_paginacao", so::ERRO_ACESSO_NEGADO);
    else
      m.falha(so::simulado::RegraDeFalha{"powershell.script", "relatorios.uso_da_paginacao", TRAVAR});
    e = examinar(std::move(m));
    EXPECT_TRUE(e.lido) << efeito;
    EXPECT_EQ(e.arquivo_de_paginacao, "não foi possível ler") << efeito;
    // Only the pagefile_ ids are ruled out; findings drawn from the memory reading may still
    // appear.
    for (const auto& a : e.achados) EXPECT_FALSE(a.id.starts_with("pagefile_")) << efeito << " " << a.id;
  }

  // The two queries do not weigh the same: losing the page-file one keeps `lido` true, while
  // losing the memory one empties the whole exam.
  e = examinar(so::simulado::MaquinaDeTeste("desktop-gamer").falha("powershell.script", "relatorios.memoria",
                                                                   so::ERRO_ACESSO_NEGADO));
  EXPECT_FALSE(e.lido);
  EXPECT_TRUE(e.achados.empty());
  EXPECT_EQ(e.arquivo_de_paginacao, "não foi possível ler");
}

}  // namespace
}  // namespace quelmo::relatorios
