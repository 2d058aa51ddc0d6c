/*
 * Answers whether the machine condition behind a class of tweak holds, from registry values,
 * machine facts or free disk space, and keeps the latest answer of each class for thirty seconds.
 * Callers go through the store first and read the machine only when it has nothing fresh. Change
 * records enter by another path: they are mapped to the classes they could affect, which are then
 * read again or forgotten. One mutex guards the stored readings and the per-class counters, but it
 * is not held while the machine is read, so the counters decide whether a finished reading may
 * still be stored.
 */
#include "ajustes/condicoes.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <mutex>
#include <vector>

#include "acesso/registro.hpp"
#include "acesso/sondas.hpp"
#include "ajustes/leituras.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::ajustes {
namespace {

using mudancas::TipoDeValorAnterior;

constexpr auto VALIDADE = std::chrono::seconds(30);

struct Entrada {
  so::Duracao instante{};
  ClasseDoAjuste classe{};
  LeituraDaCondicao leitura{};
};

// One registry value together with the class it feeds. The same constants serve the reading and
// the matching of change records, so a value newly read by a class must also go into
// VALORES_LIDOS, or undoing a change to it will not refresh that class.
struct ValorLido {
  std::string_view hive, path, name;
  ClasseDoAjuste classe;
};

constexpr ValorLido GRAVACAO{"HKCU", "System\\GameConfigStore", "GameDVR_Enabled", ClasseDoAjuste::CondicaoGameDvr};
constexpr ValorLido CAPTURA{"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "AppCaptureEnabled",
                            ClasseDoAjuste::CondicaoGameDvr};
constexpr ValorLido MODO_DE_JOGO_AUTOMATICO{"HKCU", "Software\\Microsoft\\GameBar", "AutoGameModeEnabled",
                                            ClasseDoAjuste::CondicaoModoDeJogo};
// Every registry value a class reading looks at.
constexpr ValorLido VALORES_LIDOS[] = {GRAVACAO, CAPTURA, MODO_DE_JOGO_AUTOMATICO};

Resultado<mudancas::PreviousValue> ler(const ValorLido& v) { return acesso::ler_valor_do_registro(v.hive, v.path, v.name); }

// The run's store: a test's fresh machine starts with nothing read.
struct CelulasDasCondicoes {
  std::mutex trava;
  std::vector<Entrada> cache;
  // Per class, bumped by every reading started and every forgetting: a reading that finds it moved
  // on was overtaken (an undo read the class again meanwhile) and is not stored.
  std::array<std::uint64_t, 9> geracao{};

