// Changing a display mode: what is announced to Windows, each refusal, the mode on screen against
// the mode stored in the registry, and the undo of a recorded display-mode change.
#include <gtest/gtest.h>

#include "mudancas/executor.hpp"
#include "mudancas/modos_de_tela.hpp"
#include "mudancas/setters.hpp"
#include "telas_de_teste.hpp"

namespace quelmo::hardware {
namespace {

using mudancas::ErroDeTaxa;
using mudancas::ModoDeVideo;
using teste::TELA;

class ModosDeTela : public teste::ComTela {
 protected:
  static ModoDeVideo em(std::uint32_t hz) { return ModoDeVideo{2560, 1440, 32, hz, 0, 0, 0, 0}; }
};

TEST_F(ModosDeTela, SoPosicaoEOrientacaoQueMudamSaoAnunciadas) {
  constexpr std::uint32_t BASE = 0x7C0000;
  struct Caso {
    const char* nome;
    ModoDeVideo alvo;
    std::uint32_t campos;
  };
  const Caso casos[] = {
      {"só a taxa", em(144), BASE},
      {"outro x", {2560, 1440, 32, 60, 0, 0, -1920, 0}, BASE | so::DM_POSITION},
      {"outra orientação", {2560, 1440, 32, 60, 0, 1, 0, 0}, BASE | so::DM_DISPLAYORIENTATION},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    auto p = mudancas::ler_modo_de_video_atual(TELA, caso.alvo);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->campos, caso.campos);
    EXPECT_EQ(mudancas::para_modo_de_video(p->modo), caso.alvo);
  }
  auto desconhecido = mudancas::ler_modo_de_video_atual(R"(\\.\DISPLAY9)", em(144));
  ASSERT_FALSE(desconhecido);
  EXPECT_EQ(mudancas::texto_do_erro_de_taxa(desconhecido.error()),
            R"(Não consegui ler o modo de vídeo atual (o Windows não devolveu o modo de \\.\DISPLAY9). Nada foi alterado.)");
}

// A refused test stops before the real call: the screen never changes.
TEST_F(ModosDeTela, CadaRecusaDoTesteTemSeuMotivo) {
  const std::pair<std::int32_t, const char*> casos[] = {
      {so::DISP_CHANGE_RESTART, "o modo exige reiniciar o computador"},
      {so::DISP_CHANGE_FAILED, "a placa de vídeo recusou o modo"},
      {so::DISP_CHANGE_BADMODE, "este monitor não aceita esta combinação"},
      {so::DISP_CHANGE_NOTUPDATED, "não foi possível gravar a configuração no registro do Windows"},
      {so::DISP_CHANGE_BADFLAGS, "o driver de vídeo devolveu um erro"},
      {so::DISP_CHANGE_BADPARAM, "o Windows recusou os parâmetros do modo"},
      {so::DISP_CHANGE_BADDUALVIEW, "a configuração de dois monitores não permite este modo"},
      {-99, "o Windows recusou a mudança"},
  };
  for (const auto& [codigo, motivo] : casos) {
    SCOPED_TRACE(codigo);
    recomecar();
    regra("telas.mudar_modo", "* teste", static_cast<so::CodigoDoSo>(codigo));
    auto r = mudancas::aplicar_modo_com_teste(TELA, em(144));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), ErroDeTaxa(ErroDeTaxa::DriverRecusou{codigo, motivo}));
    EXPECT_EQ(hz_na_tela(), 60u);
  }
}

TEST_F(ModosDeTela, TelaEGuardadoSeguemCadaTipoDeChamada) {
  // Tested only: nothing moves.
  ASSERT_TRUE(mudancas::testar_modo_de_video(TELA, em(144)));
  EXPECT_EQ(std::pair(hz_na_tela(), hz_guardado()), std::pair(60u, 60u));
  // Without storing: on screen only, and a restart of Windows brings the stored mode back.
  ASSERT_TRUE(mudancas::aplicar_modo_com_teste(TELA, em(144)));
  EXPECT_EQ(std::pair(hz_na_tela(), hz_guardado()), std::pair(144u, 60u));
  ASSERT_TRUE(pc_.maquina->reiniciar());
  EXPECT_EQ(std::pair(hz_na_tela(), hz_guardado()), std::pair(60u, 60u));
  // Stored without a new switch.
  ASSERT_TRUE(mudancas::aplicar_modo_testado(TELA, em(120), so::CDS_UPDATEREGISTRY | so::CDS_NORESET));
  EXPECT_EQ(std::pair(hz_na_tela(), hz_guardado()), std::pair(60u, 120u));
  // No mode: the stored one back on screen.
  EXPECT_EQ(so::telas().mudar_modo(TELA, nullptr, 0), so::DISP_CHANGE_SUCCESSFUL);
  EXPECT_EQ(std::pair(hz_na_tela(), hz_guardado()), std::pair(120u, 120u));
  // A fault on the stored call alone lets the others through.
  regra("telas.mudar_modo", "* registro", static_cast<so::CodigoDoSo>(so::DISP_CHANGE_NOTUPDATED));
  EXPECT_TRUE(mudancas::aplicar_modo_com_teste(TELA, em(144)));
  auto guardar = mudancas::aplicar_modo_testado(TELA, em(60), so::CDS_UPDATEREGISTRY);
  ASSERT_FALSE(guardar);
  EXPECT_EQ(mudancas::texto_do_erro_de_taxa(guardar.error()),
            "Não deu para trocar a taxa: não foi possível gravar a configuração no registro do Windows. A tela continua "
            "como estava.");
  EXPECT_EQ(std::pair(hz_na_tela(), hz_guardado()), std::pair(144u, 120u));
}

