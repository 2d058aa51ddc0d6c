#pragma once
// Whether the PC is ready for a match: monitors at their top rate, no hidden frame cap, nothing heavy
// in the background, memory to spare, automatic game mode on. Reads only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/json.hpp"

namespace quelmo::prova {

using ParDaProntidao = std::pair<std::string, double>;

struct MonitorAbaixo {
  std::uint32_t hz_atual = 0, hz_maximo = 0;
  std::string monitor;
  bool operator==(const MonitorAbaixo&) const = default;
};
struct LimitesEscondidos {
  std::uint64_t quantos = 0;
  bool operator==(const LimitesEscondidos&) const = default;
};
struct SegundoPlanoPesado {
  std::vector<ParDaProntidao> programas;  // share of the whole machine, 0.12 = 12 %
  bool operator==(const SegundoPlanoPesado&) const = default;
};
struct MemoriaApertada {
  double livre_mb = 0;
  std::optional<double> commit_pct;
  std::vector<ParDaProntidao> maiores;  // MiB
  bool operator==(const MemoriaApertada&) const = default;
};
struct ModoJogoDesligado {
  bool operator==(const ModoJogoDesligado&) const = default;
};
using ItemDeProntidao = std::variant<MonitorAbaixo, LimitesEscondidos, SegundoPlanoPesado, MemoriaApertada, ModoJogoDesligado>;

struct Prontidao {
  bool pronto = true;
  std::vector<ItemDeProntidao> itens;
  std::vector<std::string> conferido;
  bool operator==(const Prontidao&) const = default;
};

struct MonitorLido {
  std::string descricao;
  std::uint32_t hz_atual = 0;
  std::vector<std::uint32_t> hz_disponiveis;
};

struct LeiturasDaProntidao {
  std::vector<MonitorLido> monitores;
  std::uint64_t tetos = 0;
  std::vector<ParDaProntidao> cpu;         // per executable name, any order
  std::vector<ParDaProntidao> memoria_mb;  // per executable name, any order
  std::optional<std::string> jogo_em_jogo;  // the executable the game-session watcher follows
  std::uint64_t memoria_total_bytes = 0;
  double livre_mb = 0;
  std::optional<double> commit_pct;
  bool modo_jogo_automatico = false;
};

Prontidao julgar_prontidao(const LeiturasDaProntidao& l);
// Blocking: the monitor names, the cap scan and a 1 s processor sample. `modo_jogo`: the preference.
LeiturasDaProntidao ler_prontidao(const std::function<bool()>& modo_jogo);

json::JsonOrdenado prontidao_para_json(const Prontidao& p);

}  // namespace quelmo::prova
