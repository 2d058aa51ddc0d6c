/*
 * Stores the outcome of each stutter test in a JSON list and turns that list into notes on the
 * suspects of a later investigation. Writing holds the state lock while it loads, appends, trims
 * and saves, so the order on disk is oldest to newest. There are two ways to read:
 * ler_memoria_dos_testes reports an unreadable file and leaves it where it is, while
 * ler_testes_de_travada goes through carregar_memoria, which moves it aside and carries on with an
 * empty list. resumir_testes_anteriores relies on the stored order to find the latest test of a
 * process.
 */
#include "travadas/memoria.hpp"

#include <chrono>
#include <limits>

#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "base/json_opcional.hpp"
#include "base/registro.hpp"
#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::travadas {
namespace {

using json::JsonOrdenado;
using json::Valor;

// Whole Unix seconds, rounded down: 1,999,999,999 ns gives 1. A clock set before 1970 gives 0,
// because a negative value cast to unsigned would become a huge date.
std::uint64_t agora_unix() {
  const std::int64_t ns = so::relogio().utc_ns();
  return ns < 0 ? 0 : static_cast<std::uint64_t>(ns / 1'000'000'000);
}

// Through the keeper: a memory that does not read is set aside once under a free name
// (<stem>.ilegivel-<s>.json, an older copy never replaced), in the owner's words. One the system would
// not let us read is not known to be damaged: it stays, and nothing is written over it.
Resultado<MemoriaLida> carregar_memoria(const std::string& caminho) {
  base::ComoLerEstado como;
  como.nome_antes_da_extensao = true;
  como.anotar = [](const std::string&, bool) {};  // the owner tells it, with its own text
  auto lida = base::carregar_estado_como<std::vector<Registro>>(
      caminho, [](std::string_view texto) { return json::ler_texto<std::vector<Registro>>(texto); }, como);
  // `valor` is taken out in the Lido case alone. A missing file is a normal first run and gives an
  // empty list without a warning; a failed read is an error, so a caller that writes stops before
  // saving over the file.
  switch (lida.leitura.tipo) {
    case base::LeituraDeEstado::Tipo::Ausente: return MemoriaLida{};
    case base::LeituraDeEstado::Tipo::Lido: return MemoriaLida{std::move(*lida.valor), std::nullopt};
    case base::LeituraDeEstado::Tipo::FalhaDeLeitura:
      return std::unexpected(fmt::format("não consegui ler a memória dos testes de travada ({})", lida.leitura.motivo));
    case base::LeituraDeEstado::Tipo::Ilegivel: break;
  }
  const std::string ilegivel = fmt::format("a memória dos testes de travada está ilegível ({})", lida.leitura.motivo);
  // With no copy set aside, this must be an error and not an empty list: anotar_teste_de_travada
  // would otherwise save a one-entry list over the file that could not be kept.
  if (!lida.leitura.guardado_em)
    return std::unexpected(fmt::format("{}; e não consegui guardá-la à parte ({})", ilegivel,
                                       acesso::texto_do_erro_do_so(lida.leitura.codigo)));
  return MemoriaLida{{}, fmt::format("{}; a cópia foi guardada em {}", ilegivel, *lida.leitura.guardado_em)};
}

// The verdicts that block a repeat. Manter is a success, and Invalido and Continuar reached no
// conclusion, so a process with one of those as its latest result can be proposed again.
bool falhou_de_verdade(DecisaoDoTeste d) {
  return d == DecisaoDoTeste::SemMelhoriaQueImporta || d == DecisaoDoTeste::SemMelhoriaConfiavel ||
         d == DecisaoDoTeste::PiorouAsTravadas || d == DecisaoDoTeste::PiorouOFps;
}

}  // namespace

// A relative folder is refused because the file would then depend on the process's current
// directory.
std::optional<std::string> caminho_dos_testes_de_travada() {
  const std::string pasta = base::obter_pasta_de_dados();
  if (!base::e_absoluto_windows(pasta)) return std::nullopt;
  return base::juntar_caminho(pasta, "travadas_testadas.json");
}

Resultado<std::vector<Registro>> ler_memoria_dos_testes(const std::string& caminho) {
  auto t = base::ler_estado(caminho);
  switch (t.tipo) {
    case base::LeituraDeEstado::Tipo::Ausente: return std::vector<Registro>{};
    case base::LeituraDeEstado::Tipo::FalhaDeLeitura:
      return std::unexpected(fmt::format("não consegui ler a memória dos testes de travada ({})", t.motivo));
    case base::LeituraDeEstado::Tipo::Ilegivel: break;
    case base::LeituraDeEstado::Tipo::Lido: {
      auto l = json::ler_texto<std::vector<Registro>>(t.texto);
      if (l) return l;
      // The parser's message takes the place of the reason, so text that was read but does not
      // parse leaves through the same "ilegível" error as a file the reader itself rejected.
      t.motivo = std::move(l.error());
      break;
    }
  }
  return std::unexpected(fmt::format("a memória dos testes de travada está ilegível ({})", t.motivo));
}

// The set-aside warning is both logged here and returned in `aviso`, since the caller may want to
// show it to the user too.
Resultado<MemoriaLida> ler_testes_de_travada() {
  const auto caminho = caminho_dos_testes_de_travada();
  if (!caminho) return std::unexpected(std::string(SEM_PASTA_DE_DADOS));
  auto l = carregar_memoria(*caminho);
  if (l && l->aviso) base::anotar_no_log(base::NivelDoLog::Warn, "teste da travada: " + *l->aviso);
  return l;
}

std::string texto_da_memoria(const std::vector<Registro>& lista) { return json::escrever_json_indentado(json::escrever(lista)); }

// The new entry is built first; the lock then covers load, append and save together. If two
// writers loaded the same list outside it, the second save would drop the first one's entry.
Resultado<std::optional<std::string>> anotar_teste_de_travada(const JulgamentoDoTeste& j, const std::string& jogo,
                                                              const std::string& processo,
                                                              const std::optional<std::string>& driver,
                                                              const std::optional<std::string>& windows,
                                                              const std::string& caminho) {
  // The values are positional and must follow the field order of Registro. Several neighbours
  // share a type (jogo and processo, driver and windows), so a swap would still compile and be
  // stored under the wrong key.
  Registro novo{agora_unix(), jogo,           processo,          j.decisao,           j.razao,
                j.ic,         j.travadas_normal, j.minutos_normal, j.travadas_acalmado, j.minutos_acalmado,
                j.variacao_do_fps, std::string(VERSAO_DO_QUELMO), driver, windows};
  auto trava = base::trancar_estado(caminho);
  auto lida = carregar_memoria(caminho);
  if (!lida) return std::unexpected(std::move(lida.error()));
  std::vector<Registro> lista = std::move(lida->testes);
  lista.push_back(std::move(novo));
  // Drops from the front, where the oldest are: with 201 entries, end() - 200 is the second one
  // and a single entry goes. The size check must come first, as a shorter list has no element 200
  // places before its end.
  if (lista.size() > TESTES_GUARDADOS) lista.erase(lista.begin(), lista.end() - TESTES_GUARDADOS);
  if (auto w = base::salvar_estado(caminho, texto_da_memoria(lista)); !w)
    return std::unexpected("não gravei a memória dos testes: " + acesso::texto_do_erro_do_so(w.error()));
  return lida->aviso;
}

std::string data_do_teste(std::uint64_t quando) {
  // Checked before the cast to a signed type, where a larger value would turn negative.
  if (quando > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return "data desconhecida";
  const auto s = static_cast<std::int64_t>(quando);
  // The calendar reaches year 9999; beyond it (or where the offset would overflow) the date is unknown.
  constexpr std::int64_t LIMITE_S = 253402300799;  // 9999-12-31T23:59:59Z
  if (s > LIMITE_S) return "data desconhecida";
  const std::int64_t local = s + so::relogio().deslocamento_local_s(s * 1'000'000'000);
  // The local shift can cross either end of the range: an instant of 0 with an offset of -10800 s
  // falls before 1970 and has no date here.
  if (local < 0 || local > LIMITE_S) return "data desconhecida";
  // `local` is not negative at this point, so the integer division rounds down to the day: 90000 /
  // 86400 is day 1, written 02/01/1970.
  const std::chrono::sys_days dia{std::chrono::days{local / 86400}};
  const std::chrono::year_month_day ymd{dia};
  return fmt::format("{:02}/{:02}/{:04}", static_cast<unsigned>(ymd.day()), static_cast<unsigned>(ymd.month()),
                     static_cast<int>(ymd.year()));
}

// Changes the entries in place: `ja_testado` gets a sentence for a process with an earlier test,
// and `teste` is replaced only when the latest result forbids a repeat. It has to run before the
// caller picks a test to offer.
void resumir_testes_anteriores(std::vector<AvaliacaoDeHipotese>& avaliacoes, const std::string& jogo,
                               const std::vector<Registro>& testes, const std::optional<std::string>& driver,
                               const std::optional<std::string>& windows) {
  for (auto& a : avaliacoes) {
    if (a.hipotese.tipo != TipoDeHipotese::Processo) continue;
    const Registro* achado = nullptr;
    // Walks from the newest entry back, so the latest test of this process in this game decides.
    // An old failure followed by a Manter no longer blocks anything. The game key must match
    // exactly, the process name apart from ASCII case.
    for (auto it = testes.rbegin(); it != testes.rend(); ++it)
      if (it->jogo == jogo && base::iguais_sem_caixa_ascii(it->processo, a.hipotese.nome)) {
        achado = &*it;
        break;
      }
    if (!achado) continue;
    std::string frase;
    switch (achado->decisao) {
      case DecisaoDoTeste::Manter:
        // The ratio becomes a signed change: 0.6 is written -40%. A record without a ratio shows
        // +0%.
        frase = fmt::format("acalmar diminuiu as travadas ({:+.0f}%)", achado->razao ? (*achado->razao - 1) * 100 : 0.0);
        break;
      case DecisaoDoTeste::SemMelhoriaQueImporta: frase = "melhoria pequena demais para manter"; break;
      case DecisaoDoTeste::SemMelhoriaConfiavel: frase = "sem melhoria confiável"; break;
      case DecisaoDoTeste::PiorouAsTravadas: frase = "o jogo travou mais"; break;
      case DecisaoDoTeste::PiorouOFps: frase = "o FPS caiu"; break;
      case DecisaoDoTeste::Invalido:
      case DecisaoDoTeste::Continuar: frase = "o teste não chegou a valer"; break;
    }
    a.ja_testado = fmt::format("Testado em {}: {}.", data_do_teste(achado->quando), frase);
    // The optionals are compared whole, so a driver unknown both then and now counts as unchanged.
    // Once the type is Recomendacao, the investigation does not offer the test and
    // rodar_teste_da_travada refuses it.
    if (falhou_de_verdade(achado->decisao) && achado->driver == driver && achado->windows == windows &&
        a.teste.tipo == TesteProposto::Tipo::AcalmarProcesso)
      a.teste = {TesteProposto::Tipo::Recomendacao,
                 fmt::format("Já testamos acalmar o {} nesta máquina e não resolveu: o QUELMO não repete o teste até o "
                             "driver de vídeo ou o Windows mudar. A associação existe, mas a causa deve ser outra coisa "
                             "que acontece junto.",
                             a.hipotese.nome)};
  }
}

}  // namespace quelmo::travadas

// These keys are the format on disk, used for both reading and writing, so renaming one changes
// how existing files are read. The doubles pass through finito_ou_nulo because JSON has no way to
// write NaN or infinity.
QUELMO_DESCRICAO(quelmo::travadas::Registro) {
  static inline const auto campos = std::tuple{
      campo("quando", &R::quando),
      campo("jogo", &R::jogo),
      campo("processo", &R::processo),
      campo("decisao", &R::decisao),
      campo("razao", &R::razao).com(&Leitura<double>::ler, json::finito_ou_nulo),
      campo("ic", &R::ic).com(&travadas::ler_intervalo, &travadas::intervalo_finito),
      campo("travadas_normal", &R::travadas_normal),
      campo("minutos_normal", &R::minutos_normal).com(&Leitura<double>::ler, json::finito_ou_nulo),
      campo("travadas_acalmado", &R::travadas_acalmado),
      campo("minutos_acalmado", &R::minutos_acalmado).com(&Leitura<double>::ler, json::finito_ou_nulo),
      campo("variacao_do_fps", &R::variacao_do_fps).com(&Leitura<double>::ler, json::finito_ou_nulo),
      campo("versao_do_quelmo", &R::versao_do_quelmo),
      campo("driver", &R::driver),
      campo("windows", &R::windows),
  };
};

namespace quelmo::json {
Resultado<travadas::Registro> Leitura<travadas::Registro>::ler(const Valor& v) { return ler_descrito<travadas::Registro>(v); }
JsonOrdenado Escrita<travadas::Registro>::escrever(const travadas::Registro& r) { return escrever_descrito(r); }
}  // namespace quelmo::json
