// rota-historico.json: reading with its error texts, filling a record from a route test, appending
// with the 400 cap, setting a broken file aside, and two tests ending at once.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <thread>

#include "base/textos.hpp"
#include "comum/danos_de_estado.hpp"
#include "rede/historico_da_rota.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::testes {
namespace {

using rede::RegistroDaRota;
using rede::TrechoDaRota;
using rede::VereditoDaRota;
using so::simulado::MaquinaDeTeste;

// The doubled braces are fmt escapes for literal ones. extra lands after the last field and before
// the closing brace, so a caller has to begin it with a comma, as in `,"novidade":1`. The output
// depends on nothing but the arguments, so two calls with the same quando give the same bytes.
std::string registro_json(std::int64_t quando, std::string_view extra = {}) {
  return fmt::format(
      R"({{"quando":{},"hora":10,"dia_da_semana":3,"destino":"1.1.1.1","do_jogo":false,"chegou":true,)"
      R"("mediana_ms":20,"jitter_ms":1.5,"perda_pct":0.0,"veredito":"limpa","trecho":null,"salto":null,"operadora":null{}}})",
      quando, extra);
}

// Record i carries quando = i, so a test can tell from quando alone which old records survived a
// trim. With n = 0 the result is the empty array.
std::string lista_json(std::size_t n) {
  std::vector<std::string> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(registro_json(static_cast<std::int64_t>(i)));
  return "[" + base::juntar(v, ",") + "]";
}

class HistoricoDaRota : public ::testing::Test {
 protected:
  // Members are built in declaration order: the simulated machine first, then the guard that
  // installs its platform. Destruction runs the other way, so the platform is uninstalled while
  // the machine still exists. Keep pc_ declared above guarda_.
  HistoricoDaRota() : pc_(MaquinaDeTeste().criar()), guarda_(pc_.plataforma) {}
  std::string caminho() const { return rede::caminho_do_historico_da_rota(); }
  // The folder has to be made first, since a fresh simulated machine has no data folder. An ASSERT
  // that fails in here leaves this helper but not the calling test, which goes on with the failure
  // already recorded.
  void gravar(std::string_view texto) {
    ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(caminho())));
    ASSERT_TRUE(so::arquivos().escrever(caminho(), texto));
  }
  // EXPECT is used because ASSERT cannot return from a function that yields a value. A failed read
  // is reported with its text and turned into an empty list, so a caller that counts records fails
  // as well.
  std::vector<RegistroDaRota> lidos() {
    auto r = rede::ler_historico_da_rota(caminho());
    EXPECT_TRUE(r) << (r ? "" : r.error());
    return r ? *r : std::vector<RegistroDaRota>{};
  }
  // Two hops that both answered, with different medians, 2 ms and 18 ms. The record takes its
  // figures from the last hop that answered, so tests can recognise this one by its 18 ms.
  static rede::ResultadoDaRota teste_limpo() {
    rede::ResultadoDaRota t;
    t.destino = so::ipv4(1, 1, 1, 1);
    t.chegou = true;
    t.saltos = {{10, 2, 0.5, 0, TrechoDaRota::casa, std::nullopt}, {10, 18, 2.25, 10, TrechoDaRota::servidor, std::nullopt}};
    t.veredito.tipo = rede::VereditoDoTeste::Tipo::Limpa;
    return t;
  }

  so::simulado::MaquinaPronta pc_;
  so::GuardaDePlataforma guarda_;
};

TEST_F(HistoricoDaRota, MoraDiretoNaPastaDeDados) {
  EXPECT_EQ(caminho(), base::juntar_caminho(base::obter_pasta_de_dados(), "rota-historico.json"));
}

