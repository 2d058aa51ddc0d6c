#pragma once
// Stored snapshots of the machine ("retratos", baselines.json): at most one per measuring situation,
// each with the machine's identity at that moment and, for a repeated capture, every metric's 95%
// margin. The identity is what tells a later comparison whether the machine itself changed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "medicao/estatistica.hpp"
#include "medicao/telemetria.hpp"

namespace quelmo::monitor {

// Declaration order is the stored file's order.
enum class PerfilDeCarga : std::uint8_t { Ocioso, AreaDeTrabalho, Cpu, Gpu, Jogo, Disco };
inline constexpr std::size_t PERFIS_DE_CARGA = 6;
std::string_view nome_do_perfil(PerfilDeCarga p);    // "AreaDeTrabalho"
std::string_view rotulo_do_perfil(PerfilDeCarga p);  // "área de trabalho"

struct Identidade {
  std::string cpu;
  std::string gpu;
  std::uint64_t nucleos_logicos = 0;
  double ram_gb = 0;  // one decimal
  std::uint32_t windows_build = 0;
  std::optional<std::string> plano_de_energia;
  std::uint64_t mudancas_aplicadas = 0;
  bool operator==(const Identidade&) const = default;
};

struct Baseline {
  std::uint32_t schema_version = 1;
  std::uint64_t quando = 0;
  PerfilDeCarga perfil = PerfilDeCarga::Ocioso;
  Identidade identidade;
  medicao::Telemetry telemetria;
  std::vector<medicao::repeticoes::Resumo> incerteza;  // ascending key order; empty for one snapshot
  bool operator==(const Baseline&) const = default;
};

// The compact bytes of one baseline.
std::string baseline_em_json(const Baseline& b);

// %APPDATA%\brevane\baselines.json, else under HOME, else under ".". Creates nothing.
std::string caminho_dos_baselines();

// The stored list in file order. A left-over pending file is set aside first (see
// arquivo_com_pendente.hpp); the interrupted-save text only when it cannot be.
Resultado<std::vector<Baseline>> carregar_baselines();
// Replaces the baseline of the same situation and saves the file. A file that does not parse is set
// aside once and the save starts from an empty list; a record of another format refuses and the
// file is left byte for byte as it was.
Resultado<void> guardar_baseline(const Baseline& novo);

// The machine now; `mudancas` is the number of applied changes. Never fails.
Identidade coletar_identidade(std::uint64_t mudancas);
// "<rótulo>: era <antes>, agora é <depois>" for each field that differs; `mudancas_aplicadas` is not compared.
std::vector<std::string> diferencas_de_identidade(const Identidade& antes, const Identidade& depois);

// Half away from zero to one decimal, written with a point: 2 → "2.0", 15.94 → "15.9".
std::string uma_casa(double v);
// Half away from zero to a whole number: 59.9 → "60".
std::string sem_casas(double v);

}  // namespace quelmo::monitor

QUELMO_VARIANTES(quelmo::monitor::PerfilDeCarga, "Ocioso", "AreaDeTrabalho", "Cpu", "Gpu", "Jogo", "Disco");
static_assert(quelmo::json::Variantes<quelmo::monitor::PerfilDeCarga>::nomes.size() ==
              quelmo::monitor::PERFIS_DE_CARGA);
QUELMO_DESCRICAO(quelmo::monitor::Identidade) {
  static inline const auto campos = std::tuple{
      campo("cpu", &R::cpu),
      campo("gpu", &R::gpu),
      campo("nucleos_logicos", &R::nucleos_logicos),
      campo("ram_gb", &R::ram_gb),
      campo("windows_build", &R::windows_build),
      campo("plano_de_energia", &R::plano_de_energia),
      campo("mudancas_aplicadas", &R::mudancas_aplicadas),
  };
};
QUELMO_DESCRICAO(quelmo::monitor::Baseline) {
  static inline const auto campos = std::tuple{
      campo("schema_version", &R::schema_version),
      campo("quando", &R::quando),
      campo("perfil", &R::perfil),
      campo("identidade", &R::identidade),
      campo("telemetria", &R::telemetria),
      campo("incerteza", &R::incerteza).com_padrao(),
  };
};
