// Restore points: the listing's reading, and a creation judged only by the listings around it.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "mudancas/pontos_de_restauracao.hpp"
#include "so/plataforma.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using namespace mudancas;

const std::string kRestauracao = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion\SystemRestore)";
// Where the simulated machine keeps its points, one subkey per sequence number. Tests plant points
// here and also look for the key's absence to prove that nothing was created.
const std::string kPontos = kRestauracao + R"(\PontosDoSimulado)";
const std::string kServicos = R"(SYSTEM\CurrentControlSet\Services\)";

constexpr std::string_view k24Horas =
    "Não foi possível criar: o Windows só permite um ponto de restauração a cada 24 horas, e já existe um recente. "
    "Suas vazezevções continuam reversíveis pelo histórico do QUELMO.";
constexpr std::string_view kSemProtecao =
    "Não foi possível criar: a Proteção do Sistema está desligada neste PC. Ative em \"Criar um ponto de "
    "restauração\" nas configurações do Windows, ou use o botão abaixo.";

// Reads the clock of the machine running the tests, so ages are relative to now and the cases do
// not expire.
std::uint64_t agora_s() { return static_cast<std::uint64_t>(std::time(nullptr)); }

// A point already on the machine, taken `idade_s` seconds ago.
std::function<void(sim::EstadoDaMaquina&)> ponto(std::uint32_t n, std::string descricao, std::uint64_t idade_s) {
  // Captures by value because the function returns before its result is applied to a machine;
  // references to the parameters would dangle.
  return [=](sim::EstadoDaMaquina& e) {
    auto* k = sim::criar_chave(e.registro, so::Raiz::HKLM, kPontos + "\\" + std::to_string(n)).chave;
    sim::gravar_valor(*k, "Description", sim::valor_sz(descricao));
    // The same text for all planted points, whatever their age, so listings show 31/01/2024 23:59
    // for them. The age lives in CriadoUtc alone: with `idade_s` 3600 it is one hour before now.
    sim::gravar_valor(*k, "CreationTime", sim::valor_sz("20240131235959.000000-180"));
    sim::gravar_valor(*k, "CriadoUtc", sim::valor_qword(agora_s() - idade_s));
  };
}

// This value is what makes protection count as on. A machine built without it gets the refusal in
// kSemProtecao, as a test below shows.
sim::MaquinaDeTeste com_protecao() {
  sim::MaquinaDeTeste m;
  m.valor(so::Raiz::HKLM, kRestauracao, "RPSessionInterval", sim::valor_dword(1));
  return m;
}

// Replaces what the script named by `id` prints. With `vezes` 0 that happens on every run; with 1
// only the first run is replaced and later ones answer normally.
sim::RegraDeFalha saida_do_script(std::string id, std::string saida, std::uint32_t vezes = 0) {
  sim::RegraDeFalha r;
  r.operacao = "powershell.script";
  r.alvo = std::move(id);
  r.efeito.tipo = sim::EfeitoDeFalha::Tipo::Saida;
  r.efeito.saida = std::move(saida);
  r.vezes = vezes;
  return r;
}

// Where the hang is placed changes the outcome: on the script `pontos.criar` it leaves no point
// behind, while on the operation `pontos_de_restauracao.criar` the point exists although the
// request did not return in time.
sim::RegraDeFalha travar(std::string operacao, std::string alvo) {
  sim::RegraDeFalha r;
  r.operacao = std::move(operacao);
  r.alvo = std::move(alvo);
  r.efeito.tipo = sim::EfeitoDeFalha::Tipo::Travar;
  return r;
}

TEST(PontosDeRestauracao, LeituraDaListagem) {
  // Four entries, out of order: 5, 12, one without a number, and 7. The unnumbered one is dropped
  // and the rest come back newest first, as 12, 7, 5. A null or absent description becomes empty
  // text. The long date loses its seconds and offset, while `2024-01-31` does not fit that form
  // and is kept as it came.
  auto r = interpretar_lista_de_pontos(
      R"([{"SequenceNumber":5,"Description":"a","CreationTime":"20240131235959.123456-180"},)"
      R"({"SequenceNumber":12,"Description":null,"CreationTime":"2024-01-31"},)"
      R"({"Description":"sem número"},)"
      R"({"SequenceNumber":7}])");
  ASSERT_TRUE(r) << r.error();
  const std::vector<RestorePoint> esperado = {
      {12, "", "2024-01-31"}, {7, "", ""}, {5, "a", "31/01/2024 23:59"}};
  EXPECT_EQ(*r, esperado);

  struct Caso {
    const char* saida;
    bool le;
  };
  // A number that is present but negative or quoted fails the whole listing, unlike an absent one,
  // which loses just its entry. A single object outside an array is refused too.
  for (const Caso& c : {Caso{"[]", true}, Caso{R"({"SequenceNumber":1})", false}, Caso{"Get-CimInstance : erro", false},
                        Caso{R"([{"SequenceNumber":-1}])", false}, Caso{R"([{"SequenceNumber":"3"}])", false}}) {
    SCOPED_TRACE(c.saida);
    EXPECT_EQ(static_cast<bool>(interpretar_lista_de_pontos(c.saida)), c.le);
  }
  // Conversion needs 14 leading digits, from year to seconds. Anything else is returned unchanged,
  // whether one digit short or with a letter among them.
  EXPECT_EQ(data_do_ponto("2024013123595"), "2024013123595");  // 13 digits only
  EXPECT_EQ(data_do_ponto("20240131x35959.0"), "20240131x35959.0");
}