TEST_F(HistoricoDaRota, LeituraEErros) {
  // The edited cases find an offset in one call of registro_json(1) and use it in another, which
  // works because both strings are identical. The count must equal the length of the text removed:
  // `"hora":10` is 9 characters, `"trecho":null` is 13. If the wanted text is absent, find gives
  // npos and replace throws, so a change in registro_json's layout shows up at once.
  struct Caso {
    const char* nome;
    std::string texto;
    std::string erro;  // the start of the text; empty when it reads
  } casos[] = {
      {"vazio", "", "o histórico da rede está ilegível: "},
      {"lista vazia com brancos", " \n[]\n ", ""},
      {"algo depois da lista", "[] x", "o histórico da rede está ilegível: "},
      {"sem veredito", "[" + registro_json(1).replace(registro_json(1).find(R"("veredito":"limpa",)"), 19, "") + "]",
       "o histórico da rede está ilegível: missing field `veredito`"},
      {"opcionais ausentes", R"([{"quando":1,"hora":0,"dia_da_semana":0,"destino":"::1","do_jogo":true,"chegou":false,)"
                             R"("perda_pct":100.0,"veredito":"nao_mediu"}])", ""},
      {"chave a mais", "[" + registro_json(1, R"(,"novidade":1)") + "]", ""},
      {"chave repetida", "[" + registro_json(1, R"(,"hora":11)") + "]", "o histórico da rede está ilegível: duplicate field `hora`"},
      {"trecho casa", "[" + registro_json(1).replace(registro_json(1).find(R"("trecho":null)"), 13, R"("trecho":"casa")") + "]", ""},
      {"trecho desconhecido", "[" + registro_json(1).replace(registro_json(1).find(R"("trecho":null)"), 13, R"("trecho":"rua")") + "]",
       "o histórico da rede está ilegível: unknown variant `rua`"},
      {"mediana fracionária", "[" + registro_json(1).replace(registro_json(1).find(R"("mediana_ms":20)"), 15, R"("mediana_ms":2.5)") + "]",
       "o histórico da rede está ilegível: "},
      {"mediana negativa", "[" + registro_json(1).replace(registro_json(1).find(R"("mediana_ms":20)"), 15, R"("mediana_ms":-1)") + "]",
       "o histórico da rede está ilegível: "},
      {"hora 256", "[" + registro_json(1).replace(registro_json(1).find(R"("hora":10)"), 9, R"("hora":256)") + "]",
       "o histórico da rede está ilegível: "},
      {"veredito nulo", "[" + registro_json(1).replace(registro_json(1).find(R"("veredito":"limpa")"), 18, R"("veredito":null)") + "]",
       "o histórico da rede está ilegível: "},
      {"bytes que não são UTF-8", "[\xff]", "não consegui ler o histórico da rede: "},
  };
  // The cases share one path, each write replacing the one before. An hour of 256 is refused
  // rather than wrapped to 0, a repeated key is an error while an unknown key is ignored, and
  // bytes that are not UTF-8 are reported as a failure to read, with a prefix different from that
  // of bad JSON.
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    gravar(c.texto);
    auto r = rede::ler_historico_da_rota(caminho());
    if (c.erro.empty()) {
      EXPECT_TRUE(r) << (r ? "" : r.error());
    } else {
      ASSERT_FALSE(r);
      // Compared by prefix, because what follows the fixed part is the parser's own detail. On a
      // mismatch the whole text is printed.
      EXPECT_TRUE(r.error().starts_with(c.erro)) << r.error();
    }
  }
}

// A missing file is a valid, empty history and not an error.
TEST_F(HistoricoDaRota, ArquivoAusenteEListaVaziaENadaECriado) {
  EXPECT_TRUE(lidos().empty());
  // The check is on the folder rather than the file: reading must not create even the directory
  // that would hold it.
  EXPECT_FALSE(so::arquivos().metadados(*base::pasta_de(caminho())));
}

