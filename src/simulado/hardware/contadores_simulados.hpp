#pragma once
// The simulated PC's performance counters and DXGI adapter list (its NVIDIA sensors are in
// sensores_simulados.hpp), all read from one load model: the running programs (a known game loads
// the processor and the main card, background programs a little, EcoQoS halves a calmed program's
// share, a suspended one takes nothing), the active power plan and the power source, the cards of hardware.json and the machine's quirks (estado_contadores.hpp). A change made
// through the program (a plan switched, a program calmed or closed) shows in the next reading.
//
// Fault rules (the code is answered as the PDH status, or as the HRESULT for dxgi):
//   contadores.abrir ("*"), contadores.adicionar (the English path), contadores.coletar ("*"),
//   contadores.valor / contadores.valores (the path), dxgi.fabrica ("*"), dxgi.versao (the adapter's
//   description: CheckInterfaceSupport fails).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "so/contadores.hpp"
#include "simulado/maquina/estado.hpp"

namespace quelmo::so::simulado {

class Maquina;
struct HardwareSimulado;

// The part of a program's load that lands on one GPU engine.
struct MotorSimulado {
  std::uint32_t pid = 0;
  std::size_t placa = 0;      // index of the card in hardware.json
  std::uint32_t motor = 0;    // engine number within the card
  std::string tipo;           // "3D", "Copy", "VideoDecode"
  double pct = 0;
};

struct PlacaCarregada {
  double uso_3d_pct = 0;
  double vram_usada_mb = 0;
  double vram_compartilhada_mb = 0;
  double temperatura_c = 0;
  double potencia_w = 0;
  double clock_mhz = 0;
};

// What the machine is doing at one instant.
struct CargaDaMaquina {
  double cpu_pct = 0;                 // busy share of the whole processor (% Processor Time)
  std::vector<double> cpu_por_nucleo; // per logical processor
  double desempenho_pct = 100;        // % Processor Performance (above 100 while boosting)
  double frequencia_mhz = 0;          // Processor Frequency (nominal)
  double limite_pct = 100;            // % Performance Limit
  std::uint32_t flags_de_limite = 0;
  std::uint32_t estacionados = 0;     // parked logical processors (the last ones)
  std::vector<double> zonas_k;        // thermal zones, kelvin
  std::vector<PlacaCarregada> placas; // per card of hardware.json
  std::size_t placa_principal = 0;    // the card games draw on (the one with the most memory)
  std::vector<MotorSimulado> motores;
  double disco_ocupado_pct = 0;       // % Disk Time (may pass 100 with several disks)
  double latencia_do_disco_ms = 0;
  double fila_do_disco = 0;
  double disco_bytes_s = 0;           // read and write traffic together
  double disponivel_mb = 0;
  double commit_pct = 0;
  double paginas_lidas_s = 0;
};

// The model at the machine's UTC instant `utc_ns` (noise changes once per simulated second).
CargaDaMaquina carga_da_maquina(const EstadoDaMaquina& estado, const HardwareSimulado& hardware,
                                std::int64_t utc_ns);

// The LUID the simulated DXGI and the GPU counters give card `indice`.
std::uint32_t luid_baixo_da_placa(std::size_t indice);

// The active power plan's GUID in lower case ("" when none is recorded).
std::string plano_ativo_simulado(const EstadoDaMaquina& estado);

// A wobble in [-1, 1] that the seed alone decides (a key mixed with the simulated second), so a
// machine's readings repeat from run to run.
double ruido_da_semente(std::uint64_t semente);

std::shared_ptr<Contadores> criar_contadores_simulados(std::shared_ptr<Maquina> maquina);

// Fills each volume's I/O counters (bytes read and written since boot) from the model's disk traffic.
void preencher_es_dos_volumes(const EstadoDaMaquina& estado, std::int64_t utc_ns, std::vector<Volume>& volumes);

// maquina.json's "contadores" object and back; a field of the wrong type throws std::runtime_error
// naming it.
nlohmann::ordered_json contadores_para_json(const EstadoDosContadores& c);
void contadores_de_json(const nlohmann::ordered_json& j, EstadoDosContadores& c);

}  // namespace quelmo::so::simulado
