#pragma once
// Everything the exported technical report shows about this PC, gathered in one blocking call: boot
// times Windows recorded, why the processor may be held back, disk and battery health, memory and
// page file, the browsers and their data, the start-up programs and the machine diagnosis. Each
// section is exactly what its probe answered.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "diagnostico/achado_da_maquina.hpp"
#include "manutencao/inicializacao.hpp"
#include "relatorios/disco_e_bateria.hpp"
#include "diagnostico/limite_do_processador.hpp"
#include "relatorios/memoria_e_paginacao.hpp"

namespace quelmo::relatorios {

// ---- Boot, as the Diagnostics-Performance and System logs recorded it ----

struct MedicaoDeBoot {
  std::uint64_t total_ms = 0;
  std::uint64_t ate_area_de_trabalho_ms = 0;
  std::uint64_t pos_boot_ms = 0;
  bool operator==(const MedicaoDeBoot&) const = default;
};

struct ProgramaQueAtrasou {
  std::string nome;
  std::string caminho;
  std::uint64_t total_ms = 0;
  bool operator==(const ProgramaQueAtrasou&) const = default;
};

struct TempoDeInicializacao {
  std::optional<MedicaoDeBoot> ultima;
  std::vector<ProgramaQueAtrasou> programas_lentos;  // at most 12, largest first
  std::vector<std::uint8_t> tipos;                   // newest first; 1 is a fast-startup boot
  std::optional<std::string> nota;                   // present exactly when `ultima` is absent
  bool operator==(const TempoDeInicializacao&) const = default;
};

inline constexpr std::string_view NOTA_DO_BOOT_SEM_ADMIN =
    "O Windows guarda o tempo de inicialização num log protegido, que só pode ser lido como administrador. "
    "Reabra o QUELMO com permissão para ver quanto o seu PC demora para ligar e quais programas atrasam.";
inline constexpr std::string_view NOTA_DO_BOOT_SEM_MEDICAO =
    "O Windows não registrou nenhuma medição de inicialização nesta máquina. Acontece: o coletor de desempenho "
    "de boot para de gravar em parte dos PCs, e não há como forçá-lo. Não temos como dizer quanto o seu boot "
    "demora, e não vamos inventar um número.";

// Control characters dropped, the first 80 others kept, white space trimmed at both ends.
std::string limpar_texto_do_evento(std::string_view texto);

// The three query answers (none: the run failed, was unsuccessful or printed nothing) and the
// elevation, turned into the section. Unreadable JSON counts as no answer.
TempoDeInicializacao avaliar_inicializacao(bool elevado, const std::optional<std::string>& tipos,
                                           const std::optional<std::string>& medicoes,
                                           const std::optional<std::string>& programas);
// Up to three PowerShell runs of 120 s, one after the other; never fails.
TempoDeInicializacao examinar_inicializacao();

// ---- Browsers ----

struct PerfilDoNavegador {
  std::uint64_t extensoes = 0;
  std::uint64_t cache_bytes = 0;
  bool operator==(const PerfilDoNavegador&) const = default;
};

struct NavegadorEncontrado {
  std::string nome;
  std::vector<PerfilDoNavegador> perfis;
  double memoria_mb = 0;
  bool padrao = false;
  bool operator==(const NavegadorEncontrado&) const = default;
};

struct SecaoDeNavegadores {
  std::vector<NavegadorEncontrado> encontrados;  // by memory, largest first; ties in table order
  double dados_de_sites_mb = 0;
  double memoria_total_mb = 0;
  double memoria_pct = 0;
  bool operator==(const SecaoDeNavegadores&) const = default;
};

// Reads sizes, folder names and manifests only; enters no link or junction. Never fails.
SecaoDeNavegadores levantar_navegadores();

// ---- The whole survey ----

struct LevantamentoDaMaquina {
  Resultado<std::vector<manutencao::StartupEntry>> programas_de_inicializacao = std::vector<manutencao::StartupEntry>{};
  TempoDeInicializacao inicializacao;
  std::optional<diagnostico::LimiteDoProcessador> limite_do_processador;
  ExameDeDiscoEBateria disco_e_bateria;
  ExameDeMemoriaEPaginacao memoria_e_paginacao;
  SecaoDeNavegadores navegadores;
  diagnostico::DiagnosticoDaMaquina diagnostico;
};

// The probes in order: boot, processor, disk and battery, memory, browsers, start-up programs,
// diagnosis. Fails only when the diagnosis engine cannot start its workers.
Resultado<LevantamentoDaMaquina> levantar_dados_da_maquina();

}  // namespace quelmo::relatorios
