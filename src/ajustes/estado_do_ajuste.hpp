#pragma once
// What Windows holds now for each action and each row of the tweak table. Only reads.
//
// The read-side primitives the executor re-reads with live in ajustes/leituras.hpp and are defined
// once, in leituras.cpp; the executor uses them instead of copies of its own:
//   registry/process: chave_hklm_existe, listar_subchaves_do_registro, servico_ausente_da_chave,
//     processo_elevado_agora, fatos_da_maquina;
//   network: nagle_ja_desligado, listar_placas_de_rede_fisicas, conferir_economia_da_placa_de_rede,
//     ler_parametro_tcp, ler_offload_global, listar_placas_com_recurso;
//   power/storage: ler_hibernacao_ligada, ler_compressao_de_memoria_ligada,
//     ler_estado_do_armazenamento_reservado, plano_quelmo_esta_ativo;
//   boot: ler_entrada_de_boot, linha_de_boot, interpretar_sim_ou_nao, ler_limites_de_boot_lidos,
//     ler_relogio_de_plataforma, ler_tipo_do_hipervisor, ler_valor_de_boot_lido;
//   graphics/input: listar_chaves_msi_da_placa_de_video, conferir_modo_msi, listar_chaves_da_placa_nvidia,
//     ler_clock_maximo_da_placa, TECLAS_DE_ACESSIBILIDADE, ler_flags_da_tecla,
//     teclas_de_acessibilidade_ligadas, ler_ajuste_de_janelas.
// The read scripts (TCP and offload settings, adapters with a feature on, the running VBS status)
// are templates in scripts/leituras_dos_ajustes_ps.hpp, answered on the simulated PC by
// simulado/substitutos/substituto_leituras_de_ajustes.cpp; the write scripts stay the setters' own.
// Reads run external programs (powercfg, bcdedit, PowerShell) and block the caller for up to their
// time limits: call them where blocking is allowed.
#include <cstdint>
#include <string_view>
#include <vector>

#include "ajustes/ajuste.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::ajustes {

enum class EstadoDaAcao : std::uint8_t {
  JaNoAlvo = 0,     // the machine already holds the target
  Diferente = 1,    // it does not
  NaoSeAplica = 2,  // there is nothing here for the action to act on
  NaoLeu = 3,       // the state could not be read
};

enum class OptimizationState : std::uint8_t {
  Applied = 0,
  AlreadyOptimal = 1,
  Available = 2,
  Unavailable = 3,
  Unknown = 4,
};

// "Applied", "AlreadyOptimal", "Available", "Unavailable", "Unknown".
std::string_view nome_do_estado(OptimizationState e);

// The row's state: Applied when the history holds it, else from its requirement and its actions.
OptimizationState estado_do_ajuste(const OptimizationEntry& ajuste,
                                   const std::vector<mudancas::AppliedOptimization>& historico);

// The same, from the action readings already made (the row's order), for callers that read once.
OptimizationState juntar_estados(const std::vector<EstadoDaAcao>& estados);

bool requisito_atendido(const OptimizationEntry& ajuste);

EstadoDaAcao estado_da_acao(const OptimizationAction& a);

// Same kind and, for Dword the same number, for Text and Binary the same bytes.
bool valores_do_registro_iguais(const mudancas::PreviousValue& a, const mudancas::PreviousValue& b);

// Whether the history has an entry for `id`.
bool esta_no_historico(const std::vector<mudancas::AppliedOptimization>& historico, std::string_view id);

}  // namespace quelmo::ajustes
