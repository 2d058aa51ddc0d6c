/*
 * Carries out one tweak action and reports it through an ActionResult plus either an optional note
 * or an error. executar_acao picks the function for the action's kind; the registry kind is
 * handled here, and the pieces in the acoes namespace are shared with the other kinds. Registry
 * writes keep one order: learn the value found, announce the change to the journal, write, then
 * note it in the change list, so a refused journal stops the write and a noted change is one that
 * happened. The facts about a managed machine are read once and kept with the platform, behind a
 * mutex.
 */
#include "ajustes/executor.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <type_traits>

#include "acesso/registro.hpp"
#include "acesso/resumo_do_sistema.hpp"
#include "ajustes/acoes.hpp"
#include "base/textos.hpp"
#include "mudancas/setters.hpp"
#include "so/plataforma.hpp"

namespace quelmo::ajustes {

using mudancas::ActionResult;
using mudancas::ActionStatus;
using mudancas::PreviousValue;
using mudancas::TipoDeValorAnterior;

// ---- The change list ----

Resultado<void> MudancasDoAjuste::prever(const mudancas::ChangeRecord& proxima) {
  // Without a journal there is nobody to tell, and the write may go ahead.
  if (!diario_) return {};
  // The journal receives the whole list, not just the new item: with two changes noted and a third
  // coming, it gets three. The addition goes to a copy, so if the write then fails, lista_ does
  // not claim a change that never happened.
  std::vector<mudancas::ChangeRecord> com_a_proxima = lista_;
  com_a_proxima.push_back(proxima);
  auto r = diario_(com_a_proxima);
  // The error is also kept in the object, so a journal failure can still be told apart after the
  // action has returned its own error.
  if (!r) erro_do_diario_ = r.error();
  return r;
}

// ---- Texts of values ----

std::string entre_aspas_de_depuracao(std::string_view texto) {
  // Escapes only the backslash and the quote, so a"b becomes "a\"b"; line breaks and other control
  // characters pass unchanged.
  std::string r = "\"";
  for (char c : texto) {
    if (c == '\\' || c == '"') r += '\\';
    r += c;
  }
  return r + "\"";
}

// Texts for the before and after fields and for error messages. Binary data shows only its size,
// so two different values of equal length read the same here; comparisons must use the value
// itself, as comparar_com_o_alvo does.
std::string descrever_valor_anterior(const PreviousValue& v) {
  switch (v.kind) {
    case TipoDeValorAnterior::Absent: return "inexistente";
    case TipoDeValorAnterior::AbsentKey: return "inexistente (a chave sumiu)";
    case TipoDeValorAnterior::Dword: return std::to_string(v.dword);
    case TipoDeValorAnterior::Text: return "\"" + v.texto + "\"";
    case TipoDeValorAnterior::Binary: return fmt::format("{} byte(s)", v.bytes.size());
  }
  return {};
}

// Keeps the same formats as descrever_valor_anterior, so expected, before and after can be read
// side by side: a Dword of 5 is 5 in all three, and text is quoted.
std::string descrever_valor_do_registro(const RegistryData& dado) {
  return std::visit(
      [](const auto& d) -> std::string {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, dado::Dword>) return std::to_string(d.valor);
        else if constexpr (std::is_same_v<T, dado::Text>) return "\"" + std::string(d.valor) + "\"";
        else return fmt::format("{} byte(s)", d.valor.size());
      },
      dado);
}

// ---- Verification ----

RespostaDaAcao resultado_da_conferencia(const Conferencia& c, std::string_view rotulo) {
  // Only a reading that differs is an error. A failed reading after the command still counts as
  // success, with a note, because the change was made and just lacks confirmation. r.status is not
  // touched here; callers that want NotConfirmed or VerificationFailed set it themselves.
  switch (c.tipo) {
    case Conferencia::Tipo::Confere: return std::optional<std::string>();
    case Conferencia::Tipo::NaoLeu:
      return std::optional<std::string>(fmt::format("{} foi alterado, mas não foi possível reler para confirmar.", rotulo));
    case Conferencia::Tipo::Difere: break;
  }
  return falha(fmt::format("O Windows aceitou o comando, mas ao reler {} continua {}. Nada ficou aplicado.", rotulo, c.lido));
}

// The match is exact, case included. A missing reading is kept apart from a mismatch, since only a
// mismatch becomes an error in resultado_da_conferencia.
Conferencia comparar_texto_relido(std::string_view esperado, const std::optional<std::string>& relido) {
  if (!relido) return Conferencia::nao_leu();
  if (*relido == esperado) return Conferencia::confere();
  return Conferencia::difere(entre_aspas_de_depuracao(*relido));
}