  // The class's number is the index, and `at` throws std::out_of_range for a number of 9 or more,
  // so a larger enum needs a larger array.
  std::uint64_t& geracao_da(ClasseDoAjuste classe) { return geracao.at(static_cast<std::size_t>(classe)); }
};
CelulasDasCondicoes& condicoes_da_execucao() {
  return so::plataforma().pertences.obter<CelulasDasCondicoes>([] { return std::make_shared<CelulasDasCondicoes>(); });
}

// Hands out the reading's ticket, taken before the machine is read. If one reading gets 5 and an
// undo then starts another with 6, the first finds 6 when it ends and is not stored.
std::uint64_t comecar_leitura(CelulasDasCondicoes& c, ClasseDoAjuste classe) {
  std::lock_guard g(c.trava);
  return ++c.geracao_da(classe);
}

// True only for a DWORD that was read and holds 0. A failed read, a missing value and another type
// all give false, so a caller that must tell failure apart has to test for it first.
bool dword_zero(const Resultado<mudancas::PreviousValue>& v) {
  return v && v->kind == TipoDeValorAnterior::Dword && v->dword == 0;
}

LeituraDaCondicao game_dvr_ligado() {
  // Both values are always read, so one failed read is never hidden behind the other.
  const auto gravacao = ler(GRAVACAO);
  const auto captura = ler(CAPTURA);
  if (!gravacao || !captura) return LeituraDaCondicao::NaoSabe;
  // Absence counts differently for the two values: a missing AppCaptureEnabled is off, but
  // GameDVR_Enabled is off only as a DWORD 0. So 0 with a missing capture value gives Nao, while a
  // missing GameDVR_Enabled gives Sim whatever the other holds.
  const bool captura_desligada = captura->kind == TipoDeValorAnterior::Absent ||
                                 captura->kind == TipoDeValorAnterior::AbsentKey || dword_zero(captura);
  return dword_zero(gravacao) && captura_desligada ? LeituraDaCondicao::Nao : LeituraDaCondicao::Sim;
}

LeituraDaCondicao sim_se(bool b) { return b ? LeituraDaCondicao::Sim : LeituraDaCondicao::Nao; }

// The caller must hold `trava`. Removing the old entry first keeps at most one per class, which
// the searches that stop at the first match rely on.
void guardar_sob_trava(CelulasDasCondicoes& c, ClasseDoAjuste classe, LeituraDaCondicao leitura, so::Duracao instante) {
  std::erase_if(c.cache, [&](const Entrada& e) { return e.classe == classe; });
  c.cache.push_back({instante, classe, leitura});
}

// Stores a reading taken elsewhere. Bumping the counter makes a reading still under way count as
// overtaken, so it cannot replace this one when it ends.
void guardar(ClasseDoAjuste classe, LeituraDaCondicao leitura, so::Duracao instante) {
  auto& c = condicoes_da_execucao();
  std::lock_guard g(c.trava);
  ++c.geracao_da(classe);
  guardar_sob_trava(c, classe, leitura, instante);
}

// Reads the class now and stores the reading, unless another reading started after this one; answers
// the newer one then, when it is stored.
LeituraDaCondicao ler_e_guardar_se_for_a_mais_nova(ClasseDoAjuste classe) {
  auto& c = condicoes_da_execucao();
  const std::uint64_t minha = comecar_leitura(c, classe);
  const LeituraDaCondicao leitura = ler_estado_do_game_dvr(classe);
  const so::Duracao instante = so::relogio().monotonico();
  std::lock_guard g(c.trava);
  if (c.geracao_da(classe) == minha) {
    guardar_sob_trava(c, classe, leitura, instante);
    return leitura;
  }
  for (const auto& e : c.cache)
    if (e.classe == classe) return e.leitura;
  // Nothing is stored for the class, as after a forgetting: the caller still gets what was read,
  // but the next call reads the machine again.
  return leitura;
}

// Ignores ASCII case because Windows treats registry paths and names that way. The hive must be
// spelled in the same short form, such as HKCU.
bool mesmo_valor(const mudancas::RegistryValue& r, const ValorLido& v) {
  return base::iguais_sem_caixa_ascii(r.hive, v.hive) && base::iguais_sem_caixa_ascii(r.path, v.path) &&
         base::iguais_sem_caixa_ascii(r.name, v.name);
}

}  // namespace

LeituraDaCondicao ler_estado_do_game_dvr(ClasseDoAjuste classe) {
  switch (classe) {
    case ClasseDoAjuste::CondicaoGameDvr: return game_dvr_ligado();
    case ClasseDoAjuste::CondicaoModoDeJogo: {
      const auto v = ler(MODO_DE_JOGO_AUTOMATICO);
      return sim_se(dword_zero(v));
    }
    case ClasseDoAjuste::CondicaoPoucosRecursos: {
      const auto& f = fatos_da_maquina();
      // Either shortage is enough: 4 logical processors with 32 GB gives Sim, and so does 16 with
      // 8 GB.
      return sim_se(f.processadores_logicos < 5 || f.memoria_gb <= 8.5);
    }
    case ClasseDoAjuste::CondicaoDiscoCheio: {
      const auto espaco = acesso::espaco_do_disco_do_sistema();
      if (!espaco) return LeituraDaCondicao::NaoSabe;
      // The limit is 20 * 2^30 = 21,474,836,480 bytes, and exactly that much free gives Nao. The
      // `ull` matters, since the result does not fit in a 32-bit int.
      return sim_se(espaco->livre_bytes < 20ull << 30);
    }
    case ClasseDoAjuste::CondicaoMemoriaMedia: {
      const double gb = fatos_da_maquina().memoria_gb;
      return sim_se(gb > 0 && gb <= 16.5);
    }
    default: return LeituraDaCondicao::Nao;
  }
}

