// The tweak table's own consistency, and the labels and log forms of the action kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "ajustes/ajuste.hpp"
#include "ajustes/niveis.hpp"
#include "mudancas/setters.hpp"

namespace quelmo::ajustes {
namespace {

// Compares contents, so case and spaces count: "minrto" is not found in a list that holds
// "MinRto".
bool na(std::span<const std::string_view> lista, std::string_view x) {
  return std::find(lista.begin(), lista.end(), x) != lista.end();
}

TEST(TabelaDeAjustes, CadaLinhaTemIdUnicoEAcoesQueOExecutorConhece) {
  const auto& t = tabela_de_ajustes();
  // The exact size is deliberate: a row added or dropped has to change this number, and with it
  // the count of cautions or of retired rows checked further down.
  ASSERT_EQ(t.size(), 65u);
  std::set<std::string_view> ids;
  for (const auto& e : t) {
    SCOPED_TRACE(std::string(e.id));
    // insert() answers false in its second member when the id is already in the set, so the second
    // of two equal ids is the one reported.
    EXPECT_TRUE(ids.insert(e.id).second) << "id repetido";
    // Plain ASCII ranges, so the locale has no say and accented letters fail. An empty id would
    // pass, since all_of over nothing is true.
    EXPECT_TRUE(std::all_of(e.id.begin(), e.id.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }));
    EXPECT_FALSE(e.name.empty());
    EXPECT_FALSE(e.description.empty());
    EXPECT_FALSE(e.honest_effect.empty());
    EXPECT_TRUE(e.reversible);
    EXPECT_GE(e.actions.size(), 1u);
    // The upper bound is the length of the longest row, privacidade_do_pacote, whose 39 actions
    // are asserted again below; a longer row has to raise it here too.
    EXPECT_LE(e.actions.size(), 39u);
    for (const auto& a : e.actions) {
      // The kind is a number counted from 0, so the quantity itself is already out of range.
      EXPECT_LT(tipo_da_acao(a), QUANTIDADE_DE_TIPOS_DE_ACAO);
      // Values the executor checks against its allow-lists: a typo here would make every apply fail.
      if (const auto* r = std::get_if<acao::Registry>(&a)) {
        // Only the short spellings pass; "HKEY_LOCAL_MACHINE" would fail here.
        EXPECT_TRUE(r->hive == "HKLM" || r->hive == "HKCU") << r->hive;
        EXPECT_FALSE(r->path.empty());
        // The path is relative to the hive, so it begins with a key name: "Control Panel\\Mouse"
        // passes and "\\Control Panel\\Mouse" does not.
        EXPECT_FALSE(r->path.starts_with('\\'));
        EXPECT_FALSE(r->name.empty());
      } else if (const auto* b = std::get_if<acao::BootValor>(&a)) {
        EXPECT_TRUE(b->nome == "disabledynamictick" || b->nome == "useplatformtick" || b->nome == "tscsyncpolicy");
      } else if (const auto* tcp = std::get_if<acao::RedeTcp>(&a)) {
        // The name is checked apart from the value, so a failure tells which of the two is wrong:
        // only this line prints the parameter.
        EXPECT_TRUE(na(mudancas::PARAMETROS_TCP, tcp->parametro)) << tcp->parametro;
        EXPECT_TRUE(mudancas::validar_parametro_de_rede(mudancas::PARAMETROS_TCP, tcp->parametro, tcp->valor));
      } else if (const auto* o = std::get_if<acao::RedeOffload>(&a)) {
        EXPECT_TRUE(mudancas::validar_parametro_de_rede(mudancas::PARAMETROS_DE_OFFLOAD, o->recurso, o->valor));
      } else if (const auto* ad = std::get_if<acao::RedeAdaptador>(&a)) {
        EXPECT_TRUE(na(mudancas::RECURSOS_DO_ADAPTADOR, ad->recurso)) << ad->recurso;
      } else if (const auto* s = std::get_if<acao::DisableService>(&a)) {
        EXPECT_FALSE(s->name.empty());
      }
    }
  }
}

TEST(TabelaDeAjustes, RiscoSegurancaERequisitoSoOndeOCatalogoDiz) {
  // These two sets are the expected answer for the whole table. A row that gains or loses its FPS
  // risk or its security trade-off must be moved in or out of them.
  const std::set<std::string_view> com_risco = {"gpu_hardware_scheduling", "disable_memory_compression", "mpo_desligado",
                                                "placa_no_clock_maximo",   "tick_do_pacote",             "bufferbloat_do_pacote"};
  const std::set<std::string_view> inseguros = {"disable_vbs", "mitigacoes_spectre_fora"};
  for (const auto& e : tabela_de_ajustes()) {
    SCOPED_TRACE(std::string(e.id));
    // Comparing the two booleans checks both directions: a listed row without a risk fails, and so
    // does an unlisted row that has one.
    EXPECT_EQ(e.risco_de_fps.has_value(), com_risco.contains(e.id));
    // Reading through an empty optional is undefined, so the text is looked at only when a risk is
    // present.
    if (e.risco_de_fps) {
      EXPECT_FALSE(e.risco_de_fps->quando.empty());
    }
    EXPECT_EQ(e.security_tradeoff, inseguros.contains(e.id));
  }
  // ASSERT and not EXPECT, because the next line dereferences the requirement and must not run
  // when there is none.
  ASSERT_TRUE(achar_ajuste("disable_sysmain")->requisito);
  EXPECT_TRUE(std::holds_alternative<requisito::SistemaEmSsd>(*achar_ajuste("disable_sysmain")->requisito));
  ASSERT_TRUE(achar_ajuste("gpu_hardware_scheduling")->requisito);
  // std::get throws when the requirement is of another kind, so a wrong kind fails the test just
  // as a wrong version does.
  EXPECT_EQ(std::get<requisito::WddmMinimo>(*achar_ajuste("gpu_hardware_scheduling")->requisito).versao, 2700u);
}

TEST(TabelaDeAjustes, LinhaQueGravaPoliticaDaMaquinaExigeAdministrador) {
  // Any row with an HKLM write, a service, boot or machine-wide action needs an elevated process;
  // a row marked otherwise would run and fail half-way for a normal user.
  for (const auto& e : tabela_de_ajustes()) {
    // True only when every action of the row stays within the current user. One HKLM write among
    // ten HKCU ones makes it false, and the row must then ask for an administrator.
    const bool so_hkcu = std::all_of(e.actions.begin(), e.actions.end(), [](const OptimizationAction& a) {
      // get_if gives null for the other kinds of action, hence the test of r before its hive is
      // read.
      const auto* r = std::get_if<acao::Registry>(&a);
      // These two kinds count as per-user although they are not plain registry actions. A new
      // per-user kind has to be added here, or its rows will be required to ask for elevation.
      return (r && r->hive == "HKCU") || std::holds_alternative<acao::AccessibilityKeysOff>(a) ||
             std::holds_alternative<acao::JanelasVazezevdas>(a);
    });
    // The rule runs one way: a row that touches only HKCU may still ask for an administrator, and
    // the loop accepts either flag for it.
    EXPECT_TRUE(so_hkcu || e.requires_admin) << e.id;
  }
  // Pinned by name, since the loop would not notice this flag changing on a row made only of
  // per-user actions.
  EXPECT_TRUE(achar_ajuste("notifications_off")->requires_admin);
}

TEST(TabelaDeAjustes, LinhasComAcoesDoCatalogo) {
  const OptimizationEntry* p = achar_ajuste("privacidade_do_pacote");
  // Stops the test before the pointer is used if the row was renamed or removed.
  ASSERT_TRUE(p);
  EXPECT_EQ(p->actions.size(), 39u);
  // The expected text is a raw string, so each double backslash in it really is two characters:
  // the log form escapes the single separators of the path.
  EXPECT_EQ(forma_de_depuracao(p->actions.front()),
            R"(Registry { hive: "HKLM", path: "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\location", name: "Value", value: Text("Deny") })");
  EXPECT_EQ(achar_ajuste("servicos_pouco_usados")->actions.size(), 26u);
  EXPECT_EQ(achar_ajuste("bufferbloat_do_pacote")->actions.size(), 13u);
  // back() pins the order as well as the content: DisableHypervisor has to be the last action of
  // the row.
  EXPECT_EQ(forma_de_depuracao(achar_ajuste("disable_vbs")->actions.back()), "DisableHypervisor");
  const auto& ef = achar_ajuste("visual_effects_performance")->actions;
  // The second action, counted from 0; at() throws if the row gets shorter. The bytes appear in
  // decimal, in the order they are stored.
  EXPECT_EQ(forma_de_depuracao(ef.at(1)),
            R"(Registry { hive: "HKCU", path: "Control Panel\\Desktop", name: "UserPreferencesMask", value: Binary([144, 18, 3, 128, 16, 0, 0, 0]) })");
  EXPECT_EQ(achar_ajuste("bufferbloat_do_pacote")->name, "Rede do guia \"Bufferbloat\"");
}

TEST(TabelaDeAjustes, BuscaPeloIdExato) {
  // Compares addresses, so the lookup must return the table's own element and not a copy. The
  // index also fixes this row in second place.
  EXPECT_EQ(achar_ajuste("disable_gamedvr"), &tabela_de_ajustes()[1]);
  // Another case, a trailing space and an empty id each give null; there is no nearest match, so
  // callers must be ready for a null pointer.
  EXPECT_EQ(achar_ajuste("Disable_GameDVR"), nullptr);
  EXPECT_EQ(achar_ajuste("disable_gamedvr "), nullptr);
  EXPECT_EQ(achar_ajuste(""), nullptr);
  // The first and last ids are pinned, so adding a row at either end of the table shows up here.
  EXPECT_EQ(tabela_de_ajustes().front().id, "plano_quelmo");
  EXPECT_EQ(tabela_de_ajustes().back().id, "windowed_game_optimizations");
}

// One action and the three things derived from it: its kind number, the label shown to people and
// the form written to the log.
struct CasoDaTabela {
  OptimizationAction acao;
  // A registry action takes its number from the type of its value: Dword is 0, Text is 1 and
  // Binary is 2. The other kinds follow from 3 to 20, one number each.
  std::uint8_t tipo;
  std::string rotulo;
  std::string depuracao;
};

TEST(AcoesDosAjustes, RotuloTipoEFormaDeDepuracao) {
  // 255 shows that bytes are printed as unsigned numbers, not as characters or negative values.
  static constexpr std::uint8_t BYTES[] = {1, 255};
  // The registry cases hold the edges. 4294967295 is the largest 32-bit value and must print
  // unsigned. The name Q"x keeps its quote bare in the label but gets a backslash before it in the
  // log form. The label also shortens the path to an ellipsis, leaving only the hive and the value
  // name.
  const std::vector<CasoDaTabela> casos = {
      {acao::Registry{"HKCU", "Control Panel\\Mouse", "MouseSpeed", dado::Text{"0"}}, 1, "registro HKCU\\…\\MouseSpeed",
       R"(Registry { hive: "HKCU", path: "Control Panel\\Mouse", name: "MouseSpeed", value: Text("0") })"},
      {acao::Registry{"HKLM", "A\\B", "N", dado::Dword{4294967295u}}, 0, "registro HKLM\\…\\N",
       R"(Registry { hive: "HKLM", path: "A\\B", name: "N", value: Dword(4294967295) })"},
      {acao::Registry{"HKCU", "K", "Q\"x", dado::Binary{BYTES}}, 2, "registro HKCU\\…\\Q\"x",
       R"(Registry { hive: "HKCU", path: "K", name: "Q\"x", value: Binary([1, 255]) })"},
      {acao::DisableService{"SysMain"}, 3, "serviço SysMain", R"(DisableService { name: "SysMain" })"},
      {acao::PlanoQuelmo{}, 4, "plano de energia QUELMO", "PlanoQuelmo"},
      {acao::DisableNagle{}, 5, "algoritmo de Nagle nas placas de rede", "DisableNagle"},
      {acao::DisableHibernation{}, 6, "hibernação", "DisableHibernation"},
      {acao::MemoryCompression{false}, 7, "compressão de memória", "MemoryCompression { enabled: false }"},
      {acao::ClearBootLimits{}, 8, "limites de inicialização", "ClearBootLimits"},
      {acao::GpuMsiMode{}, 9, "modo MSI da placa de vídeo", "GpuMsiMode"},
      {acao::NicPowerSaving{}, 10, "economia de energia da placa de rede", "NicPowerSaving"},
      {acao::ReservedStorage{false}, 11, "Armazenamento Reservado", "ReservedStorage { enabled: false }"},
      {acao::RemoveForcedPlatformClock{}, 12, "relógio de plataforma forçado", "RemoveForcedPlatformClock"},
      {acao::DisableHypervisor{}, 13, "hipervisor no boot", "DisableHypervisor"},
      {acao::AccessibilityKeysOff{}, 14, "teclas de acessibilidade", "AccessibilityKeysOff"},
      {acao::JanelasVazezevdas{}, 15, "vazezevções para jogos em janela", "JanelasVazezevdas"},
      {acao::ClockMaximoDaPlaca{}, 16, "clock fixo da placa NVIDIA", "ClockMaximoDaPlaca"},
      {acao::BootValor{"tscsyncpolicy", "legacy"}, 17, "boot tscsyncpolicy",
       R"(BootValor { nome: "tscsyncpolicy", valor: "legacy" })"},
      {acao::RedeTcp{"MinRto", "300"}, 18, "TCP MinRto", R"(RedeTcp { parametro: "MinRto", valor: "300" })"},
      {acao::RedeOffload{"ReceiveSideScaling", "Disabled"}, 19, "rede ReceiveSideScaling",
       R"(RedeOffload { recurso: "ReceiveSideScaling", valor: "Disabled" })"},
      {acao::RedeAdaptador{"Lso"}, 20, "Lso das placas de rede", R"(RedeAdaptador { recurso: "Lso" })"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.depuracao);
    EXPECT_EQ(tipo_da_acao(c.acao), c.tipo);
    EXPECT_EQ(rotulo_da_acao(c.acao), c.rotulo);
    EXPECT_EQ(forma_de_depuracao(c.acao), c.depuracao);
  }
}

