// The NVIDIA panel, global options, per-game limit and Smooth Motion over the recording fake of the
// driver library: what reaches the driver's stored settings, what the history keeps, and the texts.
// Machines run on a real-time clock unless a test times a hung call: the drivers' 5 s deadline is machine
// time, and a loaded host must not turn a slow save into "não respondeu a tempo".
#include <gtest/gtest.h>


#include <algorithm>
#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "comum/esperar_no_relogio.hpp"
#include "driver/ajustes_nvidia.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/drivers.hpp"
#include "mudancas/historico.hpp"
#include "so/plataforma.hpp"
#include "simulado/hardware/drivers_simulados.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using mudancas::HistoricoCarregado;

// Numeric ids of driver settings, used as keys in a profile's stored values: the global "latencia"
// option, the per-game frame limit and Smooth Motion, in that order.
constexpr std::uint32_t kLatencia = 0x007BA09E;
constexpr std::uint32_t kLimitador = 0x10835002;
constexpr std::uint32_t kSmooth = 0xB0D384C0;

template <class T>
std::string erro_de(const Resultado<T>& r) {
  return r ? std::string("(sucesso)") : r.error();
}

struct NoPc {
  sim::MaquinaPronta pc;
  so::GuardaDePlataforma guarda{pc.plataforma};
  HistoricoCarregado h = mudancas::ler_historico_de_mudancas();
  explicit NoPc(sim::MaquinaDeTeste m = sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1)) : pc(m.criar()) {}
  // The driver's state is put in place after the machine, the guard and the history exist, and
  // before any driver call, so the library opens on the prepared state.
  NoPc(sim::MaquinaDeTeste m, const sim::NvidiaSimulada& n) : pc(m.criar()) { definir(n); }
  void definir(const sim::NvidiaSimulada& n) { sim::definir_nvidia_simulada(*pc.maquina, n); }
  sim::NvidiaSimulada agora() { return sim::ler_nvidia_simulada(*pc.maquina); }
  std::vector<std::string> chamadas() { return sim::chamadas_do_driver(pc.plataforma->driver_nvidia.get()); }
  // Matching by prefix ignores the arguments logged after a call's name. It also takes in longer
  // names with the same beginning: "carregar" would count a "carregar_ajustes" as well, so that
  // count suits only tests that open no settings session.
  long contar(std::string_view prefixo) {
    const auto c = chamadas();
    return std::count_if(c.begin(), c.end(), [&](const std::string& x) { return x.starts_with(prefixo); });
  }
  bool grava() { return contar("gravar_ajuste") > 0; }
  std::vector<std::string> ids() {
    std::vector<std::string> v;
    for (const auto& e : h.entradas) v.push_back(e.optimization_id);
    return v;
  }
  // Looks the profile up in a fresh snapshot. The snapshot is static so that the returned pointer
  // outlives the call, but the next call overwrites it: use the pointer before asking again, and
  // do not hold two at once. Returns null when no profile has that exact name.
  const sim::PerfilSimuladoNvidia* perfil(std::string_view nome) {
    static sim::NvidiaSimulada n;
    n = agora();
    for (const auto& p : n.perfis)
      if (p.nome == nome) return &p;
    return nullptr;
  }
};

// ---- Panel ----

TEST(PainelNvidia, LinhasPorJogoSoQuandoAplicadasELimitesNaOrdemDoHistorico) {
  NoPc d;
  // An empty history first: the six global rows appear in their fixed order with none marked as
  // applied, and the limits come as an empty array, not as null.
  auto vazio = driver::painel_do_driver_nvidia(driver::copiar_para_o_painel(d.h));
  EXPECT_EQ(vazio["estado"], "Disponivel");
  std::vector<std::string> chaves;
  for (const auto& a : vazio["ajustes"]) {
    chaves.push_back(a["id"]);
    EXPECT_FALSE(a["aplicado"].get<bool>());
  }
  EXPECT_EQ(chaves, (std::vector<std::string>{"latencia", "textura", "cache_shader", "cache_shader_tamanho",
                                               "taxa_maxima", "escala_nis"}));
  EXPECT_EQ(vazio["limites"], json::JsonOrdenado::array());
  // The per-game-only rows are named apart, so a profile can say what it left to the game's own profile.
  EXPECT_EQ(vazio["por_jogo"].dump(), R"([{"id":"energia","titulo":"Gerenciamento de energia: preferir desempenho máximo"},)"
                                      R"({"id":"vsync","titulo":"Sincronização vertical: desligada"}])");
  EXPECT_EQ(vazio["onde_por_jogo"], driver::ONDE_NO_PERFIL_DO_JOGO);

  driver::CopiaParaOPainel c;
  // Ids are matched with exact case. "driver_nvidia:VSYNC" adds no row, so there are the six
  // global rows plus the one for `vsync`, seven in all.
  c.ids = {"driver_nvidia:vsync", "driver_nvidia:cache_shader", "driver_nvidia:VSYNC"};
  // Two limits for the same game are both listed, in the order given; neither merging nor sorting
  // takes place.
  c.limites = {{"cs2.exe", 141, "limite_nvidia:cs2.exe"}, {"cs2.exe", 90, "limite_nvidia:cs2.exe"}};
  auto p = driver::painel_do_driver_nvidia(c);
  ASSERT_EQ(p["ajustes"].size(), 7u);
  EXPECT_EQ(p["por_jogo"].dump(), R"([{"id":"energia","titulo":"Gerenciamento de energia: preferir desempenho máximo"}])")
      << "vsync applied before is listed with the rows, to be undone";
  // The extra row goes to its own place in the option order and not to the end: it lands at index
  // 2, after `textura`, which pushes `cache_shader` from 2 to 3.
  EXPECT_EQ(p["ajustes"][2]["id"], "vsync");
  EXPECT_TRUE(p["ajustes"][2]["aplicado"].get<bool>());
  EXPECT_TRUE(p["ajustes"][3]["aplicado"].get<bool>());
  EXPECT_FALSE(p["ajustes"][4]["aplicado"].get<bool>());
  EXPECT_EQ(p["limites"][1].dump(), R"({"executavel":"cs2.exe","fps":90,"historico":"limite_nvidia:cs2.exe","titulo":"Counter-Strike 2"})");
  EXPECT_EQ(d.contar("criar_sessao"), 0) << "the panel never opens a settings session";
}