Conferencia comparar_estado_relido(bool esperado, Ligado relido) {
  // Must come before the conversion to bool, where NaoSabe would pass for "off" and could confirm
  // a change nobody saw.
  if (relido == Ligado::NaoSabe) return Conferencia::nao_leu();
  const bool lido = relido == Ligado::Sim;
  if (lido == esperado) return Conferencia::confere();
  return Conferencia::difere(lido ? "true" : "false");
}

// The kind has to match before the content: the text "1" does not satisfy a Dword target of 1. For
// binary data the four-iterator std::equal also compares lengths, so a value that merely begins
// with the target does not match. An absent value is a successful reading and ends as Difere.
Conferencia comparar_com_o_alvo(const RegistryData& alvo, const Resultado<PreviousValue>& lido) {
  if (!lido) return Conferencia::nao_leu();
  const PreviousValue& v = *lido;
  const bool confere = std::visit(
      [&](const auto& d) {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, dado::Dword>) return v.kind == TipoDeValorAnterior::Dword && v.dword == d.valor;
        else if constexpr (std::is_same_v<T, dado::Text>) return v.kind == TipoDeValorAnterior::Text && v.texto == d.valor;
        else
          return v.kind == TipoDeValorAnterior::Binary &&
                 std::equal(v.bytes.begin(), v.bytes.end(), d.valor.begin(), d.valor.end());
      },
      alvo);
  if (confere) return Conferencia::confere();
  return Conferencia::difere(descrever_valor_anterior(v));
}

std::optional<std::string> nota_de_reiniciar_o_explorer(std::string_view hive, std::string_view caminho,
                                                        std::string_view nome) {
  struct Alvo {
    std::string_view hive, fim_do_caminho, nome;
  };
  // The path tails must be written in lower case, because only the incoming path is lowered before
  // the comparison.
  static constexpr Alvo ALVOS[] = {
      {"HKLM", "policies\\microsoft\\dsh", "AllowNewsAndInterests"},
      {"HKCU", "policies\\microsoft\\windows\\windowscopilot", "TurnOffWindowsCopilot"},
      {"HKLM", "policies\\microsoft\\windows\\explorer", "DisableSearchBoxSuggestions"},
  };
  const std::string minusculo = base::minusculas_ascii(caminho);
  for (const auto& a : ALVOS) {
    // Matching the tail lets any prefix through: "SOFTWARE\Policies\Microsoft\Dsh" is lowered and
    // ends in "policies\microsoft\dsh". Hive and value name must match whole, ignoring ASCII case.
    if (base::iguais_sem_caixa_ascii(hive, a.hive) && minusculo.ends_with(a.fim_do_caminho) &&
        base::iguais_sem_caixa_ascii(nome, a.nome))
      return std::string(
          "O ajuste já está gravado; a barra de tarefas mostra a mudança depois de reiniciar o Explorador do Windows "
          "(pelo Gerenciador de Tarefas) ou de entrar de novo na conta.");
  }
  return std::nullopt;
}

// ---- The two facts of a managed machine ----

namespace {

struct FatosDaMaquina {
  bool politica = false;
  bool modificado = false;
};

// Read once per run, and kept by the run's platform: another Windows reads its own.
struct FatosGuardados {
  std::mutex trava;
  // Empty until the first call to fatos() fills it.
  std::optional<FatosDaMaquina> fatos;
};

FatosDaMaquina fatos() {
  auto& guardados =
      so::plataforma().pertences.obter<FatosGuardados>([] { return std::make_shared<FatosGuardados>(); });
  // Held through the readings too, so callers arriving together wait for the first one and do not
  // repeat its work.
  std::lock_guard g(guardados.trava);
  if (!guardados.fatos) {
    constexpr std::string_view HISTORICO_DE_POLITICAS = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Group Policy\History)";
    const auto subchaves = listar_subchaves_do_registro("HKLM", HISTORICO_DE_POLITICAS);
    FatosDaMaquina f;
    // A listing that failed counts as no policy, and that answer is kept for the rest of the run
    // like any other.
    f.politica = subchaves && !subchaves->empty();
    f.modificado = acesso::detectar_windows_modificado().has_value();
    guardados.fatos = f;
  }
  // The copy is made while the guard is still held, so callers never hold a reference into the
  // shared object.
  return *guardados.fatos;
}

}  // namespace

bool politica_de_grupo_presente() { return fatos().politica; }
bool windows_modificado() { return fatos().modificado; }

