#pragma once
// The limits of this PC that no software change lifts: the monitor, memory, processor cores, video
// memory, Windows on a spinning disk, a notebook. What could not be read is named beside them, so
// that a missing limit is never taken for a clean reading. Blocking; never fails.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "acesso/sondas.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"

namespace quelmo::prova {

struct MonitorAbaixoDoMaximo {
  std::uint32_t atual = 0, maximo = 0;
  bool operator==(const MonitorAbaixoDoMaximo&) const = default;
};
struct MonitorLimitaATela {
  std::uint32_t hz = 0;
  bool operator==(const MonitorLimitaATela&) const = default;
};
struct PoucaMemoria {
  double gb = 0;
  bool operator==(const PoucaMemoria&) const = default;
};
struct PoucosNucleos {
  std::uint64_t nucleos = 0;
  bool operator==(const PoucosNucleos&) const = default;
};
struct PoucaMemoriaDeVideo {
  double gb = 0;
  bool operator==(const PoucaMemoriaDeVideo&) const = default;
};
struct VideoIntegrado {
  bool operator==(const VideoIntegrado&) const = default;
};
struct SistemaEmHd {
  bool operator==(const SistemaEmHd&) const = default;
};
struct Notebook {
  bool operator==(const Notebook&) const = default;
};
using Limitacao = std::variant<MonitorAbaixoDoMaximo, MonitorLimitaATela, PoucaMemoria, PoucosNucleos,
                               PoucaMemoriaDeVideo, VideoIntegrado, SistemaEmHd, Notebook>;

struct PerfilDoPc {
  std::vector<Limitacao> limitacoes;  // in rule order
  std::vector<std::string> nao_lido;  // "monitor", "memória", "processador", "memória de vídeo", "disco", "tipo de computador"
  bool operator==(const PerfilDoPc&) const = default;
};

// What the rules read, each source as it came back.
struct LeiturasDoPc {
  std::vector<acesso::MonitorAtivo> monitores;
  double memoria_gb = 0;  // 0: unread
  std::uint64_t processadores_logicos = 0;  // 0: unread
  std::optional<std::uint64_t> memoria_de_video_bytes;  // none: the adapter could not be read
  acesso::TipoDeDisco disco_do_sistema = acesso::TipoDeDisco::Desconhecido;
  std::optional<bool> tampa;  // none: the call failed
};

PerfilDoPc aplicar_regras_do_perfil(const LeiturasDoPc& l);
// Reads every source (the machine basics once per process, the rest afresh).
PerfilDoPc ler_limitacoes_do_pc();

json::JsonOrdenado perfil_para_json(const PerfilDoPc& p);

}  // namespace quelmo::prova

QUELMO_DESCRICAO(quelmo::prova::MonitorAbaixoDoMaximo) {
  static inline const auto campos = std::tuple{campo("atual", &R::atual), campo("maximo", &R::maximo)};
};
QUELMO_DESCRICAO(quelmo::prova::MonitorLimitaATela) {
  static inline const auto campos = std::tuple{campo("hz", &R::hz)};
};
QUELMO_DESCRICAO(quelmo::prova::PoucaMemoria) {
  static inline const auto campos = std::tuple{campo("gb", &R::gb)};
};
QUELMO_DESCRICAO(quelmo::prova::PoucosNucleos) {
  static inline const auto campos = std::tuple{campo("nucleos", &R::nucleos)};
};
QUELMO_DESCRICAO(quelmo::prova::PoucaMemoriaDeVideo) {
  static inline const auto campos = std::tuple{campo("gb", &R::gb)};
};
template <>
struct quelmo::json::Escrita<quelmo::prova::Limitacao> {
  static JsonOrdenado escrever(const quelmo::prova::Limitacao& l) {
    return json::escrever_etiquetado("tipo", l,
                                     {"MonitorAbaixoDoMaximo", "MonitorLimitaATela", "PoucaMemoria", "PoucosNucleos",
                                      "PoucaMemoriaDeVideo", "VideoIntegrado", "SistemaEmHd", "Notebook"});
  }
};
QUELMO_DESCRICAO(quelmo::prova::PerfilDoPc) {
  static inline const auto campos = std::tuple{campo("limitacoes", &R::limitacoes), campo("nao_lido", &R::nao_lido)};
};
