#include "rede/vizinhanca_wifi.hpp"

namespace quelmo::rede {

std::string_view texto_da_banda(Banda b) { return json::Variantes<Banda>::nomes[static_cast<std::size_t>(b)]; }

std::optional<BandaECanal> banda_e_canal_da_frequencia(std::uint32_t f) {
  const std::uint32_t mhz = (f + 500) / 1000;
  if (f >= 2'411'500 && f <= 2'472'499) return BandaECanal{Banda::G2_4, (mhz - 2407) / 5};
  if (mhz == 2484) return BandaECanal{Banda::G2_4, 14};
  if (mhz == 5935) return BandaECanal{Banda::G6, 2};
  if (f >= 5'159'500 && f <= 5'885'499) return BandaECanal{Banda::G5, (mhz - 5000) / 5};
  if (f >= 5'954'500 && f <= 7'115'499) return BandaECanal{Banda::G6, (mhz - 5950) / 5};
  return std::nullopt;
}

namespace {

std::uint32_t distancia(std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; }

// Only 2,4 GHz channels are wide enough to spill onto their neighbours.
constexpr std::uint32_t ALCANCE_DA_SOBREPOSICAO = 4;

}  // namespace

Vizinhanca contar_vizinhanca(const Bssid& meu_bssid, BandaECanal meu, const std::vector<EntradaDaLista>& entradas) {
  Vizinhanca v;
  for (const auto& e : entradas) {
    if (e.bssid == meu_bssid) continue;
    ++v.total_ouvidas;
    const auto bc = banda_e_canal_da_frequencia(e.frequencia_khz);
    if (!bc || bc->banda != meu.banda) continue;
    if (bc->canal == meu.canal)
      ++v.mesmo_canal;
    else if (meu.banda == Banda::G2_4 && distancia(bc->canal, meu.canal) <= ALCANCE_DA_SOBREPOSICAO)
      ++v.sobrepostas;
  }
  return v;
}

std::optional<MelhorCanal> sugerir_melhor_canal(std::string_view meu_ssid, BandaECanal meu,
                                                const std::vector<EntradaDaLista>& entradas) {
  static constexpr std::uint32_t CANDIDATOS_2_4[] = {1, 6, 11};
  static constexpr std::uint32_t CANDIDATOS_5[] = {36, 40, 44, 48, 149, 153, 157, 161};
  std::vector<std::uint32_t> candidatos;
  if (meu.banda == Banda::G2_4) candidatos.assign(std::begin(CANDIDATOS_2_4), std::end(CANDIDATOS_2_4));
  else if (meu.banda == Banda::G5) candidatos.assign(std::begin(CANDIDATOS_5), std::end(CANDIDATOS_5));
  else return std::nullopt;

  std::vector<BandaECanal> alheias;
  for (const auto& e : entradas) {
    if (!meu_ssid.empty() && e.ssid == meu_ssid) continue;
    if (auto bc = banda_e_canal_da_frequencia(e.frequencia_khz)) alheias.push_back(*bc);
  }
  auto disputa = [&](std::uint32_t canal) {
    std::uint32_t n = 0;
    for (const auto& a : alheias) {
      if (a.banda != meu.banda) continue;
      n += meu.banda == Banda::G2_4 ? distancia(a.canal, canal) <= ALCANCE_DA_SOBREPOSICAO : a.canal == canal;
    }
    return n;
  };
  const std::uint32_t no_seu = disputa(meu.canal);
  std::uint32_t melhor = candidatos.front(), menor = disputa(melhor);
  for (std::uint32_t c : candidatos) {
    const std::uint32_t d = disputa(c);
    if (d < menor) melhor = c, menor = d;
  }
  // A move is worth suggesting only when it frees at least two networks' worth of dispute.
  if (melhor == meu.canal || no_seu < menor + 2) return std::nullopt;
  return MelhorCanal{melhor, menor, no_seu};
}

}  // namespace quelmo::rede
