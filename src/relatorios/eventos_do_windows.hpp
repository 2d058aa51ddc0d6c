#pragma once
// What Windows itself wrote into its event logs over the last 30 days: memory exhaustion and program
// hangs, display-driver resets and hardware errors. Nothing here is measured: it is counted and dated.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acesso/programas.hpp"
#include "base/resultado.hpp"
#include "diagnostico/eventos_e_placas.hpp"
#include "diagnostico/motor_do_diagnostico.hpp"

namespace quelmo::relatorios {

struct Evento {
  std::string quando;  // local time, 2025-03-14T21:05:33
  std::string provedor;
  std::uint32_t id = 0;
  std::uint32_t nivel = 0;  // 1 critical, 2 error, 3 warning, 4 information
  bool operator==(const Evento&) const = default;
};

enum class ClasseDoEvento : std::uint8_t { ReinicioDoDriver, ErroDeHardware, ErroCorrigido };

struct LeituraDeEventos {
  std::vector<diagnostico::AchadoDoExame> achados;
  std::optional<std::string> erro;  // why the System log could not be read
};

// A query's run: its trimmed output (empty for nothing matched), or the failure text of an unread log.
Resultado<std::string> saida_do_registro(const Resultado<acesso::SaidaDoComando>& execucao);
// A JSON array of events, all four fields required; the failure text names the reader's complaint.
Resultado<std::vector<Evento>> interpretar_eventos(std::string_view saida);

// x × 2^-30 to one decimal, halves away from zero; none is 0.0.
double gigabytes_do_evento(std::optional<double> bytes);

// "2025-03-14T21:05:33" → "14/03 às 21:05" by byte positions; anything shorter or cut inside a
// character unchanged.
std::string data_curta_do_evento(std::string_view quando);

void ordenar_eventos_do_mais_recente(std::vector<const Evento*>& eventos);
std::vector<const Evento*> separar_eventos_da_classe(const std::vector<const Evento*>& eventos, ClasseDoEvento classe);

// The findings of what the two queries gave (a failed hang query reads as no hang).
LeituraDeEventos achados_de_esgotamento_e_travamento(const Resultado<std::vector<diagnostico::RawEsgotamento>>& esgotamentos,
                                                     const Resultado<std::vector<diagnostico::RawTravamento>>& travamentos);
LeituraDeEventos ler_esgotamentos_e_travamentos();

diagnostico::SaidaDaVerificacao achados_de_hardware_e_video(const Resultado<std::vector<Evento>>& eventos);

diagnostico::SaidaDaVerificacao checar_esgotamento_e_travamentos();
diagnostico::SaidaDaVerificacao checar_erros_de_hardware_e_video();

}  // namespace quelmo::relatorios
