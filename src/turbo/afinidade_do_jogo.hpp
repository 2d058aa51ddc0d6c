#pragma once
// The processor's cores as Windows reports them (performance cores told from efficiency ones on a
// hybrid processor), a game's two affinity masks, pinning it with the checks that keep that safe, and
// the core-set test that measures the game on both sets and leaves it on the better one.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/progresso.hpp"
#include "base/resultado.hpp"
#include "so/controle.hpp"
#include "so/relogio.hpp"
#include "turbo/resultados_cpuset.hpp"

namespace quelmo::turbo {

enum class ClasseDeNucleo : std::uint8_t { Desempenho, Eficiencia, Uniforme };
std::string_view nome_da_classe_de_nucleo(ClasseDeNucleo c);

struct NucleoLogico {
  std::uint32_t indice = 0;  // its bit in an affinity mask
  std::uint32_t fisico = 0;  // its core, counted in the order Windows lists them
  ClasseDeNucleo classe = ClasseDeNucleo::Uniforme;
  bool operator==(const NucleoLogico&) const = default;
};

struct TopologiaDeNucleos {
  std::vector<NucleoLogico> nucleos;  // ascending indice
  bool hibrido = false;
  bool operator==(const TopologiaDeNucleos&) const = default;
};

// From the RelationProcessorCore records; none when there is no core record.
std::optional<TopologiaDeNucleos> topologia_dos_registros_de_nucleos(std::span<const std::uint8_t> registros);
std::optional<TopologiaDeNucleos> ler_topologia_de_nucleos();

std::vector<std::uint32_t> nucleos_da_classe(const std::vector<NucleoLogico>& nucleos, ClasseDeNucleo classe);
// None for an empty list or a number above 63.
std::optional<std::uint64_t> mascara_dos_nucleos(const std::vector<std::uint32_t>& indices);
// The performance cores' mask; none unless hybrid with such a core within 0..63.
std::optional<std::uint64_t> mascara_de_desempenho(const TopologiaDeNucleos& t);

// Each ready for the player; callers add their own prefix.
Resultado<void> abrir_processo_do_jogo(std::uint32_t pid, std::uint32_t direitos);
// Opened with the limited query right only: reading must not need more than it reads.
Resultado<so::AfinidadesDoProcesso> ler_afinidade_do_processo(std::uint32_t pid);
// Refused while an anti-cheat is active, for an empty mask and for processors outside the system mask.
Resultado<void> definir_afinidade_do_jogo(std::uint32_t pid, std::uint64_t mascara);
Resultado<void> soltar_jogo_em_todos_os_nucleos(std::uint32_t pid);

inline constexpr std::string_view PROCESSADOR_SEM_NUCLEO_MELHOR =
    "este processador tem todos os núcleos iguais: não existe núcleo melhor para testar.";

struct LeituraDosQuadros {
  double fps = 0;
  double low_1 = 0;
};

// What the core-set test reaches outside itself.
struct AmbienteDoTesteDeNucleos {
  std::function<std::optional<TopologiaDeNucleos>()> topologia;
  std::function<Resultado<so::AfinidadesDoProcesso>(std::uint32_t)> ler_afinidade;
  std::function<Resultado<void>(std::uint32_t, std::uint64_t)> definir_afinidade;
  std::function<void(so::Duracao)> dormir;
  std::function<Resultado<LeituraDosQuadros>(std::uint32_t, const std::string&, std::uint64_t)> medir;
  std::function<std::uint64_t()> agora_unix;
  std::function<Resultado<void>(const ResultadoCpuSet&)> guardar;
  std::function<void(const base::PassoDeProgresso&)> emitir;  // optional
};
AmbienteDoTesteDeNucleos ambiente_do_teste_de_nucleos();

// Three rounds of all cores then performance cores, 1 s to settle and 10 s measured each; the game is
// left on the better side (all cores after a failure) and the record stored under the lower-case name.
Resultado<ResultadoCpuSet> testar_nucleos_do_jogo(const AmbienteDoTesteDeNucleos& a, std::uint32_t pid,
                                                  std::string_view executavel);

// The automatic round's seam over the platform and cpuset.json.
AmbienteDosNucleosAutomaticos ambiente_dos_nucleos_automaticos();

}  // namespace quelmo::turbo
