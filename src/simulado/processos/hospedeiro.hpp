#pragma once
// The real host processes behind simulated entries (the program itself, a second instance).
#include <cstdint>

namespace quelmo::so::simulado {

// Start of a host process in clock ticks since the host's boot (/proc/<pid>/stat), 0 when it is gone.
std::uint64_t inicio_do_processo_do_host(std::uint32_t pid);
// Whether that very process still runs (a pid taken again by another process does not count).
bool processo_do_host_vivo(std::uint32_t pid, std::uint64_t inicio);

}  // namespace quelmo::so::simulado