// Whatever the listing prints that is not an array of points gives an empty list, not an error.
TEST(PontosDeRestauracao, ListagemQueFalhaDaListaVazia) {
  for (const char* saida : {"", "   \r\n", R"({"SequenceNumber":1,"Description":"x"})", "não é json"}) {
    SCOPED_TRACE(saida);
    // A point does exist on this machine, so the empty list can only come from the replaced
    // output, not from there being nothing to list.
    auto pc = com_protecao().com(ponto(1, "x", 10)).falha(saida_do_script("pontos.listar", saida)).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    EXPECT_TRUE(listar_pontos_de_restauracao().empty());
  }
  auto pc = com_protecao().com(ponto(3, "b", 10)).com(ponto(9, "a", 10)).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  const auto lista = listar_pontos_de_restauracao();
  ASSERT_EQ(lista.size(), 2u);
  EXPECT_EQ(lista[0].sequence, 9u);
  EXPECT_EQ(lista[0].created_at, "31/01/2024 23:59");
}

// The description reaches Windows as it was given, whatever quote characters it holds.
TEST(PontosDeRestauracao, CriaComADescricaoIntactaEContaOTotal) {
  // Three days old, so the limit of one point per 24 hours does not stop the new one.
  auto pc = com_protecao().com(ponto(4, "antigo", 3 * 86400)).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  // PowerShell takes curly single quotes as string delimiters just like the straight one, so
  // escaping only the latter would break the text. The variable and the command after the
  // semicolon must arrive as plain characters, neither expanded nor run.
  const std::string descricao = "O'Brien ‘x’ $env:USERNAME; Remove-Item C:\\";
  auto r = criar_ponto_de_restauracao(descricao);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Ponto de restauração criado (2 no total).");
  const auto lista = listar_pontos_de_restauracao();
  ASSERT_EQ(lista.size(), 2u);
  // The new point takes the number after the existing 4 and, as the newest, comes first.
  EXPECT_EQ(lista[0].sequence, 5u);
  EXPECT_EQ(lista[0].description, descricao);
}

TEST(PontosDeRestauracao, RecusasAntesDoPedido) {
  struct Caso {
    const char* nome;
    bool elevado;
    std::vector<const char*> desativados;
    std::string texto;
  };
  const std::string seguiu =
      " neste Windows, e sem isso o Windows não cria ponto de restauração. O QUELMO seguiu sem ele; suas vazezevções "
      "continuam reversíveis pelo histórico do QUELMO.";
  // The first row also has VSS disabled yet expects the administrator message, so elevation is
  // checked before the services. The others fix the wording, plural when both services are
  // disabled and singular for one.
  const std::vector<Caso> casos = {
      {"sem administrador", false, {"VSS"}, "Criar ponto de restauração exige executar como administrador."},
      {"os dois", true, {"VSS", "swprv"},
       "Ponto de restauração não criado: os serviços \"Cópia de Sombra de Volume\" e \"Provedor de Cópia de Sombra "
       "de Software da Microsoft\" estão desativados" + seguiu},
      {"só swprv", true, {"swprv"},
       "Ponto de restauração não criado: o serviço \"Provedor de Cópia de Sombra de Software da Microsoft\" está "
       "desativado" + seguiu},
      {"só VSS", true, {"VSS"},
       "Ponto de restauração não criado: o serviço \"Cópia de Sombra de Volume\" está desativado" + seguiu},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto m = com_protecao();
    m.elevado(c.elevado);
    // A Start value of 4 is how Windows marks a service as disabled.
    for (const char* s : c.desativados) m.valor(so::Raiz::HKLM, kServicos + s, "Start", sim::valor_dword(4));
    auto pc = m.criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    auto r = criar_ponto_de_restauracao(DESCRICAO_PONTO_MANUAL);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), c.texto);
    // No point was planted, so the key's absence shows that the refusal came before anything was
    // asked of Windows.
    EXPECT_FALSE(pc.maquina->consultar(
        [](const sim::EstadoDaMaquina& e) { return sim::achar_chave(e.registro, so::Raiz::HKLM, kPontos) != nullptr; }));
  }
}