TEST(PainelNvidia, EstadosDaCarga) {
  struct Caso {
    const char* nome;
    std::uint32_t carga;
    std::vector<std::uint32_t> ausentes;
    std::int32_t inicializa;
    mudancas::EstadoNvidia estado;
  };
  using enum mudancas::EstadoNvidia;
  // Only a failed load counts as having no NVIDIA card. A library that loads but cannot start, or
  // lacks a function needed for writing, is NaoCarregou. Lacking DeleteProfile or the name lookup
  // still leaves the driver available; the options that depend on them refuse later, on their own.
  for (const Caso& c : {
           Caso{"sem biblioteca", 1, {}, 0, SemPlacaNvidia},
           Caso{"Initialize falha", 0, {}, -1, NaoCarregou},
           Caso{"sem Initialize", 0, {0x0150E828}, 0, NaoCarregou},
           Caso{"sem SetSetting", 0, {0x577DD202}, 0, NaoCarregou},
           Caso{"sem DeleteProfile", 0, {0x17093206}, 0, Disponivel},
           Caso{"sem nomes", 0, {0xD61CBE6E}, 0, Disponivel},
       }) {
    SCOPED_TRACE(c.nome);
    sim::NvidiaSimulada n;
    n.carga = c.carga;
    n.ausentes = c.ausentes;
    n.inicializa = c.inicializa;
    NoPc d(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1), n);
    const auto p = driver::painel_do_driver_nvidia({});
    EXPECT_EQ(p["estado"], mudancas::nome_do_estado_nvidia(c.estado));
    EXPECT_EQ(p["nota"], mudancas::nota_do_driver_nvidia(c.estado));
    // The rows are listed in every state, so the panel keeps its shape even when the driver cannot
    // be used.
    EXPECT_EQ(p["ajustes"].size(), 6u);
    if (c.inicializa != 0) {
      const auto ch = d.chamadas();
      ASSERT_FALSE(ch.empty());
      EXPECT_EQ(ch.back(), "inicializar") << "nothing more is queried after a failed start";
    }
  }
  // The second library use does not load again.
  NoPc d;
  (void)driver::painel_do_driver_nvidia({});
  (void)driver::painel_do_driver_nvidia({});
  // Two panels, one load: the opened library is kept between calls.
  EXPECT_EQ(d.contar("carregar"), 1);
  // A card on the basic display driver: no library.
  NoPc basico(sim::MaquinaDeTeste("desktop-video-basico").fator_do_relogio(1));
  EXPECT_EQ(driver::painel_do_driver_nvidia({})["estado"], "SemPlacaNvidia");
}

TEST(PainelNvidia, SemDeleteProfileNaoHaPerfilPorJogo) {
  sim::NvidiaSimulada n;
  n.ausentes = {0x17093206};
  NoPc d(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1), n);
  // The state query calls this same driver available, so the refusal has to come from the limit
  // itself. It comes before any write, and a session that was opened is closed again.
  EXPECT_EQ(erro_de(driver::aplicar_limite_de_fps_nvidia("cs2.exe", 60, std::nullopt, d.h)),
            "este driver não oferece perfil por jogo, então o limite não foi aplicado.");
  EXPECT_FALSE(d.grava());
  EXPECT_EQ(d.contar("criar_sessao"), d.contar("destruir_sessao"));
}

// ---- Global options ----

