// The System event log and the Get-WinEvent query of the stability watch: the XPath filter's rows,
// the last 32 days of the machine's clock, newest first, at most 500, "[]" when none match.
#include "so/simulado/registro_de_eventos.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "partida/scripts_da_estabilidade.hpp"
#include "so/simulado/ferramentas.hpp"
#include "so/simulado/maquina.hpp"

namespace quelmo::so::simulado {
namespace {

// Guards the event file within this process, whichever machine it belongs to. It is not recursive,
// and the file helpers below do not take it: their callers must hold it.
std::mutex trava_do_registro_de_eventos;

std::string caminho_do_registro_de_eventos(Maquina& m) { return m.pasta() + "/eventos-do-sistema.json"; }

std::vector<EventoDoSistema> eventos_do_arquivo(const std::string& caminho) {
  std::vector<EventoDoSistema> r;
  std::ifstream f(caminho, std::ios::binary);
  // No file yet means no events, not an error.
  if (!f) return r;
  std::stringstream ss;
  ss << f.rdbuf();
  try {
    for (const auto& j : nlohmann::json::parse(ss.str()))
      r.push_back({j.at("provedor").get<std::string>(), j.at("id").get<std::uint32_t>(), j.at("nivel").get<std::uint32_t>(),
                   j.at("instante").get<std::int64_t>()});
  } catch (const std::exception&) {
    // Drops the rows read before the error, so a damaged file gives an empty list and never a
    // partial one.
    r.clear();
  }
  return r;
}

bool gravar_eventos_no_arquivo(const std::string& caminho, const std::vector<EventoDoSistema>& eventos) {
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  for (const auto& e : eventos)
    lista.push_back({{"provedor", e.provedor}, {"id", e.id}, {"nivel", e.nivel}, {"instante", e.instante}});
  // The list is written beside the real file and then renamed over it, so a reader finds the old
  // contents or the new, never half of them. The process id keeps two processes from sharing a
  // temporary file.
  const std::string temporario = fmt::format("{}.{}.tmp", caminho, ::getpid());
  {
    std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << lista.dump(1);
    // Flushed by hand so that a write error is seen here; the stream's destructor would swallow
    // it. The block closes the file before the rename.
    if (!f.flush()) return false;
  }
  return std::rename(temporario.c_str(), caminho.c_str()) == 0;
}

// The filter of the query, row by row.
bool passa_no_filtro(const EventoDoSistema& e) {
  if (e.provedor == "Microsoft-Windows-Kernel-Power") return e.id == 41;
  if (e.provedor == "Microsoft-Windows-WER-SystemErrorReporting" || e.provedor == "BugCheck") return e.id == 1001;
  if (e.provedor == "Display") return e.id == 4101;
  // The one provider chosen by level instead of by id.
  if (e.provedor == "Microsoft-Windows-WHEA-Logger") return e.nivel == 1 || e.nivel == 2;
  return false;
}

// Instant 0 gives 1970-01-01T00:00:00. The fixed widths make text order match time order, and no
// zone suffix is written.
std::string em_utc_sortavel(std::int64_t instante) {
  const std::time_t t = static_cast<std::time_t>(instante);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min, tm.tm_sec);
}

std::uint32_t eventos_de_estabilidade(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const std::int64_t agora = m.agora_utc_ns() / 1'000'000'000;
  std::vector<EventoDoSistema> achados;
  {
    // Held only for the read; the filtering works on a private copy.
    std::lock_guard g(trava_do_registro_de_eventos);
    achados = eventos_do_arquivo(caminho_do_registro_de_eventos(m));
  }
  // Events later than the machine's clock are dropped as well, which matters once that clock is
  // set back. An event exactly as old as the window is kept.
  std::erase_if(achados, [&](const EventoDoSistema& e) {
    return !passa_no_filtro(e) || e.instante > agora || agora - e.instante > partida::scripts::JANELA_DOS_EVENTOS_S;
  });
  // Stable, so events of the same second stay in file order. It must run before the cut below,
  // which would otherwise drop newer events.
  std::stable_sort(achados.begin(), achados.end(),
                   [](const EventoDoSistema& a, const EventoDoSistema& b) { return a.instante > b.instante; });
  if (achados.size() > partida::scripts::MAXIMO_DE_EVENTOS) achados.resize(partida::scripts::MAXIMO_DE_EVENTOS);
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  for (const auto& e : achados)
    lista.push_back({{"quando", em_utc_sortavel(e.instante)}, {"provedor", e.provedor}, {"id", e.id}, {"nivel", e.nivel}});
  saida.escrever_texto(lista.dump() + "\r\n");
  return 0;
}

}  // namespace

// Gives the whole list in the order of the file, without the query's filter, window or maximum.
std::vector<EventoDoSistema> ler_eventos_do_sistema(Maquina& maquina) {
  std::lock_guard g(trava_do_registro_de_eventos);
  return eventos_do_arquivo(caminho_do_registro_de_eventos(maquina));
}

ResultadoDoSo<void> acrescentar_evento_do_sistema(Maquina& maquina, const EventoDoSistema& evento) {
  // Held from the read to the rename; otherwise two appends could start from the same list and one
  // event would be lost.
  std::lock_guard g(trava_do_registro_de_eventos);
  const std::string caminho = caminho_do_registro_de_eventos(maquina);
  auto eventos = eventos_do_arquivo(caminho);
  eventos.push_back(evento);
  // Whatever stopped the write, the caller gets this one code.
  if (!gravar_eventos_no_arquivo(caminho, eventos)) return std::unexpected(ERRO_ACESSO_NEGADO);
  return {};
}

// Takes no lock itself, since the append does. Its provider and id pass the query's filter, so the
// next query reports the event while it is inside the window.
ResultadoDoSo<void> anotar_desligamento_sujo(Maquina& maquina) {
  return acrescentar_evento_do_sistema(maquina,
                                       {"Microsoft-Windows-Kernel-Power", 41, 1, maquina.agora_utc_ns() / 1'000'000'000});
}

void registrar_substitutos_do_registro_de_eventos() {
  namespace s = partida::scripts;
  // Ties the handler to the script's id and text, both taken from the shared constants so that
  // they match the caller's.
  registrar_script(std::string(s::ID_EVENTOS_DE_ESTABILIDADE), std::string(s::EVENTOS_DE_ESTABILIDADE),
                   eventos_de_estabilidade);
}

}  // namespace quelmo::so::simulado