TEST_F(ModosDeTela, EstadoDeNotificacao) {
  EXPECT_FALSE(mudancas::jogo_em_tela_cheia_exclusiva());
  notificacao(so::QUNS_RUNNING_D3D_FULL_SCREEN);
  EXPECT_TRUE(mudancas::jogo_em_tela_cheia_exclusiva());
  // A state that cannot be read does not block.
  regra("telas.estado_de_notificacao", "*", so::ERRO_ACESSO_NEGADO);
  EXPECT_FALSE(mudancas::jogo_em_tela_cheia_exclusiva());
  // A restart of Windows ends the game.
  ASSERT_TRUE(pc_.maquina->reiniciar());
  EXPECT_EQ(hardware().notificacao, so::QUNS_ACCEPTS_NOTIFICATIONS);
}

TEST_F(ModosDeTela, DesfazerUmModoDeTelaGravado) {
  struct Caso {
    const char* nome;
    std::function<void(ModosDeTela&)> antes;
    bool ok;
    std::uint32_t na_tela, guardado;
  };
  const Caso casos[] = {
      // The change on probation never reached the registry: only the screen goes back.
      {"só na tela", [](ModosDeTela&) { ASSERT_TRUE(mudancas::aplicar_modo_com_teste(TELA, em(144))); }, true, 60, 60},
      {"guardado", [](ModosDeTela&) { ASSERT_TRUE(mudancas::aplicar_modo_testado(TELA, em(144), so::CDS_UPDATEREGISTRY)); },
       true, 60, 60},
      // Already on screen (a restart brought it back): stored again without a switch.
      {"já na tela",
       [](ModosDeTela&) {
         ASSERT_TRUE(mudancas::aplicar_modo_testado(TELA, em(144), so::CDS_UPDATEREGISTRY | so::CDS_NORESET));
       },
       true, 60, 60},
      {"jogo em tela cheia",
       [](ModosDeTela& t) {
         ASSERT_TRUE(mudancas::aplicar_modo_testado(TELA, em(144), so::CDS_UPDATEREGISTRY));
         t.notificacao(so::QUNS_RUNNING_D3D_FULL_SCREEN);
       },
       false, 144, 144},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome);
    recomecar();
    caso.antes(*this);
    auto r = mudancas::reverter_um_registro(mudancas::ModoDeTela{std::string(TELA), em(60)});
    EXPECT_EQ(r.has_value(), caso.ok) << (r ? "" : r.error());
    if (!caso.ok && !r) {
      EXPECT_EQ(r.error(),
                "Há um jogo em tela cheia exclusiva agora. Trocar a taxa tiraria o jogo do modo dele: feche o jogo ou "
                "passe para a área de trabalho e tente de novo.");
    }
    EXPECT_EQ(std::pair(hz_na_tela(), hz_guardado()), std::pair(caso.na_tela, caso.guardado));
  }
}

TEST_F(ModosDeTela, TrocarModoDeVideoPassaPelaMesmaRecusa) {
  regra("telas.mudar_modo", "* registro", static_cast<so::CodigoDoSo>(so::DISP_CHANGE_FAILED));
  auto r = mudancas::trocar_modo_de_video(TELA, 144);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "Não deu para colocar em 144 Hz: a placa de vídeo recusou o modo. Nada foi alterado — a tela "
                       "continua como estava.");
  EXPECT_EQ(std::pair(hz_na_tela(), hz_guardado()), std::pair(60u, 60u));
}

}  // namespace
}  // namespace quelmo::hardware