TEST(AjusteNvidia, AplicaRegistraRepeteEDesfaz) {
  NoPc d;
  auto r = driver::aplicar_ajuste_nvidia(d.h, "latencia");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->message,
            "\"Modo de baixa latência: um quadro pré-renderizado\" aplicado no perfil global do driver. Vale na próxima "
            "vez que o jogo abrir, e o Desfazer devolve o que existia antes.");
  EXPECT_EQ(r->changes, (std::vector<std::string>{"driver NVIDIA · latencia (antes: o padrão do driver)"}));
  EXPECT_TRUE(r->applied);
  EXPECT_EQ(d.agora().base.ajustes.at(kLatencia), 1u);
  // Reads the history again from storage instead of looking at `d.h`, which proves that the entry
  // was saved and does not live only in memory.
  EXPECT_EQ(mudancas::ler_historico_de_mudancas().entradas.size(), 1u);
  EXPECT_EQ(d.contar("destruir_sessao"), 1);

  // Everything up to the matching count further down must leave the driver alone: the repeat is
  // answered from the history, and the refused `vsync` and `VSYNC` are settled from the option
  // list.
  const auto chamadas_antes = d.chamadas().size();
  auto de_novo = driver::aplicar_ajuste_nvidia(d.h, "latencia");
  ASSERT_TRUE(de_novo);
  EXPECT_EQ(de_novo->message, "Este ajuste já está aplicado pelo QUELMO.");
  EXPECT_TRUE(de_novo->changes.empty());
  EXPECT_EQ(d.chamadas().size(), chamadas_antes) << "no driver call";

  // The refusal points to places that exist: this console's per-game cap and the driver's own panel.
  EXPECT_EQ(erro_de(driver::aplicar_ajuste_nvidia(d.h, "vsync")),
            "\"Sincronização vertical: desligada\" não é mais aplicado para todos os jogos: o driver da NVIDIA só o "
            "aceita no perfil de cada jogo. " + std::string(driver::ONDE_NO_PERFIL_DO_JOGO) + " Nada foi alterado.");
  EXPECT_NE(driver::ONDE_NO_PERFIL_DO_JOGO.find("Turbo › Driver da placa de vídeo"), std::string_view::npos);
  EXPECT_EQ(erro_de(driver::aplicar_ajuste_nvidia(d.h, "VSYNC")), "não conheço o ajuste de driver \"VSYNC\".");
  EXPECT_EQ(d.chamadas().size(), chamadas_antes);

  ASSERT_TRUE(mudancas::desfazer_do_historico("driver_nvidia:latencia", d.h));
  // The record says the value before was the driver's default, so undoing removes the stored
  // setting altogether instead of writing some number in its place.
  EXPECT_FALSE(d.agora().base.ajustes.contains(kLatencia));
}

TEST(AjusteNvidia, ValorAnteriorSoEPadraoQuandoODriverDizQueE) {
  struct Caso {
    const char* nome;
    std::map<std::uint32_t, std::uint32_t> ajustes, predefinidos;
    bool falha_leitura;
    const char* esperado;  // valor_anterior, or the error
  };
  // A stored value alone does not settle the matter. A 3 that the driver reports as predefined is
  // recorded as "padrao", while a 3 set over a predefined 0 is the user's own and is recorded as
  // "3". If the reading fails there is nothing to return to, so the option must not be written at
  // all.
  for (const Caso& c : {
           Caso{"ausente", {}, {}, false, "padrao"},
           Caso{"predefinido", {}, {{kLatencia, 3}}, false, "padrao"},
           Caso{"do usuario", {{kLatencia, 3}}, {{kLatencia, 0}}, false, "3"},
           Caso{"leitura falha", {{kLatencia, 3}}, {}, true,
                "não consegui ler \"Modo de baixa latência: um quadro pré-renderizado\" no driver da NVIDIA. Nada foi "
                "alterado."},
       }) {
    SCOPED_TRACE(c.nome);
    auto m = sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1);
    // Only the latency setting is made unreadable, by using its id as the rule's target; opening
    // the session and the profile still work.
    if (c.falha_leitura) m.falha("nvidia.ler_ajuste", "0x007BA09E", -1);
    sim::NvidiaSimulada n;
    n.base.ajustes = c.ajustes;
    n.base.predefinidos = c.predefinidos;
    NoPc d(m, n);
    auto r = driver::aplicar_ajuste_nvidia(d.h, "latencia");
    if (c.falha_leitura) {
      EXPECT_EQ(erro_de(r), c.esperado);
      EXPECT_FALSE(d.grava());
      EXPECT_TRUE(d.h.entradas.empty());
      continue;
    }
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(std::get<mudancas::DriverNvidia>(d.h.entradas.at(0).changes.at(0)).valor_anterior, c.esperado);
  }
}

TEST(AjusteNvidia, ConferenciaDoNomeAntesDeEscrever) {
  struct Caso {
    std::optional<std::string> nome_no_driver;  // none: the driver lacks the name function
    std::string erro;                           // empty: written
  };
  const std::string recusei = "recusei mexer em \"Filtragem de textura: desempenho\": ";
  // The name the driver gives to the id must contain the expected words, without regard to case:
  // "TEXTURE FILTERING - QUALITY" passes for "texture filtering". Another name, or no way of
  // asking for it, refuses the write. The error shows the driver's name in lower case.
  for (const Caso& c : {
           Caso{"TEXTURE FILTERING - QUALITY", ""},
           Caso{"Anisotropic mode",
                recusei + "o driver chama o ajuste 0x00CE2691 de \"anisotropic mode\", e eu esperava algo com "
                          "\"texture filtering\". Escrever assim mudaria uma opção que você não pediu."},
           Caso{std::nullopt, recusei + "este driver não soube me dizer o nome do ajuste 0x00CE2691, e sem conferir "
                                        "isso eu não escrevo."},
       }) {
    SCOPED_TRACE(c.nome_no_driver.value_or("(sem função)"));
    sim::NvidiaSimulada n;
    if (c.nome_no_driver) n.nomes[0x00CE2691] = *c.nome_no_driver;
    else n.ausentes = {0xD61CBE6E};
    NoPc d(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1), n);
    auto r = driver::aplicar_ajuste_nvidia(d.h, "textura");
    EXPECT_EQ(r ? std::string() : r.error(), c.erro);
    EXPECT_EQ(d.grava(), c.erro.empty());
    // The session is opened before the name can be checked, so a refusal also has to close it.
    EXPECT_EQ(d.contar("destruir_sessao"), 1);
  }
}