// Absent keys and explicit nulls mean the same on reading, and writing settles on one form: the
// key is present with null.
TEST_F(HistoricoDaRota, OsAusentesLemComoNulosEVoltamComoNulos) {
  gravar(R"([{"quando":1,"hora":0,"dia_da_semana":0,"destino":"::1","do_jogo":true,"chegou":false,)"
         R"("perda_pct":100.0,"veredito":"nao_mediu","extra":[1]}])");
  const auto l = lidos();
  ASSERT_EQ(l.size(), 1u);
  // An optional holding 0 counts as true here, so a reader that filled a gap with zero instead of
  // leaving it empty would fail.
  EXPECT_FALSE(l[0].mediana_ms || l[0].jitter_ms || l[0].trecho || l[0].salto || l[0].operadora);
  // Appending reads the list and writes the whole of it back, which is how the old record comes to
  // be rewritten in the full form checked next.
  ASSERT_TRUE(rede::anotar_rota_no_historico(teste_limpo(), false));
  const auto texto = so::arquivos().ler(caminho());
  ASSERT_TRUE(texto);
  // The prefix runs past the old record into `,{`, so it proves three things at once: the old
  // record stays first, its keys come in the fixed order with nulls spelled out, and another
  // record follows it.
  EXPECT_TRUE(texto->starts_with(
      R"([{"quando":1,"hora":0,"dia_da_semana":0,"destino":"::1","do_jogo":true,"chegou":false,"mediana_ms":null,)"
      R"("jitter_ms":null,"perda_pct":100.0,"veredito":"nao_mediu","trecho":null,"salto":null,"operadora":null},{)"))
      << *texto;
  // Unknown keys are tolerated on reading but not carried over, so a rewrite drops them.
  EXPECT_EQ(texto->find("extra"), std::string::npos);
  EXPECT_EQ(texto->back(), ']');
}

TEST_F(HistoricoDaRota, ONovoEntraNoFimEFicamOs400MaisNovos) {
  // Sizes on both sides of the cap: 399 old records still fit with the new one, 400 push out one,
  // and 450 show that a list already over the limit is cut down in a single append.
  for (std::size_t antes : {0u, 1u, 399u, 400u, 450u}) {
    SCOPED_TRACE(antes);
    // The file from the previous size would still be there, so the zero case deletes it. On the
    // first pass there is nothing to delete, hence the ignored result.
    if (antes) gravar(lista_json(antes));
    else (void)so::arquivos().apagar(caminho());
    ASSERT_TRUE(rede::anotar_rota_no_historico(teste_limpo(), true));
    const auto l = lidos();
    // With 450 old records numbered 0 to 449, the new one takes one of the 400 places and the
    // newest 399 old ones, 51 to 449, keep theirs. That is why the front is expected at antes -
    // 399.
    ASSERT_EQ(l.size(), std::min<std::size_t>(antes + 1, 400));
    // The oldest kept is the first of the newest 399 old ones.
    if (antes >= 400) { EXPECT_EQ(l.front().quando, static_cast<std::int64_t>(antes - 399)); }
    // The records from lista_json have do_jogo false and a median of 20, so true and 18 at the
    // back can come from nothing but the record just appended.
    EXPECT_TRUE(l.back().do_jogo);
    EXPECT_EQ(l.back().mediana_ms, 18u);
  }
}

// An unreadable history must not stop a new result from being recorded, nor may its bytes be lost:
// the broken file is renamed beside the original and a new list begins.
TEST_F(HistoricoDaRota, ArquivoQuebradoVaiParaOLadoEOHistoricoRecomeca) {
  gravar("[{\"quando\":");
  ASSERT_TRUE(rede::anotar_rota_no_historico(teste_limpo(), false));
  // One record: nothing is salvaged from the broken text, and the new file holds just the result
  // being noted.
  EXPECT_EQ(lidos().size(), 1u);
  auto pasta = so::arquivos().listar(*base::pasta_de(caminho()));
  ASSERT_TRUE(pasta);
  std::vector<std::string> postos;
  for (const auto& e : *pasta)
    if (e.nome.starts_with("rota-historico.json.ilegivel-")) postos.push_back(e.nome);
  // Exactly one copy, since the read done by lidos() on the new file must not set anything aside
  // again.
  ASSERT_EQ(postos.size(), 1u);
  const auto guardado = so::arquivos().ler(base::juntar_caminho(*base::pasta_de(caminho()), postos[0]));
  ASSERT_TRUE(guardado);
  EXPECT_EQ(*guardado, "[{\"quando\":");
  // If the log cannot be read, the empty fallback makes the searches below fail with a message
  // instead of dereferencing a failed result.
  const auto log = so::arquivos().ler(*base::caminho_do_log()).value_or("");
  // The warning has to carry both the reason the file was refused and, in the next check, the
  // exact name of the copy, so that a user can find the old data.
  EXPECT_NE(log.find("[WARN] rota-historico.json (o histórico da rede está ilegível: "), std::string::npos) << log;
  EXPECT_NE(log.find("guardei como " + postos[0] + " e comecei um novo"), std::string::npos) << log;
}

