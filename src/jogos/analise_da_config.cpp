/*
 * Reads a game's graphics settings text, compares five costly settings with fixed limits and, on a
 * card with 6 GiB or less, lists those at or over their limit and sums them up in one finding.
 * avaliar_config_grafica_pesada supplies the file and the card's memory, analisar_config_grafica
 * does the judging on plain text, and analise_da_config_para_json turns the result into the page's
 * answer.
 */
#include "jogos/analise_da_config.hpp"

#include <fmt/core.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "acesso/sondas.hpp"
#include "base/textos.hpp"
#include "jogos/configuracoes_gta.hpp"
#include "so/plataforma.hpp"

namespace quelmo::jogos {
namespace {

// `chave` is the element looked up in the settings text, and `limiar` is the lowest value that
// counts as heavy: ShadowQuality 1 passes, 2 is listed. The views point at string literals, so
// they stay valid for the whole run.
struct LinhaCara {
  std::string_view chave;
  double limiar;
  std::string_view onde;
  std::string_view ganho;
};

// The names are the graphics settings' own (nome_do_ajuste_grafico).
constexpr std::array<LinhaCara, 5> CAROS = {{
    {"MSAA", 2, "Gráficos → MSAA → Desligado", "30% a 50%"},
    {"Tessellation", 1, "Gráficos Avançados → Tesselação → Desligada", "5% a 10%"},
    {"SSAO", 1, "Gráficos → Oclusão de ambiente → Desligada", "3% a 8%"},
    {"ShadowQuality", 2, "Gráficos → Qualidade das sombras → Normal", "5% a 15%"},
    {"ReflectionQuality", 2, "Gráficos → Qualidade dos reflexos → Normal", "5% a 12%"},
}};

// Mid-sentence: "suavização de serrilhado (MSAA)". Every name starts with an ASCII capital.
std::string no_meio_da_frase(std::string nome) {
  if (!nome.empty() && nome[0] >= 'A' && nome[0] <= 'Z') nome[0] = static_cast<char>(nome[0] - 'A' + 'a');
  return nome;
}

// The result is a view into `t` and lives no longer than its text. Text of blanks alone gives an
// empty view.
std::string_view aparar_ascii(std::string_view t) {
  constexpr std::string_view BRANCOS = " \t\r\n\v\f";
  const auto i = t.find_first_not_of(BRANCOS);
  if (i == std::string_view::npos) return {};
  return t.substr(i, t.find_last_not_of(BRANCOS) - i + 1);
}

// Drops the fraction, so 4.7 gives "4". The negated test also sends NaN to "0", and the upper
// limit keeps the cast in range, since converting a double that does not fit is undefined.
std::string inteiro_de(double v) {
  if (!(v > 0)) return "0";
  if (v >= 4294967295.0) return "4294967295";
  return std::to_string(static_cast<std::uint64_t>(v));
}

}  // namespace

// The return after the switch answers for a value outside the enumeration, which a cast could
// produce.
std::string_view serialize_severity(Severity s) {
  switch (s) {
    case Severity::Critical: return "Critical";
    case Severity::Important: return "Important";
    case Severity::Ok: return "Ok";
  }
  return "Ok";
}

std::string_view serialize_fix_location(FixLocation f) {
  switch (f) {
    case FixLocation::Software: return "Software";
    case FixLocation::Bios: return "Bios";
    case FixLocation::Hardware: return "Hardware";
    case FixLocation::None: return "None";
  }
  return "None";
}

std::optional<double> ler_numero_do_xml(std::string_view texto, std::string_view chave) {
  const auto v = ler_valor_xml(texto, chave);
  if (!v) return std::nullopt;
  // Copied because strtod needs a terminated string, which a view does not promise.
  const std::string t(aparar_ascii(*v));
  // Decimal only: no hexadecimal, infinity or NaN spellings a C parser would take.
  if (t.empty() || t.find_first_not_of("+-.0123456789eE") != std::string::npos) return std::nullopt;
  char* fim = nullptr;
  errno = 0;
  const double n = std::strtod(t.c_str(), &fim);
  // The character filter still lets through text such as "1-2", where strtod stops after the 1,
  // and "1e999", which overflows to infinity; both are refused here.
  if (fim != t.c_str() + t.size() || !std::isfinite(n)) return std::nullopt;
  return n;
}

std::string_view nome_do_nivel_grafico(double valor) {
  // NaN fails the comparison as well and ends as "desligado".
  const double n = valor > 0 ? std::floor(valor) : 0;
  if (n >= 3) return "muito alto";
  if (n >= 2) return "alto";
  if (n >= 1) return "normal";
  return "desligado";
}

// Appends to `a`, which should arrive with `caros` empty, because the finding is built whenever
// that list has entries. With 4 GiB, MSAA 4 and ShadowQuality 1, only MSAA is listed, as "4x".
void analisar_config_grafica(std::string_view texto, double memoria_gib, AnaliseDaConfig& a) {
  // Zero means the memory is unknown, and then nothing is judged.
  const bool pequena = memoria_gib > 0 && memoria_gib <= 6;
  if (!pequena) return;
  std::vector<std::string> medidos;
  std::vector<std::string> ondes;
  for (const auto& l : CAROS) {
    const auto n = ler_numero_do_xml(texto, l.chave);
    if (!n || *n < l.limiar) continue;
    // MSAA holds a number of samples, so it is shown as "4x"; the other settings hold levels and
    // are shown by name.
    std::string valor = l.chave == "MSAA" ? inteiro_de(*n) + "x" : std::string(nome_do_nivel_grafico(*n));
    std::string nome = nome_do_ajuste_grafico(l.chave);
    medidos.push_back(fmt::format("{} em {}", no_meio_da_frase(nome), valor));
    ondes.emplace_back(l.onde);
    // `valor` and `nome` are moved away here, so the measured sentence above has to be built
    // first.
    a.caros.push_back({std::string(l.chave), std::move(valor), std::string(l.onde), std::string(l.ganho), std::move(nome)});
  }
  if (a.caros.empty()) return;
  const auto juntar = [](const std::vector<std::string>& v, std::string_view sep) {
    std::string r;
    for (const auto& s : v) {
      if (!r.empty()) r += sep;
      r += s;
    }
    return r;
  };
  AchadoDaConfig f;
  f.id = "config_do_jogo_pesada";
  f.title = "O jogo está pedindo mais da placa do que ela tem";
  // nearbyint rounds halves to even in the default mode: 4.5 GiB is shown as 4 and 5.5 as 6.
  f.measured = fmt::format("Com {} GB de memória de vídeo, o jogo está com {}.", static_cast<long long>(std::nearbyint(memoria_gib)),
                           juntar(medidos, ", "));
  f.advice =
      "Isto pesa muito mais do que qualquer ajuste do Windows. Análises independentes medem entre 30% e 50% de quadros "
      "só na suavização de serrilhado — mais do que tudo que este programa consegue fazer no sistema, somado. O QUELMO "
      "consegue mudar isto para você, mostrando antes o que muda e guardando o arquivo para desfazer a qualquer "
      "momento. Se preferir fazer à mão, no menu do próprio jogo: " +
      juntar(ondes, "; ") + ".";
  f.severity = Severity::Critical;
  f.fix_location = FixLocation::Software;
  a.findings.push_back(std::move(f));
}

// When the card's memory cannot be read, the file and game are still reported, with no heavy
// settings.
AnaliseDaConfig avaliar_config_grafica_pesada() {
  AnaliseDaConfig a;
  const auto mb = acesso::memoria_dedicada_da_placa_mb();
  const double gib = mb ? static_cast<double>(*mb) / 1024.0 : 0.0;
  for (const auto& local : locais_da_config_grafica()) {
    auto t = so::arquivos().ler(local.caminho);
    // A file that is missing or not valid UTF-8 gives way to the next place. The first that passes
    // ends the search, even if nothing in it is heavy.
    if (!t || !base::utf8_valido(*t)) continue;
    a.arquivo = local.caminho;
    a.jogo = local.jogo;
    analisar_config_grafica(*t, gib, a);
    break;
  }
  return a;
}

Resultado<nlohmann::ordered_json> analise_da_config_para_json(const AnaliseDaConfig& a) {
  using J = nlohmann::ordered_json;
  // Checked up front because nlohmann's dump throws by default on a string that is not valid
  // UTF-8, and the path comes from the system.
  if (a.arquivo && !base::utf8_valido(*a.arquivo)) return falha(std::string("path contains invalid UTF-8 characters"));
  J j;
  // With no file found the key is still present, as null.
  j["arquivo"] = a.arquivo ? J(*a.arquivo) : J(nullptr);
  j["jogo"] = a.jogo;
  J caros = J::array();
  for (const auto& c : a.caros) caros.push_back(J{{"chave", c.chave}, {"valor", c.valor}, {"onde", c.onde}, {"ganho", c.ganho}, {"nome", c.nome}});
  j["caros"] = std::move(caros);
  J achados = J::array();
  for (const auto& f : a.findings)
    achados.push_back(J{{"id", f.id},
                        {"title", f.title},
                        {"measured", f.measured},
                        {"advice", f.advice},
                        {"severity", serialize_severity(f.severity)},
                        {"fix_location", serialize_fix_location(f.fix_location)}});
  j["findings"] = std::move(achados);
  return j;
}

}  // namespace quelmo::jogos
