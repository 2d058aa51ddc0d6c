#pragma once
// Integer arithmetic over the access points the WLAN service heard: band and channel of a centre
// frequency, how crowded the user's channel is, and which router channel would be less disputed.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmo::json {
template <class E>
struct Variantes;
}

namespace quelmo::rede {
enum class Banda { G2_4, G5, G6 };
}
// The band's text, shown and written.
QUELMO_VARIANTES(quelmo::rede::Banda, "2,4 GHz", "5 GHz", "6 GHz");

namespace quelmo::rede {

std::string_view texto_da_banda(Banda b);

using Bssid = std::array<std::uint8_t, 6>;

struct EntradaDaLista {
  std::string ssid;  // at most 32 bytes, decoded as UTF-8 with replacement
  std::uint32_t frequencia_khz = 0;
  std::int32_t rssi_dbm = 0;
  Bssid bssid{};
};

struct BandaECanal {
  Banda banda;
  std::uint32_t canal;
  bool operator==(const BandaECanal&) const = default;
};

struct MelhorCanal {
  std::uint32_t canal = 0, disputando = 0, no_seu = 0;
  bool operator==(const MelhorCanal&) const = default;
};

struct Vizinhanca {
  std::optional<MelhorCanal> melhor_canal;
  std::uint32_t mesmo_canal = 0, sobrepostas = 0, total_ouvidas = 0;
};

// None when the frequency fits no band.
std::optional<BandaECanal> banda_e_canal_da_frequencia(std::uint32_t frequencia_khz);

// Skips only the user's own access point (by BSSID); the other access points of the user's network count.
Vizinhanca contar_vizinhanca(const Bssid& meu_bssid, BandaECanal meu, const std::vector<EntradaDaLista>& entradas);

// Skips every access point carrying the user's SSID; none on 6 GHz or when the move would not pay.
std::optional<MelhorCanal> sugerir_melhor_canal(std::string_view meu_ssid, BandaECanal meu,
                                                const std::vector<EntradaDaLista>& entradas);

}  // namespace quelmo::rede
