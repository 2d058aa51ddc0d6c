/*
 * Probes powercfg, the registry's power tree and the active plan, and turns the answers into
 * flags, counts and Portuguese text for the user. One pass fills a single struct from top to
 * bottom, and later steps read what earlier ones stored: the explanation needs the machine and the
 * governor, and the warnings need the flags. The governor starts as a raw index, becomes an enum
 * value, then picks a general text to which a note about the CPU model is added. Nothing is kept
 * between calls.
 */
#include "energia/diagnostico_de_energia.hpp"

#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "energia/plano_quelmo.hpp"
#include "energia/processador.hpp"
#include "so/plataforma.hpp"

namespace quelmo::energia {
namespace {

constexpr std::string_view SUB_DO_PROCESSADOR = "54533251-82be-4824-96c1-47b60b740d00";
constexpr std::string_view MODO_AUTONOMO = "8baa4a8a-14c6-4451-8e8b-14bdbd197537";
// Root of both registry checks: tested alone it tells whether the tree can be read, and with a
// subgroup and a setting appended it tells whether this Windows has that setting.
constexpr std::string_view ARVORE_DE_ENERGIA = R"(SYSTEM\CurrentControlSet\Control\Power\PowerSettings)";

// The unreadable case leaves the switch and shares the final return, so a value outside the enum
// also gets the text that promises nothing.
std::string_view texto_do_governo(GovernoDoProcessador g) {
  switch (g) {
    case GovernoDoProcessador::OProcessador:
      return "O Windows respondeu que o processador escolhe a própria frequência nesta máquina. Nesse modo, o ajuste "
             "que manda é a preferência entre energia e desempenho (EPP), e o estado mínimo do processador quase não "
             "muda nada.";
    case GovernoDoProcessador::OWindows:
      return "O Windows respondeu que é ELE quem escolhe a frequência nesta máquina. Aqui o estado mínimo do "
             "processador governa de verdade, e é ele que evita a frequência cair entre um quadro e outro.";
    case GovernoDoProcessador::NaoDeuParaLer: break;
  }
  return "Não deu para ler quem escolhe a frequência nesta máquina. Os dois ajustes são aplicados assim mesmo — nenhum "
         "faz mal no caso do outro —, e o QUELMO não vai prometer qual deles está pesando aqui.";
}

// Gives an empty string when the maker or the model number says nothing useful. Each sentence
// starts with a space because explicar_o_governo glues it straight onto the governor's text.
std::string nota_do_processador(GovernoDoProcessador g, const acesso::TipoDaMaquina& m) {
  if (m.fabricante_da_cpu == acesso::FabricanteDaCpu::Amd) {
    // The text appends three zeros to the number, so 5 is shown as "5000".
    if (auto s = geracao_ryzen_pelo_nome(m.cpu))
      return fmt::format(" Este é um Ryzen da série {}000. Nos Ryzen recentes o próprio processador negocia a "
                         "frequência com o Windows, pelo CPPC.",
                         *s);
    return {};
  }
  if (m.fabricante_da_cpu != acesso::FabricanteDaCpu::Intel) return {};
  const auto n = geracao_intel_pelo_nome(m.cpu);
  if (!n) return {};
  // Tested before the governor, because below the 6th generation there is no Speed Shift to be on
  // or off. An i5-4460 gives 4 and gets this note whatever the index said.
  if (*n < 6)
    return fmt::format(" Este é um Intel de {}ª geração. O Speed Shift chegou na 6ª, então neste processador a "
                       "preferência de energia (EPP) é gravada e conferida, mas não tem a quem obedecer — quem governa "
                       "aqui é o estado mínimo.",
                       *n);
  if (g == GovernoDoProcessador::OWindows)
    return fmt::format(" Vale saber: este é um Intel de {}ª geração e TEM Speed Shift — o modo em que o próprio "
                       "processador escolhe a frequência, que costuma responder mais rápido. Ele está desligado no "
                       "plano de energia desta máquina. O QUELMO não liga isso sozinho: trocar quem comanda o "
                       "processador por cima do que o fabricante entregou é decisão de quem usa, não efeito de um "
                       "clique.",
                       *n);
  return fmt::format(" Este é um Intel de {}ª geração, que tem Speed Shift — e ele está ativo aqui, que é o modo em que "
                     "a preferência de energia manda.",
                     *n);
}

}  // namespace

std::string_view nome_do_governo(GovernoDoProcessador g) {
  // Indexed by the enum's numeric value, so the order here must follow the declaration of
  // GovernoDoProcessador. The names must also match the variants registered in the header, since
  // both spell the same value in JSON.
  static constexpr std::string_view NOMES[] = {"OProcessador", "OWindows", "NaoDeuParaLer"};
  return NOMES[static_cast<std::size_t>(g)];
}

// An empty optional compares unequal to both numbers, so a failed read and an unexpected index
// such as 2 both end as unreadable.
GovernoDoProcessador governo_pelo_indice(std::optional<std::uint32_t> autonomo) {
  if (autonomo == 1u) return GovernoDoProcessador::OProcessador;
  if (autonomo == 0u) return GovernoDoProcessador::OWindows;
  return GovernoDoProcessador::NaoDeuParaLer;
}

std::optional<std::uint32_t> geracao_intel_pelo_nome(std::string_view nome) {
  // Lowered first so that "i7-" also finds the "i7-" of a name written "Core(TM) I7-8700".
  const std::string n = base::minusculas_ascii(nome);
  for (std::string_view prefixo : {"i3-", "i5-", "i7-", "i9-"}) {
    const auto i = n.find(prefixo);
    if (i == std::string::npos) continue;
    // The first family found decides, even when its digits give nothing.
    std::size_t p = i + prefixo.size();
    // The digit run stops at the first other character, so a suffix does not count: "i5-9600K" has
    // four digits and "i5-10400F" has five.
    const std::size_t inicio = p;
    while (p < n.size() && n[p] >= '0' && n[p] <= '9') ++p;
    const std::size_t digitos = p - inicio;
    if (digitos != 4 && digitos != 5) return std::nullopt;
    // The last three digits are the model within the generation and the rest is the generation:
    // "9600" keeps 4 - 3 = 1 digit and gives 9, "10400" keeps 2 and gives 10. The length check
    // above keeps this at one or two digits, so stoul cannot throw.
    return static_cast<std::uint32_t>(std::stoul(n.substr(inicio, digitos - 3)));
  }
  return std::nullopt;
}

std::string explicar_o_governo(GovernoDoProcessador g, const acesso::TipoDaMaquina& maquina) {
  return std::string(texto_do_governo(g)) + nota_do_processador(g, maquina);
}

// Writes the same keys in the same order as the field table in the header, so a key added or
// renamed in one place has to change in the other too.
json::JsonOrdenado diagnostico_para_json(const DiagnosticoDeEnergia& d) {
  using J = json::JsonOrdenado;
  J planos = J::array();
  // Each plan becomes a two-item array, GUID first and name second; readers depend on the
  // position, as there are no keys.
  for (const auto& p : d.planos) planos.push_back(J::array({p.guid, p.nome}));
  J j = J::object();
  j["maquina"] = json::escrever(d.maquina);
  j["elevado"] = d.elevado;
  j["powercfg_responde"] = d.powercfg_responde;
  j["planos_legiveis"] = d.planos_legiveis;
  j["planos"] = std::move(planos);
  j["plano_quelmo_existe"] = d.plano_quelmo_existe;
  j["registro_de_energia_legivel"] = d.registro_de_energia_legivel;
  j["ajustes_suportados"] = d.ajustes_suportados;
  j["ajustes_totais"] = d.ajustes_totais;
  j["ajustes_ausentes"] = d.ajustes_ausentes;
  j["processo_64_bits"] = true;
  j["governo_do_processador"] = nome_do_governo(d.governo);
  j["explicacao_do_governo"] = d.explicacao_do_governo;
  j["avisos"] = d.avisos;
  return j;
}

DiagnosticoDeEnergia diagnosticar_energia() {
  DiagnosticoDeEnergia d;
  d.maquina = acesso::ler_tipo_da_maquina();
  const auto elevado = so::sistema().elevado();
  // An elevation query that fails counts as not elevated, which brings the administrator warning.
  d.elevado = elevado && *elevado;

  auto lista = acesso::rodar_comando("powercfg", {"/list"}, 60);
  d.powercfg_responde = lista.has_value();
  if (lista) d.planos = interpretar_lista_de_planos(*lista);
  // An answer from which no plan could be read leaves this false while powercfg_responde stays
  // true, so the two failures can be told apart.
  d.planos_legiveis = d.powercfg_responde && !d.planos.empty();
  for (const auto& p : d.planos)
    if (base::iguais_sem_caixa_ascii(p.nome, NOME_DO_PLANO_QUELMO)) d.plano_quelmo_existe = true;

  d.registro_de_energia_legivel = chave_hklm_existe(ARVORE_DE_ENERGIA) == PresencaDaChave::Presente;
  const auto linhas = ajustes_do_plano_quelmo();
  d.ajustes_totais = static_cast<std::uint32_t>(linhas.size());
  // Only a key reported as absent goes on the list. Any other answer leaves the setting among the
  // supported ones, so a failed probe is not mistaken for a missing setting.
  for (const auto& l : linhas)
    if (chave_hklm_existe(fmt::format("{}\\{}\\{}", ARVORE_DE_ENERGIA, l.subgrupo, l.ajuste)) == PresencaDaChave::Ausente)
      d.ajustes_ausentes.emplace_back(l.nome);
  // Each row adds at most one absent name, so the subtraction cannot wrap: 20 rows with 3 absent
  // give 17.
  d.ajustes_suportados = d.ajustes_totais - static_cast<std::uint32_t>(d.ajustes_ausentes.size());

  // Without an active plan the governor keeps its default, unreadable.
  if (auto ativo = ler_plano_ativo()) {
    auto autonomo = ler_indice_do_plano(*ativo, SUB_DO_PROCESSADOR, MODO_AUTONOMO, false);
    // The balanced plan is asked only when the active one gives no value. An odd value from the
    // active plan is kept and ends as unreadable.
    if (!autonomo) autonomo = ler_indice_do_plano(GUID_EQUILIBRADO, SUB_DO_PROCESSADOR, MODO_AUTONOMO, false);
    d.governo = governo_pelo_indice(autonomo);
  }
  d.explicacao_do_governo = explicar_o_governo(d.governo, d.maquina);

  // The warnings are independent of each other, and several can appear in one diagnosis.
  if (!d.elevado) d.avisos.emplace_back("O QUELMO não está rodando como administrador. Nenhum plano de energia pode ser criado assim.");
  if (!d.powercfg_responde)
    d.avisos.emplace_back(
        "O powercfg não respondeu. Sem ele não há como criar nem ativar plano de energia nesta máquina.");
  if (!d.registro_de_energia_legivel)
    d.avisos.emplace_back("A árvore de energia do registro não pôde ser lida. Sem ela não dá para saber quais ajustes "
                          "existem neste Windows.");
  if (!d.ajustes_ausentes.empty())
    d.avisos.push_back(fmt::format("{} ajuste(s) do produto não existem neste Windows. O plano é montado sem eles, e "
                                   "isso não é falha.",
                                   d.ajustes_ausentes.size()));
  return d;
}

}  // namespace quelmo::energia
