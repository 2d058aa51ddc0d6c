#pragma once
// Display and graphics checks of the machine diagnosis: monitors below their rate or cabled to the
// motherboard, a game on the power-saving card, a heavy game configuration, and an old video driver.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "acesso/sondas.hpp"
#include "diagnostico/motor_do_diagnostico.hpp"
#include "hardware/placa_de_video.hpp"

namespace quelmo::diagnostico {
struct AnaliseDePreferenciaDeGpu;
}

namespace quelmo::relatorios {

// The monitors' findings: a rate 15 Hz or more below the highest offered, with its one-click fix; on a
// desktop with a discrete card, a monitor on the built-in output. `placas_pci` and `notebook` are
// asked only when a monitor hangs off a built-in adapter.
std::vector<diagnostico::AchadoDaMaquina> achados_dos_monitores(const std::vector<acesso::MonitorAtivo>& monitores,
                                                                const std::function<std::vector<std::string>()>& placas_pci,
                                                                const std::function<bool()>& notebook);
diagnostico::SaidaDaVerificacao checar_taxa_dos_monitores();

// A game pinned to the power-saving card of a machine with two: the preference analysis' finding.
std::vector<diagnostico::AchadoDaMaquina> achados_de_placa_por_jogo(const diagnostico::AnaliseDePreferenciaDeGpu& a);
diagnostico::SaidaDaVerificacao checar_placa_de_video_do_jogo();

diagnostico::SaidaDaVerificacao checar_config_grafica_do_jogo();

// The old-driver finding: none below 365 days or without an age.
std::vector<diagnostico::AchadoDaMaquina> achados_da_idade_do_driver(const hardware::AnaliseDeShaders& drivers);
diagnostico::SaidaDaVerificacao checar_idade_do_driver_de_video();

}  // namespace quelmo::relatorios