TEST(AjusteNvidia, CadaFalhaAntesDeSalvarDeixaODriverComoEstava) {
  struct Caso {
    const char* operacao;
    const char* texto;
    long sessoes_destruidas;
  };
  // The steps are listed in the order in which an apply goes through them. When the session cannot
  // be created there is nothing to destroy, hence the 0; from then on every failure must still
  // close the one session.
  for (const Caso& c : {
           Caso{"nvidia.criar_sessao", "não consegui abrir a configuração do driver da NVIDIA.", 0},
           Caso{"nvidia.carregar_ajustes", "não consegui ler a configuração atual do driver da NVIDIA.", 1},
           Caso{"nvidia.perfil_base", "não consegui abrir o perfil global do driver da NVIDIA.", 1},
           Caso{"nvidia.gravar_ajuste", "o driver da NVIDIA recusou o ajuste 0x007BA09E. Nada foi alterado.", 1},
           Caso{"nvidia.salvar_ajustes",
                "mudei a configuração mas o driver não deixou salvar. Rode o QUELMO como administrador.", 1},
       }) {
    SCOPED_TRACE(c.operacao);
    sim::NvidiaSimulada n;
    // Starts from a value of the user's, so "as it was" means that the 3 is still stored, and not
    // merely that nothing new appeared.
    n.base.ajustes = {{kLatencia, 3}};
    NoPc d(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1).falha(c.operacao, "*", -1), n);
    const auto antes = d.agora();
    EXPECT_EQ(erro_de(driver::aplicar_ajuste_nvidia(d.h, "latencia")), c.texto);
    // Even when the write went through and only the save failed, the stored settings match: a
    // session's changes count only once they are saved.
    EXPECT_EQ(d.agora(), antes);
    EXPECT_TRUE(d.h.entradas.empty());
    EXPECT_EQ(d.contar("destruir_sessao"), c.sessoes_destruidas);
  }
}

// A driver that never answers does not keep the history: the apply fails under the deadline with
// nothing saved, and a later apply works once the driver is back.
TEST(AjusteNvidia, DriverQueNaoRespondeNaoSeguraOHistorico) {
  sim::RegraDeFalha trava{"nvidia.gravar_ajuste", "0x007BA09E", {}, 1};
  trava.efeito.tipo = sim::EfeitoDeFalha::Tipo::Travar;
  // At 20 times real time the 5 s deadline takes about 0.25 s. The rule hits one write only, so
  // the second apply below does not hang.
  NoPc d(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(20).falha(trava));
  const auto antes = d.agora();
  EXPECT_EQ(erro_de(driver::aplicar_ajuste_nvidia(d.h, "latencia")),
            "o driver da NVIDIA não respondeu a tempo. Nada foi alterado.");
  EXPECT_TRUE(d.h.entradas.empty());
  // Let go until the hung session has closed (the deadline may come before it even reaches the write).
  quelmo::teste::ate_no_relogio([&] {
    d.pc.maquina->liberar_travamentos();
    return d.contar("destruir_sessao") > 0;
  });
  auto r = driver::aplicar_ajuste_nvidia(d.h, "latencia");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(d.contar("salvar_ajustes"), 1) << "the late session closed unsaved";
  EXPECT_EQ(d.agora().base.ajustes.at(kLatencia), 1u);
  EXPECT_NE(d.agora(), antes);
}

// Lets the machine's hangs go until `pronto` holds (the hung call may not have been reached yet).
template <class F>
bool soltar_ate(sim::Maquina& m, F pronto) {
  return quelmo::teste::ate_no_relogio([&] {
    m.liberar_travamentos();
    return pronto();
  });
}

