#pragma once
// One action of a tweak carried out on Windows. Every kind follows the same contract: read first,
// write only what is not at the target, make every change known to the journal before the Windows
// call that makes it, record it with the state found before as soon as that call succeeded, re-read,
// and tell what happened in the ActionResult plus an optional note or an error text.
//
// The change list belongs to the apply under way: records appended before an error stay there, so the
// caller can put them back. Blocking: registry calls and tools one after the other (60 s per program,
// 120 s per script); run it where blocking is allowed.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ajustes/ajuste.hpp"
#include "ajustes/leituras.hpp"
#include "base/resultado.hpp"
#include "mudancas/registros.hpp"
#include "mudancas/resultado_de_ajuste.hpp"

namespace quelmo::ajustes {

// The changes of one apply. Before each Windows call that changes something, the executor hands
// `prever` the record that call will leave; the journal is shown the records so far plus that one,
// and only when that worked does the call go ahead. Once the call succeeded the record is `anotar`ed.
// A record announced for a call that then did nothing is harmless: putting back a state that was
// never changed changes nothing.
class MudancasDoAjuste {
 public:
  // Writes the journal with the given records; an error stops the change that was about to be made.
  using Diario = std::function<Resultado<void>(const std::vector<mudancas::ChangeRecord>&)>;

  MudancasDoAjuste() = default;
  explicit MudancasDoAjuste(Diario diario) : diario_(std::move(diario)) {}

  Resultado<void> prever(const mudancas::ChangeRecord& proxima);
  void anotar(mudancas::ChangeRecord feita) { lista_.push_back(std::move(feita)); }

  const std::vector<mudancas::ChangeRecord>& lista() const { return lista_; }
  std::size_t tamanho() const { return lista_.size(); }
  bool vazia() const { return lista_.empty(); }
  // Set once a `prever` failed: the journal's own error text.
  const std::optional<std::string>& erro_do_diario() const { return erro_do_diario_; }

 private:
  std::vector<mudancas::ChangeRecord> lista_;
  Diario diario_;
  std::optional<std::string> erro_do_diario_;
};

// Success with an optional note, or the error text.
using RespostaDaAcao = Resultado<std::optional<std::string>>;

// Runs one action. Writes only `status`, `message`, `before_value`, `expected_value`, `after_value`
// and `unsupported_reason` of `resultado`.
RespostaDaAcao executar_acao(const OptimizationAction& acao, MudancasDoAjuste& mudancas,
                             mudancas::ActionResult& resultado);

// ---- Verification ----

struct Conferencia {
  enum class Tipo : std::uint8_t { Confere, NaoLeu, Difere };
  Tipo tipo = Tipo::Confere;
  std::string lido;  // Difere: the text of what was read

  static Conferencia confere() { return {Tipo::Confere, {}}; }
  static Conferencia nao_leu() { return {Tipo::NaoLeu, {}}; }
  static Conferencia difere(std::string lido) { return {Tipo::Difere, std::move(lido)}; }
  bool operator==(const Conferencia&) const = default;
};

// Confere: success; NaoLeu: success with "<rotulo> foi alterado, mas não foi possível reler para
// confirmar."; Difere: the error "O Windows aceitou o comando, mas ao reler <rotulo> continua <lido>.
// Nada ficou aplicado.".
RespostaDaAcao resultado_da_conferencia(const Conferencia& c, std::string_view rotulo);

// No re-read: NaoLeu; the same bytes: Confere; else Difere with the text in debug quotes.
Conferencia comparar_texto_relido(std::string_view esperado, const std::optional<std::string>& relido);
// Not known: NaoLeu; the same: Confere; else Difere with "true" or "false" (what was read).
Conferencia comparar_estado_relido(bool esperado, Ligado relido);
// A failed read: NaoLeu; the same kind and value: Confere; else Difere with the reading described.
Conferencia comparar_com_o_alvo(const RegistryData& alvo, const Resultado<mudancas::PreviousValue>& lido);

// "inexistente", "inexistente (a chave sumiu)", 5, "\"0\"", "8 byte(s)".
std::string descrever_valor_anterior(const mudancas::PreviousValue& valor);
std::string descrever_valor_do_registro(const RegistryData& dado);
// Between double quotes, backslashes and quotes escaped.
std::string entre_aspas_de_depuracao(std::string_view texto);

// The taskbar note for the three values whose effect shows only after Explorer restarts or the user
// signs in again; none for any other target.
std::optional<std::string> nota_de_reiniciar_o_explorer(std::string_view hive, std::string_view caminho,
                                                        std::string_view nome);

// ---- Managed machines ----

// Two facts read together once per process: the machine has group policy applied (the Group Policy
// History key has a subkey), and this Windows is a modified build.
bool politica_de_grupo_presente();
bool windows_modificado();

// The finishing step of every ActionResult, after the statuses were adjusted by the two facts:
// BlockedByPolicy gets the policy sentence in `message`; UserOrOemManaged gets its
// `unsupported_reason` naming who assembled this Windows.
void explicar_status_gerenciado(mudancas::ActionResult& resultado);

}  // namespace quelmo::ajustes
