#pragma once
// Taking a baseline: one snapshot, or the situation's protocol of repeated snapshots (the first one
// thrown away under load) summarised with a 95% margin per metric.
#include <cstdint>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "monitor/retratos.hpp"
#include "monitor/servicos_do_retrato.hpp"

namespace quelmo::monitor {

struct Protocolo {
  std::uint64_t repeticoes = 0;
  std::uint64_t segundos_por_repeticao = 0;  // pause after each run but the last
  bool descarta_primeira = false;
  bool operator==(const Protocolo&) const = default;
};

Protocolo protocolo_para(PerfilDeCarga p);
std::uint64_t execucoes_do_protocolo(const Protocolo& p);
// {"protocolo":{…},"execucoes":n,"duracao_estimada_s":n}
json::JsonOrdenado protocolo_do_perfil_para_json(PerfilDeCarga p);

// Stores the baseline; the history is saved after it, and its failure only goes to standard error.
Resultado<Baseline> capturar_baseline(PerfilDeCarga perfil, const ServicosDoRetrato& s);
Resultado<Baseline> capturar_baseline_repetido(PerfilDeCarga perfil, const ServicosDoRetrato& s);

}  // namespace quelmo::monitor
