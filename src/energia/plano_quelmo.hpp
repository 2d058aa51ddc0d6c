#pragma once
// The product power plan "QUELMO": a copy of Balanced with a fixed table of twelve settings set for
// play. The one builder finds or creates it, decides each row for this machine, writes only what
// differs, reads every write back from the registry and activates the plan; simulated, it touches
// nothing and says what it would change. It records nothing in the change history.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "acesso/resumo_do_sistema.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "energia/powercfg.hpp"
#include "hardware/relatorio_de_compatibilidade.hpp"
#include "mudancas/historico.hpp"

namespace quelmo::energia {

enum class ClasseDoAjuste : std::uint8_t { Segura, Recomendada, Avancada };
// The same records the compatibility note reads a simulated build with.
using hardware::DesfechoDoPlano;
using hardware::StatusDoAjusteDoPlano;
std::string_view nome_do_desfecho(DesfechoDoPlano d);

// When a row of class Avancada is processed; Segura and Recomendada rows always are.
enum class QuandoProcessar : std::uint8_t { Sempre, Nunca, ForaDeNotebook, ForaDeNotebookEHibrido };

struct LinhaDoPlano {
  std::string_view nome, subgrupo, ajuste, porque;
  ClasseDoAjuste classe;
  std::uint32_t ac;
  std::optional<std::uint32_t> dc;  // none: the battery value is left as it is
  bool dc_fora_de_notebook;         // the battery target only on machines that are not notebooks
  QuandoProcessar quando;
};
std::span<const LinhaDoPlano> ajustes_do_plano_quelmo();

struct AjusteDoPlano {
  std::string nome, subgrupo, ajuste;
  ClasseDoAjuste classe = ClasseDoAjuste::Segura;
  std::string porque;
  bool suportado = false;
  std::optional<std::uint32_t> ac_antes, dc_antes, ac_alvo, dc_alvo, ac_depois, dc_depois;
  StatusDoAjusteDoPlano status = StatusDoAjusteDoPlano::Pulado;
  std::string mensagem;
  std::vector<RastroDeComando> rastros;  // for the log line only
};

struct RelatorioDoPlano {
  acesso::TipoDaMaquina maquina;
  bool simulacao = false;
  bool plano_existia = false;
  std::string guid_do_plano;
  std::optional<std::string> guid_anterior;
  bool plano_ativo = false;
  std::vector<AjusteDoPlano> ajustes;
  std::uint32_t aplicados = 0, ja_estavam_bons = 0, nao_suportados = 0, falhas = 0;
  DesfechoDoPlano desfecho = DesfechoDoPlano::Falhou;
};

inline constexpr std::string_view MENSAGEM_DE_ADMINISTRADOR_DO_PLANO =
    "Criar um plano de energia exige executar o QUELMO como administrador.";

// Holds the plan lock for the whole run, simulations included, so a preview never reads a plan that
// another build is half-way through writing.
Resultado<RelatorioDoPlano> montar_plano_quelmo(bool simulacao);
// For callers that already hold the plan lock (it is not recursive).
Resultado<RelatorioDoPlano> montar_plano_quelmo(bool simulacao, const Trava& trava);

// The decision made before any write, first match wins; none: the row is written.
std::optional<StatusDoAjusteDoPlano> decidir_linha(bool suportado, std::optional<std::uint32_t> ac_alvo,
                                                   std::optional<std::uint32_t> dc_alvo,
                                                   std::optional<std::uint32_t> ac_antes,
                                                   std::optional<std::uint32_t> dc_antes, bool simulacao);
DesfechoDoPlano desfecho_do_plano(const RelatorioDoPlano& r);

// Whether the plan named like the product is the active scheme.
enum class PlanoQuelmoAtivo : std::uint8_t { Ativo, PresenteInativo, Ausente, Ilegivel };
PlanoQuelmoAtivo plano_quelmo_esta_ativo();

// The plan as it stands, from a simulation: {"estado": NaoExiste | Integro | DesativadoPorFora |
// Desviado (with "ativo" and the "ajustes" that would change) | NaoConsegui}.
json::JsonOrdenado vistoriar_plano_quelmo();
// "Criar e ativar": the plan that was active before is journalled before anything changes, the plan
// is built, and when it ends active the entry "plano_quelmo" goes to `registrar` (which takes the
// history lock; it is called after the plan lock is let go), then the journal is closed. A previous
// plan that is the product plan itself is never recorded: the engine backup's previous plan is, when
// readable, else nothing.
Resultado<RelatorioDoPlano> aplicar_plano_quelmo(
    const std::function<Resultado<void>(const mudancas::AppliedOptimization&)>& registrar);
// The history step of the apply: an older "plano_quelmo" entry stays, so the recorded plan is the one
// active before the product plan first took over.
Resultado<void> registrar_plano_quelmo(mudancas::HistoricoCarregado& historico,
                                       const mudancas::AppliedOptimization& entrada);

// A real build of a plan that already exists; never creates one.
Resultado<RelatorioDoPlano> reparar_plano_quelmo();

}  // namespace quelmo::energia

QUELMO_VARIANTES(quelmo::energia::ClasseDoAjuste, "Segura", "Recomendada", "Avancada");
QUELMO_DESCRICAO(quelmo::energia::AjusteDoPlano) {
  static inline const auto campos = std::tuple{
      campo("nome", &R::nome),
      campo("subgrupo", &R::subgrupo),
      campo("ajuste", &R::ajuste),
      campo("classe", &R::classe),
      campo("porque", &R::porque),
      campo("suportado", &R::suportado),
      campo("ac_antes", &R::ac_antes),
      campo("dc_antes", &R::dc_antes),
      campo("ac_alvo", &R::ac_alvo),
      campo("dc_alvo", &R::dc_alvo),
      campo("ac_depois", &R::ac_depois),
      campo("dc_depois", &R::dc_depois),
      campo("status", &R::status)
          .com(nullptr, [](const hardware::StatusDoAjusteDoPlano& s) { return JsonOrdenado(hardware::nome_do_status(s)); }),
      campo("mensagem", &R::mensagem),
  };
};
QUELMO_DESCRICAO(quelmo::energia::RelatorioDoPlano) {
  static inline const auto campos = std::tuple{
      campo("maquina", &R::maquina),
      campo("simulacao", &R::simulacao),
      campo("plano_existia", &R::plano_existia),
      campo("guid_do_plano", &R::guid_do_plano),
      campo("guid_anterior", &R::guid_anterior),
      campo("plano_ativo", &R::plano_ativo),
      campo("ajustes", &R::ajustes),
      campo("aplicados", &R::aplicados),
      campo("ja_estavam_bons", &R::ja_estavam_bons),
      campo("nao_suportados", &R::nao_suportados),
      campo("falhas", &R::falhas),
      campo("desfecho", &R::desfecho)
          .com(nullptr, [](const hardware::DesfechoDoPlano& d) { return JsonOrdenado(energia::nome_do_desfecho(d)); }),
  };
};
