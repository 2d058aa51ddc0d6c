#pragma once
// The DPC and interrupt capture: a kernel trace session for a few seconds, its events summed per
// routine by the access layer's reader, each routine attributed to the kernel module it lives in, and
// the report per driver with peaks, warnings and a verdict. One capture at a time, elevated only.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "acesso/consumidores_de_rastreamento.hpp"
#include "base/json.hpp"
#include "so/informacao.hpp"
#include "travadas/marcas.hpp"
#include "travadas/veredito_de_dpc.hpp"

namespace quelmo::travadas {

inline constexpr std::string_view SESSAO_DE_DPC = "QUELMO-DPC";

struct RelatorioDpc {
  double duracao_s = 0;
  std::uint32_t nucleos = 1;
  acesso::Relogio relogio = acesso::Relogio::Qpc;
  double resolucao_ns = 0;
  std::uint32_t eventos = 0;
  std::uint32_t descartados = 0;
  std::uint32_t eventos_perdidos = 0;
  std::uint32_t buffers_perdidos = 0;
  std::uint32_t modulos_vistos = 0;
  std::string sessao;
  double pct_total_de_um_nucleo = 0;
  double pct_total_do_processador = 0;
  std::vector<DriverDpc> drivers;
  std::vector<PicoDpc> picos;
  std::uint32_t picos_sem_carimbo = 0;
  VereditoDpc veredito;
  std::vector<std::string> avisos;
};

struct ResultadoDaCapturaDpc {
  enum class Estado : std::uint8_t { Medido, PrecisaDeAdministrador, SessaoOcupada, JaEmAndamento, Falhou };
  Estado estado = Estado::Falhou;
  std::optional<RelatorioDpc> relatorio;  // Medido
  std::string texto;
  std::string etapa;        // Falhou
  std::uint32_t codigo = 0;  // Falhou
};

struct AtribuicaoDaRotina {
  std::string arquivo;
  AtribuicaoDpc atribuicao = AtribuicaoDpc::SemModulo;
  bool operator==(const AtribuicaoDaRotina&) const = default;
};

// `modulos` and `drivers` sorted by base address, smallest first; driver names lower-cased.
AtribuicaoDaRotina atribuir_rotina(std::uint64_t rotina, const std::vector<acesso::Modulo>& modulos,
                                   const std::vector<so::DriverCarregado>& drivers);

// What the session ended with, beside the reader's tables.
struct FimDaSessao {
  acesso::Relogio relogio = acesso::Relogio::Qpc;
  double duracao_s = 0;
  std::uint32_t nucleos = 1;
  std::uint32_t eventos_perdidos = 0;
  std::uint32_t buffers_perdidos = 0;
  std::string sessao;  // "NT Kernel Logger" or "logger de sistema próprio"
};

// The report from the reader's tables and the loaded drivers (in any order; sorted here).
RelatorioDpc montar_relatorio_dpc(const acesso::ColetaDeDpc& coleta, const FimDaSessao& fim,
                                  std::vector<so::DriverCarregado> drivers);

// Blocking; `segundos` already brought into 5 … 60.
ResultadoDaCapturaDpc capturar_dpc(std::uint32_t segundos);
// Rights, the single-run mark, the cancel reset and the bounds, then the capture.
ResultadoDaCapturaDpc executar_captura_dpc(std::uint64_t segundos);

json::JsonOrdenado resultado_dpc_para_json(const ResultadoDaCapturaDpc& r);

}  // namespace quelmo::travadas
