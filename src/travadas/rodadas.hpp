#pragma once
// The stutter investigation of the running game and the stutter-cause test that follows it. Both
// block for the whole run (30 s to about 13 minutes) and run one at a time.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/emissor.hpp"
#include "base/json.hpp"
#include "base/resultado.hpp"
#include "jogos/primeiro_plano.hpp"
#include "medicao/contadores_ao_vivo.hpp"
#include "medicao/resumo_de_captura.hpp"
#include "travadas/hipoteses.hpp"
#include "travadas/julgamento.hpp"

namespace quelmo::travadas {

// The open counter sampler of one investigation.
class FonteDeAmostras {
 public:
  virtual ~FonteDeAmostras() = default;
  virtual medicao::AmostraDeContadores amostrar() = 0;
  // The counter reading the last sample is stamped with, taken once it is in; nothing when the
  // read failed (the sample is then dropped).
  virtual std::optional<std::int64_t> instante_da_amostra();
  virtual bool achou_placa() const = 0;
  virtual double vram_dedicada_mb() const = 0;
};

// What the runs reach outside this area: the run's record (`execucao.de<AmbienteDaTravada>()`). An
// empty member is the program's own piece; the shell fills the pieces that live above this area, and
// tests replace what they stage.
struct AmbienteDaTravada {
  std::function<std::optional<jogos::JogoRodando>()> achar_jogo_rodando;
  std::function<Resultado<std::vector<medicao::QuadroDoJogo>>(std::uint32_t pid, std::uint32_t segundos)> capturar;
  // Opens the sampler with the game left out of its busiest programs.
  std::function<Resultado<std::unique_ptr<FonteDeAmostras>>(std::uint32_t pid_do_jogo)> abrir_contadores;
  // The running programs the system sampler reads each program's share from; without one no program
  // can be suspected. The shell installs the one the live monitor uses.
  std::function<std::unique_ptr<medicao::FonteDeProcessos>()> tabela_de_processos;
  std::function<std::pair<std::optional<std::string>, std::optional<std::string>>()> ler_driver_e_windows;
  std::function<bool()> modo_seguro;
  EmissorDeEventos emitir;
  // Starts the keeper of a kept calming: by default a detached thread that outlives the test.
  std::function<void(std::uint32_t pid_do_jogo)> vigiar_jogo;
};
// The record with the program's own piece wherever it leaves one empty.
AmbienteDaTravada com_os_padroes(AmbienteDaTravada a);

inline constexpr std::string_view UM_DE_CADA_VEZ = "Uma investigação ou um teste de travada já está rodando.";

// The investigation or the test holds it (compare-and-set), released on every way out.
bool investigacao_ou_teste_em_andamento();

struct UltimaInvestigacao {
  std::string jogo;
  std::chrono::nanoseconds terminou{0};  // the machine's monotonic clock
  InvestigacaoDeTravadas investigacao;
};
std::mutex& trava_da_ultima_investigacao();
std::optional<UltimaInvestigacao>& ultima_investigacao();  // under its lock

std::optional<std::string> recusa_por_poucas_travadas(double por_minuto);

// `segundos` already brought into 30..120.
Resultado<json::JsonOrdenado> investigar_travadas_do_jogo(const AmbienteDaTravada& ambiente, std::uint32_t segundos);

struct RespostaDoTesteDaTravada {
  std::string processo;
  JulgamentoDoTeste julgamento;
  bool mantido = false;
  std::optional<std::string> aviso;
};
json::JsonOrdenado resposta_do_teste_para_json(const RespostaDoTesteDaTravada& r);

Resultado<RespostaDoTesteDaTravada> rodar_teste_da_travada(const AmbienteDaTravada& ambiente,
                                                          const std::string& processo);

}  // namespace quelmo::travadas
