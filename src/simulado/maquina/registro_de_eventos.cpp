// The System event log and the Get-WinEvent query of the stability watch: the XPath filter's rows,
// the last 32 days of the machine's clock, newest first, at most 500, "[]" when none match.
#include "simulado/maquina/registro_de_eventos.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "scripts/estabilidade_ps.hpp"
#include "scripts/eventos_ps.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/maquina/maquina.hpp"
#include "so/tempo.hpp"

namespace quelmo::so::simulado {
namespace {

// One lock for the files of every machine in the process. It is held from the read to the write of
// an append, so two threads adding events at once both keep theirs.
std::mutex trava_do_registro_de_eventos;

std::string caminho_do_registro_de_eventos(Maquina& m) { return m.pasta() + "/eventos-do-sistema.json"; }

// A missing file reads as an empty log, so a machine without events needs no file. The callers
// hold trava_do_registro_de_eventos.
std::vector<EventoDoSistema> eventos_do_arquivo(const std::string& caminho) {
  std::vector<EventoDoSistema> r;
  std::ifstream f(caminho, std::ios::binary);
  if (!f) return r;
  std::stringstream ss;
  ss << f.rdbuf();
  try {
    for (const auto& j : nlohmann::json::parse(ss.str())) {
      // These four fields are required: at() throws when one is absent, which ends the whole
      // reading in the catch below.
      EventoDoSistema e{j.at("provedor").get<std::string>(), j.at("id").get<std::uint32_t>(),
                        j.at("nivel").get<std::uint32_t>(), j.at("instante").get<std::int64_t>()};
      // The writer leaves the log's name out for "System", so the default here restores it.
      e.registro = j.value("registro", std::string("System"));
      if (auto d = j.find("dados"); d != j.end())
        for (const auto& [k, v] : d->items()) e.dados.emplace_back(k, v.get<std::string>());
      // Each process is a pair in an array, ["jogo.exe", 1500000000], name first and bytes second.
      if (auto p = j.find("processos"); p != j.end())
        for (const auto& x : *p) e.processos.emplace_back(x.at(0).get<std::string>(), x.at(1).get<double>());
      r.push_back(std::move(e));
    }
  } catch (const std::exception&) {
    // The entries read before the failure go too: a caller gets the whole log or an empty one, not
    // a part of it.
    r.clear();
  }
  return r;
}

// Rewrites the whole list through a temporary file; false means the file at `caminho` was not
// replaced.
bool gravar_eventos_no_arquivo(const std::string& caminho, const std::vector<EventoDoSistema>& eventos) {
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  for (const auto& e : eventos) {
    nlohmann::ordered_json j = {{"provedor", e.provedor}, {"id", e.id}, {"nivel", e.nivel}, {"instante", e.instante}};
    if (e.registro != "System") j["registro"] = e.registro;
    if (!e.dados.empty()) {
      j["dados"] = nlohmann::ordered_json::object();
      // A name that appears twice in `dados` keeps its last value, since the names become keys of
      // one object.
      for (const auto& [k, v] : e.dados) j["dados"][k] = v;
    }
    if (!e.processos.empty()) {
      j["processos"] = nlohmann::ordered_json::array();
      for (const auto& [n, b] : e.processos) j["processos"].push_back({n, b});
    }
    lista.push_back(std::move(j));
  }
  // The pid keeps two processes over the same folder from writing into one temporary file.
  const std::string temporario = fmt::format("{}.{}.tmp", caminho, ::getpid());
  {
    std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << lista.dump(1);
    // Checked before the rename, so a full disk leaves the previous log in place instead of a cut
    // one.
    if (!f.flush()) return false;
  }
  // Both names are in the same folder, so the rename replaces the log in one step and a reader
  // opens either the old file or the new one.
  return std::rename(temporario.c_str(), caminho.c_str()) == 0;
}

// The filter of the query, row by row.
bool passa_no_filtro(const EventoDoSistema& e) {
  if (e.registro != "System") return false;
  if (e.provedor == "Microsoft-Windows-Kernel-Power") return e.id == 41;
  // The bug check entry is accepted under either provider name.
  if (e.provedor == "Microsoft-Windows-WER-SystemErrorReporting" || e.provedor == "BugCheck") return e.id == 1001;
  if (e.provedor == "Display") return e.id == 4101;
  // Here the level decides and not the id: a hardware error of level 1 or 2 passes, a level 3
  // warning does not.
  if (e.provedor == "Microsoft-Windows-WHEA-Logger") return e.nivel == 1 || e.nivel == 2;
  return false;
}

// Answers with UTC times, unlike the diagnosis queries below. The call's own arguments are not
// read: window and maximum come from the constants declared with the scripts.
std::uint32_t eventos_de_estabilidade(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const std::int64_t agora = m.agora_utc_ns() / 1'000'000'000;
  std::vector<EventoDoSistema> achados;
  {
    std::lock_guard g(trava_do_registro_de_eventos);
    achados = eventos_do_arquivo(caminho_do_registro_de_eventos(m));
  }
  // An entry later than the machine's clock is dropped as well, which matters when the clock has
  // been set back. One exactly as old as the window stays.
  std::erase_if(achados, [&](const EventoDoSistema& e) {
    return !passa_no_filtro(e) || e.instante > agora || agora - e.instante > partida::scripts::JANELA_DOS_EVENTOS_S;
  });
  // Cut only after the filter, or unrelated entries would use up the maximum.
  mais_novos_primeiro(achados, partida::scripts::MAXIMO_DE_EVENTOS);
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  for (const auto& e : achados)
    lista.push_back({{"quando", em_formato_s(e.instante)}, {"provedor", e.provedor}, {"id", e.id}, {"nivel", e.nivel}});
  saida.escrever_texto(lista.dump() + "\r\n");
  return 0;
}

// The diagnosis's three queries: 30 days of the machine clock, newest first, cut at -MaxEvents, times
// in local time as TimeCreated.ToString('s') writes them.
constexpr std::int64_t TRINTA_DIAS_S = 2592000;

// Shared by the three queries below. `passa` is a plain function pointer, so the lambdas given to
// it cannot capture. The lock is released before returning, and callers work on their own copy.
std::vector<EventoDoSistema> do_registro(Maquina& m, std::string_view registro, std::size_t maximo,
                                         bool (*passa)(const EventoDoSistema&)) {
  const std::int64_t agora = m.agora_utc_ns() / 1'000'000'000;
  std::vector<EventoDoSistema> r;
  {
    std::lock_guard g(trava_do_registro_de_eventos);
    r = eventos_do_arquivo(caminho_do_registro_de_eventos(m));
  }
  // 30 × 86400 = 2592000, so an entry 2592000 s old stays and one of 2592001 s goes.
  std::erase_if(r, [&](const EventoDoSistema& e) {
    return e.registro != registro || !passa(e) || e.instante > agora || agora - e.instante > TRINTA_DIAS_S;
  });
  mais_novos_primeiro(r, maximo);
  return r;
}

// Shifts the instant by the machine's offset and formats the result as if it were UTC: with an
// offset of -10800, 13:02:03 UTC is written as 10:02:03.
std::string em_hora_local(Maquina& m, std::int64_t instante) {
  const auto deslocamento = m.consultar([](const EstadoDaMaquina& e) { return e.deslocamento_utc_s; });
  return em_formato_s(instante + deslocamento);
}

// An absent name and a text that does not start with a number both give 0, so the answer holds a
// number in either case.
double dado_em_numero(const EventoDoSistema& e, std::string_view nome) {
  for (const auto& [k, v] : e.dados)
    if (k == nome) return std::strtod(v.c_str(), nullptr);
  return 0;
}

// Unlike dado_em_numero, tells an absent name (nullopt) from one with an empty value.
std::optional<std::string> dado(const EventoDoSistema& e, std::string_view nome) {
  for (const auto& [k, v] : e.dados)
    if (k == nome) return v;
  return std::nullopt;
}

std::uint32_t esgotamentos_de_memoria(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  for (const auto& e : do_registro(m, "System", 30, [](const EventoDoSistema& e) {
         return e.provedor == "Microsoft-Windows-Resource-Exhaustion-Detector" && e.id == 2004;
       })) {
    nlohmann::ordered_json processos = nlohmann::ordered_json::array();
    for (const auto& [n, b] : e.processos) processos.push_back({{"nome", n}, {"bytes", b}});
    lista.push_back({{"when", em_hora_local(m, e.instante)},
                     {"commit", dado_em_numero(e, "SystemCommitCharge")},
                     {"limite", dado_em_numero(e, "SystemCommitLimit")},
                     {"fisica", dado_em_numero(e, "PhysicalMemorySize")},
                     {"processos", std::move(processos)}});
  }
  saida.escrever_texto(lista.dump() + "\r\n");
  return 0;
}

std::uint32_t programas_travados(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  for (const auto& e : do_registro(m, "Application", 40,
                                   [](const EventoDoSistema& e) { return e.provedor == "Application Hang" && e.id == 1002; })) {
    const auto programa = dado(e, "AppName");
    // A hang without AppName is still listed, with null as its program. Both arms are made json
    // because the conditional needs one common type.
    lista.push_back({{"when", em_hora_local(m, e.instante)},
                     {"programa", programa ? nlohmann::ordered_json(*programa) : nlohmann::ordered_json(nullptr)}});
  }
  saida.escrever_texto(lista.dump() + "\r\n");
  return 0;
}

std::uint32_t erros_de_hardware_e_video(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  // Hardware entries pass at every level here, warnings included, so this query can list entries
  // that passa_no_filtro turns away.
  for (const auto& e : do_registro(m, "System", 2000, [](const EventoDoSistema& e) {
         return (e.provedor == "Display" && e.id == 4101) || e.provedor == "Microsoft-Windows-WHEA-Logger";
       }))
    lista.push_back({{"quando", em_hora_local(m, e.instante)}, {"provedor", e.provedor}, {"id", e.id}, {"nivel", e.nivel}});
  saida.escrever_texto(lista.dump() + "\r\n");
  return 0;
}

}  // namespace

// Takes the lock itself, and the mutex is not recursive: calling this with it held would block.
// The entries come in file order, whatever their log or age.
std::vector<EventoDoSistema> ler_eventos_do_sistema(Maquina& maquina) {
  std::lock_guard g(trava_do_registro_de_eventos);
  return eventos_do_arquivo(caminho_do_registro_de_eventos(maquina));
}

// The sort is stable, so entries of the same second keep their file order: instants 5, 9, 9 cut at
// 2 leave the two 9s, the first written still first.
void mais_novos_primeiro(std::vector<EventoDoSistema>& eventos, std::size_t maximo) {
  std::stable_sort(eventos.begin(), eventos.end(),
                   [](const EventoDoSistema& a, const EventoDoSistema& b) { return a.instante > b.instante; });
  if (eventos.size() > maximo) eventos.resize(maximo);
}

// The seconds are multiplied up to nanoseconds in 64 bits, which holds for instants up to the year
// 2262.
std::string em_formato_s(std::int64_t instante) {
  const base::DataHora d = base::data_hora_de(instante * 1'000'000'000, 0);
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", d.ano, d.mes, d.dia, d.hora, d.minuto, d.segundo);
}

// Adds at the end without looking at `instante`; the queries sort for themselves. Any failure to
// write comes back as ERRO_ACESSO_NEGADO, whatever its cause.
ResultadoDoSo<void> acrescentar_evento_do_sistema(Maquina& maquina, const EventoDoSistema& evento) {
  std::lock_guard g(trava_do_registro_de_eventos);
  const std::string caminho = caminho_do_registro_de_eventos(maquina);
  auto eventos = eventos_do_arquivo(caminho);
  eventos.push_back(evento);
  if (!gravar_eventos_no_arquivo(caminho, eventos)) return std::unexpected(ERRO_ACESSO_NEGADO);
  return {};
}

// The entry is stamped with the machine's clock at the call, so the clock must already show the
// time of the restart. Id 41 in the default "System" log passes passa_no_filtro, so the stability
// query finds it.
ResultadoDoSo<void> anotar_desligamento_sujo(Maquina& maquina) {
  return acrescentar_evento_do_sistema(maquina,
                                       {"Microsoft-Windows-Kernel-Power", 41, 1, maquina.agora_utc_ns() / 1'000'000'000});
}

// The answering functions are local to this source, so registering them here, each with its
// script's id and text, is what makes them reachable. It must happen before a program runs one of
// these scripts.
void registrar_substitutos_do_registro_de_eventos() {
  namespace s = partida::scripts;
  registrar_script(std::string(s::ID_EVENTOS_DE_ESTABILIDADE), std::string(s::EVENTOS_DE_ESTABILIDADE),
                   eventos_de_estabilidade);
  namespace r = relatorios::scripts;
  registrar_script(std::string(r::ID_ESGOTAMENTOS), std::string(r::ESGOTAMENTOS), esgotamentos_de_memoria);
  registrar_script(std::string(r::ID_TRAVAMENTOS), std::string(r::TRAVAMENTOS), programas_travados);
  registrar_script(std::string(r::ID_ERROS_DE_HARDWARE_E_VIDEO), std::string(r::ERROS_DE_HARDWARE_E_VIDEO),
                   erros_de_hardware_e_video);
}

}  // namespace quelmo::so::simulado