void guardar_estado_lido_do_ajuste(ClasseDoAjuste classe, LeituraDaCondicao leitura) {
  guardar(classe, leitura, so::relogio().monotonico());
}

void ler_e_guardar_estado_do_ajuste(ClasseDoAjuste classe) { (void)ler_e_guardar_se_for_a_mais_nova(classe); }

// Lists each class once, in the order first met: records for both Game DVR values give a single
// CondicaoGameDvr. The processor and memory classes never appear, as no record is mapped to them.
std::vector<ClasseDoAjuste> classes_tocadas(const std::vector<mudancas::ChangeRecord>& registros) {
  std::vector<ClasseDoAjuste> classes;
  auto juntar = [&](ClasseDoAjuste c) {
    if (std::find(classes.begin(), classes.end(), c) == classes.end()) classes.push_back(c);
  };
  for (const auto& r : registros) {
    if (const auto* v = std::get_if<mudancas::RegistryValue>(&r)) {
      for (const auto& lido : VALORES_LIDOS)
        if (mesmo_valor(*v, lido)) juntar(lido.classe);
    } else if (std::holds_alternative<mudancas::Hibernation>(r) || std::holds_alternative<mudancas::ReservedStorage>(r)) {
      juntar(ClasseDoAjuste::CondicaoDiscoCheio);
    }
  }
  return classes;
}

// Reads without consulting the store, since a reading from before the undo may still look fresh.
// If one read throws, all the touched classes are forgotten, including those already read again.
void reler_condicoes_tocadas(const std::vector<mudancas::ChangeRecord>& registros) {
  try {
    for (const ClasseDoAjuste c : classes_tocadas(registros)) (void)ler_e_guardar_se_for_a_mais_nova(c);
  } catch (...) {
    // Runs inside the undo, which stands either way: what was not read again is left to the next reader.
    esquecer_condicoes_tocadas(registros);
  }
}

void esquecer_condicoes_tocadas(const std::vector<mudancas::ChangeRecord>& registros) {
  const auto classes = classes_tocadas(registros);
  auto& c = condicoes_da_execucao();
  std::lock_guard g(c.trava);
  for (const ClasseDoAjuste classe : classes) {
    // Erasing alone would not do: a reading begun before the change could still end afterwards and
    // be served for thirty seconds. The bump under the same lock shuts it out.
    ++c.geracao_da(classe);
    std::erase_if(c.cache, [&](const Entrada& e) { return e.classe == classe; });
  }
}

std::optional<LeituraDaCondicao> condicao_em_cache(ClasseDoAjuste classe) {
  const so::Duracao agora = so::relogio().monotonico();
  auto& c = condicoes_da_execucao();
  std::lock_guard g(c.trava);
  for (const auto& e : c.cache) {
    if (e.classe != classe) continue;
    if (e.instante > agora) return e.leitura;
    // The age is cut down to whole seconds before comparing, so 29.9 s counts as 29 and is fresh,
    // while 30.0 s is not.
    if (std::chrono::duration_cast<std::chrono::seconds>(agora - e.instante) < VALIDADE) return e.leitura;
    return std::nullopt;
  }
  return std::nullopt;
}

LeituraDaCondicao condicao_da_classe_vale(ClasseDoAjuste classe) {
  // NaoSabe is stored like any other answer, so after a failed read the class is not tried again
  // until that entry ages out or is forgotten.
  if (auto c = condicao_em_cache(classe)) return *c;
  return ler_e_guardar_se_for_a_mais_nova(classe);
}

namespace para_testes {

void esquecer_condicoes() {
  auto& c = condicoes_da_execucao();
  std::lock_guard g(c.trava);
  c.cache.clear();
}

// Lets a test age an entry without waiting: one stored 30 seconds before the current instant is no
// longer returned by condicao_em_cache.
void guardar_no_instante(ClasseDoAjuste classe, LeituraDaCondicao leitura, so::Duracao instante) {
  guardar(classe, leitura, instante);
}

}  // namespace para_testes

}  // namespace quelmo::ajustes
