// How long this PC took to start, in Windows' own numbers: the Diagnostics-Performance log (readable
// only when elevated) for the last boot and the programs that slowed it, the System log for how many
// recent starts were fast-startup boots.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "acesso/brancos.hpp"
#include "base/json.hpp"
#include "relatorios/levantamento.hpp"
#include "relatorios/saida_do_powershell.hpp"
#include "scripts/boot_ps.hpp"
#include "so/plataforma.hpp"

namespace quelmo::relatorios {
namespace {

using json::LeitorDeObjeto;
using json::Valor;

// The raw structs hold optional text; turning it into numbers is left to tipo_de_boot and
// milissegundos, so one odd value costs that value and not the whole list.
struct RawBootType {
  std::optional<std::string> BootType;
};
struct RawBoot {
  std::optional<std::string> BootTime, MainPathBootTime, BootPostBootTime;
};
struct RawCulprit {
  std::optional<std::string> Name, Path, TotalTime;
};

constexpr std::size_t MAXIMO_DE_PROGRAMAS = 12;
// Counted in characters, not bytes, so accented text is not cut short.
constexpr std::size_t MAXIMO_DE_CARACTERES_DO_EVENTO = 80;

// Objects only: the queries print one object per event.
template <class T, class F>
std::optional<std::vector<T>> ler_eventos(const std::optional<std::string>& saida, std::string_view nome, F&& campos) {
  if (!saida) return std::nullopt;
  return ler_json_da_saida<std::vector<T>>(*saida, [&](const Valor& v) {
    return json::ler_lista_com<T>(v, [&](const Valor& e) -> Resultado<T> {
      LeitorDeObjeto l(e, std::string(nome));
      l.recusar_forma_de_array();
      T t;
      campos(l, t);
      return l.concluir(std::move(t));
    });
  });
}

// Trimmed, a decimal float (fraction, exponent, inf, NaN), the fraction cut off; negative and NaN give
// 0, beyond 64 bits the largest value; anything else 0.
std::uint64_t milissegundos(const std::optional<std::string>& texto) {
  if (!texto) return 0;
  const std::string t(acesso::aparar_brancos(*texto));
  // strtod also accepts hexadecimal such as "0x10" and its "p" exponent, which are refused here.
  if (t.empty() || t.find_first_of("xXpP") != std::string::npos) return 0;
  char* fim = nullptr;
  const double v = std::strtod(t.c_str(), &fim);
  // The number must fill the whole text: "1200 ms" gives 0, not 1200.
  if (fim != t.c_str() + t.size()) return 0;
  if (std::isnan(v) || v <= 0) return 0;
  // This is 2^64. Converting a double that large to 64 bits is undefined, so the test has to come
  // before the cast.
  if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

// Digits with an optional '+', within 32 bits; only 0, 1 and 2 are boot types.
std::optional<std::uint8_t> tipo_de_boot(const std::optional<std::string>& texto) {
  if (!texto) return std::nullopt;
  std::string_view t = acesso::aparar_brancos(*texto);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  // Ten digits are enough for any 32-bit value and keep `n` from overflowing. Leading zeros count:
  // "0000000001" is 1, while the same with eleven digits is refused.
  if (t.empty() || t.size() > 10) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (n > 0xFFFFFFFFull || n > 2) return std::nullopt;
  return static_cast<std::uint8_t>(n);
}

// Keeps one entry per path, the slowest. Sorting by path and then by time, largest first, puts
// that entry at the head of its run: A 900, B 700, A 1200 becomes A 1200, B 700.
std::vector<ProgramaQueAtrasou> juntar_programas(std::vector<ProgramaQueAtrasou> p) {
  if (p.size() < 2) return p;
  std::stable_sort(p.begin(), p.end(), [](const auto& a, const auto& b) {
    if (a.caminho != b.caminho) return a.caminho < b.caminho;
    return a.total_ms > b.total_ms;
  });
  std::vector<ProgramaQueAtrasou> r;
  for (auto& x : p) {
    // Entries without a path are never merged, since an empty path does not show that two of them
    // are the same program.
    if (!r.empty() && !x.caminho.empty() && x.caminho == r.back().caminho) continue;
    r.push_back(std::move(x));
  }
  // The list is still in path order here; it must be sorted by time before the cut, or the cut
  // would drop slow programs instead of the fastest ones.
  std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.total_ms > b.total_ms; });
  if (r.size() > MAXIMO_DE_PROGRAMAS) r.resize(MAXIMO_DE_PROGRAMAS);
  return r;
}

// Length announced by the lead byte. A stray continuation byte counts as 1, so the result is never
// 0 and the caller's loop always advances.
std::size_t comprimento_utf8(unsigned char c) {
  if (c >= 0xF0) return 4;
  if (c >= 0xE0) return 3;
  if (c >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string limpar_texto_do_evento(std::string_view texto) {
  std::string r;
  std::size_t mantidos = 0;
  for (std::size_t i = 0; i < texto.size() && mantidos < MAXIMO_DE_CARACTERES_DO_EVENTO;) {
    const auto c = static_cast<unsigned char>(texto[i]);
    // Clamped so that a sequence broken off at the end of the text is not read past it. This is
    // also why n == 2 below guarantees that the byte at i + 1 exists.
    const std::size_t n = std::min(comprimento_utf8(c), texto.size() - i);
    const bool controle_c0 = c < 0x20 || c == 0x7F;
    // U+0080..U+009F are C2 80..C2 9F in UTF-8.
    const bool controle_c1 = n == 2 && c == 0xC2 && static_cast<unsigned char>(texto[i + 1]) <= 0x9F;
    if (!controle_c0 && !controle_c1) {
      r.append(texto.substr(i, n));
      ++mantidos;
    }
    i += n;
  }
  // Trimmed after the cut, so white space at the start uses up part of the 80 and the result can
  // be shorter.
  return std::string(acesso::aparar_brancos(r));
}

// Works only on the answers it is given and runs nothing. The boot types are read before the
// elevation test because the System log needs no elevation, so they are filled in even when the
// rest is not.
TempoDeInicializacao avaliar_inicializacao(bool elevado, const std::optional<std::string>& tipos,
                                           const std::optional<std::string>& medicoes,
                                           const std::optional<std::string>& programas) {
  TempoDeInicializacao t;
  if (auto lidos = ler_eventos<RawBootType>(tipos, "struct RawBootType",
                                            [](LeitorDeObjeto& l, RawBootType& r) {
                                              r.BootType = l.opcional<std::string>("BootType");
                                            }))
    for (const auto& e : *lidos)
      if (auto tipo = tipo_de_boot(e.BootType)) t.tipos.push_back(*tipo);

  if (!elevado) {
    t.nota = std::string(NOTA_DO_BOOT_SEM_ADMIN);
    return t;
  }
  if (auto lidos = ler_eventos<RawBoot>(medicoes, "struct RawBoot", [](LeitorDeObjeto& l, RawBoot& r) {
        r.BootTime = l.opcional<std::string>("BootTime");
        r.MainPathBootTime = l.opcional<std::string>("MainPathBootTime");
        r.BootPostBootTime = l.opcional<std::string>("BootPostBootTime");
      }))
    for (const auto& e : *lidos) {
      // The first event with a non-zero total becomes the measurement, so an unreadable or zero
      // one gives way to the next. The two partial times may still be 0.
      const std::uint64_t total = milissegundos(e.BootTime);
      if (total == 0) continue;
      t.ultima = MedicaoDeBoot{total, milissegundos(e.MainPathBootTime), milissegundos(e.BootPostBootTime)};
      break;
    }
  if (auto lidos = ler_eventos<RawCulprit>(programas, "struct RawCulprit", [](LeitorDeObjeto& l, RawCulprit& r) {
        r.Name = l.opcional<std::string>("Name");
        r.Path = l.opcional<std::string>("Path");
        r.TotalTime = l.opcional<std::string>("TotalTime");
      })) {
    std::vector<ProgramaQueAtrasou> p;
    for (const auto& e : *lidos) {
      const std::uint64_t total = milissegundos(e.TotalTime);
      std::string nome = limpar_texto_do_evento(e.Name.value_or(""));
      // An entry needs a time and a name left after cleaning; the path may be empty.
      if (total == 0 || nome.empty()) continue;
      p.push_back({std::move(nome), limpar_texto_do_evento(e.Path.value_or("")), total});
    }
    t.programas_lentos = juntar_programas(std::move(p));
  }
  // Depends on the measurement alone, so slow programs can be listed next to this note.
  if (!t.ultima) t.nota = std::string(NOTA_DO_BOOT_SEM_MEDICAO);
  return t;
}

TempoDeInicializacao examinar_inicializacao() {
  const auto e = so::sistema().elevado();
  // A failed elevation query counts as not elevated.
  const bool elevado = e && *e;
  const auto tipos = ler_saida_aparada_do_powershell(scripts::script_de_boot(scripts::CONSULTA_DOS_TIPOS_DE_BOOT));
  std::optional<std::string> medicoes, programas;
  // Without elevation these two runs are skipped; avaliar_inicializacao returns before it looks at
  // their answers.
  if (elevado) {
    medicoes = ler_saida_aparada_do_powershell(scripts::script_de_boot(scripts::CONSULTA_DAS_MEDICOES_DE_BOOT));
    programas = ler_saida_aparada_do_powershell(scripts::script_de_boot(scripts::CONSULTA_DOS_PROGRAMAS_LENTOS));
  }
  return avaliar_inicializacao(elevado, tipos, medicoes, programas);
}

}  // namespace quelmo::relatorios