// A driver that hangs while the library loads or while the panel counts the cards: the panel answers
// NaoCarregou with its note at the deadline, a second look does not wait on the hung call (no lock kept:
// a hung load answers at once, a hung count is not asked again), and the late load is kept.
TEST(PainelNvidia, CargaOuListaQueNaoRespondeAcabaNoPrazo) {
  struct Caso {
    const char* operacao;
    const char* segunda_olhada;
  };
  // The second look differs because of what hung. An unfinished load leaves no library to use, so
  // the answer stays NaoCarregou; a hung card count uses up the single hang, and the next panel
  // finds the driver available.
  for (const Caso& c : {Caso{"nvidia.carregar", "NaoCarregou"}, Caso{"nvidia.enumerar_gpus", "Disponivel"}}) {
    SCOPED_TRACE(c.operacao);
    sim::RegraDeFalha trava{c.operacao, "*", {}, 1};
    trava.efeito.tipo = sim::EfeitoDeFalha::Tipo::Travar;
    NoPc d(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(20).falha(trava));
    // Runs the panel on another thread and polls it. If it misses the time allowed, the hangs are
    // released so that `get` can return, and the answer becomes "(preso)". A kept lock then shows
    // up as a wrong state in the comparison.
    const auto estado_no_prazo = [&] {
      auto painel = std::async(std::launch::async, [] { return driver::painel_do_driver_nvidia({}); });
      const auto pronto = [&] { return painel.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
      const bool a_tempo = quelmo::teste::ate_no_relogio(pronto);
      if (!a_tempo) soltar_ate(*d.pc.maquina, pronto);
      const auto p = painel.get();
      if (p["estado"] == "NaoCarregou") {
        EXPECT_EQ(p["nota"], mudancas::nota_do_driver_nvidia(mudancas::EstadoNvidia::NaoCarregou));
      }
      return a_tempo ? p["estado"].get<std::string>() : std::string("(preso)");
    };
    EXPECT_EQ(estado_no_prazo(), "NaoCarregou");
    EXPECT_EQ(estado_no_prazo(), c.segunda_olhada);
    EXPECT_TRUE(soltar_ate(*d.pc.maquina, [&] { return estado_no_prazo() == "Disponivel"; }));
    EXPECT_EQ(d.contar("carregar"), 1) << "a late load is kept, not tried again";
  }
}

// An undo can carry its explanation in the message of a successful result or in the error, so the
// tests search whichever of the two is present.
std::string texto_do_desfazer(const Resultado<mudancas::OptimizationResult>& r) {
  return r ? r->message : r.error();
}

// The undo is under the same deadline: a driver that hangs before the save leaves the applied value
// (the session closes unsaved); a save that lands after the undo gave up is put back, so the driver
// still holds what the history says is applied.
TEST(DesfazerNvidia, DriverQueNaoRespondeNoDesfazerNaoSeparaDriverEHistorico) {
  for (const char* operacao : {"nvidia.restaurar_padrao", "nvidia.salvar_ajustes"}) {
    SCOPED_TRACE(operacao);
    sim::RegraDeFalha trava{operacao, "*", {}, 1};
    trava.efeito.tipo = sim::EfeitoDeFalha::Tipo::Travar;
    sim::NvidiaSimulada n;
    // The applied state is built by hand: value 1 in the driver and a matching entry in the
    // history. A real apply would save as well, and so use up the single hang meant for the undo's
    // save.
    n.base.ajustes = {{kLatencia, 1}};
    NoPc d(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(20).falha(trava), n);
    ASSERT_TRUE(mudancas::registrar_no_historico(
        d.h, {"driver_nvidia:latencia", "latência", 1, {mudancas::DriverNvidia{"latencia", "padrao"}}}));
    const auto u = mudancas::desfazer_do_historico("driver_nvidia:latencia", d.h);
    EXPECT_NE(texto_do_desfazer(u).find("o driver da NVIDIA não respondeu a tempo. Nada foi alterado."), std::string::npos)
        << texto_do_desfazer(u);
    // The entry must stay, since the value it describes is still in the driver and a later undo
    // needs it.
    EXPECT_EQ(d.ids(), std::vector<std::string>{"driver_nvidia:latencia"});
    const bool salvo_atrasado = std::string_view(operacao) == "nvidia.salvar_ajustes";
    // The late save puts back in a session of its own.
    ASSERT_TRUE(soltar_ate(*d.pc.maquina, [&] { return d.contar("destruir_sessao") >= (salvo_atrasado ? 2 : 1); }));
    ASSERT_TRUE(soltar_ate(*d.pc.maquina, [&] { return d.contar("salvar_ajustes") >= (salvo_atrasado ? 2 : 0); }));
    // The value alone is not enough to wait for: it is also 1 before the late save lands.
    // Requiring the closed sessions too makes sure that the whole exchange is over.
    EXPECT_TRUE(soltar_ate(*d.pc.maquina, [&] {
      const auto b = d.agora().base.ajustes;
      return b.contains(kLatencia) && b.at(kLatencia) == 1u && d.contar("destruir_sessao") >= (salvo_atrasado ? 2 : 1);
    }));
    EXPECT_EQ(d.agora().base.ajustes, (std::map<std::uint32_t, std::uint32_t>{{kLatencia, 1}}));
  }
}

// A driver call that throws from inside: the answer is an error text, the session closes, nothing is
// saved nor recorded, and the next call works (no lock is left behind).
TEST(AjusteNvidia, ChamadaQueLancaDaUmTextoSemMudarNada) {
  struct Caso {
    const char* operacao;
    bool desfazer;
  };
  for (const Caso& c : {Caso{"nvidia.gravar_ajuste", false}, Caso{"nvidia.salvar_ajustes", false},
                        Caso{"nvidia.restaurar_padrao", true}}) {
    SCOPED_TRACE(c.operacao);
    sim::RegraDeFalha lanca{c.operacao, "*", {}, 1};
    lanca.efeito.tipo = sim::EfeitoDeFalha::Tipo::Lancar;
    sim::NvidiaSimulada n;
    n.base.ajustes = {{kLatencia, 3}};
    NoPc d(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1).falha(lanca), n);
    // The undo case needs an entry to undo. It is recorded directly, so no driver session is added
    // to the counts below.
    if (c.desfazer) {
      ASSERT_TRUE(mudancas::registrar_no_historico(
          d.h, {"driver_nvidia:latencia", "latência", 1, {mudancas::DriverNvidia{"latencia", "padrao"}}}));
    }
    const auto antes = d.agora();
    const std::string texto = c.desfazer ? texto_do_desfazer(mudancas::desfazer_do_historico("driver_nvidia:latencia", d.h))
                                         : erro_de(driver::aplicar_ajuste_nvidia(d.h, "latencia"));
    // Searched as a fragment, because the undo may place other words around the driver's text.
    EXPECT_NE(texto.find("o driver da NVIDIA falhou no meio da conversa"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Nada foi alterado."), std::string::npos) << texto;
    EXPECT_EQ(d.agora(), antes);
    EXPECT_EQ(d.ids().size(), c.desfazer ? 1u : 0u);
    EXPECT_EQ(d.contar("destruir_sessao"), 1);
    if (c.desfazer) {
      // The rule throws once, so the same request now has to succeed. The entry that survived the
      // failure is what makes this second undo possible.
      EXPECT_TRUE(mudancas::desfazer_do_historico("driver_nvidia:latencia", d.h));
      EXPECT_FALSE(d.agora().base.ajustes.contains(kLatencia));
    } else {
      EXPECT_TRUE(driver::aplicar_ajuste_nvidia(d.h, "latencia"));
      EXPECT_EQ(d.agora().base.ajustes.at(kLatencia), 1u);
    }
  }
}

// The running game's limit is read under the deadline too: a hung driver answers "cannot be read".
TEST(LimiteNvidia, LeituraDoLimiteDoJogoComPrazo) {
  {
    // A profile that already caps the game at 141. This first machine lives in its own block, so
    // its guard is gone before the one with the hanging driver is installed.
    sim::NvidiaSimulada n;
    n.perfis.push_back({"QUELMO - cs2.exe", {"cs2.exe"}, {{kLimitador, 141}}, {}});
    NoPc d(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1).processo("cs2.exe", "C:\\Games\\cs2\\cs2.exe"), n);
    EXPECT_EQ(driver::ler_limite_de_fps_nvidia("cs2.exe"), std::optional<std::uint32_t>(141));
    EXPECT_EQ(d.contar("destruir_sessao"), 1);
  }
  sim::RegraDeFalha trava{"nvidia.carregar_ajustes", "*", {}, 1};
  trava.efeito.tipo = sim::EfeitoDeFalha::Tipo::Travar;
  NoPc d(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(20).processo("cs2.exe", "C:\\Games\\cs2\\cs2.exe").falha(trava));
  // No value means that the limit could not be read. An answer such as 0 could be mistaken for a
  // real setting.
  EXPECT_EQ(driver::ler_limite_de_fps_nvidia("cs2.exe"), std::nullopt);
  // The caller has given up, but the abandoned session must still be closed once the call is let
  // go.
  EXPECT_TRUE(soltar_ate(*d.pc.maquina, [&] { return d.contar("destruir_sessao") >= 1; }));
}

// The usual names of the simulated driver hold every option's word.
TEST(AjusteNvidia, TodasAsOpcoesGlobaisPassamNoDriverDeFabrica) {
  NoPc d;
  // Walks the program's own option list, so an option added later is covered too. Those accepted
  // only per game are skipped because the global apply refuses them; the six entries expected
  // below match the panel's six rows.
  for (const auto& o : mudancas::opcoes_do_driver_nvidia()) {
    if (o.so_por_jogo) continue;
    EXPECT_TRUE(driver::aplicar_ajuste_nvidia(d.h, o.chave)) << o.chave;
  }
  EXPECT_EQ(d.h.entradas.size(), 6u);
}

TEST(AjusteNvidia, SalvarRecusadoOuHistoricoQueNaoGravaNaoDeixaMudanca) {
  {
    // Without elevation the driver takes the write but refuses the save, so the session is dropped
    // and the stored settings stay unchanged.
    NoPc d(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1).elevado(false));
    const auto antes = d.agora();
    EXPECT_EQ(erro_de(driver::aplicar_ajuste_nvidia(d.h, "latencia")),
              "mudei a configuração mas o driver não deixou salvar. Rode o QUELMO como administrador.");
    EXPECT_EQ(d.agora(), antes);
    EXPECT_TRUE(d.h.entradas.empty());
    EXPECT_EQ(d.contar("destruir_sessao"), 1);
  }
  // Here the driver has already saved when the history file fails to be replaced, so the change
  // must be actively put back. Dropping the session, as in the first part, is no longer enough.
  NoPc d(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1).falha("arquivos.renomear", "*changes*", 5, 1));
  const auto antes = d.agora();
  auto r = driver::aplicar_ajuste_nvidia(d.h, "latencia");
  EXPECT_EQ(erro_de(r), "Failed to replace change log: Acesso negado. (os error 5)");
  EXPECT_EQ(d.agora().base.ajustes, antes.base.ajustes) << "the driver is put back";
  EXPECT_TRUE(d.h.entradas.empty()) << "nor does memory claim it";
  EXPECT_FALSE(driver::painel_do_driver_nvidia(driver::copiar_para_o_painel(d.h))["ajustes"][0]["aplicado"].get<bool>());
}

