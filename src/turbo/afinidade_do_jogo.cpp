/*
 * Reads which logical cores are the fast ones, changes the set of cores a game may run on, and
 * tests whether keeping it on the fast ones helps. Every change goes through one function, which
 * refuses while an anticheat is active and accepts only masks inside what the system allows. The
 * test reaches the machine through a struct of callables, alternates between all cores and the
 * fast ones, then applies and saves the outcome. A second struct supplies the saved choices, the
 * running processes and the pinning call for doing this automatically.
 */
#include "turbo/afinidade_do_jogo.hpp"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <set>

#include <fmt/format.h>

#include "acesso/jogos_e_anticheats.hpp"
#include "base/textos.hpp"
#include "medicao/sessao_de_quadros.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::turbo {
namespace {

// Copies with memcpy because a field in a byte buffer may not be aligned for its type. A field
// that doesn't fit whole in the span reads as zero instead of going past the end.
template <class T>
T campo_do_registro(std::span<const std::uint8_t> b, std::size_t de) {
  T v{};
  if (de + sizeof(T) <= b.size()) std::memcpy(&v, b.data() + de, sizeof(T));
  return v;
}

constexpr std::uint32_t RELACAO_NUCLEO_DO_PROCESSADOR = 0;  // RelationProcessorCore

std::string texto_de_abertura(so::CodigoDoSo codigo) {
  if (codigo == so::ERRO_ACESSO_NEGADO)
    return "o Windows negou acesso a este processo. Jogos com anticheat costumam bloquear isso, e alguns exigem "
           "que o QUELMO rode como administrador.";
  if (codigo == so::ERRO_PARAMETRO_INVALIDO) return "o processo não existe mais — ele fechou entre a leitura e agora.";
  return fmt::format("não consegui abrir o processo (erro {}).", codigo);
}

}  // namespace

std::string_view nome_da_classe_de_nucleo(ClasseDeNucleo c) {
  switch (c) {
    case ClasseDeNucleo::Desempenho: return "Desempenho";
    case ClasseDeNucleo::Eficiencia: return "Eficiencia";
    case ClasseDeNucleo::Uniforme: break;
  }
  return "Uniforme";
}

// Walks the variable-length records Windows returns, each with its type at byte 0 and its size at
// byte 4. For a core record, byte 9 is the efficiency class and byte 32 starts the first group's
// mask. Returns nothing when no core record is found.
std::optional<TopologiaDeNucleos> topologia_dos_registros_de_nucleos(std::span<const std::uint8_t> b) {
  struct Nucleo {
    std::uint8_t classe;
    std::uint64_t mascara;
  };
  std::vector<Nucleo> nucleos;
  std::size_t pos = 0;
  // The subtraction can't wrap, because pos only advances by a size already checked against the
  // bytes left.
  while (b.size() - pos >= 8) {
    const auto registro = b.subspan(pos);
    const auto tamanho = campo_do_registro<std::uint32_t>(registro, 4);
    // A zero size would keep pos in place and loop forever.
    if (tamanho == 0) break;
    if (campo_do_registro<std::uint32_t>(registro, 0) == RELACAO_NUCLEO_DO_PROCESSADOR)
      nucleos.push_back({campo_do_registro<std::uint8_t>(registro, 9), campo_do_registro<std::uint64_t>(registro, 32)});
    if (tamanho > b.size() - pos) break;
    pos += tamanho;
  }
  if (nucleos.empty()) return std::nullopt;
  std::set<std::uint8_t> classes;
  for (const auto& n : nucleos) classes.insert(n.classe);
  TopologiaDeNucleos t;
  // Hybrid means at least two different efficiency classes; with one class there is no better core
  // to choose.
  t.hibrido = classes.size() >= 2;
  // Windows gives faster cores the higher class, and the set is ordered, so its last element is
  // the fastest. With classes 0, 1 and 2, only 2 counts as Desempenho and the other two as
  // Eficiencia.
  const std::uint8_t mais_alta = *classes.rbegin();
  for (std::size_t f = 0; f < nucleos.size(); ++f) {
    const ClasseDeNucleo classe = !t.hibrido                        ? ClasseDeNucleo::Uniforme
                                  : nucleos[f].classe == mais_alta ? ClasseDeNucleo::Desempenho
                                                                    : ClasseDeNucleo::Eficiencia;
    // Each set bit is one logical core. A mask of 0x3 in the first record yields logical cores 0
    // and 1, both tied to physical core 0, as with two threads per core.
    for (std::uint32_t bit = 0; bit < 64; ++bit)
      if (nucleos[f].mascara & (1ull << bit)) t.nucleos.push_back({bit, static_cast<std::uint32_t>(f), classe});
  }
  std::stable_sort(t.nucleos.begin(), t.nucleos.end(),
                   [](const NucleoLogico& a, const NucleoLogico& b) { return a.indice < b.indice; });
  return t;
}

