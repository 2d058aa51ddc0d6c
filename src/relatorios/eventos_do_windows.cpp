/*
 * Turns Windows event log entries into report findings: memory exhaustion and program hangs come
 * from one query each, video-driver resets and WHEA hardware errors from a third. ler_registro
 * runs a script, passes its output through saida_do_registro and hands the text to an interpreter.
 * The checar_ functions then give the parsed lists to builders that need no PowerShell themselves.
 * Order matters throughout, because the front event of a list is reported as the latest one. The
 * exhaustion and hang lists are used in the order received, while the hardware and video events
 * are sorted here first.
 */
#include "relatorios/eventos_do_windows.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <compare>

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "base/json.hpp"
#include "base/numeros.hpp"
#include "base/textos.hpp"
#include "relatorios/achado_na_maquina.hpp"
#include "scripts/eventos_ps.hpp"

namespace quelmo::relatorios {
namespace {

using diagnostico::AchadoDoExame;
using diagnostico::FixLocation;
using diagnostico::Severity;
// Goes only into the sentences of the findings; it is not handed to the queries, so changing it
// alone changes the text and not the span searched.
constexpr int DIAS = 30;

struct Culpado {
  std::string nome;
  double gb = 0;
};

// One group per program name. `ultimo` is the time of the first hang met in the list, which is the
// latest only while the list comes newest first.
struct ProgramaTravado {
  std::string programa;
  std::uint32_t vezes = 0;
  std::string ultimo;
};

// The reader's complaints come out through concluir, so its result has to be returned, not the
// event alone.
Resultado<Evento> ler_evento(const json::Valor& v) {
  json::LeitorDeObjeto l(v, "struct Evento");
  Evento e;
  e.quando = l.campo<std::string>("quando");
  e.provedor = l.campo<std::string>("provedor");
  e.id = l.campo<std::uint32_t>("id");
  e.nivel = l.campo<std::uint32_t>("nivel");
  return l.concluir(std::move(e));
}

// Provider names must match exactly. The two WHEA classes split on the level and cannot overlap:
// level 2 is ErroDeHardware, level 3 is ErroCorrigido, and a level of 0 falls on the
// ErroDeHardware side.
bool da_classe(const Evento& e, ClasseDoEvento c) {
  constexpr std::string_view WHEA = "Microsoft-Windows-WHEA-Logger";
  switch (c) {
    case ClasseDoEvento::ReinicioDoDriver: return e.provedor == "Display" && e.id == 4101;
    case ClasseDoEvento::ErroDeHardware: return e.provedor == WHEA && e.nivel < 3;
    case ClasseDoEvento::ErroCorrigido: return e.provedor == WHEA && e.nivel >= 3;
  }
  // Reached only by a value outside the three enumerators.
  return false;
}

// The findings of the hardware and video events, one per class, in report order; `medido` names
// {prefixo} ("pelo menos " when the listing was cut), {vezes}, {dias} and {ultima} (the latest's date).
struct AchadoDaClasse {
  ClasseDoEvento classe;
  std::size_t minimo;  // events for the finding, at least one (the latest is dated)
  std::string_view id;
  std::string_view titulo;
  std::string_view medido;
  std::string_view conselho;
  Severity severidade;
  FixLocation local;
};
// The `medido` texts are formatted through fmt::runtime, so a misspelt placeholder compiles and
// throws when the finding is built. Leaving one out is fine, as the last entry does with {ultima}.
constexpr AchadoDaClasse ACHADOS_DAS_CLASSES[] = {
    {ClasseDoEvento::ReinicioDoDriver, 1, "driver_de_video_reiniciou", "O driver de vídeo caiu e foi reiniciado",
     "{prefixo}{vezes} vez(es) nos últimos {dias} dias; a última em {ultima}.",
     "É a tela preta de dois segundos no meio do jogo. As causas mais comuns: driver com defeito (reinstale o do "
     "fabricante do zero), overclock ou undervolt da placa, temperatura e fonte. Confira no Visualizador de "
     "Eventos: Sistema, origem Display, evento 4101.",
     Severity::Important, FixLocation::Software},
    {ClasseDoEvento::ErroDeHardware, 1, "erro_de_hardware_whea", "O Windows registrou erro de hardware",
     "{prefixo}{vezes} erro(s) do WHEA nos últimos {dias} dias; o último em {ultima}.",
     "Erro de hardware assim costuma ser processador ou memória instável: overclock, perfil XMP/EXPO que a máquina "
     "não segura, ou undervolt. Volte a BIOS ao padrão e veja se o erro some. Se continuar, é peça com defeito. "
     "Visualizador de Eventos: Sistema, origem WHEA-Logger.",
     Severity::Critical, FixLocation::Bios},
    {ClasseDoEvento::ErroCorrigido, 10, "erros_corrigidos_whea", "Muitos erros de hardware corrigidos",
     "{prefixo}{vezes} nos últimos {dias} dias.",
     "O hardware corrigiu sozinho, e nada travou por isso. Tantos assim costumam vir de memória ou processador no "
     "limite (XMP, overclock) ou do PCIe: vale conferir antes que vire erro de verdade.",
     Severity::Important, FixLocation::Bios},
};

// True when byte i is a UTF-8 continuation byte (10xxxxxx), meaning a cut before it would split a
// character. In "é" (C3 A9) a cut at 1 lands on A9, and A9 & C0 is 80. A cut at the very end of
// the text splits nothing.
bool corta_caractere(std::string_view t, std::size_t i) {
  return i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80;
}

// The id compared here must stay equal to the one do_esgotamento sets; otherwise the exhaustion
// finding loses its Memoria cause and Declarado confidence and is filed like the rest.
diagnostico::AchadoDaMaquina na_maquina(const AchadoDoExame& a) {
  const bool declarado = a.id == "windows_registrou_esgotamento";
  return achado_na_maquina(a, diagnostico::OrigemDoAchado::Esgotamento,
                           declarado ? diagnostico::CausaDoAchado::Memoria : diagnostico::CausaDoAchado::Indefinida,
                           declarado ? diagnostico::Confianca::Declarado : diagnostico::Confianca::Historico);
}

// Runs one query and parses it. A failed run and unparsable output both come back as errors with
// different texts, while a query that matched nothing is a success with an empty list.
template <class T>
Resultado<std::vector<T>> ler_registro(std::string_view script,
                                       Resultado<std::vector<T>> (*interpretar)(std::string_view)) {
  const auto saida = saida_do_registro(acesso::rodar_powershell(script, 120));
  if (!saida) return std::unexpected(saida.error());
  // Empty text is not valid JSON, so it must be answered before the interpreter sees it.
  if (saida->empty()) return std::vector<T>{};
  auto r = interpretar(*saida);
  if (!r) return std::unexpected("Registro de eventos em formato inesperado: " + r.error());
  return r;
}

// Needs a non-empty list, which the caller checks. Only the front event supplies the date, the
// figures and the processes; the others add to the count alone.
AchadoDoExame do_esgotamento(const std::vector<diagnostico::RawEsgotamento>& eventos) {
  const auto& e = eventos.front();
  std::vector<Culpado> culpados;
  if (e.processos)
    for (const auto& c : *e.processos) {
      // The size is already rounded to a tenth when it is tested, so a process under about 0.05 GB
      // is dropped: 50,000,000 bytes round to 0.0, while 60,000,000 round to 0.1 and stay.
      Culpado x{std::string(acesso::aparar_brancos(c.nome.value_or(""))), gigabytes_do_evento(c.bytes)};
      if (!x.nome.empty() && x.gb > 0.0) culpados.push_back(std::move(x));
    }
  // Largest first. Rounded sizes are compared, so 4.12 and 4.08 GB tie at 4.1 and keep the order
  // the event listed them in.
  std::stable_sort(culpados.begin(), culpados.end(), [](const Culpado& a, const Culpado& b) {
    return std::strong_order(a.gb, b.gb) == std::strong_ordering::greater;
  });
  std::string texto_dos_culpados;
  if (!culpados.empty()) {
    std::vector<std::string> partes;
    for (std::size_t i = 0; i < culpados.size() && i < 3; ++i)
      partes.push_back(fmt::format("{} com {} GB", culpados[i].nome, base::decimal_br(culpados[i].gb)));
    // The leading space separates this from the sentence before it; with no processes the whole
    // text stays empty and the measurement ends at its full stop.
    texto_dos_culpados = " Segurando memória no momento: " + base::juntar(partes, ", ") + ".";
  }
  const std::size_t n = eventos.size();
  AchadoDoExame a;
  a.id = "windows_registrou_esgotamento";
  a.title = "O Windows já registrou falta de memória nesta máquina";
  a.measured = fmt::format("{} nos últimos {} dias — o mais recente em {}, com {} GB comprometidos para {} GB "
                           "de memória física.{}",
                           n == 1 ? std::string("1 registro") : fmt::format("{} registros", n), DIAS,
                           diagnostico::formatar_quando_do_evento(e.when.value_or("")), base::decimal_br(gigabytes_do_evento(e.commit)),
                           base::decimal_br(gigabytes_do_evento(e.fisica)), texto_dos_culpados);
  a.advice =
      "Isto não é uma estimativa nossa: é o próprio Windows dizendo que ficou sem memória. Você pode conferir no "
      "Visualizador de Eventos, no registro do sistema, evento 2004. Quando isso acontece, tudo para junto esperando o "
      "disco — e nenhum ajuste de software cria memória. Rodar menos coisa ao mesmo tempo alivia; acrescentar um pente "
      "resolve.";
  a.severity = Severity::Critical;
  a.fix_location = FixLocation::Hardware;
  return a;
}

// Groups the hangs by trimmed, case-sensitive program name and gives no finding when no entry has
// a name.
std::optional<AchadoDoExame> dos_travamentos(const std::vector<diagnostico::RawTravamento>& brutos) {
  std::vector<ProgramaTravado> grupos;
  for (const auto& t : brutos) {
    const std::string programa(acesso::aparar_brancos(t.programa.value_or("")));
    if (programa.empty()) continue;
    auto g = std::find_if(grupos.begin(), grupos.end(), [&](const auto& x) { return x.programa == programa; });
    // Only the first hang of a program sets the date; later ones just raise the count.
    if (g == grupos.end())
      grupos.push_back({programa, 1, t.when.value_or("")});
    else
      ++g->vezes;
  }
  if (grupos.empty()) return std::nullopt;
  // Stable, so programs with equal counts keep their order of first appearance: hangs of A, B, B,
  // C come out as B (2), A, C.
  std::stable_sort(grupos.begin(), grupos.end(), [](const auto& a, const auto& b) { return a.vezes > b.vezes; });
  std::vector<std::string> partes;
  for (std::size_t i = 0; i < grupos.size() && i < 3; ++i) {
    const auto& g = grupos[i];
    const auto data = diagnostico::formatar_quando_do_evento(g.ultimo);
    partes.push_back(g.vezes == 1 ? fmt::format("{} em {}", g.programa, data)
                                  : fmt::format("{} ({}x, último em {})", g.programa, g.vezes, data));
  }
  AchadoDoExame a;
  a.id = "programas_travaram";
  a.title = "Programas que pararam de responder";
  a.measured = fmt::format("Nos últimos {} dias: {}.", DIAS, base::juntar(partes, "; "));
  a.advice =
      "Travar sozinho tem várias causas possíveis — falta de memória, disco lento, defeito do próprio programa. Se a "
      "data bater com a de um registro de falta de memória, a causa provável é essa.";
  a.severity = Severity::Important;
  a.fix_location = FixLocation::None;
  return a;
}

}  // namespace

// Tells a command that could not be run from one that ran and reported failure. Trimming also
// turns output made only of line breaks into empty text, which ler_registro takes as nothing
// matched.
Resultado<std::string> saida_do_registro(const Resultado<acesso::SaidaDoComando>& execucao) {
  if (!execucao) return std::unexpected("Não foi possível ler o registro de eventos: " + execucao.error());
  if (!execucao->sucesso)
    return std::unexpected(std::string("O registro de eventos do Windows não pôde ser lido nesta máquina."));
  return std::string(acesso::aparar_brancos(execucao->saida_padrao));
}

Resultado<std::vector<Evento>> interpretar_eventos(std::string_view saida) {
  return json::ler_texto<std::vector<Evento>>(
      saida, [](const json::Valor& v) { return json::ler_lista_com<Evento>(v, ler_evento); });
}

// 16,000,000,000 bytes are 14.901 GB, scaled to 149.01, rounded to 149 and returned as 14.9.
double gigabytes_do_evento(std::optional<double> bytes) {
  if (!bytes) return 0.0;
  return std::round(std::ldexp(*bytes, -30) * 10.0) / 10.0;
}

std::string data_curta_do_evento(std::string_view quando) {
  if (quando.size() < 16) return std::string(quando);
  // These are the edges of the three slices taken below: 5 to 7, 8 to 10 and 11 to 16. Position 16
  // may be the end of the text. The separators are not checked, so the caller must pass the
  // expected layout.
  for (std::size_t corte : {5, 7, 8, 10, 11, 16})
    if (corta_caractere(quando, corte)) return std::string(quando);
  return fmt::format("{}/{} às {}", quando.substr(8, 2), quando.substr(5, 2), quando.substr(11, 5));
}

// Comparing the text is enough because the fixed-width layout runs from year down to second.
// Events of the same second keep their order.
void ordenar_eventos_do_mais_recente(std::vector<const Evento*>& eventos) {
  std::stable_sort(eventos.begin(), eventos.end(), [](const Evento* a, const Evento* b) { return a->quando > b->quando; });
}

// Keeps the incoming order, so a sorted input leaves the latest event of the class at the front.
// The pointers still refer to the caller's events.
std::vector<const Evento*> separar_eventos_da_classe(const std::vector<const Evento*>& eventos, ClasseDoEvento classe) {
  std::vector<const Evento*> r;
  for (const Evento* e : eventos)
    if (da_classe(*e, classe)) r.push_back(e);
  return r;
}

LeituraDeEventos achados_de_esgotamento_e_travamento(
    const Resultado<std::vector<diagnostico::RawEsgotamento>>& esgotamentos,
    const Resultado<std::vector<diagnostico::RawTravamento>>& travamentos) {
  LeituraDeEventos l;
  // The error does not end the work: hang findings are still added below, so `erro` and `achados`
  // can both be filled.
  if (!esgotamentos) l.erro = esgotamentos.error();
  if (esgotamentos && !esgotamentos->empty()) l.achados.push_back(do_esgotamento(*esgotamentos));
  if (travamentos)
    if (auto a = dos_travamentos(*travamentos)) l.achados.push_back(std::move(*a));
  return l;
}

LeituraDeEventos ler_esgotamentos_e_travamentos() {
  const auto esgotamentos = ler_registro(scripts::ESGOTAMENTOS, diagnostico::interpretar_esgotamentos);
  const auto travamentos = ler_registro(scripts::TRAVAMENTOS, diagnostico::interpretar_travamentos);
  return achados_de_esgotamento_e_travamento(esgotamentos, travamentos);
}

// Stricter than the reading it uses: once the exhaustion log could not be read, the error is
// returned and hang findings are dropped with it.
diagnostico::SaidaDaVerificacao checar_esgotamento_e_travamentos() {
  const auto l = ler_esgotamentos_e_travamentos();
  if (l.erro) return std::unexpected(*l.erro);
  std::vector<diagnostico::AchadoDaMaquina> r;
  for (const auto& a : l.achados) r.push_back(na_maquina(a));
  return r;
}

diagnostico::SaidaDaVerificacao achados_de_hardware_e_video(const Resultado<std::vector<Evento>>& eventos) {
  if (!eventos) return std::unexpected(eventos.error());
  // Sorting pointers leaves the caller's list untouched; they are valid only while `eventos`
  // lives, and the findings copy the text they need.
  std::vector<const Evento*> ordem;
  for (const auto& e : *eventos) ordem.push_back(&e);
  ordenar_eventos_do_mais_recente(ordem);
  // The limit applies to the whole listing, not to one class, so once it is reached each class may
  // be missing events and gets the prefix.
  const std::string prefixo =
      eventos->size() >= static_cast<std::size_t>(scripts::LIMITE_DE_EVENTOS_DE_HARDWARE) ? "pelo menos " : "";
  std::vector<diagnostico::AchadoDaMaquina> r;
  for (const auto& a : ACHADOS_DAS_CLASSES) {
    const auto v = separar_eventos_da_classe(ordem, a.classe);
    // Nine corrected errors give no finding, ten give one. A minimum of at least one also
    // guarantees that v.front() below exists.
    if (v.size() < a.minimo) continue;
    std::string medido =
        fmt::format(fmt::runtime(a.medido), fmt::arg("prefixo", prefixo), fmt::arg("vezes", v.size()),
                    fmt::arg("dias", DIAS), fmt::arg("ultima", data_curta_do_evento(v.front()->quando)));
    r.push_back(na_maquina(
        {std::string(a.id), std::string(a.titulo), std::move(medido), std::string(a.conselho), a.severidade, a.local}));
  }
  return r;
}

diagnostico::SaidaDaVerificacao checar_erros_de_hardware_e_video() {
  return achados_de_hardware_e_video(ler_registro(scripts::ERROS_DE_HARDWARE_E_VIDEO, interpretar_eventos));
}

}  // namespace quelmo::relatorios