// Acts on the status already in r, so it must run after the status is settled; any status other
// than the two tested here leaves r unchanged. The policy sentence is added after an existing
// message, while the reason for a modified Windows replaces the earlier one.
void explicar_status_gerenciado(ActionResult& r) {
  if (r.status == ActionStatus::BlockedByPolicy) {
    constexpr std::string_view FRASE =
        "Esta máquina tem política de grupo aplicada, e é ela que costuma reescrever este valor. Quem pode mudar "
        "isso é quem administra o computador.";
    r.message = r.message.empty() ? std::string(FRASE) : r.message + " " + std::string(FRASE);
  } else if (r.status == ActionStatus::UserOrOemManaged) {
    std::string quem = "outra pessoa";
    // Detected again because the kept fact is only a yes or no, and the sentence needs the name,
    // with the author after a slash when known. If nothing is detected, the generic wording stays.
    if (const auto w = acesso::detectar_windows_modificado()) quem = w->autor ? w->nome + " / " + *w->autor : w->nome;
    r.unsupported_reason = fmt::format(
        "Este Windows foi montado por {} e vem sem esta parte. Num Windows de fábrica ela existe — não é limitação "
        "do seu computador.",
        quem);
  }
}

// ---- The registry kind ----

namespace {

// On success the result is the value the write found in place, which the caller notes as the one
// to go back to.
Resultado<PreviousValue> gravar_dado(const acao::Registry& a) {
  return std::visit(
      [&](const auto& d) -> Resultado<PreviousValue> {
        using T = std::decay_t<decltype(d)>;
        if constexpr (std::is_same_v<T, dado::Dword>) return acesso::gravar_dword_no_registro(a.hive, a.path, a.name, d.valor);
        else if constexpr (std::is_same_v<T, dado::Text>) return acesso::gravar_texto_no_registro(a.hive, a.path, a.name, d.valor);
        else
          return acesso::gravar_binario_no_registro(a.hive, a.path, a.name,
                                                    std::vector<std::uint8_t>(d.valor.begin(), d.valor.end()));
      },
      a.value);
}

// Returns an empty optional or a note on success and an error on failure; finer outcomes go into
// r.status. A confirmed write leaves r.status as the caller set it.
RespostaDaAcao mudar_registro(const acao::Registry& a, MudancasDoAjuste& m, ActionResult& r) {
  // Checked before anything is written, since a write could otherwise create keys for a service
  // that is not installed.
  if (auto servico = servico_ausente_da_chave(a.hive, a.path))
    return acoes::sem_suporte(r, fmt::format("O serviço {} não existe neste Windows.", *servico));

  const auto antes = acesso::ler_valor_do_registro(a.hive, a.path, a.name);
  // A failed first reading does not end the action: before_value stays unset and a second reading
  // is tried below.
  if (antes) r.before_value = descrever_valor_anterior(*antes);
  r.expected_value = descrever_valor_do_registro(a.value);
  // Already at the target: nothing is journaled, written or noted, so this action leaves nothing
  // to undo. A failed reading gives NaoLeu, not Confere, and goes on.
  if (comparar_com_o_alvo(a.value, antes).tipo == Conferencia::Tipo::Confere) {
    r.after_value = r.before_value;
    return acoes::ja_estava(r);
  }

  // The journal must know the value found before the write: a second reading when the first failed,
  // and without one the write does not happen (it would read, and fail, itself).
  auto previsto = acoes::valor_antes_da_gravacao(a.hive, a.path, a.name);
  if (!previsto) return falha(std::move(previsto.error()));
  if (auto p = m.prever(mudancas::RegistryValue{std::string(a.hive), std::string(a.path), std::string(a.name), *previsto});
      !p)
    return falha(std::move(p.error()));
  auto anterior = gravar_dado(a);
  if (!anterior) {
    // The cleanup uses the predicted value because the failed write returned none, and it is
    // previsto that carries the number of keys to take away.
    acoes::tirar_chaves_da_gravacao_falha(a.hive, a.path, a.name, *previsto);
    return falha(std::move(anterior.error()));
  }
  // Noted before the verification, so a change that fails the check below is still in the list and
  // can be undone. The value comes from the write itself, not from the earlier reading, as another
  // program may have changed it in between.
  m.anotar(mudancas::RegistryValue{std::string(a.hive), std::string(a.path), std::string(a.name), *anterior});

  const auto depois = acesso::ler_valor_do_registro(a.hive, a.path, a.name);
  r.after_value = depois ? std::optional<std::string>(descrever_valor_anterior(*depois)) : std::nullopt;
  std::optional<std::string> nota;
  const Conferencia c = comparar_com_o_alvo(a.value, depois);
  if (c.tipo == Conferencia::Tipo::Difere) {
    r.status = ActionStatus::VerificationFailed;
    return falha(fmt::format("O Windows aceitou a gravação de {}, mas ao reler o valor é {}. Costuma ser política de "
                             "domínio ou outro programa reescrevendo a chave. Nada ficou aplicado.",
                             a.name, c.lido));
  }
  // The write succeeded and only the confirmation is missing, so this is a status and a note, not
  // an error.
  if (c.tipo == Conferencia::Tipo::NaoLeu) {
    r.status = ActionStatus::NotConfirmed;
    nota = fmt::format("{} foi gravado, mas não foi possível reler para confirmar.", a.name);
  }
  // Done only after the mismatch case has returned, so a value that did not hold is not announced.
  if (mudancas::e_painel_de_controle_do_usuario(a.hive, a.path)) mudancas::propagar_painel_de_controle();
  // Both notes can apply at once and are then joined with a space; with neither, the result stays
  // empty.
  if (auto barra = nota_de_reiniciar_o_explorer(a.hive, a.path, a.name)) nota = nota ? *nota + " " + *barra : *barra;
  return nota;
}

}  // namespace