// ---- Per-game limit ----

TEST(LimiteNvidia, CriaPerfilERecusaSemTirarOLimiteAnterior) {
  NoPc d;
  auto r = driver::aplicar_limite_de_fps_nvidia("cs2.exe", 141, std::nullopt, d.h);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->message,
            "Counter-Strike 2 limitado a 141 quadros por segundo, no perfil dele no driver. Vale na próxima vez que o "
            "jogo abrir.");
  EXPECT_EQ(r->name, "Counter-Strike 2");
  EXPECT_EQ(d.h.entradas.back().name, "Counter-Strike 2 limitado a 141 FPS (driver NVIDIA)");
  // The limit goes into a profile named after the executable, created here because the game had
  // none.
  ASSERT_TRUE(d.perfil("QUELMO - cs2.exe"));
  EXPECT_EQ(d.perfil("QUELMO - cs2.exe")->ajustes.at(kLimitador), 141u);
  EXPECT_EQ(d.ids(), (std::vector<std::string>{"limite_nvidia:cs2.exe"}));

  // Accepted values run from 1 to 1023. The parameter is a signed 64-bit number, so -1 arrives as
  // -1 and is refused by the range instead of turning into a huge positive limit.
  for (std::int64_t fps : {0, 1024, -1}) {
    EXPECT_EQ(erro_de(driver::aplicar_limite_de_fps_nvidia("cs2.exe", fps, std::nullopt, d.h)),
              "o limite precisa ficar entre 1 e 1023 quadros por segundo.");
  }
  // The name must be a bare executable name: outer spaces, wildcard or reserved characters, a
  // folder, or a missing ".exe" are each refused. The text is not trimmed or repaired, and the
  // error quotes it as given.
  for (const char* nome : {" cs2.exe", "cs2.exe ", "cs*.exe", "a|b.exe", "C:\\Jogos\\cs2.exe", "cs2"}) {
    EXPECT_EQ(erro_de(driver::aplicar_limite_de_fps_nvidia(nome, 60, std::nullopt, d.h)),
              std::string("\"") + nome +
                  "\" não é o nome do arquivo de um jogo. O limite fica amarrado ao nome do executável, como "
                  "FiveM_GTAProcess.exe.");
  }
  EXPECT_EQ(d.perfil("QUELMO - cs2.exe")->ajustes.at(kLimitador), 141u) << "the earlier limit stays";
  EXPECT_EQ(d.ids(), (std::vector<std::string>{"limite_nvidia:cs2.exe"}));

  // A new value replaces the old: the record keeps the state from before the first change.
  ASSERT_TRUE(driver::aplicar_limite_de_fps_nvidia("CS2.EXE", 90, std::nullopt, d.h));
  ASSERT_EQ(d.h.entradas.size(), 1u);
  const auto& l = std::get<mudancas::LimiteNvidia>(d.h.entradas[0].changes[0]);
  EXPECT_EQ(l.fps, 90u);
  // By the time of the second change the profile already existed. A record taken afresh would say
  // that it was not created here, and undoing would leave the profile behind.
  EXPECT_TRUE(l.perfil_criado);
  EXPECT_EQ(d.contar("criar_sessao"), d.contar("destruir_sessao"));
}