TEST_F(HistoricoDaRota, CadaDanoVaiParaOLadoComAvisoSemTocarNoAlvoDoLink) {
  for (const auto& d : teste::danos_de_estado()) {
    SCOPED_TRACE(d.nome);
    // Each kind of damage must produce its own warning. With the previous pass's lines left in the
    // log, the first search below could match an old one.
    quelmo::teste::esvaziar_o_log();
    d.plantar(*pc_.maquina, caminho());
    // Taken before the append so that the set-aside entry can be compared with what was planted:
    // same size, and still a folder or a link if it was one. A copy made by following a link would
    // differ here.
    const auto antes = so::arquivos().metadados(caminho());
    ASSERT_TRUE(antes);
    ASSERT_TRUE(rede::anotar_rota_no_historico(teste_limpo(), false));
    EXPECT_EQ(lidos().size(), 1u);
    const auto copias = teste::copias_ilegiveis(caminho());
    ASSERT_EQ(copias.size(), 1u);
    const auto depois = so::arquivos().metadados(base::juntar_caminho(*base::pasta_de(caminho()), copias[0]));
    ASSERT_TRUE(depois);
    EXPECT_EQ(depois->tamanho, antes->tamanho);
    EXPECT_EQ(depois->pasta, antes->pasta);
    EXPECT_EQ(depois->link, antes->link);
    const auto log = so::arquivos().ler(*base::caminho_do_log()).value_or("");
    EXPECT_NE(log.find("[WARN] rota-historico.json ("), std::string::npos) << log;
    EXPECT_NE(log.find("guardei como " + copias[0] + " e comecei um novo"), std::string::npos) << log;
    // The link's target must keep its bytes when the link itself is moved away. If the target
    // cannot be read, the fallback equals the expected bytes, so the comparison concerns just the
    // cases where the target is there.
    EXPECT_EQ(so::arquivos().ler(teste::ALVO_DO_LINK).value_or(std::string(teste::BYTES_DO_ALVO)), teste::BYTES_DO_ALVO);
    // The next pass again expects exactly one set-aside copy, so this pass's leftovers have to go
    // first.
    teste::limpar_dano(*pc_.maquina, caminho());
  }
}

// An append is a read, a change and a write of the whole file. If two overlapped, the later write
// would erase the other's record and the total would fall below 40. Eight threads times five
// appends also stays far from the 400 cap, so trimming cannot hide or cause a loss.
TEST_F(HistoricoDaRota, DoisTestesTerminandoJuntosNaoPerdemRegistro) {
  std::vector<std::thread> t;
  for (int i = 0; i < 8; ++i)
    t.emplace_back([&] {
      for (int k = 0; k < 5; ++k) (void)rede::anotar_rota_no_historico(teste_limpo(), false);
    });
  // Every thread must be finished before the count, and before the fixture takes the platform away
  // from under them.
  for (auto& x : t) x.join();
  EXPECT_EQ(lidos().size(), 40u);
}

