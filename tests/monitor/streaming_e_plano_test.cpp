// The streaming verdict, the render-plan decision table, and the two commands on a machine whose
// games sit on a spinning disk.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "comando_do_monitor.hpp"
#include "monitor/plano_de_renderizacao.hpp"
#include "monitor/streaming.hpp"
#include "partida/medicoes.hpp"
#include "so/pastas.hpp"
#include "so/tempo.hpp"
#include "prova/itens_marcados.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"
#include "retratos_de_teste.hpp"
#include "simulado/hardware/hardware_simulado.hpp"

namespace quelmo::monitor {
namespace {

using prova::TipoDeMidia;
using teste::metrica;
using V = VereditoDoStreaming;

// An argument without a value leaves its key out of the map. That differs from a metric that is
// present without a value, which can carry a reason; the match without stutters below needs the
// second form.
std::map<std::string, medicao::Metric> quatro(std::optional<double> s, std::optional<double> d, std::optional<double> l,
                                              std::optional<double> r) {
  std::map<std::string, medicao::Metric> m;
  if (s) m["frametime.stutters_per_minute"] = metrica(*s);
  if (d) m["frametime.stutters_with_disk"] = metrica(*d);
  if (l) m["storage.latency"] = metrica(*l);
  if (r) m["ram.usage"] = metrica(*r);
  return m;
}

// The rows sit on both sides of each limit and check the verdict, the list of missing data, a
// piece of the sentence and whether a next step is offered.
TEST(Streaming, Veredito) {
  struct Caso {
    std::string nome;
    std::map<std::string, medicao::Metric> m;
    std::optional<TipoDeMidia> midia;
    V veredito;
    std::vector<std::string> falta;
    std::string trecho;  // a piece of the explanation, with its numbers as written
    bool com_passo;
  };
  // Two rows expect this same wording among the missing items.
  const std::string disco = "o disco onde o jogo está instalado";
  // A match measured with too few frames for its stutters: its FPS is known, its stutters are not.
  auto medida_sem_trancos = quatro({}, {}, 3, 50);
  // Having an FPS is what tells a measured match from no match at all, and changes the sentence
  // from "Ninguém mediu" to "A última partida foi medida".
  medida_sem_trancos["fps.average"] = metrica(144, medicao::MetricUnit::fps);
  medida_sem_trancos["frametime.stutters_per_minute"] = metrica(std::nullopt, medicao::MetricUnit::count);
  // The reason is copied into the explanation, as the second row expects.
  medida_sem_trancos["frametime.stutters_per_minute"].reason = "a amostra foi curta demais";
  // Checks in order: under 6 stutters per minute ends the analysis; under 60% of them with a busy
  // disk clears the disk; memory from 90% means swapping, even at 30 ms on a mechanical disk.
  // After that, a response from 10 ms blames slow media even when the medium is unknown, and a
  // mechanical disk is enough when latency is missing. 59.9 is shown rounded as 60% but still
  // falls under the limit: the comparison uses the raw value.
  const std::vector<Caso> casos = {
      {"vazio", {}, std::nullopt, V::SemMedicao, {"trancos por minuto"}, "Ninguém mediu", true},
      {"partida medida sem trancos", medida_sem_trancos, std::nullopt, V::SemMedicao, {"trancos por minuto"},
       "A última partida foi medida, mas sem contar os trancos: a amostra foi curta demais. Sem isso", true},
      {"sem s com o resto", quatro({}, 80, 3, 50), std::nullopt, V::SemMedicao, {"trancos por minuto"}, "", true},
      {"5.9", quatro(5.9, {}, {}, {}), std::nullopt, V::SemEngasgos, {}, "teve 5,9 trancos", false},
      {"6.0 segue", quatro(6.0, {}, {}, {}), std::nullopt, V::SemMedicao, {"trancos com o disco ocupado"},
       "A partida teve 6,0 trancos", false},
      {"59.9", quatro(12, 59.9, {}, {}), std::nullopt, V::NaoEODisco, {}, "só 60% deles", false},
      {"60.0 segue", quatro(12, 60.0, 3, 50), TipoDeMidia::Ssd, V::OutraCoisaNoDisco, {}, "60% dos trancos", true},
      {"90.0 é troca, mesmo no mecânico", quatro(12, 80, 30, 90.0), TipoDeMidia::Mecanico, V::TrocaDeMemoria, {},
       "está em 90%", true},
      {"sem memória, 3 ms, mídia desconhecida", quatro(12, 80, 3, {}), std::nullopt, V::OutraCoisaNoDisco,
       {"uso da memória", disco}, "dando conta (3,0 ms por transferência)", true},
      {"mecânico sem latência", quatro(12, 80, {}, 50), TipoDeMidia::Mecanico, V::AssetsDeMidiaLenta, {},
       "e o jogo está num disco mecânico.", true},
      {"10.0 sem mídia", quatro(12, 80, 10.0, 50), std::nullopt, V::AssetsDeMidiaLenta, {},
       "responde em 10,0 ms por transferência. ", true},
      {"10.0 no mecânico", quatro(12, 80, 10.0, 50), TipoDeMidia::Mecanico, V::AssetsDeMidiaLenta, {},
       "10,0 ms por transferência e é um disco mecânico.", true},
      {"9.9 no SSD", quatro(12, 80, 9.9, 50), TipoDeMidia::Ssd, V::OutraCoisaNoDisco, {}, "(9,9 ms", true},
      {"sem latência, não lida", quatro(12, 80, {}, 50), TipoDeMidia::NaoDeuParaLer, V::OutraCoisaNoDisco,
       {"resposta do disco", disco}, "dando conta. Então", true},
      {"sem latência no SSD", quatro(12, 80, {}, 50), TipoDeMidia::Ssd, V::OutraCoisaNoDisco, {"resposta do disco"}, "", true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto a = analisar_streaming(c.m, c.midia);
    EXPECT_EQ(a.veredito, c.veredito);
    // Compares order too: the missing items must come out in the listed sequence.
    EXPECT_EQ(a.falta, c.falta);
    EXPECT_NE(a.explicacao.find(c.trecho), std::string::npos) << a.explicacao;
    EXPECT_EQ(a.proximo_passo.has_value(), c.com_passo);
    // The medium is handed back as given, whether or not it weighed in the verdict.
    EXPECT_EQ(a.midia, c.midia);
  }
  // One input is absent and another is NaN. JSON has no NaN, so both must come out as null, while
  // the 80% is still reported although the missing stutter count already decided the verdict.
  const auto j = json::escrever(analisar_streaming(quatro({}, 80, 3, std::nan("")), std::nullopt));
  EXPECT_TRUE(j["engasgos_por_minuto"].is_null());
  EXPECT_EQ(j["coincidencia_pct"], 80.0);
  EXPECT_TRUE(j["memoria_pct"].is_null());
  EXPECT_TRUE(j["midia"].is_null());
}

// Builds a bottleneck with the given conclusion and one finding per class, in the order given. The
// two unverified pairs are fixed because each row later expects them back as "Rede: net.ping" and
// "Disco: storage.latency".
monitor::Gargalo gargalo(medicao::ConclusaoDoGargalo c, std::vector<medicao::ClasseDeGargalo> classes) {
  monitor::Gargalo g;
  g.conclusao = c;
  for (auto k : classes) g.achados.push_back({k, medicao::Forca::Hipotese, "x", std::nullopt});
  g.nao_verificado = {{"Rede", "net.ping"}, {"Disco", "storage.latency"}};
  return g;
}

// Mostly a test of precedence: many rows contain a second cause that would lead to another
// decision if it were looked at first.
TEST(PlanoDeRenderizacao, TabelaDeDecisao) {
  using C = medicao::ClasseDeGargalo;
  using Conc = medicao::ConclusaoDoGargalo;
  using T = DecisaoGrafica::Tipo;
  medicao::AvaliacaoDeVram folgada;
  folgada.estado = medicao::EstadoDaVram::Folgada;
  medicao::AvaliacaoDeVram transborda;
  transborda.estado = medicao::EstadoDaVram::Transbordando;
  transborda.derramado_gb = 2;
  // Copied from the spill with 2 GB and stripped of the number, so the two rows differ only in
  // whether the reason can quote an amount.
  medicao::AvaliacaoDeVram transborda_sem_numero = transborda;
  transborda_sem_numero.derramado_gb.reset();
  struct Caso {
    std::string nome;
    // Whether the game's settings file could be read; without it nothing can be decided, even with
    // the card at its limit.
    bool lida;
    monitor::Gargalo g;
    V veredito;
    medicao::AvaliacaoDeVram vram;
    DecisaoGrafica decisao;
    std::size_t porques;
    std::string primeiro;  // beginning of the first reason
  };
  // What the rows fix: heat or power limits win over the card and over slow streaming; slow
  // streaming wins over the card; a frame cap wins over a single busy core; a video memory spill
  // wins over a busy card and counts even when no resource is at its limit. A spill leads to
  // Equilibrado, a busy card alone to Competitivo, a cap to SemTeto.
  const std::vector<Caso> casos = {
      {"sem arquivo, mesmo com placa no limite", false, gargalo(Conc::Encontrado, {C::Gpu}), V::SemEngasgos, folgada,
       {T::SemEvidencia}, 1, "o arquivo de configuração do jogo não foi encontrado"},
      {"sem evidência", true, gargalo(Conc::SemEvidencia, {}), V::SemEngasgos, folgada, {T::SemEvidencia}, 1, "nenhum recurso"},
      {"sem carga", true, gargalo(Conc::SemCarga, {C::Gpu}), V::SemEngasgos, folgada, {T::SemEvidencia}, 1, "a máquina está parada"},
      {"térmico vence a placa", true, gargalo(Conc::Encontrado, {C::Gpu, C::LimiteTermico}), V::SemEngasgos, folgada,
       {T::NaoResolveAqui}, 1, "o Windows está segurando"},
      {"térmico vence o streaming", true, gargalo(Conc::Encontrado, {C::LimiteEletrico}), V::AssetsDeMidiaLenta, folgada,
       {T::NaoResolveAqui}, 1, "o Windows está segurando"},
      {"streaming lento", true, gargalo(Conc::Encontrado, {C::Gpu}), V::AssetsDeMidiaLenta, folgada, {T::NaoResolveAqui},
       1, "os trancos medidos"},
      {"teto vence um núcleo", true, gargalo(Conc::Encontrado, {C::CpuUmNucleo, C::TetoDeQuadros}), V::SemEngasgos,
       folgada, {T::Aplicar, PerfilGrafico::SemTeto}, 1, "os quadros estão colados"},
      {"todos os núcleos", true, gargalo(Conc::Encontrado, {C::CpuTodosNucleos}), V::SemEngasgos, folgada,
       {T::NaoResolveAqui}, 1, "o processador é que está no limite"},
      {"um núcleo também", true, gargalo(Conc::Encontrado, {C::CpuUmNucleo, C::CpuTodosNucleos}), V::SemEngasgos,
       folgada, {T::NaoResolveAqui}, 2, "o processador é que está no limite"},
      {"transbordo de 2 GB", true, gargalo(Conc::Encontrado, {C::Gpu}), V::SemEngasgos, transborda,
       {T::Aplicar, PerfilGrafico::Equilibrado}, 1,
       "a memória da placa acabou e 2,0 GB de textura foram parar na memória do sistema (vram.shared_used)"},
      {"transbordo sem número", true, gargalo(Conc::NadaNoLimite, {}), V::SemEngasgos, transborda_sem_numero,
       {T::Aplicar, PerfilGrafico::Equilibrado}, 1, "a memória da placa está transbordando"},
      {"placa", true, gargalo(Conc::Encontrado, {C::Gpu}), V::NaoEODisco, folgada, {T::Aplicar, PerfilGrafico::Competitivo},
       1, "a placa de vídeo está no limite"},
      {"nada no limite", true, gargalo(Conc::NadaNoLimite, {}), V::OutraCoisaNoDisco, folgada, {T::NaoResolveAqui}, 1,
       "há carga e nenhum recurso"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const auto p = decidir_plano_grafico(c.lida, c.g, c.veredito, c.vram);
    EXPECT_EQ(p.decisao, c.decisao);
    // Must stop the row on a mismatch, since the first reason is indexed right after.
    ASSERT_EQ(p.porque.size(), c.porques);
    EXPECT_TRUE(p.porque[0].starts_with(c.primeiro)) << p.porque[0];
    // Each decision carries one argument against it, except the one that says there is no
    // evidence, which has nothing to argue against.
    EXPECT_EQ(p.contra.size(), c.decisao.tipo == T::SemEvidencia ? 0u : 1u);
    // Only a plan that changes the settings asks for a baseline, because only then is there a
    // before and after to compare.
    EXPECT_EQ(p.exige_baseline, c.decisao.tipo == T::Aplicar);
    EXPECT_EQ(p.nao_verificado, (std::vector<std::string>{"Rede: net.ping", "Disco: storage.latency"}));
  }
  if (true) {
    // The table looks only at the first reason. With both processor findings, the all-cores reason
    // comes first and the single-core one second, whatever the order of the findings passed in
    // suggests.
    const auto p = decidir_plano_grafico(true, gargalo(Conc::Encontrado, {C::CpuUmNucleo, C::CpuTodosNucleos}),
                                         V::SemEngasgos, folgada);
    EXPECT_TRUE(p.porque[1].starts_with("um núcleo no talo"));
  }
}

class NoHd : public teste::ComandoDoMonitor {
 protected:
  // Starts from the machine template whose games are installed on a mechanical disk, seen as drive
  // D in the first test.
  NoHd() : ComandoDoMonitor(teste::MaquinaDeTeste("jogos-no-hd")) {}
};

// No match was recorded, so the verdict is SemMedicao, but the game and its medium are still
// reported: they come from the disks, not from a measurement.
TEST_F(NoHd, LaboratorioApontaOJogoDoHd) {
  auto r = chamar("laboratorio_de_streaming");
  ASSERT_TRUE(r.has_value()) << r.error();
  // Read directly from the same machine, to hold the command's answer against the source and not
  // against fixed names.
  const auto discos = prova::ler_midia_dos_discos();
  EXPECT_EQ((*r)["analise"]["veredito"], "SemMedicao");
  EXPECT_EQ((*r)["analise"]["falta"], nlohmann::ordered_json::array({"trancos por minuto"}));
  EXPECT_EQ((*r)["analise"]["midia"], "Mecanico");
  ASSERT_TRUE((*r)["jogo"].is_object());
  EXPECT_EQ((*r)["jogo"]["midia"], "Mecanico");
  EXPECT_EQ((*r)["jogo"]["unidade"], "D");
  const auto mecanicos = prova::selecionar_itens_marcados(discos.jogos);
  // Guards front() below, and also catches a template that no longer has a game on the mechanical
  // disk.
  ASSERT_FALSE(mecanicos.empty());
  EXPECT_EQ((*r)["jogo"]["jogo"], mecanicos.front().get().jogo);
  EXPECT_EQ((*r)["lacunas"], nlohmann::ordered_json(discos.lacunas));
}

// The lab says what the last match measured however long ago it was played: the live reading lets go of
// it after 30 min, and "nobody measured" beside the match on the same screen would be false.
TEST_F(NoHd, LaboratorioJulgaAUltimaPartidaMesmoDepoisDeMeiaHora) {
  partida::MedicaoAutomatica m;
  m.jogo = "cs2.exe";
  // 40 minutes, safely past the 30 after which the live reading drops a match.
  m.quando = base::agora_unix() - 40 * 60;
  m.fps = 140;
  m.low_1pct = 90;
  // 12 stutters per minute, with 80% of them while the disk was busy (set below), pass the limits
  // of 6 and 60%, so the medium gets to decide.
  m.engasgos_por_minuto = 12;
  m.segundos = 20;
  m.confiavel = true;
  m.versao_do_formato = 1;
  m.trancos_com_disco_pct = 80;
  m.trancos_medidos = 20;
  // The folder has to exist before the file is written directly; no command has run yet to create
  // it.
  ASSERT_TRUE(so::arquivos().criar_pastas(base::obter_pasta_de_dados()));
  ASSERT_TRUE(so::arquivos().escrever(partida::montar_caminho_das_medicoes(), partida::serializar_medicao_automatica({m})));
  auto r = chamar("laboratorio_de_streaming");
  ASSERT_TRUE(r.has_value()) << r.error();
  const auto& a = (*r)["analise"];
  // Reached because the game is on the mechanical disk and the stored match supplied the stutters.
  EXPECT_EQ(a["veredito"], "AssetsDeMidiaLenta") << a.dump();
  EXPECT_EQ(a["engasgos_por_minuto"], 12.0);
  EXPECT_EQ(a["coincidencia_pct"], 80.0);
  EXPECT_EQ(a["explicacao"].get<std::string>().find("Ninguém"), std::string::npos);

  // Too few frames for the stutters: the sentence says the match was measured.
  m.confiavel = false;
  ASSERT_TRUE(so::arquivos().escrever(partida::montar_caminho_das_medicoes(), partida::serializar_medicao_automatica({m})));
  r = chamar("laboratorio_de_streaming");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ((*r)["analise"]["veredito"], "SemMedicao");
  EXPECT_TRUE((*r)["analise"]["explicacao"].get<std::string>().starts_with("A última partida foi medida, mas sem contar os trancos: "))
      << (*r)["analise"]["explicacao"];
}

TEST_F(NoHd, ServicoDeArmazenamentoMudoDeixaLacunaESemJogo) {
  // Reads the whole hardware, changes one switch and writes it back, so that the disks and games
  // stay as the template made them.
  auto h = so::simulado::ler_hardware(pc_.maquina());
  h.servico_de_armazenamento = false;
  ASSERT_TRUE(so::simulado::definir_hardware(pc_.maquina(), h));
  auto r = chamar("laboratorio_de_streaming");
  ASSERT_TRUE(r.has_value()) << r.error();
  // Without the storage service the medium of a disk cannot be known, so the command names no game
  // and leaves the medium null instead of guessing. It still succeeds and reports one gap.
  EXPECT_TRUE((*r)["jogo"].is_null());
  EXPECT_TRUE((*r)["analise"]["midia"].is_null());
  EXPECT_EQ((*r)["lacunas"], nlohmann::ordered_json::array({std::string(prova::LACUNA_SEM_SERVICO_DE_ARMAZENAMENTO)}));
}

// The page's live reading starts the refresh of the last match and does not wait for it; the lab
// asked right after reads what that refresh brings, however long it takes, not the empty cache that
// whichever thread ran first would have left it (it answered "Ninguém mediu os quadros").
TEST_F(NoHd, OLaboratorioLeAPartidaQueALeituraAoVivoPediu) {
  // Replaces the background refresh with one that takes 5 s on the machine's clock and then stores
  // a finished match. The delay opens the window in which the lab could read the cache too early.
  estado_.coletor.valor.atualizar_fundo = [](const std::shared_ptr<medicao::CacheDaLeituraDeFundo>& cache) {
    so::relogio().dormir(std::chrono::seconds(5));
    medicao::LeituraDeFundo r;
    medicao::UltimaMedicao m;
    m.jogo = "Counter-Strike 2";
    m.quando = base::agora_unix();
    m.fps = 240;
    m.low_1pct = 180;
    // 3 per minute is under the limit of 6, which gives the SemEngasgos expected at the end; an
    // empty cache would give SemMedicao instead.
    m.engasgos_por_minuto = 3;
    m.confiavel = true;
    r.medicao = m;
    // Stamped after the sleep, so the reading's age counts from when it was stored and not from
    // when it was requested.
    r.guardada_em = so::relogio().monotonico();
    cache->guardar(std::move(r));
  };
  // Has to come first: this call starts the refresh that the lab must then wait for.
  auto ao_vivo = chamar("get_performance_metrics");
  ASSERT_TRUE(ao_vivo.has_value()) << ao_vivo.error();
  // The live reading answers the cache as it was: nothing read yet.
  EXPECT_EQ((*ao_vivo)["telemetry"]["metrics"]["display.refresh"]["reason"],
            "a primeira leitura do modo de vídeo ainda não voltou");
  auto r = chamar("laboratorio_de_streaming");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ((*r)["analise"]["veredito"], "SemEngasgos") << (*r)["analise"].dump();
}

TEST_F(NoHd, PlanoSemArquivoDeConfiguracao) {
  // The template's games come with their settings files: taken away here.
  for (int i = 0; i < 8; ++i) {
    const auto a = jogos::avaliar_config_grafica_pesada().arquivo;
    if (!a) break;
    ASSERT_TRUE(so::arquivos().apagar(*a));
  }
  auto r = chamar("plano_de_renderizacao");
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ((*r)["plano"]["decisao"], "SemEvidencia");
  // The full form of the sentence whose beginning the decision table checks.
  EXPECT_EQ((*r)["plano"]["porque"],
            nlohmann::ordered_json::array({"o arquivo de configuração do jogo não foi encontrado nesta máquina"}));
  EXPECT_EQ((*r)["plano"]["contra"], nlohmann::ordered_json::array());
  EXPECT_TRUE((*r)["plano"]["nao_verificado"].is_array());
  EXPECT_FALSE((*r)["plano"]["exige_baseline"].get<bool>());
  // There is a profile to apply only when the decision is to apply one.
  EXPECT_TRUE((*r)["perfil_para_aplicar"].is_null());
  EXPECT_EQ((*r)["jogo"], "");
  // Collects the keys in the order of the answer, so the comparison fixes the order as well as the
  // names and rejects an extra key.
  std::vector<std::string> chaves;
  for (const auto& [k, v] : r->items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"plano", "perfil_para_aplicar", "jogo"}));
}

}  // namespace
}  // namespace quelmo::monitor
