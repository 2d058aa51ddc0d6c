#pragma once
// How far the process's resident memory rose above where it stood at the start of a measure: a bound
// on what one operation holds at once, whatever ran before it in the same test binary.
#include <sys/resource.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace quelmo::teste {

class PicoDeMemoria {
 public:
  // The peak is reset where the kernel allows it; otherwise growth counts only above the old peak.
  PicoDeMemoria() {
    std::ofstream("/proc/self/clear_refs") << "5";
    inicio_ = campo("VmRSS:");
    pico_antes_ = campo("VmHWM:");
  }
  std::uint64_t crescimento_em_bytes() const {
    const std::uint64_t pico = campo("VmHWM:");
    const std::uint64_t base = std::max(inicio_, pico_antes_);
    return pico > base ? pico - base : 0;
  }

 private:
  static std::uint64_t campo(const std::string& nome) {
    std::ifstream f("/proc/self/status");
    std::string linha;
    while (std::getline(f, linha))
      if (linha.starts_with(nome)) return std::stoull(linha.substr(nome.size())) * 1024;
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<std::uint64_t>(u.ru_maxrss) * 1024;
  }
  std::uint64_t inicio_ = 0;
  std::uint64_t pico_antes_ = 0;
};

}  // namespace quelmo::teste