TEST(CuidadosDosAjustes, CadaLinhaNaoRetiradaTemUmCuidadoEAsRetiradasNenhum) {
  const auto& c = tabela_de_cuidados();
  // With 65 rows in the tweak table and each row either cautioned or retired, 48 cautions leave 17
  // retired rows. Retiring a row therefore means removing its caution and lowering this number.
  ASSERT_EQ(c.size(), 48u);
  std::set<std::string_view> ids;
  for (const auto& x : c) {
    SCOPED_TRACE(std::string(x.id));
    EXPECT_TRUE(ids.insert(x.id).second);
    // A caution must belong to an existing row, so an id renamed only in the other table is caught
    // here.
    EXPECT_NE(achar_ajuste(x.id), nullptr);
    EXPECT_FALSE(x.marcas.empty());
    // Marks run from 0 to 3, and the line above rules out a caution without any.
    EXPECT_TRUE(std::all_of(x.marcas.begin(), x.marcas.end(), [](std::uint8_t m) { return m <= 3; }));
  }
  // EXPECT_NE on two booleans is an exclusive or: a row with a caution that is also retired fails,
  // and so does a row with neither.
  for (const auto& e : tabela_de_ajustes()) EXPECT_NE(ids.contains(e.id), retirado_de_fabrica(e.id)) << e.id;
}

// The whole wording is compared, so a label reworded in the program must be reworded here too.
TEST(RotulosDosCustos, UmPorCusto) {
  EXPECT_EQ(rotulo_do_custo(CustoDeFps::FpsMedio), "pode custar FPS");
  EXPECT_EQ(rotulo_do_custo(CustoDeFps::UmPorCentoPior), "pode piorar os quadros ruins");
  EXPECT_EQ(rotulo_do_custo(CustoDeFps::Engasgo), "pode causar engasgo");
  EXPECT_EQ(rotulo_do_custo(CustoDeFps::Boost), "pode segurar o turbo do processador");
}

}  // namespace
}  // namespace quelmo::ajustes
