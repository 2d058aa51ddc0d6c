#pragma once
// The engine one step at a time, as the power page drives it: one candidate written and measured,
// the neighbours of a parameter set, the machine measured as it is, the choice over what was
// measured, and the panel of everything the page shows. Each step is blocking and runs on the pool.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "energia/backup.hpp"
#include "energia/powercfg.hpp"
#include "energia/processador.hpp"
#include "motor_de_energia/candidatos.hpp"
#include "motor_de_energia/maquina_de_medir.hpp"
#include "motor_de_energia/modo_dinamico.hpp"
#include "motor_de_energia/pontuacao.hpp"

namespace quelmo::motor_de_energia {

// Seconds per repetition of a page step, before the measurement's own bounds.
std::uint64_t segundos_do_passo(std::uint64_t segundos);

// What the test writes: the battery's controlled aliases, then each of the candidate's own not yet
// listed (exact comparison).
std::vector<std::string> aliases_do_teste(std::vector<std::string> controlados, const Candidato& candidato);

// Marks the test, writes the candidate into the product plan and measures under it. Neither a failed
// measurement nor a success puts anything back: the marker and the written plan stay.
Resultado<MedicaoDoCandidato> testar_candidato(const FerramentasDeMedicao& f, const Candidato& candidato,
                                               const std::optional<std::string>& processo, std::uint64_t segundos,
                                               std::uint32_t repeticoes);

// The neighbours as candidates "refino-1", "refino-2"… over the Balanced reading; writes nothing.
Resultado<std::vector<Candidato>> candidatos_vizinhos(const Parametros& parametros);

// The machine as it is, under the id "atual"; writes nothing.
Resultado<MedicaoDoCandidato> medir_configuracao_atual(const FerramentasDeMedicao& f,
                                                       const std::optional<std::string>& processo,
                                                       std::uint64_t segundos, std::uint32_t repeticoes);

// Drift corrected by the base's repeats, then scored; none when no result carries the base's id.
std::optional<Escolha> escolher_entre_medidos(const std::vector<ResultadoDoCandidato>& resultados,
                                              std::string_view base);

struct PainelDeEnergia {
  energia::RetratoDeEnergia impressao;
  BateriaDeCandidatos bateria;
  std::vector<energia::AjusteLido> ppm_atual;
  bool plano_quelmo_ativo = false;
  std::optional<energia::Backup> backup;
  std::vector<PerfilDeJogo> perfis_de_jogo;
  // The game's title of each profile, in the same order: the page names a game as the player knows it.
  std::vector<std::string> titulos_dos_perfis;
  bool dinamico = false;
  bool elevado = false;
  bool teste_interrompido = false;
};

// The processor, PCIe and USB settings the panel shows, in listing order: an alias on the list, or
// one that is on it once its trailing "1"s are dropped (the second processor class's settings).
std::vector<energia::AjusteLido> selecionar_ppm(const std::vector<energia::AjusteLido>& leitura);

// Fails only when Balanced cannot be read; every other source gives its empty value.
Resultado<PainelDeEnergia> montar_painel_de_energia();

}  // namespace quelmo::motor_de_energia

QUELMO_DESCRICAO(quelmo::motor_de_energia::PainelDeEnergia) {
  static inline const auto campos = std::tuple{
      campo("impressao", &R::impressao),
      campo("bateria", &R::bateria),
      campo("ppm_atual", &R::ppm_atual),
      campo("plano_quelmo_ativo", &R::plano_quelmo_ativo),
      campo("backup", &R::backup),
      escrito<R>("perfis_de_jogo",
                 [](const R& p) {
                   JsonOrdenado perfis = escrever(p.perfis_de_jogo);
                   for (std::size_t i = 0; i < p.titulos_dos_perfis.size() && i < perfis.size(); ++i)
                     perfis[i]["titulo"] = p.titulos_dos_perfis[i];
                   return perfis;
                 }),
      campo("dinamico", &R::dinamico),
      campo("elevado", &R::elevado),
      campo("teste_interrompido", &R::teste_interrompido),
  };
};
