#pragma once
// Changing the displays' colours and putting their own colours back. The values from before the
// first change are kept in cores-originais.json before any display is touched; one lock of the run
// keeps applies and restores apart, and a holder that throws leaves it refusing with "as cores travaram".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/resultado.hpp"
#include "driver/dados_das_cores.hpp"
#include "so/driver_nvidia.hpp"

namespace quelmo::driver {

enum class CaminhoDasCores { Amd, Nvidia, Gama };
std::string_view nome_do_caminho(CaminhoDasCores caminho);

std::string caminho_das_cores_originais();  // <data folder>\cores-originais.json
std::string caminho_dos_perfis_de_cores();   // <data folder>\cores-perfis.json

// NVIDIA when the switch is on and an output has vibrance; otherwise AMD when ADLX opens and lists
// at least one monitor with a colour interface; otherwise the gamma ramp alone. Never fails.
CaminhoDasCores escolher_caminho_das_cores();

// The vibrance level for saturation `s` (0..100): 0 the minimum, 50 the default, 100 the maximum.
std::int32_t nivel_de_vibracao(std::int32_t s, const so::VibracaoNvidia& v);
// The AMD driver value for field value `v` with neutral `n` and half-span `h`, on `minimo`..`maximo`.
std::int32_t valor_amd(std::int32_t v, std::int32_t n, std::int32_t h, std::int32_t minimo, std::int32_t maximo);
// 768 words: the curve of brilho, contraste and gama three times.
std::vector<std::uint16_t> rampa_do_ajuste(const Ajuste& a);

Resultado<CaminhoDasCores> aplicar_cores(const Ajuste& ajuste);
// Tries every kept value; removes the file only when all went back.
Resultado<void> restaurar_cores_originais();
// The start-up give-back: with `so_com_jogo` on, no game's colours outlive the last run. Blocking.
void devolver_cores_na_abertura();

// The page's colour state: caminho, suporta, aplicado, perfis, saturacao_atual, nota.
json::JsonOrdenado estado_das_cores();

}  // namespace quelmo::driver
