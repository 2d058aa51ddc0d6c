#pragma once
// The processor as CPUID and the core records describe it, and the processor power settings Windows
// shows for it. A template may state each fact in its "cpu" section; what it leaves out is derived
// from its "processador" section (vendor, hybrid flag, counts and performance mask).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "so/sistema.hpp"

namespace quelmo::so::simulado {

struct EstadoDaMaquina;

struct NucleoDoModelo {
  std::uint8_t classe = 0;     // EfficiencyClass
  std::uint16_t grupo = 0;     // processor group
  std::uint64_t mascara = 0;   // its logical processors in that group
  bool operator==(const NucleoDoModelo&) const = default;
};

struct CpuDoModelo {
  std::optional<std::uint32_t> familia, modelo;  // display family and model
  std::optional<bool> hwp, hwp_epp, preferidos, cppc, hibrido;
  std::optional<std::uint32_t> maior_folha, maior_folha_estendida;
  std::optional<std::vector<NucleoDoModelo>> nucleos;
  bool operator==(const CpuDoModelo&) const = default;
};

// Every fact filled in, the template's own first.
struct CpuEfetiva {
  std::string fabricante;
  std::uint32_t familia = 0, modelo = 0, maior_folha = 0x20, maior_folha_estendida = 0x80000008;
  bool hwp = false, hwp_epp = false, preferidos = false, cppc = false, hibrido = false;
  std::vector<NucleoDoModelo> nucleos;
};
CpuEfetiva cpu_efetiva(const EstadoDaMaquina& e);

RegistrosDaCpuid registros_da_cpuid(const CpuEfetiva& c, std::uint32_t folha, std::uint32_t subfolha);
// The RelationProcessorCore records, as Windows lays them out (48 bytes for a core in one group).
std::vector<std::uint8_t> registros_dos_nucleos(const CpuEfetiva& c);

// The state file's "cpu" key, only when the template gave one.
void cpu_do_modelo_para_json(const CpuDoModelo& c, nlohmann::ordered_json& estado);
void cpu_do_modelo_de_json(const nlohmann::ordered_json& estado, CpuDoModelo& c);

// ---- Power settings ----

struct ValorPossivel {
  std::uint32_t indice;
  std::string_view en, pt;
};

struct AjusteDoCatalogo {
  std::string_view subgrupo, guid;
  std::string_view alias;  // empty: Windows shows none
  std::string_view en, pt;
  std::vector<ValorPossivel> possiveis;  // empty: a range
  std::uint32_t minimo = 0, maximo = 0, incremento = 1;
  std::string_view unidade_en, unidade_pt;
  // Defaults of Balanced, High performance and Power saver: AC then DC.
  std::uint32_t padrao[3][2] = {};
};

struct SubgrupoDoCatalogo {
  std::string_view guid, alias, en, pt;
};

std::vector<SubgrupoDoCatalogo> subgrupos_de_energia();
// The settings this machine's Windows shows: the preference only under hardware control, the
// efficiency-class-1 variants only on a hybrid Intel processor.
std::vector<AjusteDoCatalogo> ajustes_de_energia(const EstadoDaMaquina& e);
// The catalogue row of that subgroup and setting on this machine, letters compared without case.
std::optional<AjusteDoCatalogo> ajuste_do_catalogo(const EstadoDaMaquina& e, std::string_view subgrupo,
                                                   std::string_view guid);
// 0 Balanced, 1 High performance, 2 Power saver; Balanced for any other scheme.
std::size_t indice_do_padrao(std::string_view esquema);

}  // namespace quelmo::so::simulado
