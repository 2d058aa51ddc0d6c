/*
 * Defines the vocabulary shared by the power engine: the intentions, the changes they lead to, the
 * settings passed over, and the candidates that group them. A Parametros goes in, and a Candidato
 * comes out carrying both that input and its result for one machine. The descriptions at the end
 * give the enums their text names and the structs their JSON fields, so the types and those lists
 * must be changed together.
 */
#pragma once
// The power engine never writes a number the page chose: it works with a small set of intentions
// (`Parametros`) and turns each into the settings to change for this machine, read from a plan
// reading (GUIDs, allowed values and current values never come from a table of its own).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "energia/powercfg.hpp"
#include "energia/processador.hpp"

namespace quelmo::motor_de_energia {

using energia::AjusteLido;
using energia::RetratoDeEnergia;

enum class Estacionamento : std::uint8_t { Windows, Adaptativo, TodosAcordados };
enum class Boost : std::uint8_t { Windows, Agressivo };
// Hardware asks for PERFAUTONOMOUS to be 1, which is ignored when the operating system controls
// the processor.
enum class Autonomia : std::uint8_t { Windows, Hardware };
// Rapida stands for a whole group of changes: the thresholds, times and policies for raising and
// lowering speed, plus a latency hint.
enum class Resposta : std::uint8_t { Windows, Rapida };
enum class Economia : std::uint8_t { Windows, Desligada };

// A default-constructed value asks for no change at all, which is how the Windows baseline
// candidate is expressed.
struct Parametros {
  // On the raw scale from 0 to 255, not a percentage; it is converted when the candidate is built.
  // Empty leaves EPP alone, while 0 is a real request.
  std::optional<std::uint32_t> epp_bruto;
  Estacionamento estacionamento = Estacionamento::Windows;
  Boost boost = Boost::Windows;
  Autonomia autonomia = Autonomia::Windows;
  Resposta resposta = Resposta::Windows;
  // The value for PROCTHROTTLEMIN, honoured only where the operating system controls the
  // processor.
  std::optional<std::uint32_t> minimo;
  Economia pcie = Economia::Windows;
  Economia usb = Economia::Windows;
  bool operator==(const Parametros&) const = default;
};

// Tells what a candidate is for, independently of its id: all five EPP steps share Epp, and the
// PCIe and USB candidates share Dispositivo.
enum class PapelDoCandidato : std::uint8_t { PadraoWindows, A, B, C, D, Refino, Epp, Dispositivo };

// Says why a value was chosen, one reason per rule in montar_candidato, though both cap removals
// share TetoNaoPodeLimitar. The names are repeated as strings below in this same order, so a new
// reason has to be added in both places.
enum class MotivoDaMudanca : std::uint8_t {
  EppDoCandidato, EppNucleosDeEficienciaPreservado, AutonomiaPeloHardware, BoostAgressivoEmTeste, SobeMaisCedo,
  SobeSemEsperarJanela, SobeDireto, DesceEmDegraus, DesceSemPressa, ReservaDeNucleosAcordada, NucleosAcordamRapido,
  NucleosDormemDevagar, TodosOsNucleosEmTeste, DicaDeLatenciaAcordaNucleos, DicaDeLatenciaDesempenho,
  PreferirNucleosDeDesempenho, MinimoEmCpuSemControleDeHardware, TetoNaoPodeLimitar, PcieEconomiaDesligadaEmTeste,
  UsbSuspensaoDesligadaEmTeste
};
// NaoExiste means the plan reading has no such setting, ForaDaFaixa that it does not allow the
// value, and CpuNaoSuporta that the kind of processor control rules the request out before any
// lookup.
enum class MotivoDoIgnorado : std::uint8_t { NaoExiste, ForaDaFaixa, CpuNaoSuporta };

struct Mudanca {
  std::string alias;
  std::string subgrupo;
  std::string guid;
  // The plugged-in and battery values. montar_candidato fills ac every time and dc only on a
  // desktop, with the same number.
  std::optional<std::uint32_t> ac, dc;
  std::optional<MotivoDaMudanca> motivo;  // none only in the writer's list, for a controlled setting put back
  bool operator==(const Mudanca&) const = default;
};

// Kept beside the changes so that a candidate shows which of its intentions had no effect on this
// machine.
struct Ignorado {
  std::string alias;
  MotivoDoIgnorado motivo;
  bool operator==(const Ignorado&) const = default;
};

// The parameters are stored as requested, so they may ask for more than the changes contain; the
// ignored list explains part of the difference.
struct Candidato {
  std::string id;
  PapelDoCandidato papel = PapelDoCandidato::PadraoWindows;
  Parametros parametros;
  std::vector<Mudanca> mudancas;
  std::vector<Ignorado> ignorados;
  bool operator==(const Candidato&) const = default;
};

// The three lists are separate comparisons: the main sets, the EPP steps, and the device settings
// tried on top of set b.
struct BateriaDeCandidatos {
  std::vector<Candidato> autoajuste;
  std::vector<Candidato> escada_de_epp;
  std::vector<Candidato> dispositivos;
  // Aliases that at least one candidate changes, plus four fixed ones when the reading has them.
  // Each appears once, but the order carries no meaning.
  std::vector<std::string> controlados;
  bool operator==(const BateriaDeCandidatos&) const = default;
};

std::string_view nome_do_motivo(MotivoDaMudanca m);
std::string_view nome_do_papel(PapelDoCandidato p);

// An object or an array of the eight values; the six choices required, the two numbers optional.
Resultado<Parametros> ler_parametros(std::string_view texto);

// The reading entry with that alias, ASCII case ignored.
const AjusteLido* achar_pelo_alias(const std::vector<AjusteLido>& leitura, std::string_view alias);
// One of the setting's listed values, or, when it lists none, within both its minimum and maximum.
bool valor_permitido(const AjusteLido& ajuste, std::uint32_t valor);

// Pure computation over its arguments: the same machine, reading and parameters give an equal
// candidate.
Candidato montar_candidato(const RetratoDeEnergia& maquina, const std::vector<AjusteLido>& leitura, std::string id,
                           PapelDoCandidato papel, const Parametros& parametros);
BateriaDeCandidatos gerar_candidatos(const RetratoDeEnergia& maquina, const std::vector<AjusteLido>& leitura);

}  // namespace quelmo::motor_de_energia

