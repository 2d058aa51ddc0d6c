#pragma once
// Windows configuration checks of the machine diagnosis beyond the memory and boot ones: security
// virtualization, Intel's application optimization and Intel's microcode fix.
#include <optional>
#include <string>
#include <string_view>

#include "acesso/valor_anterior.hpp"
#include "ajustes/lista.hpp"
#include "base/resultado.hpp"
#include "diagnostico/motor_do_diagnostico.hpp"

namespace quelmo::relatorios {

// The security-virtualization finding from its state and the DeviceGuard count's trimmed output
// (none: the query gave nothing); an unreadable count is taken as one service.
diagnostico::SaidaDaVerificacao achados_da_virtualizacao(ajustes::VbsEmExecucao estado,
                                                         const std::optional<std::string>& contagem);
diagnostico::SaidaDaVerificacao checar_virtualizacao_de_seguranca();

// An unsigned 64-bit decimal: one leading "+" allowed, digits only, no overflow.
std::optional<std::uint64_t> ler_contagem_decimal(std::string_view texto);

// What the X3D probe printed: the AMD cache service's status and whether the Game Bar is installed.
struct SondaDoX3d {
  std::optional<std::string> servico;
  std::optional<bool> game_bar;
  bool operator==(const SondaDoX3d&) const = default;
};
Resultado<SondaDoX3d> ler_sonda_do_x3d(std::string_view saida);
// The finding of a two-block X3D processor set up otherwise than AMD asks; `powercfg` is the whole
// output of /getactivescheme, none when it could not be run.
diagnostico::SaidaDaVerificacao achados_do_x3d(const std::optional<std::string>& processador,
                                               const Resultado<SondaDoX3d>& sonda,
                                               const std::optional<std::string>& powercfg);
diagnostico::SaidaDaVerificacao checar_x3d_de_dois_blocos();

// Whether Intel's application optimization supports the processor, by its model token.
bool apo_suportado(std::string_view nome_do_processador);
// The APO finding: a supported processor on Windows 11 whose device probe answered "nao".
diagnostico::SaidaDaVerificacao achados_do_apo(const std::optional<std::string>& processador,
                                               std::optional<std::uint32_t> build,
                                               const std::optional<std::string>& dispositivo);
diagnostico::SaidaDaVerificacao checar_apo_da_intel();

// The microcode finding of an Intel processor's registry values; reads that fail end the check.
diagnostico::SaidaDaVerificacao achados_do_microcodigo(const Resultado<mudancas::PreviousValue>& nome,
                                                       const Resultado<mudancas::PreviousValue>& identificador,
                                                       const Resultado<mudancas::PreviousValue>& revisao);
diagnostico::SaidaDaVerificacao checar_microcodigo_intel();

}  // namespace quelmo::relatorios
