// Control Panel values and their propagation to the session, and the refresh-rate change through the
// display seam of the simulated PC.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "mudancas/setters.hpp"
#include "so/plataforma.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/maquina/parametros_simulados.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::testes {
namespace {

namespace sim = so::simulado;
using namespace mudancas;

// Both paths are relative to HKCU, with no leading backslash.
const std::string kMouse = R"(Control Panel\Mouse)";
const std::string kDesktop = R"(Control Panel\Desktop)";

TEST(PainelDeControle, SoOPainelDoUsuario) {
  // The hive name and the path are compared without regard to case, and leading backslashes are
  // ignored. The Control Panel key itself counts as well as the keys below it, but it has to be
  // the first component, whole: neither Software\Control Panel nor the shortened Control Pane
  // matches.
  EXPECT_TRUE(e_painel_de_controle_do_usuario("hkcu", R"(\\Control Panel\Mouse)"));
  EXPECT_TRUE(e_painel_de_controle_do_usuario("HKCU", "CONTROL PANEL"));
  EXPECT_FALSE(e_painel_de_controle_do_usuario("HKLM", R"(Control Panel\Mouse)"));
  EXPECT_FALSE(e_painel_de_controle_do_usuario("HKCU", R"(Software\Control Panel)"));
  EXPECT_FALSE(e_painel_de_controle_do_usuario("HKCU", "Control Pane"));
}

TEST(PainelDeControle, InteiroLidoDeDwordOuTexto) {
  // An esperado of 99 means the value could not be read as an integer, because 99 is the fallback
  // passed in the loop below.
  struct Caso {
    const char* nome;
    so::ValorDoRegistro valor;
    std::int32_t esperado;
  };
  // Text may have spaces around it and a sign, but must fit in 32 bits: 2147483648 is one above
  // the largest int32 and falls back. A DWORD keeps its bits instead, so 0xFFFFFFFF becomes -1.
  // Binary data is refused even when it is four bytes long.
  const Caso casos[] = {
      {"texto com espaços", sim::valor_sz(" 12 "), 12},
      {"texto negativo", sim::valor_sz("-5"), -5},
      {"texto com mais", sim::valor_sz("+7"), 7},
      {"palavra", sim::valor_sz("rápido"), 99},
      {"só o sinal", sim::valor_sz("-"), 99},
      {"fora de 32 bits", sim::valor_sz("2147483648"), 99},
      {"dword", sim::valor_dword(20), 20},
      {"dword acima de int32", sim::valor_dword(0xFFFFFFFF), -1},
      {"binário", sim::valor_binario({1, 0, 0, 0}), 99},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    auto pc = sim::MaquinaDeTeste().valor(so::Raiz::HKCU, kDesktop, "Valor", c.valor).criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    EXPECT_EQ(ler_inteiro_do_painel(kDesktop, "Valor", 99), c.esperado);
    EXPECT_EQ(ler_inteiro_do_painel(kDesktop, "Ausente", 99), 99);
  }
}

// Returns the system-parameter calls made for one PC. The record of calls is not tied to a
// machine, so it is cleared first; otherwise calls from an earlier PC would be mixed into the
// result.
std::vector<so::ChamadaDeParametros> propagar(sim::MaquinaDeTeste b) {
  auto pc = b.criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  sim::esquecer_parametros_do_sistema();
  propagar_painel_de_controle();
  return sim::parametros_do_sistema_anotados();
}

// The registry already holds the values: each call only broadcasts them. The interface-effects
// switch goes out as the user has it, never forced off.
TEST(PainelDeControle, PropagaOQueORegistroTem) {
  // Just the broadcast flag. A call that also asked Windows to update the user profile would carry
  // a different value and fail the comparison.
  const std::uint32_t F = so::SPIF_SENDCHANGE;
  // Each check needs a fresh builder, since valor changes the one it is called on. With a shared
  // one, the mask from the first check would still be there in the one that expects no mask.
  auto base = [] {
    sim::MaquinaDeTeste b;
    b.valor(so::Raiz::HKCU, kMouse, "MouseSpeed", sim::valor_sz("0"))
        .valor(so::Raiz::HKCU, kMouse, "MouseThreshold1", sim::valor_sz("0"))
        .valor(so::Raiz::HKCU, kMouse, "MouseThreshold2", sim::valor_sz("0"))
        .valor(so::Raiz::HKCU, kDesktop, "MenuShowDelay", sim::valor_sz("-5"))
        .valor(so::Raiz::HKCU, kDesktop, "DragFullWindows", sim::valor_sz("2"));
    return b;
  };
  // The odd inputs are normalised before they go out: a menu delay of "-5" is sent as 0, and
  // DragFullWindows "2" is sent as 1. The comparison is of whole lists, so the order of the calls
  // matters too.
  const std::vector<so::ChamadaDeParametros> comuns = {
      {so::SPI_SETMOUSE, 0, {0, 0, 0}, 0, F},
      {so::SPI_SETMENUSHOWDELAY, 0, {}, 0, F},
      {so::SPI_SETDRAGFULLWINDOWS, 1, {}, 0, F},
  };
  auto com_efeitos = comuns;
  com_efeitos.push_back({so::SPI_SETUIEFFECTS, 0, {}, 1, F});
  auto sem_efeitos = comuns;
  sem_efeitos.push_back({so::SPI_SETUIEFFECTS, 0, {}, 0, F});
  // The interface-effects state travels in the fourth field, not the second. This mask gives 1 and
  // the next one gives 0.
  EXPECT_EQ(propagar(base().valor(so::Raiz::HKCU, kDesktop, "UserPreferencesMask",
                                  sim::valor_binario({0x9E, 0x1E, 0x07, 0x80, 0x12, 0x00, 0x00, 0x00}))),
            com_efeitos);
  EXPECT_EQ(propagar(base().valor(so::Raiz::HKCU, kDesktop, "UserPreferencesMask",
                                  sim::valor_binario({0x90, 0x12, 0x03, 0x00, 0x10, 0x00, 0x00, 0x00}))),
            sem_efeitos);
  EXPECT_EQ(propagar(base()), comuns) << "without a readable mask the switch is left alone";
  // Nothing in the registry: Windows' defaults.
  const auto padrao = propagar(sim::MaquinaDeTeste().com([](sim::EstadoDaMaquina& e) {
    // The key is removed from the simulated registry so that the mouse values really are absent
    // and the fallbacks 6, 10 and 1 are reached.
    sim::apagar_chave(e.registro, so::Raiz::HKCU, kMouse);
  }));
  // An ASSERT, because the next lines index the list and a shorter one would be read out of
  // bounds.
  ASSERT_GE(padrao.size(), 3u);
  EXPECT_EQ(padrao[0], (so::ChamadaDeParametros{so::SPI_SETMOUSE, 0, {6, 10, 1}, 0, F}));
  EXPECT_EQ(padrao[1], (so::ChamadaDeParametros{so::SPI_SETMENUSHOWDELAY, 400, {}, 0, F}));
}

// ---- Refresh rate ----

std::uint32_t hz_atual(sim::Maquina& m) { return sim::ler_hardware(m).telas.at(0).atual->hz; }

TEST(TrocaDeTaxa, TrocaEDevolveATaxaAnterior) {
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  const std::string tela = R"(\\.\DISPLAY1)";
  // The template starts at 165 Hz, and the previous rates expected below depend on it.
  ASSERT_EQ(hz_atual(*pc.maquina), 165u);
  // The result is the rate in use before the call, which is what an undo needs. Asking for the
  // current rate succeeds and returns that same rate.
  EXPECT_EQ(trocar_modo_de_video(tela, 165).value_or(0), 165u);
  const std::uint64_t mudancas = pc.maquina->mudancas();
  auto r = trocar_modo_de_video(tela, 60);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, 165u);
  EXPECT_EQ(hz_atual(*pc.maquina), 60u);
  EXPECT_GT(pc.maquina->mudancas(), mudancas) << "a display change counts for crash points";
  EXPECT_EQ(trocar_modo_de_video(tela, 165).value_or(0), 60u);
  EXPECT_EQ(hz_atual(*pc.maquina), 165u);