TEST(LimiteNvidia, TamanhosEmUnidadesUtf16) {
  NoPc d;
  const std::string pasta = "C:\\";
  const std::string nome = "jogo.exe";
  // "é" is one UTF-16 unit in two UTF-8 bytes.
  auto caminho = [&](std::size_t unidades) {
    std::string s = pasta;
    for (std::size_t i = pasta.size(); i < unidades - nome.size(); ++i) s += "é";
    return s + nome;
  };
  EXPECT_TRUE(driver::aplicar_limite_de_fps_nvidia(nome, 60, caminho(2047), d.h));
  EXPECT_EQ(erro_de(driver::aplicar_limite_de_fps_nvidia(nome, 60, caminho(2048), d.h)),
            "o caminho do jogo é longo demais para o driver.");
}

TEST(LimiteNvidia, PerfilDoUsuarioAchadoPeloCaminhoCompleto) {
  sim::NvidiaSimulada n;
  // The user already has a profile for this game under another name, with a limit of 144. It must
  // be reused: a second profile for the same executable would separate the limit from the user's
  // other settings.
  n.perfis.push_back({"Counter-Strike 2", {"cs2.exe"}, {{kLimitador, 144}}, {}});
  NoPc d(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1), n);
  ASSERT_TRUE(driver::aplicar_limite_de_fps_nvidia("cs2.exe", 120, std::string(R"(D:\Steam\CS2\CS2.EXE)"), d.h));
  const auto& l = std::get<mudancas::LimiteNvidia>(d.h.entradas[0].changes[0]);
  // Since the profile is not ours, undoing has to write 144 back into it and leave the profile in
  // place.
  EXPECT_FALSE(l.perfil_criado);
  EXPECT_EQ(l.valor_anterior, "144");
  EXPECT_EQ(d.agora().perfis.size(), 1u);
  ASSERT_TRUE(mudancas::desfazer_do_historico("limite_nvidia:cs2.exe", d.h));
  EXPECT_EQ(d.agora().perfis[0].ajustes.at(kLimitador), 144u);
}

