#pragma once
// Acting on other processes: priority, EcoQoS, affinity, their threads.
#include <cstdint>
#include <optional>
#include <vector>

#include "so/erros.hpp"

namespace quelmo::so {

// Priority classes as GetPriorityClass gives them.
inline constexpr std::uint32_t PRIORIDADE_OCIOSA = 0x40;
inline constexpr std::uint32_t PRIORIDADE_ABAIXO_DO_NORMAL = 0x4000;
inline constexpr std::uint32_t PRIORIDADE_NORMAL = 0x20;
inline constexpr std::uint32_t PRIORIDADE_ACIMA_DO_NORMAL = 0x8000;
inline constexpr std::uint32_t PRIORIDADE_ALTA = 0x80;
inline constexpr std::uint32_t PRIORIDADE_TEMPO_REAL = 0x100;

// PROCESS_POWER_THROTTLING_STATE: ControlMask and StateMask.
struct EstadoEcoQos {
  std::uint32_t controle = 0;
  std::uint32_t estado = 0;
  bool operator==(const EstadoEcoQos&) const = default;
};

struct InformacaoDeThread {
  std::uint32_t tid = 0;
  std::uint32_t pid = 0;
  std::uint32_t suspensoes = 0;  // suspend count
};

struct TemposDoProcesso {
  std::uint64_t kernel_100ns = 0;
  std::uint64_t usuario_100ns = 0;
};

// The two masks GetProcessAffinityMask answers.
struct AfinidadesDoProcesso {
  std::uint64_t processo = 0;  // the processors it may run on now
  std::uint64_t sistema = 0;   // the processors of its group the system lets it use
  bool operator==(const AfinidadesDoProcesso&) const = default;
};

// OpenProcess access rights.
inline constexpr std::uint32_t DIREITO_DE_DEFINIR_INFORMACAO = 0x0200;    // PROCESS_SET_INFORMATION
inline constexpr std::uint32_t DIREITO_DE_CONSULTA = 0x0400;              // PROCESS_QUERY_INFORMATION
inline constexpr std::uint32_t DIREITO_DE_CONSULTA_LIMITADA = 0x1000;     // PROCESS_QUERY_LIMITED_INFORMATION

class ControleDeProcessos {
 public:
  virtual ~ControleDeProcessos() = default;
  // Whether the process can be opened with the rights these operations need (OpenProcess).
  virtual ResultadoDoSo<void> abrir(std::uint32_t pid) = 0;
  virtual ResultadoDoSo<std::uint32_t> prioridade(std::uint32_t pid) = 0;
  virtual ResultadoDoSo<void> definir_prioridade(std::uint32_t pid, std::uint32_t classe) = 0;
  virtual ResultadoDoSo<EstadoEcoQos> ecoqos(std::uint32_t pid) = 0;
  virtual ResultadoDoSo<void> definir_ecoqos(std::uint32_t pid, EstadoEcoQos estado) = 0;
  virtual ResultadoDoSo<std::uint64_t> afinidade(std::uint32_t pid) = 0;
  virtual ResultadoDoSo<void> definir_afinidade(std::uint32_t pid, std::uint64_t mascara) = 0;
  // OpenProcess with exactly these rights (the handle is closed again at once).
  virtual ResultadoDoSo<void> abrir_com(std::uint32_t pid, std::uint32_t /*direitos*/) { return abrir(pid); }
  // Both masks, through a handle opened with the limited query right only.
  virtual ResultadoDoSo<AfinidadesDoProcesso> afinidades(std::uint32_t pid) {
    auto m = afinidade(pid);
    if (!m) return std::unexpected(m.error());
    return AfinidadesDoProcesso{*m, *m};
  }
  // Toolhelp thread snapshot of one process.
  virtual ResultadoDoSo<std::vector<InformacaoDeThread>> threads(std::uint32_t pid) = 0;
  // ResumeThread: the suspend count before the call.
  virtual ResultadoDoSo<std::uint32_t> retomar_thread(std::uint32_t tid) = 0;
  virtual ResultadoDoSo<std::uint32_t> suspender_thread(std::uint32_t tid) = 0;
  virtual ResultadoDoSo<void> encerrar(std::uint32_t pid, std::uint32_t codigo) = 0;
  virtual TemposDoProcesso tempos_proprios() = 0;
};

}  // namespace quelmo::so