std::optional<TopologiaDeNucleos> ler_topologia_de_nucleos() {
  auto& s = so::sistema();
  std::uint32_t tamanho = 0;
  // The first call passes no buffer on purpose: the expected answer is the "buffer too small"
  // error together with the size needed. Any other answer means the list can't be read.
  if (s.nucleos_do_processador(nullptr, tamanho) != so::ERRO_BUFFER_PEQUENO || tamanho == 0) return std::nullopt;
  std::vector<std::uint8_t> buffer(tamanho, 0);
  if (s.nucleos_do_processador(buffer.data(), tamanho) != 0) return std::nullopt;
  // The second call may report fewer bytes than were reserved; trimming keeps leftover zeros from
  // being parsed as a record.
  buffer.resize(std::min<std::size_t>(buffer.size(), tamanho));
  return topologia_dos_registros_de_nucleos(buffer);
}

std::vector<std::uint32_t> nucleos_da_classe(const std::vector<NucleoLogico>& nucleos, ClasseDeNucleo classe) {
  std::vector<std::uint32_t> r;
  for (const auto& n : nucleos)
    if (n.classe == classe) r.push_back(n.indice);
  return r;
}

// Cores 0, 1 and 4 give 0b10011, or 19. An empty list gives no value rather than a mask of zero,
// which would name no core at all.
std::optional<std::uint64_t> mascara_dos_nucleos(const std::vector<std::uint32_t>& indices) {
  if (indices.empty()) return std::nullopt;
  std::uint64_t m = 0;
  for (const auto i : indices) {
    // Shifting a 64-bit value by 64 or more is undefined, so an index that doesn't fit rejects the
    // whole list instead of being dropped.
    if (i > 63) return std::nullopt;
    m |= 1ull << i;
  }
  return m;
}

// No value here means there is nothing to pin to, and callers must not read it as a mask.
std::optional<std::uint64_t> mascara_de_desempenho(const TopologiaDeNucleos& t) {
  if (!t.hibrido) return std::nullopt;
  return mascara_dos_nucleos(nucleos_da_classe(t.nucleos, ClasseDeNucleo::Desempenho));
}

// Hands back no handle: later calls name the process by pid. The rights asked for must cover the
// operation that follows, and a failure arrives as text ready to show.
Resultado<void> abrir_processo_do_jogo(std::uint32_t pid, std::uint32_t direitos) {
  if (auto r = so::controle().abrir_com(pid, direitos); !r) return std::unexpected(texto_de_abertura(r.error()));
  return {};
}

// Asks only for limited query rights, the least needed, so reading can work where changing would
// be denied.
Resultado<so::AfinidadesDoProcesso> ler_afinidade_do_processo(std::uint32_t pid) {
  if (auto r = abrir_processo_do_jogo(pid, so::DIREITO_DE_CONSULTA_LIMITADA); !r) return std::unexpected(r.error());
  auto m = so::controle().afinidades(pid);
  if (!m) {
    // The process went between the open and the read.
    if (m.error() == so::ERRO_PARAMETRO_INVALIDO) return std::unexpected(texto_de_abertura(m.error()));
    return std::unexpected(fmt::format("não consegui ler a afinidade (erro {}).", m.error()));
  }
  return *m;
}

// Checks run from the outside in: anticheat first, before the process is even opened, then the
// mask, and only then the opening with rights to change it.
Resultado<void> definir_afinidade_do_jogo(std::uint32_t pid, std::uint64_t mascara) {
  for (const auto& a : acesso::detectar_anticheats())
    if (a.ativo)
      return std::unexpected(fmt::format(
          "Não mexi nos núcleos do jogo: o {} está ativo, e alterar o processo do jogo com ele rodando é risco "
          "desnecessário. Nenhum ganho de núcleo vale uma conta banida.",
          acesso::nome_do_anticheat(a.tipo)));
  if (mascara == 0) return std::unexpected("uma máscara sem nenhum núcleo pararia o processo.");
  auto m = ler_afinidade_do_processo(pid);
  if (!m) return std::unexpected(m.error());
  // Any bit outside the system mask refuses the whole change. With a system mask of 0xFF, asking
  // for 0x100 leaves 0x100 after the test, which is not zero.
  if (mascara & ~m->sistema)
    return std::unexpected(
        "a seleção inclui núcleo que este processo não pode usar. Em máquina com mais de 64 núcleos lógicos, o "
        "Windows divide os processadores em grupos e um processo só enxerga o grupo dele.");
  if (auto r = abrir_processo_do_jogo(pid, so::DIREITO_DE_CONSULTA | so::DIREITO_DE_DEFINIR_INFORMACAO); !r)
    return std::unexpected(r.error());
  if (auto r = so::controle().definir_afinidade(pid, mascara); !r)
    return std::unexpected(fmt::format("o Windows recusou a mudança (erro {}).", r.error()));
  return {};
}