// Only strings are given here, so each must stand at its enumerator's position.
QUELMO_VARIANTES(quelmo::motor_de_energia::Estacionamento, "Windows", "Adaptativo", "TodosAcordados");
QUELMO_VARIANTES(quelmo::motor_de_energia::Boost, "Windows", "Agressivo");
QUELMO_VARIANTES(quelmo::motor_de_energia::Autonomia, "Windows", "Hardware");
QUELMO_VARIANTES(quelmo::motor_de_energia::Resposta, "Windows", "Rapida");
QUELMO_VARIANTES(quelmo::motor_de_energia::Economia, "Windows", "Desligada");
QUELMO_VARIANTES(quelmo::motor_de_energia::PapelDoCandidato,
    "PadraoWindows", "A", "B", "C", "D", "Refino", "Epp", "Dispositivo");
QUELMO_VARIANTES(quelmo::motor_de_energia::MotivoDaMudanca,
    "EppDoCandidato", "EppNucleosDeEficienciaPreservado", "AutonomiaPeloHardware", "BoostAgressivoEmTeste",
    "SobeMaisCedo", "SobeSemEsperarJanela", "SobeDireto", "DesceEmDegraus", "DesceSemPressa",
    "ReservaDeNucleosAcordada", "NucleosAcordamRapido", "NucleosDormemDevagar", "TodosOsNucleosEmTeste",
    "DicaDeLatenciaAcordaNucleos", "DicaDeLatenciaDesempenho", "PreferirNucleosDeDesempenho",
    "MinimoEmCpuSemControleDeHardware", "TetoNaoPodeLimitar", "PcieEconomiaDesligadaEmTeste",
    "UsbSuspensaoDesligadaEmTeste");
QUELMO_VARIANTES(quelmo::motor_de_energia::MotivoDoIgnorado, "NaoExiste", "ForaDaFaixa", "CpuNaoSuporta");
// The quoted names are the JSON keys, which makes renaming one a change of format for whoever
// sends or stores these values.
QUELMO_DESCRICAO(quelmo::motor_de_energia::Parametros) {
  static inline const auto campos = std::tuple{
      campo("epp_bruto", &R::epp_bruto), campo("estacionamento", &R::estacionamento),
      campo("boost", &R::boost),         campo("autonomia", &R::autonomia),
      campo("resposta", &R::resposta),   campo("minimo", &R::minimo),
      campo("pcie", &R::pcie),           campo("usb", &R::usb),
  };
};
QUELMO_DESCRICAO(quelmo::motor_de_energia::Mudanca) {
  // The reason is optional in its type but marked obrigatorio, unlike ac and dc: a missing reason
  // has to be stated rather than left out.
  static inline const auto campos = std::tuple{
      campo("alias", &R::alias), campo("subgrupo", &R::subgrupo), campo("guid", &R::guid),
      campo("ac", &R::ac),       campo("dc", &R::dc),             campo("motivo", &R::motivo).obrigatorio(),
  };
};
QUELMO_DESCRICAO(quelmo::motor_de_energia::Ignorado) {
  static inline const auto campos = std::tuple{campo("alias", &R::alias), campo("motivo", &R::motivo)};
};
QUELMO_DESCRICAO(quelmo::motor_de_energia::Candidato) {
  static inline const auto campos = std::tuple{
      campo("id", &R::id),
      campo("papel", &R::papel),
      campo("parametros", &R::parametros),
      campo("mudancas", &R::mudancas),
      campo("ignorados", &R::ignorados),
  };
};
QUELMO_DESCRICAO(quelmo::motor_de_energia::BateriaDeCandidatos) {
  static inline const auto campos = std::tuple{
      campo("autoajuste", &R::autoajuste),
      campo("escada_de_epp", &R::escada_de_epp),
      campo("dispositivos", &R::dispositivos),
      campo("controlados", &R::controlados),
  };
};