// A start type that cannot be read does not stand in the way.
TEST(PontosDeRestauracao, TipoDeInicioIlegivelNaoImpede) {
  // Two ways of being unreadable: VSS holds text where a number belongs, and reading swprv is
  // denied. Neither proves the service disabled, so the request goes ahead and Windows decides.
  auto pc = com_protecao()
                .valor(so::Raiz::HKLM, kServicos + "VSS", "Start", sim::valor_sz("quatro"))
                .falha("registro.ler", "HKLM\\" + kServicos + "swprv\\Start", so::ERRO_ACESSO_NEGADO)
                .criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto r = criar_ponto_de_restauracao(DESCRICAO_ANTES_DO_LOTE);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Ponto de restauração criado (1 no total).");
}

TEST(PontosDeRestauracao, SemPontoNovoOMotivoCerto) {
  {
    SCOPED_TRACE("um ponto recente");
    // One hour old, well inside the 24 hours, and with the very description being asked for.
    // Finding a point with that text must not be taken for success.
    auto pc = com_protecao().com(ponto(8, DESCRICAO_ANTES_DO_LOTE.data(), 3600)).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    auto r = criar_ponto_de_restauracao(DESCRICAO_ANTES_DO_LOTE);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), k24Horas);
  }
  {
    SCOPED_TRACE("proteção desligada");
    // Built without com_protecao(), so the protection value is missing and the reason given must
    // be that, not the 24 hours.
    auto pc = sim::MaquinaDeTeste().criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    auto r = criar_ponto_de_restauracao(DESCRICAO_ANTES_DO_LOTE);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), kSemProtecao);
  }
  {
    SCOPED_TRACE("o pedido passou do limite sem ponto");
    auto pc = com_protecao().falha(travar("powershell.script", "pontos.criar")).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    auto r = criar_ponto_de_restauracao(DESCRICAO_ANTES_DO_LOTE);
    ASSERT_FALSE(r);
    // The part in parentheses describes the timeout and is left unpinned; only the text on both
    // sides of it is checked.
    EXPECT_TRUE(r.error().starts_with("Ponto de restauração não confirmado: o pedido ao Windows não terminou ("))
        << r.error();
    EXPECT_TRUE(r.error().ends_with(
        "). O QUELMO seguiu sem ele; suas vazezevções continuam reversíveis pelo histórico do QUELMO."));
  }
}

// A request that runs past its limit still counts when the point is there afterwards.
TEST(PontosDeRestauracao, PedidoQueTravaMasDeixaOPontoContaComoCriado) {
  // The listing before the request has one point and the one after has two. That difference
  // decides the result, not the request's own failure.
  auto pc = com_protecao().com(ponto(2, "antigo", 2 * 86400)).falha(travar("pontos_de_restauracao.criar", "*")).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  auto r = criar_ponto_de_restauracao(DESCRICAO_PONTO_MANUAL);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "Ponto de restauração criado (2 no total).");
}

// Without the listing from before, an older point of ours must not pass for a new one.
TEST(PontosDeRestauracao, PrimeiraListagemFalhouSoContaPontoNossoFeitoDepoisDoPedido) {
  // Only the first listing, the one taken before the request, is garbage. The one after it reads
  // normally, but there is nothing to compare it with.
  const auto primeira_falha = saida_do_script("pontos.listar", "lixo", 1);
  {
    SCOPED_TRACE("Windows recusou: só há o ponto de ontem com a mesma descrição");
    // Point 6 is an hour old, so Windows refuses a new one and the later listing shows 6 alone.
    // Its description matches, but it predates the request, so the answer stays unconfirmed.
    auto pc = com_protecao().com(ponto(6, DESCRICAO_ANTES_DO_LOTE.data(), 3600)).falha(primeira_falha).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    auto r = criar_ponto_de_restauracao(DESCRICAO_ANTES_DO_LOTE);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().starts_with("Ponto de restauração não confirmado: ")) << r.error();
  }
  {
    SCOPED_TRACE("o ponto foi criado");
    // Here the old point is three days old and has another description, so the request goes
    // through and the new point is recognised as ours. The total of 2 comes from the later listing
    // and includes the old one.
    auto pc = com_protecao().com(ponto(6, "outro", 3 * 86400)).falha(primeira_falha).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    auto r = criar_ponto_de_restauracao(DESCRICAO_ANTES_DO_LOTE);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, "Ponto de restauração criado (2 no total).");
  }
}

}  // namespace
}  // namespace quelmo::testes