Resultado<void> soltar_jogo_em_todos_os_nucleos(std::uint32_t pid) {
  auto m = ler_afinidade_do_processo(pid);
  if (!m) return std::unexpected(m.error());
  // Uses the system mask just read, not a mask of all ones, which the subset check would refuse on
  // a machine with fewer than 64 logical cores. The anticheat check applies here too.
  return definir_afinidade_do_jogo(pid, m->sistema);
}

// Connects the test to the real system. The progress callback emitir is not set here, and the test
// runs without it.
AmbienteDoTesteDeNucleos ambiente_do_teste_de_nucleos() {
  AmbienteDoTesteDeNucleos a;
  a.topologia = [] { return ler_topologia_de_nucleos(); };
  a.ler_afinidade = [](std::uint32_t pid) { return ler_afinidade_do_processo(pid); };
  a.definir_afinidade = [](std::uint32_t pid, std::uint64_t m) { return definir_afinidade_do_jogo(pid, m); };
  a.dormir = [](so::Duracao d) { so::relogio().dormir(d); };
  a.medir = [](std::uint32_t pid, const std::string& nome, std::uint64_t segundos) -> Resultado<LeituraDosQuadros> {
    auto r = medicao::medir_quadros_etw(pid, nome, segundos);
    if (!r) return std::unexpected(r.error());
    return LeituraDosQuadros{r->fps, r->low_1pct};
  };
  a.agora_unix = [] { return base::agora_unix(); };
  a.guardar = [](const ResultadoCpuSet& r) { return guardar_resultado_cpuset(r); };
  return a;
}