// ---- Pieces the kinds share ----

namespace acoes {

// Reads the value and, when its key is missing, also works out how many keys the write will
// create, so that an undo can remove those and no others. Any other reading, failed ones included,
// is returned as it came.
Resultado<PreviousValue> valor_antes_da_gravacao(std::string_view hive, std::string_view caminho, std::string_view nome) {
  auto v = acesso::ler_valor_do_registro(hive, caminho, nome);
  if (!v || v->kind != TipoDeValorAnterior::AbsentKey) return v;
  auto raiz = acesso::separar_hive(hive);
  if (!raiz) return falha(std::move(raiz.error()));
  // The keys the write will create, counted from the end of the path, as the write itself counts them.
  std::uint32_t faltam = 0;
  std::string_view k = caminho;
  while (!k.empty() && k.back() == '\\') k.remove_suffix(1);
  // Climbs from the full path to the first key that exists. For A\B\C\D with only A present, D, C
  // and B are counted and the result is 3. Trailing backslashes are dropped at each step so an
  // empty name is not counted as a key.
  while (!k.empty()) {
    auto existe = so::registro().existe_chave(*raiz, k);
    // A failed query also ends the climb, so the count never includes a key not known to be
    // missing.
    if (!existe || *existe) break;
    ++faltam;
    const auto barra = k.rfind('\\');
    if (barra == std::string_view::npos) break;
    k = k.substr(0, barra);
    while (!k.empty() && k.back() == '\\') k.remove_suffix(1);
  }
  // The reading already said the key is missing, so at least one will be created even if the first
  // query failed and the count is 0.
  v->chaves_criadas = std::max<std::uint32_t>(faltam, 1);
  return v;
}

// Does nothing when the key existed before. The result of the cleanup is dropped on purpose: the
// caller reports the error of the write, which is what matters to the user.
void tirar_chaves_da_gravacao_falha(std::string_view hive, std::string_view caminho, std::string_view nome,
                                    const PreviousValue& previsto) {
  // A write refused after its keys were made leaves them behind, recorded nowhere: they go while empty.
  if (previsto.kind == TipoDeValorAnterior::AbsentKey)
    (void)acesso::restaurar_valor_do_registro(hive, caminho, nome, previsto);
}

namespace {
// The journaled write for kinds that set registry values of their own, in the same order as
// mudar_registro but without reading back; checking the result is left to the caller. gravar must
// write exactly the hive, path and name given here, because the journal and the change list
// describe the write by them.
template <class Gravar>
Resultado<void> gravar_anotado(MudancasDoAjuste& m, std::string_view hive, std::string_view caminho,
                               std::string_view nome, Gravar&& gravar) {
  auto previsto = valor_antes_da_gravacao(hive, caminho, nome);
  if (!previsto) return falha(std::move(previsto.error()));
  // If the journal refuses, gravar is never called and the registry stays as it was.
  if (auto p = m.prever(mudancas::RegistryValue{std::string(hive), std::string(caminho), std::string(nome), *previsto}); !p)
    return p;
  Resultado<PreviousValue> anterior = gravar();
  if (!anterior) {
    tirar_chaves_da_gravacao_falha(hive, caminho, nome, *previsto);
    return falha(std::move(anterior.error()));
  }
  m.anotar(mudancas::RegistryValue{std::string(hive), std::string(caminho), std::string(nome), *anterior});
  return {};
}
}  // namespace

// The lambda captures by reference, which holds because gravar_anotado calls it before returning
// and does not keep it.
Resultado<void> gravar_dword_anotado(MudancasDoAjuste& m, std::string_view hive, std::string_view caminho,
                                     std::string_view nome, std::uint32_t valor) {
  return gravar_anotado(m, hive, caminho, nome,
                        [&] { return acesso::gravar_dword_no_registro(hive, caminho, nome, valor); });
}

Resultado<void> gravar_texto_anotado(MudancasDoAjuste& m, std::string_view hive, std::string_view caminho,
                                     std::string_view nome, std::string_view valor) {
  return gravar_anotado(m, hive, caminho, nome,
                        [&] { return acesso::gravar_texto_no_registro(hive, caminho, nome, valor); });
}

// Not an error: the action ends normally with no note, and the reason travels in r. pulada and
// ja_estava follow the same pattern, so a caller must look at r.status and not only at whether the
// result succeeded.
RespostaDaAcao sem_suporte(ActionResult& r, std::string motivo) {
  r.status = ActionStatus::Unsupported;
  r.unsupported_reason = std::move(motivo);
  return std::optional<std::string>();
}

RespostaDaAcao pulada(ActionResult& r, std::string mensagem) {
  r.status = ActionStatus::Skipped;
  r.message = std::move(mensagem);
  return std::optional<std::string>();
}

RespostaDaAcao ja_estava(ActionResult& r) {
  r.status = ActionStatus::AlreadyOptimized;
  return std::optional<std::string>();
}

}  // namespace acoes

