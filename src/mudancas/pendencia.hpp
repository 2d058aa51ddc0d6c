#pragma once
// The write-ahead journal: operacao-pendente.json in the data folder holds the batch in flight, with
// the value found before each of its changes. While it is on disk it is the only copy of them.
//
// Written whole through a temporary sibling and a rename, so a kill leaves either no journal or a
// complete one. One batch at a time per process: a second journal is refused while one is on disk,
// and the process remembers the journal it wrote itself (the batch in flight), so the recovery
// commands never take a live batch for an interrupted one.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "mudancas/registros.hpp"

namespace quelmo::mudancas {

enum class Intencao : std::uint8_t { Aplicar = 0, Reverter = 1 };

struct Pendencia {
  std::uint32_t schema_version = 1;
  std::string id;
  std::string nome;
  Intencao intencao = Intencao::Aplicar;
  std::uint64_t quando = 0;
  std::vector<ChangeRecord> mudancas;
};

// "Aplicar" or "Reverter".
std::string_view nome_da_intencao(Intencao i);

// <data folder>\operacao-pendente.json. Touches no file.
std::string caminho_do_diario();

// The compact text of the journal.
Resultado<std::string> serializar_pendencia(const Pendencia& p);

// Writes the journal and marks its batch as in flight in this process; answers the path to hand to
// `fechar_diario`. Refused while this process has a batch in flight or a journal is on disk.
Resultado<std::string> gravar_diario(const Pendencia& p);
// The same for applying `mudancas` under `id` and `nome`, dated now.
Resultado<std::string> gravar_diario_de_aplicar(std::string id, std::string nome, std::vector<ChangeRecord> mudancas);

// Saves the journal of the batch in flight again, at the path `gravar_diario` answered.
Resultado<void> regravar_diario(const std::string& caminho, const Pendencia& p);

// The journal of one batch as it goes: the first write claims the journal file, later ones replace it
// whole (temporary sibling, flush, rename), so a kill leaves the previous or the new one. A list equal
// to the one on disk is not written again.
struct DiarioDoLote {
  Pendencia base;
  std::optional<std::string> caminho;
  std::vector<ChangeRecord> no_disco;

  Resultado<void> gravar(const std::vector<ChangeRecord>& lista);
};

// Deletes the journal at `caminho` (a missing file is success) and ends its batch in this process,
// whatever the deletion answered.
Resultado<void> fechar_diario(const std::string& caminho);

// Ends the batch in this process but leaves its journal on disk, for the recovery to finish after a
// batch that could not record its outcome.
void largar_diario(const std::string& caminho);

// Nothing when there is no journal; otherwise the journal, or the text of why it cannot be read (one
// that cannot is left where it is).
Resultado<std::optional<Pendencia>> ler_diario();

// The batch this process has in flight: the id and name of its journal.
struct LoteEmAndamento {
  std::string caminho;
  std::string id;
  std::string nome;
};
std::optional<LoteEmAndamento> lote_em_andamento();

// For the recovery commands: nothing when the journal on disk (if any) is an interrupted one they
// may show, finish or set aside; the refusal text when it belongs to a batch still running here.
std::optional<std::string> recusa_por_lote_em_andamento();

// Removes temporaries a killed journal write left beside it (no journal had been written yet).
void varrer_sobras_do_diario();

// Set while an optimisation proof or a stutter-cause test runs; undo-everything waits for them.
inline std::atomic<bool> PROVA_RODANDO{false};
inline std::atomic<bool> TRAVADA_RODANDO{false};

// True while a stutter-cause test holds the long-operation guard (TRAVADA_RODANDO).
bool teste_da_travada_em_andamento();

// The data folder's teste_da_travada.json, the stutter-cause test's note of the programs it calmed
// (game mode's governor leaves them alone); none without an absolute data folder.
std::optional<std::string> caminho_do_teste_da_travada();

// The one long operation of the process. A proof, a stutter test, undo-everything and the processor
// benchmark each hold it for their whole run, so none of them starts while another is under way.
enum class OperacaoLonga : std::uint8_t {
  Nenhuma = 0,
  Prova = 1,
  Travada = 2,
  RestaurarTudo = 3,
  MedicaoDeDesempenho = 4,
  Calibracao = 5,
  TesteDeNucleos = 6,
};

inline std::atomic<OperacaoLonga> OPERACAO_LONGA{OperacaoLonga::Nenhuma};

// Takes the flag with a compare-exchange on construction; when it is held, names who holds it. A
// taken flag is given back on destruction. Prova and TesteDeNucleos also raise PROVA_RODANDO, Travada
// raises TRAVADA_RODANDO, while they hold it, for those flags' readers.
class GuardaDeOperacaoLonga {
 public:
  explicit GuardaDeOperacaoLonga(OperacaoLonga quem);
  ~GuardaDeOperacaoLonga();
  GuardaDeOperacaoLonga(const GuardaDeOperacaoLonga&) = delete;
  GuardaDeOperacaoLonga& operator=(const GuardaDeOperacaoLonga&) = delete;

  bool tomada() const { return tomada_; }
  // Refused: who held the flag at the attempt.
  OperacaoLonga dona() const { return dona_; }
  // Refused: the text naming who holds it, for undo-everything's refusal.
  std::string recusa() const;

 private:
  OperacaoLonga quem_;
  OperacaoLonga dona_ = OperacaoLonga::Nenhuma;
  bool tomada_ = false;
};

// The refusal text naming `dona` as the holder; empty for Nenhuma.
std::string recusa_da_operacao_longa(OperacaoLonga dona);

// Nothing when undo-everything may run, else the text to show.
std::optional<std::string> checar_pendencias_antes_de_restaurar();

}  // namespace quelmo::mudancas

QUELMO_VARIANTES(quelmo::mudancas::Intencao, "Aplicar", "Reverter");
QUELMO_DESCRICAO(quelmo::mudancas::Pendencia) {
  static inline const auto campos = std::tuple{
      campo("schema_version", &R::schema_version),
      campo("id", &R::id),
      campo("nome", &R::nome),
      campo("intencao", &R::intencao),
      campo("quando", &R::quando),
      campo("mudancas", &R::mudancas),
  };
};