  // The refusal names the monitor, the current resolution and the rates it does accept, so this
  // text depends on the modes of the template's display.
  EXPECT_EQ(trocar_modo_de_video(tela, 75).error(),
            "LG ULTRAGEAR não aceita 75 Hz em 2560x1440. As taxas disponíveis agora são: 60 Hz, 100 Hz, 120 Hz, "
            "144 Hz, 165 Hz.");
  EXPECT_EQ(trocar_modo_de_video(R"(\\.\DISPLAY9)", 60).error(),
            "Não encontrei o monitor \\\\.\\DISPLAY9. Ele pode ter sido desconectado depois do diagnóstico.");
}

TEST(TrocaDeTaxa, RecusaDoWindowsNaoMudaNada) {
  struct Caso {
    std::int32_t codigo;
    const char* motivo;
  };
  // DISP_CHANGE_RESTART is positive while the other codes are negative, so a test for negative
  // values alone would take it for success. The -9 case shows that a code with no phrase of its
  // own gets the general one.
  for (const Caso& c : {Caso{so::DISP_CHANGE_RESTART, "o modo exige reiniciar o computador"},
                        Caso{so::DISP_CHANGE_BADMODE, "este monitor não aceita esta combinação"},
                        Caso{so::DISP_CHANGE_BADDUALVIEW, "a configuração de dois monitores não permite este modo"},
                        Caso{-9, "o Windows recusou a mudança"}}) {
    SCOPED_TRACE(c.codigo);
    auto pc = sim::MaquinaDeTeste()
                  .falha("telas.mudar_modo", R"(\\.\DISPLAY1)", static_cast<so::CodigoDoSo>(c.codigo), 1)
                  .criar();
    so::GuardaDePlataforma guarda(pc.plataforma);
    EXPECT_EQ(trocar_modo_de_video(R"(\\.\DISPLAY1)", 144).error(),
              fmt::format("Não deu para colocar em 144 Hz: {}. Nada foi alterado — a tela continua como estava.",
                          c.motivo));
    // The rate is read from the simulated hardware, so this confirms the message's claim that the
    // screen stays as it was.
    EXPECT_EQ(hz_atual(*pc.maquina), 165u);
  }
}

}  // namespace
}  // namespace quelmo::testes
