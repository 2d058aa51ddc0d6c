/*
 * Builds batteries of power candidates from simulated machines and from captured powercfg text,
 * then compares the settings they write, skip or control. The machine tests share one path: a
 * reading of the machine plus the settings of the Balanced plan go into gerar_candidatos, and
 * mudanca picks single changes out of the result. The table test calls montar_candidato directly
 * with tiny hand-made readings, so one rule decides each outcome. The last test covers the parser
 * that turns JSON into Parametros. Lookups return pointers into lists, so the list has to outlive
 * them.
 */
#include "motor_de_energia/candidatos.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "so/plataforma.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"

namespace quelmo::motor_de_energia {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of Candidato; inside the unnamed namespace below it would not be found and failures would lose
// the JSON.
void PrintTo(const Candidato& c, std::ostream* os) { *os << json::escrever(c).dump(); }

namespace {

using energia::ArquiteturaDaCpu;
using energia::ControleDaCpu;
using energia::FormatoDaMaquina;
using so::simulado::MaquinaDeTeste;

// Holds its readings by value, so they stay usable after the simulated machine is gone. Pointers
// from achar_pelo_alias into balanced last as long as this object.
struct Lido {
  RetratoDeEnergia maquina;
  std::vector<AjusteLido> balanced;
};

// The guard puts the simulated platform in place while both readings are taken. It is declared
// after the machine and so is destroyed before it.
Lido ler_na_maquina(const char* modelo) {
  auto pc = MaquinaDeTeste(modelo).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  Lido l{energia::retrato_de_energia(), energia::ler_ajustes_do_plano(energia::GUID_EQUILIBRADO).value().ajustes};
  return l;
}

// Returns the first change whose alias matches exactly, case included, or null when the candidate
// does not change that setting. The pointer leads into the candidate's own list, so do not pass a
// temporary and keep the result.
const Mudanca* mudanca(const Candidato& c, std::string_view alias) {
  for (const auto& m : c.mudancas)
    if (m.alias == alias) return &m;
  return nullptr;
}

// On a hybrid processor the candidate's preference goes to PERFEPP1, which becomes 0, while
// PERFEPP is written with the value Balanced already has. The two reasons recorded in motivo tell
// these cases apart. On this desktop battery values equal mains values, unlike the notebook below.
TEST(Bateria, DesktopHibridoComHwp) {
  const auto l = ler_na_maquina("desktop-gamer");
  ASSERT_EQ(l.maquina.arquitetura, ArquiteturaDaCpu::IntelHibrida);
  const auto b = gerar_candidatos(l.maquina, l.balanced);
  EXPECT_EQ(b.autoajuste.size() + b.escada_de_epp.size() + b.dispositivos.size(), 12u);
  // Position 0 is the Windows default and position 1 is profile "a"; the id check below guards
  // against a change of order.
  const Candidato& a = b.autoajuste.at(1);
  ASSERT_EQ(a.id, "a");
  const auto* epp1 = mudanca(a, "PERFEPP1");
  const auto* epp = mudanca(a, "PERFEPP");
  const auto* politica = mudanca(a, "SCHEDPOLICY");
  ASSERT_TRUE(epp1 && epp && politica) << json::escrever(a).dump();
  EXPECT_EQ(epp1->ac, 0u);
  EXPECT_EQ(epp1->motivo, MotivoDaMudanca::EppDoCandidato);
  EXPECT_EQ(epp->ac, achar_pelo_alias(l.balanced, "PERFEPP")->ac);
  EXPECT_EQ(epp->motivo, MotivoDaMudanca::EppNucleosDeEficienciaPreservado);
  EXPECT_EQ(politica->ac, 2u);
  EXPECT_EQ(mudanca(a, "CPMINCORES1")->ac, 100u);
  for (const auto& m : a.mudancas) EXPECT_EQ(m.dc, m.ac) << m.alias;
  // Balanced already has its ceiling at 100 and no frequency cap: the Windows default changes nothing.
  EXPECT_TRUE(b.autoajuste.at(0).mudancas.empty());
  // The USB setting has no alias line on Windows: it is found by its GUID all the same.
  EXPECT_TRUE(b.dispositivos.at(1).ignorados.empty());
  ASSERT_TRUE(mudanca(b.dispositivos.at(1), "USBSELECTIVESUSPEND"));
  // Sorted, then the plain settings no candidate changes here (the hybrid writes CPMINCORES1).
  ASSERT_GE(b.controlados.size(), 2u);
  // The last two entries are left out of the sorted range, and the size check above makes the
  // subtraction valid.
  EXPECT_TRUE(std::is_sorted(b.controlados.begin(), b.controlados.end() - 2));
  EXPECT_EQ(std::vector<std::string>(b.controlados.end() - 2, b.controlados.end()),
            (std::vector<std::string>{"PROCTHROTTLEMIN", "CPMINCORES"}));
  // A setting is listed once, however many candidates write it.
  EXPECT_EQ(std::count(b.controlados.begin(), b.controlados.end(), "PERFEPP"), 1);
}

// Reads in binary so the captured line endings reach the parser unchanged. A file that cannot be
// opened gives an empty string here, not an error.
std::string consulta_real() {
  std::ifstream f(std::string(QUELMO_FIXTURES) + "/windows/powercfg/query-scheme-full.en-GB.txt", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The device candidates over a plan read from the real tool's text (a /q capture: hidden settings
// missing), where USB selective suspend has no alias line and PCI Express has one.
TEST(Bateria, CandidatosDeDispositivoNaConsultaReal) {
  // The plan comes from the captured text but the machine comes from the simulation, so the GUIDs
  // checked below can be traced to the real output.
  const auto real = energia::interpretar_consulta_do_plano(consulta_real());
  ASSERT_TRUE(real) << real.error();
  const auto b = gerar_candidatos(ler_na_maquina("desktop-gamer").maquina, real->ajustes);
  struct Caso {
    const char* id;
    const char* alias;
    const char* subgrupo;
    const char* guid;
  };
  // Rows are matched to the device candidates by position, so their order matters as much as their
  // content.
  const Caso casos[] = {
      {"pcie", "ASPM", "501a4d13-42af-4429-9fd1-a8218c268e20", "ee12f906-d277-404b-b6da-e5fa1a576df5"},
      {"usb", "USBSELECTIVESUSPEND", "2a737441-1930-4402-8d77-b2bebba308a3", "48e6b7a6-50f5-4782-a5d4-53bb8f07e226"},
  };
  ASSERT_EQ(b.dispositivos.size(), std::size(casos));
  for (std::size_t i = 0; i < std::size(casos); ++i) {
    const auto& c = casos[i];
    SCOPED_TRACE(c.id);
    const Candidato& d = b.dispositivos[i];
    EXPECT_EQ(d.id, c.id);
    for (const auto& i : d.ignorados) EXPECT_NE(i.alias, c.alias);
    const auto* m = mudanca(d, c.alias);
    ASSERT_TRUE(m) << json::escrever(d).dump();
    EXPECT_EQ(m->subgrupo, c.subgrupo);
    EXPECT_EQ(m->guid, c.guid);
    EXPECT_EQ(m->ac, 0u);
  }
  // Comparing pointers shows that both spellings reach the same entry of the list, so the lookup
  // ignores case. An unknown alias gives null.
  EXPECT_EQ(achar_pelo_alias(real->ajustes, "usbselectivesuspend"), achar_pelo_alias(real->ajustes, "USBSELECTIVESUSPEND"));
  EXPECT_FALSE(achar_pelo_alias(real->ajustes, "USBSEM"));
}

// Without hardware control there is no preference to step through, so that ladder is empty. On a
// notebook the changes carry a mains value and leave the battery value unset.
TEST(Bateria, NotebookSemHwp) {
  const auto l = ler_na_maquina("notebook-intel-sem-hwp");
  ASSERT_EQ(l.maquina.controle, ControleDaCpu::SistemaOperacional);
  const auto b = gerar_candidatos(l.maquina, l.balanced);
  EXPECT_EQ(b.autoajuste.size(), 4u);
  EXPECT_TRUE(b.escada_de_epp.empty());
  EXPECT_EQ(b.dispositivos.size(), 2u);
  for (const auto* lista : {&b.autoajuste, &b.dispositivos})
    for (const auto& c : *lista)
      for (const auto& m : c.mudancas) EXPECT_EQ(m.dc, std::nullopt) << c.id << " " << m.alias;
  // Profile A carries no minimum state on a notebook; C boosts instead of the preference.
  EXPECT_EQ(mudanca(b.autoajuste.at(1), "PROCTHROTTLEMIN"), nullptr);
  EXPECT_EQ(mudanca(b.autoajuste.at(3), "PERFBOOSTMODE")->ac, 2u);
  EXPECT_EQ(b.controlados.back(), "PROCTHROTTLEMIN");
}

// Small readings that show one rule each.
TEST(MontarCandidato, Regras) {
  RetratoDeEnergia hw;
  hw.controle = ControleDaCpu::HardwareHwp;
  hw.formato = FormatoDaMaquina::Desktop;
  RetratoDeEnergia so_ = hw;
  so_.controle = ControleDaCpu::SistemaOperacional;
  // Builds a reading with placeholder subgroup and GUID, since the cases check aliases and values
  // alone. A missing limit means the reading did not supply one.
  auto faixa = [](std::string alias, std::optional<std::uint32_t> min, std::optional<std::uint32_t> max,
                  std::optional<std::uint32_t> ac = std::nullopt) {
    AjusteLido a;
    a.alias = std::move(alias);
    a.subgrupo = "s";
    a.guid = "g";
    a.minimo = min, a.maximo = max, a.ac = ac;
    return a;
  };
  // The limits 0 to 10 would admit the aggressive boost value 2, but the listed values are 0 and
  // 1. The list decides, so 2 is refused.
  AjusteLido listado = faixa("PERFBOOSTMODE", 0, 10);
  listado.possiveis = {{0, "Off"}, {1, "On"}};
  struct Caso {
    const char* nome;
    RetratoDeEnergia maquina;
    std::vector<AjusteLido> leitura;
    Parametros p;
    std::vector<std::pair<std::string, std::uint32_t>> mudancas;
    std::vector<Ignorado> ignorados;
  };
  Parametros epp300;
  epp300.epp_bruto = 300;
  Parametros boost;
  boost.boost = Boost::Agressivo;
  Parametros minimo;
  minimo.minimo = 100;
  // The empty reading reports PERFEPP, which was asked for, but not the absent ceiling, which
  // nobody asked for. A raw 300 is above 255 and becomes 100, which fits the 0 to 100 range, and
  // the change keeps the reading's own spelling "perfepp". PERFEPP needs hardware control and
  // PROCTHROTTLEMIN needs its absence. A missing minimum refuses the value even when a maximum is
  // present.
  const Caso casos[] = {
      {"leitura vazia", hw, {}, epp300, {}, {{"PERFEPP", MotivoDoIgnorado::NaoExiste}}},
      {"epp acima de 255 vira 100", hw, {faixa("perfepp", 0, 100)}, epp300, {{"perfepp", 100}}, {}},
      {"valor listado fora da lista", hw, {listado}, boost, {}, {{"PERFBOOSTMODE", MotivoDoIgnorado::ForaDaFaixa}}},
      {"sem limites recusa tudo", hw, {faixa("PERFBOOSTMODE", std::nullopt, 5)}, boost, {},
       {{"PERFBOOSTMODE", MotivoDoIgnorado::ForaDaFaixa}}},
      {"preferência sem controle de hardware", so_, {faixa("PERFEPP", 0, 100)}, epp300, {},
       {{"PERFEPP", MotivoDoIgnorado::CpuNaoSuporta}}},
      {"mínimo só sem controle de hardware", hw, {faixa("PROCTHROTTLEMIN", 0, 100)}, minimo, {},
       {{"PROCTHROTTLEMIN", MotivoDoIgnorado::CpuNaoSuporta}}},
      {"teto sem valor corrigido, frequência sem valor não", hw,
       {faixa("PROCTHROTTLEMAX", 0, 100), faixa("PROCFREQMAX", 0, 5000)}, {}, {{"PROCTHROTTLEMAX", 100}}, {}},
  };
  for (const auto& c : casos) {
    const auto r = montar_candidato(c.maquina, c.leitura, "x", PapelDoCandidato::B, c.p);
    std::vector<std::pair<std::string, std::uint32_t>> obtidas;
    // 999 marks a change without a mains value; no case expects it, so such a change fails the
    // comparison.
    for (const auto& m : r.mudancas) obtidas.emplace_back(m.alias, m.ac.value_or(999));
    EXPECT_EQ(obtidas, c.mudancas) << c.nome;
    EXPECT_EQ(r.ignorados, c.ignorados) << c.nome;
  }
}

// The array form is read by position and the object form by name. Unknown keys are ignored and
// absent optional fields stay empty, but a missing required key or an unknown enum name makes the
// reading fail.
TEST(Parametros, LeituraEmObjetoOuArray) {
  const Parametros esperado{32, Estacionamento::Adaptativo, Boost::Windows, Autonomia::Hardware, Resposta::Rapida,
                            std::nullopt, Economia::Windows, Economia::Desligada};
  EXPECT_EQ(ler_parametros(json::escrever(esperado).dump()).value(), esperado);
  EXPECT_EQ(ler_parametros(R"([32,"Adaptativo","Windows","Hardware","Rapida",null,"Windows","Desligada"])").value(),
            esperado);
  EXPECT_EQ(ler_parametros(R"({"estacionamento":"Windows","boost":"Windows","autonomia":"Windows","resposta":"Windows",)"
                           R"("pcie":"Windows","usb":"Windows","extra":1})")
                .value(),
            Parametros{});
  EXPECT_FALSE(ler_parametros(R"({"estacionamento":"Windows","boost":"Windows"})"));
  EXPECT_FALSE(ler_parametros(R"({"estacionamento":"Nunca","boost":"Windows","autonomia":"Windows",)"
                              R"("resposta":"Windows","pcie":"Windows","usb":"Windows"})"));
}

}  // namespace
}  // namespace quelmo::motor_de_energia