// ---- Smooth Motion ----

TEST(SmoothMotionNvidia, SoEscreveComONomeConferido) {
  struct Caso {
    const char* nome;
    std::optional<std::string> nome_no_driver;
    const char* erro;
  };
  // Both refusals happen before anything is created, so besides no write there must be no empty
  // profile left over. The simulated driver's usual names pass the same check, which is what the
  // successful call after the loop relies on.
  for (const Caso& c : {
           Caso{"sem nome", std::nullopt,
                "recusei ligar o Smooth Motion: este driver não soube me dizer o nome do ajuste 0xB0D384C0, e sem "
                "conferir isso eu não escrevo."},
           Caso{"outro", "Frame Pacing",
                "recusei ligar o Smooth Motion: neste driver o ajuste 0xB0D384C0 se chama \"frame pacing\". Escrever "
                "assim mudaria uma opção que você não pediu."},
       }) {
    SCOPED_TRACE(c.nome);
    sim::NvidiaSimulada n;
    if (c.nome_no_driver) n.nomes[kSmooth] = *c.nome_no_driver;
    else n.ausentes = {0xD61CBE6E};
    NoPc d(sim::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1), n);
    EXPECT_EQ(erro_de(driver::ligar_smooth_motion_nvidia("cs2.exe", d.h)), c.erro);
    EXPECT_FALSE(d.grava());
    EXPECT_TRUE(d.agora().perfis.empty());
  }
  NoPc d;
  ASSERT_TRUE(driver::ligar_smooth_motion_nvidia("cs2.exe", d.h));
  EXPECT_EQ(d.perfil("QUELMO - cs2.exe")->ajustes.at(kSmooth), 1u);
  // The other spelling finds the same game. Nothing is left to do, so the call succeeds with
  // `applied` false and does not claim a change.
  auto de_novo = driver::ligar_smooth_motion_nvidia("CS2.exe", d.h);
  ASSERT_TRUE(de_novo);
  EXPECT_EQ(de_novo->message, "O Smooth Motion já estava ligado neste jogo.");
  EXPECT_FALSE(de_novo->applied);
}

// Limit and Smooth Motion share the profile one of them created: whichever is undone first, the
// other setting stays until its own undo, which then leaves the driver as it was.
TEST(PerfilCompartilhado, AsQuatroOrdens) {
  struct Caso {
    bool limite_primeiro;  // applied first (so its record created the profile)
    bool desfaz_o_criador_primeiro;
  };
  // Two yes/no choices give the four orders. The hard ones undo the creator first: its record is
  // the one that knows the profile was made here, yet the profile has to outlive it.
  for (const Caso& c : {Caso{true, true}, Caso{true, false}, Caso{false, true}, Caso{false, false}}) {
    SCOPED_TRACE(::testing::Message() << c.limite_primeiro << c.desfaz_o_criador_primeiro);
    NoPc d;
    const auto antes = d.agora();
    auto limite = [&] { return driver::aplicar_limite_de_fps_nvidia("cs2.exe", 100, std::nullopt, d.h); };
    auto smooth = [&] { return driver::ligar_smooth_motion_nvidia("cs2.exe", d.h); };
    ASSERT_TRUE(c.limite_primeiro ? limite() : smooth());
    ASSERT_TRUE(c.limite_primeiro ? smooth() : limite());
    ASSERT_EQ(d.agora().perfis.size(), 1u);
    // Whichever setting is applied first creates the profile, and the second finds it already
    // there. The two ids are arranged from that, so the checks below read the same for all four
    // cases.
    const std::string criador = c.limite_primeiro ? "limite_nvidia:cs2.exe" : "smooth_motion_nvidia:cs2.exe";
    const std::string outro = c.limite_primeiro ? "smooth_motion_nvidia:cs2.exe" : "limite_nvidia:cs2.exe";
    const std::string primeiro = c.desfaz_o_criador_primeiro ? criador : outro;
    const std::string segundo = c.desfaz_o_criador_primeiro ? outro : criador;
    ASSERT_TRUE(mudancas::desfazer_do_historico(primeiro, d.h));
    const auto* p = d.perfil("QUELMO - cs2.exe");
    ASSERT_TRUE(p) << "the profile stays while the other setting is recorded";
    // What must remain is the setting whose undo comes second. With the limit undone first, the
    // profile holds Smooth Motion alone, and the other way round.
    const std::uint32_t resta = segundo.starts_with("limite") ? kLimitador : kSmooth;
    EXPECT_EQ(p->ajustes.size(), 1u);
    EXPECT_TRUE(p->ajustes.contains(resta));
    ASSERT_TRUE(mudancas::desfazer_do_historico(segundo, d.h));
    // The last undo removes the profile itself and not only its setting, even when the record that
    // created it was undone earlier. Leaving an empty profile would make the list differ from the
    // one taken at the start.
    EXPECT_EQ(d.agora().perfis, antes.perfis) << "the created profile is gone";
    EXPECT_TRUE(d.h.entradas.empty());
  }
}

}  // namespace
}  // namespace quelmo::testes
