/*
 * Pins, through tables of cases, which features are offered for a given card, game and anticheat
 * situation, and the exact Portuguese text that goes with each refusal or caveat. The first two
 * tests build a ContextoDeCompatibilidade with placa and com, pass it to the evaluator or to the
 * automatic chooser, and compare the whole result. The others cover display names, the JSON form
 * of the results, and the reduction of a list of detected anticheats to one optional message. The
 * tests share nothing but constants and small builders, so they can run in any order.
 */
#include "hardware/compatibilidade.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quelmo::hardware {
namespace {

using F = FabricanteDaPlaca;
using G = FamiliaDaPlaca;
using R = Recurso;
using A = jogos::ApiGrafica;
using E = Suporte::Estado;

// The text is compared whole, so the run of 18 spaces counts as part of the expected value. The
// FACEIT sentence in the last test has the same shape with another product name, so a change of
// wording has to reach both.
const std::string BARRADA_VANGUARD =
    "Não abri a janela por cima do jogo: o Riot Vanguard está aberto e trata sobreposições como" + std::string(18, ' ') +
    "suspeitas. Feche-o ou use a mira e a geração de quadros do próprio jogo.";
const std::string DESACONSELHADA =
    "Não conheço o anticheat deste jogo. Se ele tiver um de núcleo, uma janela por cima pode ser mal vista.";
// The 22 spaces in the middle belong to the value, and the size check at the end of the first test
// depends on them.
const std::string SMOOTH_MOTION_EXPERIMENTAL =
    "Experimental: o QUELMO liga no perfil do jogo no driver, com um ajuste que a NVIDIA não" + std::string(22, ' ') +
    "documenta. Vale quando o jogo abrir de novo, e se desfaz em um clique.";
const std::string SMOOTH_MOTION_NO_APP =
    "Liga no NVIDIA App, no perfil do jogo. O QUELMO mostra onde e mede o resultado.";
const std::string SEM_PLACA = "Não identifiquei a placa de vídeo.";

// Sets only the maker, family and graphics API; every other field keeps the default of
// ContextoDeCompatibilidade. Leaving api out means "unknown", which the tables treat as no
// obstacle: an RTX 40 with an unknown API still gets Smooth Motion as partial, while the same card
// with OpenGL is refused.
ContextoDeCompatibilidade placa(F f, G g, A api = A::Desconhecida) {
  ContextoDeCompatibilidade c;
  c.fabricante = f;
  c.familia = g;
  c.api = api;
  return c;
}

// Works on its own copy of the context, so a base such as rtx40 can be reused in many rows without
// one row leaking into the next. The parameter is a plain function pointer, which only a lambda
// without captures converts to. That is why the lambdas use literals or namespace constants such
// as DESACONSELHADA, never locals of the test.
ContextoDeCompatibilidade com(ContextoDeCompatibilidade c, void (*mudar)(ContextoDeCompatibilidade&)) {
  mudar(c);
  return c;
}

// One row of the table: what to evaluate, in which context, and the full answer expected. The caso
// text takes no part in the check and is printed only when the row fails.
struct Veredito {
  const char* caso;
  R recurso;
  ContextoDeCompatibilidade contexto;
  Suporte esperado;
};

// Besides the plain outcomes, rows that meet two conditions at once fix which rule wins. For
// overlays, barred beats discouraged: with "barrada" and "talvez" both set, the answer is refused
// with "barrada". For the crosshair the order is barred, then the game's own crosshair, then
// discouraged, then free.
TEST(AvaliarRecurso, RegrasDeCadaRecurso) {
  const ContextoDeCompatibilidade rtx40 = placa(F::Nvidia, G::Rtx40);
  const ContextoDeCompatibilidade rx7000 = placa(F::Amd, G::Rx7000);
  // For Smooth Motion the maker is judged before the family: the RX 7000 is neither NVIDIA nor an
  // RTX 40 or 50, and the reason expected is the one about NVIDIA. For AFMF, a Radeon of unknown
  // family gets the same refusal as one older than the RX 6000, so an unidentified family is not
  // given the benefit of the doubt.
  const std::vector<Veredito> casos = {
      {"geração própria", R::FrameBoostDoJogo, com(rtx40, [](auto& c) { c.geracao_propria = true; }), Suporte::suportado()},
      {"sem geração própria", R::FrameBoostDoJogo, rtx40,
       Suporte::nao_suportado("Este jogo não tem geração de quadros própria.")},
      {"Smooth Motion na AMD", R::FrameBoostSmoothMotion, rx7000,
       Suporte::nao_suportado("Smooth Motion é das placas NVIDIA.")},
      {"Smooth Motion na RTX 30", R::FrameBoostSmoothMotion, placa(F::Nvidia, G::Rtx30),
       Suporte::nao_suportado("Smooth Motion só existe nas RTX 40 e RTX 50.")},
      {"Smooth Motion em DirectX 9", R::FrameBoostSmoothMotion, placa(F::Nvidia, G::Rtx50, A::DirectX9),
       Suporte::nao_suportado("O Smooth Motion só funciona em jogos DirectX 11, DirectX 12 ou Vulkan.")},
      {"Smooth Motion em OpenGL", R::FrameBoostSmoothMotion, placa(F::Nvidia, G::Rtx40, A::OpenGl),
       Suporte::nao_suportado("O Smooth Motion só funciona em jogos DirectX 11, DirectX 12 ou Vulkan.")},
      {"Smooth Motion pelo app", R::FrameBoostSmoothMotion, rtx40, Suporte::parcial(SMOOTH_MOTION_NO_APP)},
      {"Smooth Motion pelo driver", R::FrameBoostSmoothMotion,
       com(rtx40, [](auto& c) { c.smooth_motion_pelo_driver = true; }), Suporte::parcial(SMOOTH_MOTION_EXPERIMENTAL)},
      {"AFMF na NVIDIA", R::FrameBoostAfmf, rtx40, Suporte::nao_suportado("Fluid Motion Frames é das placas AMD.")},
      {"AFMF numa RX antiga", R::FrameBoostAfmf, placa(F::Amd, G::RxAnterior),
       Suporte::nao_suportado("Fluid Motion Frames só existe a partir das RX 6000.")},
      {"AFMF numa Radeon sem família", R::FrameBoostAfmf, placa(F::Amd, G::Desconhecida),
       Suporte::nao_suportado("Fluid Motion Frames só existe a partir das RX 6000.")},
      {"AFMF em OpenGL", R::FrameBoostAfmf, placa(F::Amd, G::Rx6000, A::OpenGl),
       Suporte::nao_suportado("O Fluid Motion Frames só funciona em jogos DirectX 11, DirectX 12 ou Vulkan.")},
      {"AFMF numa RX 9000", R::FrameBoostAfmf, placa(F::Amd, G::Rx9000, A::DirectX12), Suporte::suportado()},
      {"gerador barrado", R::FrameBoostQuelmo,
       com(rtx40, [](auto& c) { c.sobreposicao_barrada = "barrada"; c.sobreposicao_desaconselhada = "talvez"; }),
       Suporte::nao_suportado("barrada")},
      {"gerador desaconselhado", R::FrameBoostQuelmo,
       com(rtx40, [](auto& c) { c.sobreposicao_desaconselhada = DESACONSELHADA; }), Suporte::parcial(DESACONSELHADA)},
      {"gerador livre", R::FrameBoostQuelmo, placa(F::Desconhecido, G::Desconhecida), Suporte::suportado()},
      {"latência NVIDIA em DirectX 12", R::BaixaLatenciaDoDriver, placa(F::Nvidia, G::Rtx40, A::DirectX12),
       Suporte::parcial("Neste jogo quem controla o atraso é o próprio jogo. Se ele tiver NVIDIA Reflex, ligue no menu.")},
      {"latência NVIDIA em Vulkan", R::BaixaLatenciaDoDriver, placa(F::Nvidia, G::GtxOuAnterior, A::Vulkan),
       Suporte::parcial("Neste jogo quem controla o atraso é o próprio jogo. Se ele tiver NVIDIA Reflex, ligue no menu.")},
      {"latência NVIDIA em DirectX 11", R::BaixaLatenciaDoDriver, placa(F::Nvidia, G::Rtx40, A::DirectX11),
       Suporte::suportado()},
      {"latência AMD", R::BaixaLatenciaDoDriver, placa(F::Amd, G::Rx7000, A::DirectX12), Suporte::suportado()},
      {"latência Intel", R::BaixaLatenciaDoDriver, placa(F::Intel, G::Arc),
       Suporte::parcial("Ainda sem prova numa placa Intel.")},
      {"latência sem placa", R::BaixaLatenciaDoDriver, placa(F::Desconhecido, G::Desconhecida),
       Suporte::nao_suportado(SEM_PLACA)},
      {"limitador Intel", R::LimitadorDoDriver, placa(F::Intel, G::IntelIntegrada), Suporte::suportado()},
      {"limitador sem placa", R::LimitadorDoDriver, placa(F::Desconhecido, G::Desconhecida),
       Suporte::nao_suportado(SEM_PLACA)},
      {"mira barrada vence a mira do jogo", R::MiraNaTela,
       com(rtx40, [](auto& c) { c.sobreposicao_barrada = "barrada"; c.mira_no_jogo = true; }),
       Suporte::nao_suportado("barrada")},
      {"mira do jogo vence o desaconselhado", R::MiraNaTela,
       com(rtx40, [](auto& c) { c.mira_no_jogo = true; c.sobreposicao_desaconselhada = DESACONSELHADA; }),
       Suporte::parcial("Este jogo tem mira própria configurável: o QUELMO grava nela, sem sobreposição.")},
      {"mira desaconselhada", R::MiraNaTela,
       com(rtx40, [](auto& c) { c.sobreposicao_desaconselhada = DESACONSELHADA; }), Suporte::parcial(DESACONSELHADA)},
      {"mira livre", R::MiraNaTela, rtx40, Suporte::suportado()},
      {"mira no arquivo do jogo", R::MiraNaConfiguracaoDoJogo, com(rtx40, [](auto& c) { c.mira_no_jogo = true; }),
       Suporte::suportado()},
      {"jogo sem mira por arquivo", R::MiraNaConfiguracaoDoJogo, rtx40,
       Suporte::nao_suportado("Este jogo não deixa configurar a mira por arquivo.")},
      {"cores AMD", R::CoresDoMonitor, rx7000, Suporte::suportado()},
      {"cores Intel", R::CoresDoMonitor, placa(F::Intel, G::IntelIntegrada),
       Suporte::parcial("Saturação nas placas Intel em teste: por enquanto, brilho, contraste e gama do Windows.")},
      {"cores sem placa", R::CoresDoMonitor, placa(F::Desconhecido, G::Desconhecida),
       Suporte::parcial("Sem o driver da placa, só brilho, contraste e gama do Windows.")},
  };
  // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports every
  // broken row by its name.
  for (const auto& c : casos) EXPECT_EQ(avaliar_recurso(c.recurso, c.contexto), c.esperado) << c.caso;
  // size() counts bytes, not letters, and assumes UTF-8, where the "ã" of "não" takes two. The
  // first piece has 88 bytes, the spaces 22 and the last piece 70, which gives 180. Any edit to
  // the sentence has to update this number.
  EXPECT_EQ(SMOOTH_MOTION_EXPERIMENTAL.size(), 180u);
}

// A fully supported option wins over a partial one even when the partial one is tried earlier; a
// partial one is returned only if nothing is fully supported. On an RTX 40, Smooth Motion is
// partial and the generator is supported, so the generator is chosen. Once the overlay is barred
// the generator drops out and Smooth Motion is what remains.
TEST(FrameBoostAuto, OPrimeiroSuportadoDepoisOPrimeiroParcial) {
  struct Caso {
    const char* caso;
    ContextoDeCompatibilidade contexto;
    // Empty means that no option is even partial, as on an integrated Intel card with the overlay
    // barred. Otherwise it holds both the chosen feature and its support, so the reason behind a
    // partial choice is checked too.
    std::optional<std::pair<R, Suporte>> esperado;
  };
  // The RX 7000 row also fixes the order between two supported options: AFMF and the generator
  // would both do, and AFMF comes first.
  const std::vector<Caso> casos = {
      {"geração do jogo em qualquer placa", com(placa(F::Desconhecido, G::Desconhecida), [](auto& c) {
         c.geracao_propria = true;
         // The bar is set on purpose next to geracao_propria: it concerns windows drawn over the
         // game, so it must not take away the frame generation that the game does by itself.
         c.sobreposicao_barrada = "barrada";
       }),
       std::pair{R::FrameBoostDoJogo, Suporte::suportado()}},
      {"RTX 30 cai no gerador", placa(F::Nvidia, G::Rtx30), std::pair{R::FrameBoostQuelmo, Suporte::suportado()}},
      {"RTX 40: o gerador suportado vence o Smooth Motion parcial", placa(F::Nvidia, G::Rtx40),
       std::pair{R::FrameBoostQuelmo, Suporte::suportado()}},
      {"RTX 40 com sobreposição barrada: Smooth Motion parcial",
       com(placa(F::Nvidia, G::Rtx40), [](auto& c) { c.sobreposicao_barrada = "barrada"; }),
       std::pair{R::FrameBoostSmoothMotion, Suporte::parcial(SMOOTH_MOTION_NO_APP)}},
      {"RX 7000: AFMF", placa(F::Amd, G::Rx7000), std::pair{R::FrameBoostAfmf, Suporte::suportado()}},
      {"jogo desconhecido numa GTX: gerador parcial",
       com(placa(F::Nvidia, G::GtxOuAnterior), [](auto& c) { c.sobreposicao_desaconselhada = DESACONSELHADA; }),
       std::pair{R::FrameBoostQuelmo, Suporte::parcial(DESACONSELHADA)}},
      {"nada serve", com(placa(F::Intel, G::IntelIntegrada), [](auto& c) { c.sobreposicao_barrada = "barrada"; }),
       std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(escolher_frame_boost_auto(c.contexto), c.esperado) << c.caso;
}

// Some names follow the maker and some do not. Where a maker has no name of its own for a feature,
// a generic one is used, such as "Saturação" for colours on an unknown card.
TEST(NomesDosRecursos, PeloFabricanteDaPlaca) {
  const std::tuple<R, F, const char*> casos[] = {
      {R::BaixaLatenciaDoDriver, F::Nvidia, "Modo de baixa latência"},
      {R::BaixaLatenciaDoDriver, F::Amd, "Radeon Anti-Lag"},
      {R::BaixaLatenciaDoDriver, F::Intel, "Baixa latência"},
      {R::LimitadorDoDriver, F::Amd, "Frame Rate Target Control"},
      {R::LimitadorDoDriver, F::Nvidia, "Limitador de FPS do driver"},
      {R::CoresDoMonitor, F::Nvidia, "Vibração digital"},
      {R::CoresDoMonitor, F::Desconhecido, "Saturação"},
      {R::FrameBoostQuelmo, F::Amd, "Gerador do QUELMO"},
      {R::MiraNaConfiguracaoDoJogo, F::Nvidia, "Mira do próprio jogo"},
  };
  // gtest compares by content here only while nome_do_recurso returns a string class. Two plain
  // char pointers would be compared by address.
  for (const auto& [r, f, nome] : casos) EXPECT_EQ(nome_do_recurso(r, f), nome) << nome;
}

// Compares the complete compact text, so key order and the absence of extra keys are checked as
// well. A supported item carries no "motivo" key at all, while the other states write their
// reason.
TEST(Compatibilidade, JsonDoItemEDoSuporte) {
  EXPECT_EQ(json::escrever_json_compacto(item_para_json(item_de(R::FrameBoostAfmf, Suporte::suportado(), F::Amd))),
            R"({"recurso":"FrameBoostAfmf","nome":"AMD Fluid Motion Frames","suporte":{"estado":"Suportado"}})");
  // An unknown maker still has to produce a usable name next to the refusal, here the generic one
  // for the limiter.
  EXPECT_EQ(json::escrever_json_compacto(
                item_para_json(item_de(R::LimitadorDoDriver, Suporte::nao_suportado(SEM_PLACA), F::Desconhecido))),
            R"({"recurso":"LimitadorDoDriver","nome":"Limitador de FPS do driver","suporte":{"estado":"NaoSuportado","motivo":"Não identifiquei a placa de vídeo."}})");
  // Built directly from state and reason, the one place in these tests where PrecisaAtualizar
  // appears.
  EXPECT_EQ(json::escrever_json_compacto(suporte_para_json(Suporte{E::PrecisaAtualizar, "x"})),
            R"({"estado":"PrecisaAtualizar","motivo":"x"})");
  EXPECT_EQ(json::escrever_json_compacto(suporte_para_json(Suporte::parcial("y"))), R"({"estado":"Parcial","motivo":"y"})");
}

acesso::AntiCheatDetectado processo(acesso::AntiCheat tipo, std::string nome) {
  return {acesso::AntiCheatDetectado::Processo{std::move(nome)}, true, tipo};
}
// Differs from processo only in the alternative it holds, so the same anticheat can be presented
// as running or as merely installed.
acesso::AntiCheatDetectado servico(acesso::AntiCheat tipo, std::string nome) {
  return {acesso::AntiCheatDetectado::Servico{std::move(nome), 0}, true, tipo};
}

// An entry bars the overlay only if it is a process and its type is Vanguard or Faceit. Vanguard
// found as a service gives no message, and neither do the other anticheats even when they are
// running.
TEST(SobreposicaoBarrada, SoVanguardEFaceitComoProcesso) {
  using AC = acesso::AntiCheat;
  struct Caso {
    const char* caso;
    std::vector<acesso::AntiCheatDetectado> achados;
    std::optional<std::string> esperado;
  };
  const std::string barrada_faceit =
      "Não abri a janela por cima do jogo: o FACEIT Anti-Cheat está aberto e trata sobreposições como" +
      std::string(18, ' ') + "suspeitas. Feche-o ou use a mira e a geração de quadros do próprio jogo.";
  // The first barring entry in list order gives its name to the message, and entries that do not
  // bar are skipped. EAC followed by FACEIT therefore names FACEIT, and FACEIT followed by
  // Vanguard names FACEIT again. An empty list gives no message.
  const std::vector<Caso> casos = {
      {"Vanguard rodando", {processo(AC::Vanguard, "vgc.exe")}, BARRADA_VANGUARD},
      {"FACEIT depois de EAC", {processo(AC::EasyAntiCheat, "EasyAntiCheat.exe"), processo(AC::Faceit, "faceitclient.exe")},
       barrada_faceit},
      {"o primeiro nomeia", {processo(AC::Faceit, "faceitservice.exe"), processo(AC::Vanguard, "vgc.exe")}, barrada_faceit},
      {"Vanguard só instalado", {servico(AC::Vanguard, "vgk")}, std::nullopt},
      {"EAC, BattlEye e VAC não barram",
       {processo(AC::EasyAntiCheat, "EasyAntiCheat_EOS.exe"), processo(AC::BattlEye, "BEService.exe"),
        processo(AC::Vac, "steam.exe")},
       std::nullopt},
      {"nada", {}, std::nullopt},
  };
  for (const auto& c : casos) EXPECT_EQ(sobreposicao_barrada_pelos_anticheats(c.achados), c.esperado) << c.caso;
}

}  // namespace
}  // namespace quelmo::hardware
