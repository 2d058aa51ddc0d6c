#pragma once
// What the system says about itself: process table, per-CPU load and clock, volumes, interface counters.
#include <cstdint>
#include <string>
#include <vector>

#include "so/erros.hpp"

namespace quelmo::so {

struct InformacaoDeProcesso {
  std::uint32_t pid = 0;
  std::uint32_t pai = 0;
  std::string nome;              // executable file name ("cs2.exe")
  std::string caminho;           // full image path, empty when it cannot be read
  std::uint64_t inicio_unix = 0; // start time, seconds since 1970 UTC
  std::uint32_t threads = 0;
  std::uint64_t memoria_bytes = 0;  // working set
  std::uint32_t sessao = 1;
  std::string usuario;           // owner account, empty when it cannot be read
  std::uint64_t tempo_de_cpu_100ns = 0;  // kernel + user time so far; two reads give a share
  bool protegido = false;        // protected or critical: not to be opened for change by anyone
};

struct CargaDeCpu {
  double uso_pct = 0;
  std::uint32_t mhz = 0;
};

struct Volume {
  std::string raiz;           // "C:\"
  std::string rotulo;
  std::string sistema_de_arquivos;  // "NTFS"
  std::uint64_t total_bytes = 0;
  std::uint64_t livre_bytes = 0;
  bool sistema = false;
  bool ssd = true;
  bool removivel = false;
  bool somente_leitura = false;
  std::uint64_t bytes_lidos = 0;     // since boot (the disk's performance counters)
  std::uint64_t bytes_escritos = 0;
};

struct ContadoresDeInterface {
  std::string nome;
  std::uint64_t bytes_recebidos = 0;
  std::uint64_t bytes_enviados = 0;
};

// One loaded kernel driver (EnumDeviceDrivers, GetDeviceDriverBaseNameW).
struct DriverCarregado {
  std::uint64_t base = 0;
  std::string nome;  // base name as Windows gives it
  bool operator==(const DriverCarregado&) const = default;
};

class InformacaoDoSistema {
 public:
  // Loaded kernel drivers in the order Windows lists them; ERRO_NAO_SUPORTADO where none can be listed.
  virtual ResultadoDoSo<std::vector<DriverCarregado>> drivers_carregados() {
    return std::unexpected(ERRO_NAO_SUPORTADO);
  }
  virtual ~InformacaoDoSistema() = default;
  virtual ResultadoDoSo<std::vector<InformacaoDeProcesso>> processos() = 0;
  virtual std::vector<CargaDeCpu> carga_por_cpu() = 0;
  virtual std::vector<Volume> volumes() = 0;
  virtual std::vector<ContadoresDeInterface> interfaces() = 0;
};

}  // namespace quelmo::so