// ---- Dispatch ----

RespostaDaAcao executar_acao(const OptimizationAction& acao, MudancasDoAjuste& m, ActionResult& r) {
  using namespace acoes;
  // The branches are chosen at compile time from the type the variant holds. Kinds with parameters
  // pass the action itself on; the others need only the change list and the result.
  return std::visit(
      [&](const auto& a) -> RespostaDaAcao {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, acao::Registry>) return mudar_registro(a, m, r);
        else if constexpr (std::is_same_v<T, acao::DisableService>) return desligar_servico(a, m, r);
        else if constexpr (std::is_same_v<T, acao::PlanoQuelmo>) return plano_quelmo(m, r);
        else if constexpr (std::is_same_v<T, acao::DisableNagle>) return desligar_nagle(m, r);
        else if constexpr (std::is_same_v<T, acao::DisableHibernation>) return desligar_hibernacao(m, r);
        else if constexpr (std::is_same_v<T, acao::MemoryCompression>) return compressao_de_memoria(a, m, r);
        else if constexpr (std::is_same_v<T, acao::ClearBootLimits>) return limpar_limites_de_boot(m, r);
        else if constexpr (std::is_same_v<T, acao::GpuMsiMode>) return modo_msi(m, r);
        else if constexpr (std::is_same_v<T, acao::NicPowerSaving>) return economia_da_placa_de_rede(m, r);
        else if constexpr (std::is_same_v<T, acao::ReservedStorage>) return armazenamento_reservado(a, m, r);
        else if constexpr (std::is_same_v<T, acao::RemoveForcedPlatformClock>) return tirar_relogio_de_plataforma(m, r);
        else if constexpr (std::is_same_v<T, acao::DisableHypervisor>) return desligar_hipervisor(m, r);
        else if constexpr (std::is_same_v<T, acao::AccessibilityKeysOff>) return teclas_de_acessibilidade(m, r);
        else if constexpr (std::is_same_v<T, acao::JanelasVazezevdas>) return janelas_vazezevdas(m, r);
        else if constexpr (std::is_same_v<T, acao::ClockMaximoDaPlaca>) return clock_maximo_da_placa(m, r);
        else if constexpr (std::is_same_v<T, acao::BootValor>) return valor_de_boot(a, m, r);
        else if constexpr (std::is_same_v<T, acao::RedeTcp>) return parametro_tcp(a, m, r);
        else if constexpr (std::is_same_v<T, acao::RedeOffload>) return offload_global(a, m, r);
        else {
          // Without this check the last branch would take in any kind added to the variant; with
          // it, a new kind stops the build until it has a branch of its own.
          static_assert(std::is_same_v<T, acao::RedeAdaptador>);
          return recurso_das_placas(a, m, r);
        }
      },
      acao);
}

}  // namespace quelmo::ajustes