TEST(RegistroDoTeste, PreenchidoDoResultado) {
  using T = rede::VereditoDoTeste::Tipo;
  rede::ResultadoDaRota base;
  base.destino = *so::ler_endereco_ip("2606:4700::1111");
  // One hop at home, one in the provider's network and one that never answered. The last hop that
  // answered is therefore the second, with its 9 ms and no loss, and not the last of the list.
  base.saltos = {{10, 1, 0.2, 0, TrechoDaRota::casa, std::nullopt},
                 {10, 9, 3.0, 0, TrechoDaRota::operadora, "Vivo"},
                 {0, std::nullopt, std::nullopt, 100, TrechoDaRota::sem_resposta, std::nullopt}};
  // The provider comes from the verdict when it names one (Claro), otherwise from the first hop in
  // the operadora stretch (Vivo), otherwise it stays empty. The flag in a Problema verdict selects
  // perda when true and variacao when false. Stretch and hop number are filled just for a problem.
  struct Caso {
    const char* nome;
    std::function<void(rede::ResultadoDaRota&)> mudar;
    VereditoDaRota veredito;
    std::optional<TrechoDaRota> trecho;
    std::optional<std::uint8_t> salto;
    std::optional<std::string> operadora;
    std::optional<std::uint32_t> mediana;
    double perda;
  } casos[] = {
      {"limpa: o último salto que respondeu, e a operadora do primeiro salto dela",
       [](auto& t) { t.veredito.tipo = T::Limpa; }, VereditoDaRota::limpa, std::nullopt, std::nullopt, "Vivo", 9, 0},
      {"problema que nomeia a operadora", [](auto& t) {
         t.veredito = {T::Problema, true, TrechoDaRota::internet, 5, "Claro"};
       }, VereditoDaRota::perda, TrechoDaRota::internet, 5, "Claro", 9, 0},
      {"problema sem operadora: a do primeiro salto dela", [](auto& t) {
         t.veredito = {T::Problema, false, TrechoDaRota::operadora, 2, std::nullopt};
       }, VereditoDaRota::variacao, TrechoDaRota::operadora, 2, "Vivo", 9, 0},
      {"sem salto da operadora", [](auto& t) {
         t.saltos[1].trecho = TrechoDaRota::internet;
         t.veredito = {T::Problema, false, TrechoDaRota::internet, 2, std::nullopt};
       }, VereditoDaRota::variacao, TrechoDaRota::internet, 2, std::nullopt, 9, 0},
      {"nenhum salto respondeu", [](auto& t) {
         for (auto& s : t.saltos) s.respondidos = 0;
         t.veredito.tipo = T::NaoMediu;
       }, VereditoDaRota::nao_mediu, std::nullopt, std::nullopt, "Vivo", std::nullopt, 100},
      {"servidor não responde", [](auto& t) { t.veredito.tipo = T::ServidorNaoResponde; },
       VereditoDaRota::servidor_nao_responde, std::nullopt, std::nullopt, "Vivo", 9, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    // Every case changes its own copy, so no edit leaks into the next one.
    auto t = base;
    c.mudar(t);
    const auto r = rede::registro_do_teste(t, true, 1'700'000'000, 0);
    EXPECT_EQ(r.destino, "2606:4700::1111");
    EXPECT_EQ(r.veredito, c.veredito);
    EXPECT_EQ(r.trecho, c.trecho);
    EXPECT_EQ(r.salto, c.salto);
    EXPECT_EQ(r.operadora, c.operadora);
    EXPECT_EQ(r.mediana_ms, c.mediana);
    // Jitter goes with the median: both are present when some hop answered and both are absent
    // when none did, in which case the loss is 100.
    EXPECT_EQ(r.jitter_ms.has_value(), c.mediana.has_value());
    EXPECT_DOUBLE_EQ(r.perda_pct, c.perda);
  }
}

TEST(RegistroDoTeste, HoraEDiaDaSemanaLocais) {
  // 2026-12-13 was a Sunday; 23:30 in São Paulo (UTC-3) is 02:30 UTC on the Monday.
  const std::int64_t domingo_23h30_local = 1'797'204'600 + 3 * 3600;
  struct Caso {
    std::int64_t quando;
    std::int32_t fuso;
    int hora, dia;
  } casos[] = {
      {domingo_23h30_local, -3 * 3600, 23, 0},
      {domingo_23h30_local, 0, 2, 1},
      {0, 0, 0, 4},            // 1970-01-01, a Thursday
      {-1, 0, 23, 3},          // the second before it
      {1'797'204'600 + 3 * 3600, 9 * 3600, 11, 1},
  };
  // Days count from Sunday = 0. The instant one second before the epoch needs division rounded
  // down: -1 belongs to day -1, hour 23, a Wednesday (3), whereas truncating toward zero would put
  // it on Thursday. At UTC+9 the Monday 02:30 UTC becomes 11:30, still day 1.
  for (const auto& c : casos) {
    const auto r = rede::registro_do_teste({}, false, c.quando, c.fuso);
    // The offset affects only the hour and the weekday; the stored instant stays in UTC.
    EXPECT_EQ(r.quando, c.quando);
    EXPECT_EQ(r.hora, c.hora) << c.quando << " " << c.fuso;
    EXPECT_EQ(r.dia_da_semana, c.dia) << c.quando << " " << c.fuso;
  }
}

}  // namespace
}  // namespace quelmo::testes
