#pragma once
// Windows' defaults for the network settings the tweaks change, shared by the stand-ins that set them
// and those that read them back: a value equal to its default is not stored.
#include <cstddef>
#include <string_view>

namespace quelmo::so::simulado {

struct PadraoDeRede {
  std::string_view nome, valor;
};

inline constexpr PadraoDeRede TCP_PADRAO[] = {
    {"CongestionProvider", "CUBIC"},   {"InitialRto", "3000"},        {"MinRto", "300"},
    {"MaxSynRetransmissions", "2"},   {"NonSackRttResiliency", "Disabled"}, {"Timestamps", "Disabled"},
    {"EcnCapability", "Disabled"},     {"ScalingHeuristics", "Disabled"},    {"AutoTuningLevelLocal", "Normal"}};
inline constexpr PadraoDeRede OFFLOAD_PADRAO[] = {{"ReceiveSideScaling", "Enabled"},
                                            {"ReceiveSegmentCoalescing", "Enabled"}};

template <std::size_t N>
const PadraoDeRede* padrao_de(const PadraoDeRede (&t)[N], std::string_view nome) {
  for (const auto& p : t)
    if (p.nome == nome) return &p;
  return nullptr;
}

}  // namespace quelmo::so::simulado