// Runs three rounds, each measuring first on all cores and then on the fast ones, so a slow drift
// in the scene falls on both sides. The process is left with the winning mask applied.
Resultado<ResultadoCpuSet> testar_nucleos_do_jogo(const AmbienteDoTesteDeNucleos& a, std::uint32_t pid,
                                                  std::string_view executavel) {
  const auto topologia = a.topologia();
  if (!topologia) return std::unexpected("o Windows não informou a lista de núcleos desta máquina.");
  const auto desempenho = mascara_de_desempenho(*topologia);
  if (!desempenho) return std::unexpected(std::string(PROCESSADOR_SEM_NUCLEO_MELHOR));
  // The lower-case name serves both the measurement and the saved result, so different spellings
  // of one executable share an entry.
  const std::string chave = base::minusculas_ascii(executavel);

  // Repairs are best effort: the failure being reported is the one that counts.
  auto de_volta_a_todos = [&] {
    if (auto m = a.ler_afinidade(pid)) (void)a.definir_afinidade(pid, m->sistema);
  };
  std::vector<double> fps_todos, fps_desempenho, low_todos, low_desempenho;
  // Each side takes 1 s of waiting plus 10 s of measuring, so the six sides start with 66 s left
  // and the last one shows 11 s.
  constexpr std::uint32_t RODADAS = 3, LADOS = 2 * RODADAS, SEGUNDOS_POR_LADO = 1 + 10;
  std::uint32_t lado = 0;
  // Reads the side from the parity of lado, even for all cores and odd for the fast ones, so calls
  // must keep that order. The caller sets the affinity first.
  auto medir_lado = [&](std::vector<double>& fps, std::vector<double>& low) -> Resultado<void> {
    if (a.emitir)
      a.emitir({lado + 1, LADOS,
                fmt::format("Rodada {} de {}: {}. Continue jogando na mesma cena.", lado / 2 + 1, RODADAS,
                            lado % 2 == 0 ? "em todos os núcleos" : "só nos de desempenho"),
                (LADOS - lado) * SEGUNDOS_POR_LADO});
    ++lado;
    // Keeps the first second after the mask change out of the measurement.
    a.dormir(std::chrono::seconds(1));
    auto q = a.medir(pid, chave, SEGUNDOS_POR_LADO - 1);
    if (!q) return std::unexpected(q.error());
    fps.push_back(q->fps);
    low.push_back(q->low_1);
    return {};
  };
  for (std::uint32_t rodada = 0; rodada < RODADAS; ++rodada) {
    // Wrapped in a lambda so that any failing step comes out at a single place, where the cores
    // are given back before the error is returned.
    Resultado<void> passo = [&]() -> Resultado<void> {
      auto m = a.ler_afinidade(pid);
      if (!m) return std::unexpected(m.error());
      if (auto r = a.definir_afinidade(pid, m->sistema); !r) return r;
      if (auto r = medir_lado(fps_todos, low_todos); !r) return r;
      if (auto r = a.definir_afinidade(pid, *desempenho); !r) return r;
      return medir_lado(fps_desempenho, low_desempenho);
    }();
    if (!passo) {
      de_volta_a_todos();
      return std::unexpected(passo.error());
    }
  }
  using medicao::repeticoes::resumir_medicao;
  auto rf_todos = resumir_medicao("fps", fps_todos), rf_desempenho = resumir_medicao("fps", fps_desempenho);
  auto rl_todos = resumir_medicao("low", low_todos), rl_desempenho = resumir_medicao("low", low_desempenho);
  // A summary can fail too, and at this point the game is still on the fast cores from the last
  // side, so they are given back here as well.
  for (const auto* r : {&rf_todos, &rf_desempenho, &rl_todos, &rl_desempenho})
    if (!*r) {
      de_volta_a_todos();
      return std::unexpected(r->error());
    }
  ResultadoCpuSet r;
  r.executavel = chave;
  r.diferenca_fps = medicao::repeticoes::comparar_resumos(*rf_todos, *rf_desempenho);
  r.diferenca_low = medicao::repeticoes::comparar_resumos(*rl_todos, *rl_desempenho);
  r.escolha = decidir_escolha_de_nucleos(r.diferenca_fps, r.diferenca_low);
  // Sets the mask even when the last side already left it in place, so the final state doesn't
  // depend on the order of the rounds. The other branch reads the system mask again.
  Resultado<void> aplicado = r.escolha == EscolhaDeNucleos::SoDesempenho ? a.definir_afinidade(pid, *desempenho) : [&]() -> Resultado<void> {
    auto m = a.ler_afinidade(pid);
    if (!m) return std::unexpected(m.error());
    return a.definir_afinidade(pid, m->sistema);
  }();
  if (!aplicado) return std::unexpected(aplicado.error());
  r.quando = a.agora_unix();
  r.fps_todos = rf_todos->media;
  r.fps_desempenho = rf_desempenho->media;
  r.low_todos = rl_todos->media;
  r.low_desempenho = rl_desempenho->media;
  // Saving comes after applying, so a choice that could not be applied is never recorded.
  if (auto g = a.guardar(r); !g) return std::unexpected(g.error());
  return r;
}

// Supplies what automatic pinning needs: only executables whose saved test chose the fast cores
// are listed, and their names are in the lower-case form the test stored.
AmbienteDosNucleosAutomaticos ambiente_dos_nucleos_automaticos() {
  AmbienteDosNucleosAutomaticos a;
  a.nomes_so_desempenho = [] {
    std::vector<std::string> r;
    for (const auto& [nome, resultado] : ler_resultados_cpuset())
      if (resultado.escolha == EscolhaDeNucleos::SoDesempenho) r.push_back(nome);
    return r;
  };
  a.mascara_de_desempenho = []() -> std::optional<std::uint64_t> {
    const auto t = ler_topologia_de_nucleos();
    return t ? mascara_de_desempenho(*t) : std::nullopt;
  };
  a.processos = []() -> std::optional<std::vector<ProcessoEmExecucao>> {
    auto lista = so::informacao().processos();
    // A failed listing returns no value, which keeps it distinct from a list with no processes.
    if (!lista) return std::nullopt;
    std::vector<ProcessoEmExecucao> r;
    r.reserve(lista->size());
    for (const auto& p : *lista) r.push_back({p.pid, p.nome});
    return r;
  };
  // Goes through the same function as the test, so the anticheat and mask checks are repeated for
  // every process pinned.
  a.prender = [](std::uint32_t pid, std::uint64_t mascara) { return definir_afinidade_do_jogo(pid, mascara); };
  return a;
}

}  // namespace quelmo::turbo
