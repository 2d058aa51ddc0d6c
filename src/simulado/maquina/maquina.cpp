/*
 * Keeps one simulated PC in a host folder: its state in maquina.json, its drives as folders under
 * disco/, and a lock file that puts writers of different processes in turn. Reads take the
 * object's mutex and load the file again when its stamp has changed. Changes share one path that
 * also holds the file lock, reloads, runs the caller's function, raises the generation and
 * replaces the file. The clock is built from the state on opening and follows it on later reloads.
 * Creation fills in what the template left out, builds the disk tree, writes the first state and
 * then opens it like an existing machine.
 */
#include "simulado/maquina/maquina.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fmt/format.h>
#include <map>
#include <mutex>
#include <thread>

#include "so/fim_do_processo.hpp"
#include "so/posix/descritores.hpp"
#include "so/posix/erros_posix.hpp"
#include "so/posix/relogio_escalado.hpp"
#include "simulado/maquina/relogio_da_maquina.hpp"
#include "simulado/maquina/estado_json.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/processos/hospedeiro.hpp"
#include "simulado/registro/registro_guardado.hpp"

#ifndef QUELMO_PCS
// Used when the build names no folder. It is relative, so it is looked up from the working
// directory; the environment variable read in pasta_dos_modelos goes before it.
#define QUELMO_PCS "pcs"
#endif

namespace quelmo::so::simulado {
namespace {

// A change function's way of saying "nothing to write" without failing.
constexpr CodigoDoSo SEM_MUDANCA = 0xFFFFFFFFu;

// Changes are counted per process, whatever Maquina object made them.
std::atomic<std::uint64_t> mudancas_do_processo{0};
// The count of changes at which contar_mudanca ends the process; 0 turns this off. With 3, the
// third counted change is written and the process then exits.
std::atomic<std::uint64_t> queda_do_processo{0};
// The environment is read once at most, so a later read cannot overwrite a number set by
// definir_queda.
std::once_flag queda_lida;

// Takes the number only when the whole text was used: "12" gives 12, while "12x" stops at the x
// and leaves the setting alone.
void ler_queda_do_ambiente() {
  std::call_once(queda_lida, [] {
    if (const char* q = std::getenv("QUELMO_PC_QUEDA"); q && *q) {
      char* fim = nullptr;
      const unsigned long long n = std::strtoull(q, &fim, 10);
      if (fim && *fim == '\0') queda_do_processo.store(n);
    }
  });
}

// Tells whether maquina.json is still the file last read or written. A write renames a new file
// into place, so the inode tells two versions apart even when size and time agree. The default,
// with its time of -1, stands for nothing read yet.
struct Marca {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t tamanho = 0;
  std::int64_t mtime_ns = -1;
  bool operator==(const Marca&) const = default;
};

// The seconds are widened to 64 bits before the product: 2 s and 5 ns give 2'000'000'005.
Marca marca_de(const struct stat& st) {
  return {st.st_dev, st.st_ino, st.st_size,
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// The host's real time, used only to pick a starting point when a machine is created or opened.
// After that the time comes from the machine's scaled clock.
std::int64_t utc_do_host_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The fsync of a file covers its contents, not its name in the folder; this makes the rename last
// too. Returns 0 or an errno, kept before close can change it.
int sincronizar_pasta_do_host(const std::string& pasta) {
  const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int r = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return r;
}

// Temporary sibling, fsync, rename over, fsync of the folder: a crash leaves the old or the new file.
int gravar_atomicamente(const std::string& pasta, const std::string& nome, std::string_view conteudo,
                        Marca* marca, bool sincronizar = true) {
  const std::string destino = pasta + "/" + nome;
  const std::string temporario = destino + ".tmp";
  const int fd = ::open(temporario.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int e = posix::escrever_tudo(fd, conteudo);
  // Without the fsync the rename still hides a half-written file from other processes, but a power
  // cut may lose the new contents.
  if (!e && sincronizar && ::fsync(fd) != 0) e = errno;
  struct stat st {};
  // Taken from the open descriptor before the rename, which keeps inode, size and modification
  // time. A stat by name afterwards could describe another writer's file.
  if (!e && ::fstat(fd, &st) != 0) e = errno;
  // close can be the first to report a failed write. An earlier error is kept, as it is the cause.
  if (::close(fd) != 0 && !e) e = errno;
  if (!e && ::rename(temporario.c_str(), destino.c_str()) != 0) e = errno;
  // Up to here the destination is untouched, so dropping the temporary leaves the old file as it
  // was.
  if (e) {
    ::unlink(temporario.c_str());
    return e;
  }
  if (marca) *marca = marca_de(st);
  // The new file is already in place here, so an error from the folder's fsync does not mean the
  // old contents are still there.
  return sincronizar ? sincronizar_pasta_do_host(pasta) : 0;
}

// The contents and the stamp come from one descriptor, so a rename by another process during the
// read cannot mix two versions. `marca` is set only on success; `conteudo` may be left partly
// filled on failure.
bool ler_arquivo_do_host(const std::string& caminho, std::string& conteudo, Marca& marca) {
  const int fd = ::open(caminho.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return false;
  }
  conteudo.clear();
  conteudo.reserve(static_cast<std::size_t>(st.st_size));
  if (posix::ler_tudo(fd, conteudo) != 0) {
    ::close(fd);
    return false;
  }
  ::close(fd);
  marca = marca_de(st);
  return true;
}

// Makes each prefix in turn: "a/b/c" makes a, a/b and a/b/c. The empty prefix before a leading
// slash is skipped, and a folder that exists is no error, so repeated calls do no harm.
bool criar_pastas_do_host(const std::string& caminho) {
  std::string parcial;
  std::size_t i = 0;
  while (i <= caminho.size()) {
    // For the last part find gives npos, which min turns into the size; i then goes past the end
    // and the loop stops.
    const std::size_t fim = std::min(caminho.find('/', i), caminho.size());
    parcial = caminho.substr(0, fim);
    if (!parcial.empty() && ::mkdir(parcial.c_str(), 0755) != 0 && errno != EEXIST) return false;
    i = fim + 1;
  }
  return true;
}

// Uses lstat, so a symbolic link is removed itself and its target is left alone. Errors are
// ignored: whatever cannot be removed stays.
void apagar_arvore_do_host(const std::string& caminho) {
  struct stat st {};
  if (::lstat(caminho.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = ::opendir(caminho.c_str())) {
      while (dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n == "." || n == "..") continue;
        apagar_arvore_do_host(caminho + "/" + n);
      }
      ::closedir(d);
    }
    ::rmdir(caminho.c_str());
  } else {
    ::unlink(caminho.c_str());
  }
}

// '?' takes one byte and '*' a run of any length, even none. The whole text must match, and the
// comparison is exact, so callers fold the case first.
bool glob_dobrado(std::string_view p, std::string_view t) {
  // Iterative match with backtracking to the last '*'.
  std::size_t i = 0, j = 0, estrela = std::string_view::npos, marca = 0;
  while (j < t.size()) {
    if (i < p.size() && (p[i] == '?' || p[i] == t[j])) {
      ++i;
      ++j;
    } else if (i < p.size() && p[i] == '*') {
      // The star is first tried with an empty run; `marca` keeps where in the text that run ends.
      estrela = i++;
      marca = j;
    } else if (estrela != std::string_view::npos) {
      // Gives the last star one byte more and tries again. With "a*c" on "abcc" the star takes
      // nothing, then "b", and the c matches too early with one byte left; it then takes "bc" and
      // the last c ends the match.
      i = estrela + 1;
      j = ++marca;
    } else {
      return false;
    }
  }
  while (i < p.size() && p[i] == '*') ++i;
  // The text is used up, so only stars may remain in the pattern; an empty pattern matches just an
  // empty text.
  return i == p.size();
}

// A change written whole into maquina.json.tmp by a process that ended before its rename is put in
// place, as Windows replays its registry's log at the next start; one cut short is dropped. Under the
// machine's file lock, so a live writer's temporary is never taken.
void retomar_gravacao_interrompida(const std::string& pasta, int fd_trava) {
  const std::string temporario = pasta + "/maquina.json.tmp";
  struct stat st {};
  // Looked at before locking, so an ordinary opening takes no lock here. If a live writer renames
  // the file while this waits, the read below fails and nothing is replaced.
  if (::stat(temporario.c_str(), &st) != 0) return;
  while (::flock(fd_trava, LOCK_EX) != 0)
    if (errno != EINTR) return;
  std::string texto, atual;
  Marca marca;
  if (ler_arquivo_do_host(temporario, texto, marca)) {
    const auto novo = estado_de_texto(texto);
    // A current file that is missing or does not parse counts as no earlier state, and a complete
    // temporary then wins.
    const auto antes = ler_arquivo_do_host(pasta + "/maquina.json", atual, marca) ? estado_de_texto(atual)
                                                                                   : Resultado<EstadoDaMaquina>(falha(""));
    // The generation tells which one is newer: a temporary at 8 replaces a file at 7, while one at
    // 7 is dropped.
    if (novo && (!antes || novo->geracao > antes->geracao) &&
        ::rename(temporario.c_str(), (pasta + "/maquina.json").c_str()) == 0)
      (void)sincronizar_pasta_do_host(pasta);
  }
  ::unlink(temporario.c_str());
  ::flock(fd_trava, LOCK_UN);
}

}  // namespace

// Three mutexes for three separate things: `m` for the state, its stamp and its flags, `mt` for
// the releases and `ma` for the presents. A thread held in travar therefore keeps nobody away from
// the state.
struct Maquina::Interno {
  std::mutex m;
  EstadoDaMaquina estado;
  // The stamp of the file that `estado` was last read from or written to.
  Marca marca;
  bool sujo = true;  // the next access reads the file again
  bool sincronizar = true;
  // maquina.lock, opened by abrir_maquina and kept until the end. flock belongs to the opened
  // file, so two Maquina objects of one process exclude each other as well.
  int fd_trava = -1;
  std::shared_ptr<RelogioDaMaquina> relogio;

  std::mutex mt;
  std::condition_variable cvt;
  // A count and not a flag, so one release frees everyone already waiting and nobody has to reset
  // it.
  std::uint64_t liberacoes = 0;

  std::string arquivo_do_estado;

  // Own presents: a ring per pid, made once.
  struct Anel {
    // The last 4096 stamps of the pid; the next one overwrites the oldest.
    std::vector<std::int64_t> qpc = std::vector<std::int64_t>(4096);
    // `proximo` is the slot written next, and `tamanho` how many slots hold a stamp, at most 4096.
    std::size_t proximo = 0, tamanho = 0;
  };
  std::mutex ma;
  std::map<std::uint32_t, Anel> apresentacoes;

  // With `m` held. Reads maquina.json again when it is not the one last read or written.
  ResultadoDoSo<void> recarregar(const std::string& pasta) {
    struct stat st {};
    if (::stat(arquivo_do_estado.c_str(), &st) != 0) return std::unexpected(posix::codigo_de_errno(errno));
    // The usual case: one stat and no parsing.
    if (!sujo && marca_de(st) == marca) return {};
    std::string texto;
    Marca nova;
    if (!ler_arquivo_do_host(arquivo_do_estado, texto, nova)) return std::unexpected(posix::codigo_de_errno(errno));
    // Parsed into a value of its own, so a file that does not parse leaves the last good state in
    // place.
    auto lido = estado_de_texto(texto);
    if (!lido) {
      std::fprintf(stderr, "máquina simulada: %s/maquina.json ilegível: %s\n", pasta.c_str(), lido.error().c_str());
      return std::unexpected(posix::ERRO_FALHA_GERAL);
    }
    // Entries that stand for real processes go once those are gone (the program was killed).
    std::erase_if(lido->processos, [](const ProcessoSimulado& p) {
      // The start time goes with the pid because the host gives old pids to new processes. Entries
      // with host pid 0 are purely simulated and stay.
      return p.pid_hospedeiro != 0 && !processo_do_host_vivo(p.pid_hospedeiro, p.inicio_hospedeiro);
    });
    // The entries dropped above are gone from memory only; the file loses them at the next change
    // written.
    estado = std::move(*lido);
    marca = nova;
    sujo = false;
    // There is no clock yet at the first load, since abrir_maquina builds it from the result. On
    // later loads this is how another process's change of the clock reaches this one.
    if (relogio && relogio->fator() != estado.fator_do_relogio) relogio->definir_fator(estado.fator_do_relogio);
    if (relogio) relogio->definir_agendador(estado.agendador);
    if (relogio) relogio->definir_teto(estado.teto_do_virtual);
    return {};
  }
};

Maquina::Maquina(std::string pasta) : pasta_(std::move(pasta)), i_(std::make_unique<Interno>()) {
  i_->arquivo_do_estado = pasta_ + "/maquina.json";
}

// The folder is deleted only when the object was told to do so, and after the lock's descriptor is
// closed.
Maquina::~Maquina() {
  if (i_->fd_trava >= 0) ::close(i_->fd_trava);
  if (apagar_ao_fechar_) apagar_arvore_do_host(pasta_);
}

std::string Maquina::pasta_do_disco() const { return pasta_ + "/disco"; }

// `f` runs with the mutex held, which is not recursive: calling ler, copia, mudar or falha_para
// from inside it would hang. The reference must not outlive the call.
void Maquina::ler(const std::function<void(const EstadoDaMaquina&)>& f) {
  std::lock_guard g(i_->m);
  (void)i_->recarregar(pasta_);  // when the file cannot be read, the last good state answers
  f(i_->estado);
}

// A whole copy that can be used with no lock held. It does not follow later changes.
EstadoDaMaquina Maquina::copia() {
  std::lock_guard g(i_->m);
  (void)i_->recarregar(pasta_);
  return i_->estado;
}

// A change that counts, so it may be the one at which the process ends.
ResultadoDoSo<void> Maquina::mudar(const std::function<ResultadoDoSo<void>(EstadoDaMaquina&)>& f) {
  return aplicar(f, true);
}

// Written in the same way but left out of the count, for bookkeeping such as the countdown of a
// failure rule, which would otherwise shift the chosen point of exit.
ResultadoDoSo<void> Maquina::anotar(const std::function<ResultadoDoSo<void>(EstadoDaMaquina&)>& f) {
  return aplicar(f, false);
}

// The order is mutex, file lock, reload, `f`, write. An error from `f` writes nothing, and needs
// no undoing by `f` itself.
ResultadoDoSo<void> Maquina::aplicar(const std::function<ResultadoDoSo<void>(EstadoDaMaquina&)>& f, bool contar) {
  // A change of the machine is whole or not made, as Windows' own calls are: the end of the process
  // waits for one begun, and one not yet begun waits for the end (counted in before the locks).
  const so::ObraEmCurso obra;
  {
    std::lock_guard g(i_->m);
    // A signal can interrupt the wait for another process; only that case is tried again.
    while (::flock(i_->fd_trava, LOCK_EX) != 0) {
      if (errno != EINTR) return std::unexpected(posix::codigo_de_errno(errno));
    }
    // Gives the file lock back on every way out. Declared after the guard, it is destroyed first,
    // so the file lock goes before the mutex.
    struct Soltar {
      int fd;
      ~Soltar() { ::flock(fd, LOCK_UN); }
    } soltar{i_->fd_trava};

    // Reloaded with the file lock held, so `f` works on the latest state of any process and no
    // other change is overwritten.
    if (auto r = i_->recarregar(pasta_); !r) return r;
    auto r = f(i_->estado);
    if (!r) {
      i_->sujo = true;  // whatever `f` touched before failing is read back from the file
      // To the caller this is success, yet nothing is written, the generation stays and the change
      // is not counted.
      if (r.error() == SEM_MUDANCA) return {};
      return r;
    }
    EstadoDaMaquina& e = i_->estado;
    // One more per change written; retomar_gravacao_interrompida compares it to tell the newer
    // file.
    ++e.geracao;
    // Passed on here because the stamp kept from the write below will match, and the next access
    // will not reload the file.
    if (i_->relogio) i_->relogio->definir_agendador(e.agendador);
    // Goes forward only. abrir_maquina starts from it, so the machine's time does not step back
    // between two runs.
    e.ultimo_utc_ns = std::max(e.ultimo_utc_ns, relogio_->utc_ns());
    const int erro = gravar_atomicamente(pasta_, "maquina.json", estado_para_texto(e), &i_->marca, i_->sincronizar);
    if (erro) {
      // Memory holds the change and the file may hold either state, so the next access lets the
      // file decide.
      i_->sujo = true;
      return std::unexpected(posix::codigo_de_errno(erro));
    }
  }
  // Counted with both locks released and the file replaced, so a process that ends at this count
  // leaves the change behind.
  if (contar) contar_mudanca();
  return {};
}

// With a single target, both alternatives of the match are the same.
std::optional<EfeitoDeFalha> Maquina::falha_para(std::string_view operacao, std::string_view alvo) {
  return falha_para(operacao, alvo, alvo);
}

// Says whether a failure rule hits this call, and uses it up. `outro_alvo` is a second name for
// the same target; either may match. It takes the machine's mutex, so it must not be called from
// inside ler or mudar.
std::optional<EfeitoDeFalha> Maquina::falha_para(std::string_view operacao, std::string_view alvo,
                                                 std::string_view outro_alvo, std::string_view linha_de_comando) {
  auto casa = [&](const RegraDeFalha& f) {
    if (!casa_glob(f.operacao, operacao)) return false;
    // A target with a blank names the arguments too.
    if (!linha_de_comando.empty() && f.alvo.find(' ') != std::string::npos) return casa_glob(f.alvo, linha_de_comando);
    return casa_glob(f.alvo, alvo) || casa_glob(f.alvo, outro_alvo);
  };
  bool alguma = false;
  // A plain read first: most calls meet no rule, and they then need neither the file lock nor a
  // write.
  ler([&](const EstadoDaMaquina& e) { alguma = std::any_of(e.falhas.begin(), e.falhas.end(), casa); });
  if (!alguma) return std::nullopt;
  std::optional<EfeitoDeFalha> efeito;
  // Used up under the machine's lock, so two processes never both take the last one.
  (void)anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    // Searched again, since another process may have used the rule up after the read. The first
    // match in list order is taken.
    auto it = std::find_if(e.falhas.begin(), e.falhas.end(), casa);
    if (it == e.falhas.end()) return std::unexpected(SEM_MUDANCA);
    // `depois` is how many matching calls still pass untouched. With `depois` 2 and `vezes` 1, two
    // calls pass and bring it to 0, the third gets the effect, and the rule is erased.
    if (it->depois > 0) {
      --it->depois;
      return {};
    }
    efeito = it->efeito;
    // Zero stands for no limit: the effect applies each time and there is nothing to write.
    if (it->vezes == 0) return std::unexpected(SEM_MUDANCA);
    if (--it->vezes == 0) e.falhas.erase(it);
    return {};
  });
  return efeito;
}

// Turning it off skips the fsync of the file and the folder in later changes; the replacement by
// rename stays.
void Maquina::sincronizar_no_disco(bool sim) {
  std::lock_guard g(i_->m);
  i_->sincronizar = sim;
}

// Holds the thread until the next release. A release made before the call does not count.
void Maquina::travar() {
  std::unique_lock g(i_->mt);
  // Waits for the number to move on from the one seen here, so a spurious wake goes back to
  // waiting.
  const auto vez = i_->liberacoes;
  i_->cvt.wait(g, [&] { return i_->liberacoes != vez; });
}

void Maquina::liberar_travamentos() {
  {
    std::lock_guard g(i_->mt);
    ++i_->liberacoes;
  }
  i_->cvt.notify_all();
}

// Holds the calling thread for as long as the file exists. No mutex is taken, so other threads go
// on using the machine. The message is flushed first, so whoever watches stderr sees it before the
// wait.
void Maquina::segurar(const std::string& nome) {
  const std::string arquivo = pasta_ + "/" + nome;
  std::fprintf(stderr, "máquina simulada: segurando uma chamada enquanto existir %s\n", arquivo.c_str());
  std::fflush(stderr);
  struct stat st {};
  while (::stat(arquivo.c_str(), &st) == 0) std::this_thread::yield();
}

void Maquina::contar_mudanca() {
  ler_queda_do_ambiente();
  // fetch_add gives the old count, so adding 1 gives each change its own number, even with several
  // threads.
  const auto n = mudancas_do_processo.fetch_add(1) + 1;
  const auto q = queda_do_processo.load();
  if (q != 0 && n >= q) {
    // _Exit runs no destructors or exit handlers, so the machine's folder stays as it is; the
    // output streams are flushed by hand for the same reason.
    std::fflush(nullptr);
    std::_Exit(CODIGO_DA_QUEDA);
  }
}

// The environment is read first, so that its single read cannot come later and replace `n`. The
// count restarts: after definir_queda(2) the second counted change ends the process, and 0 turns
// it off.
void Maquina::definir_queda(std::uint64_t n) {
  ler_queda_do_ambiente();
  mudancas_do_processo.store(0);
  queda_do_processo.store(n);
}

// The first stamp of a pid makes its ring. Once 4096 are held, `tamanho` stays there and each new
// one replaces the oldest.
void Maquina::anotar_apresentacao(std::uint32_t pid, std::int64_t qpc) {
  std::lock_guard t(i_->ma);
  auto& a = i_->apresentacoes[pid];
  a.qpc[a.proximo] = qpc;
  a.proximo = (a.proximo + 1) % a.qpc.size();
  a.tamanho = std::min(a.tamanho + 1, a.qpc.size());
}

// The stamps after `de_qpc` and up to `ate_qpc`, in the order noted. The start is left out, so two
// windows that share an edge return a stamp on it once. An unknown pid gives an empty list.
std::vector<std::int64_t> Maquina::apresentacoes(std::uint32_t pid, std::int64_t de_qpc, std::int64_t ate_qpc) {
  std::vector<std::int64_t> r;
  std::lock_guard t(i_->ma);
  const auto it = i_->apresentacoes.find(pid);
  if (it == i_->apresentacoes.end()) return r;
  const auto& a = it->second;
  for (std::size_t k = 0; k < a.tamanho; ++k) {
    // Starts at the oldest slot, `tamanho` behind `proximo`; the size is added first so the
    // unsigned subtraction cannot wrap. With 3 stamps and `proximo` 3 it starts at slot 0; in a
    // full ring with `proximo` 2, at slot 2.
    const std::int64_t q = a.qpc[(a.proximo + a.qpc.size() - a.tamanho + k) % a.qpc.size()];
    if (q > de_qpc && q <= ate_qpc) r.push_back(q);
  }
  return r;
}

std::uint64_t Maquina::mudancas() const { return mudancas_do_processo.load(); }

std::int64_t Maquina::agora_utc_ns() { return relogio_->utc_ns(); }

// Sleeps on the machine's clock, so the real wait follows that clock and not the host's.
// `ocupadas_` stays raised for the length of the sleep.
void Maquina::ocupar(Duracao d) {
  ++ocupadas_;
  relogio_->dormir(d);
  --ocupadas_;
}

namespace {

void semear_hardware(EstadoDaMaquina& e) {
  // HARDWARE is rebuilt by Windows at every boot: a volatile key.
  auto& r = e.registro;
  criar_chave(r, Raiz::HKLM, "HARDWARE", true);
  // One key per logical processor, numbered from 0: 8 of them give 0 to 7. A count of 0 still
  // gives one key.
  for (std::uint32_t i = 0; i < std::max<std::uint32_t>(e.processador.logicos, 1); ++i) {
    const std::string k = fmt::format(R"(HARDWARE\DESCRIPTION\System\CentralProcessor\{})", i);
    criar_chave(r, Raiz::HKLM, k, true);
    definir_valor(r, Raiz::HKLM, k, "ProcessorNameString", valor_sz(e.processador.marca));
    definir_valor(r, Raiz::HKLM, k, "VendorIdentifier", valor_sz(e.processador.fabricante));
    definir_valor(r, Raiz::HKLM, k, "~MHz", valor_dword(e.mhz_base));
    definir_valor(r, Raiz::HKLM, k, "Identifier",
                  valor_sz(e.firmware.identificador_da_cpu.empty() ? identificador_padrao(e.processador.fabricante)
                                                                  : e.firmware.identificador_da_cpu));
    // Windows records the revision the firmware loaded; without one the value is simply absent.
    if (!e.firmware.revisao_do_microcodigo.empty())
      definir_valor(r, Raiz::HKLM, k, "Update Revision", valor_binario(e.firmware.revisao_do_microcodigo));
  }
  // What the firmware's SMBIOS tables say; the release date without the time Win32_BIOS adds to it.
  const std::string bios = R"(HARDWARE\DESCRIPTION\System\BIOS)";
  criar_chave(r, Raiz::HKLM, bios, true);
  const auto& f = e.firmware;
  // A field left empty in the state gives no value at all, not an empty text.
  if (!f.fabricante_da_placa.empty()) definir_valor(r, Raiz::HKLM, bios, "BaseBoardManufacturer", valor_sz(f.fabricante_da_placa));
  if (!f.produto_da_placa.empty()) definir_valor(r, Raiz::HKLM, bios, "BaseBoardProduct", valor_sz(f.produto_da_placa));
  if (!f.versao_da_bios.empty()) definir_valor(r, Raiz::HKLM, bios, "BIOSVersion", valor_sz(f.versao_da_bios));
  // Keeps what stands before the first blank; without a blank, find gives npos and the whole text
  // is kept.
  if (const std::string data = f.data_da_bios.substr(0, f.data_da_bios.find(' ')); !data.empty())
    definir_valor(r, Raiz::HKLM, bios, "BIOSReleaseDate", valor_sz(data));
}

// The registry's start type of a service. A missing value, or one that is no DWORD, counts as 3,
// manual start.
std::uint32_t tipo_de_inicio(const EstadoDaMaquina& e, const std::string& servico) {
  const auto* v = ler_valor(e.registro, Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Services\)" + servico, "Start");
  return v ? dword_do_valor(*v).value_or(3) : 3;
}

// New thread ids and window handles, as a process started again would have; a suspended thread
// comes back running.
void renovar_threads(EstadoDaMaquina& e, ProcessoSimulado& p) {
  for (auto& t : p.threads) {
    t.tid = novo_id(e);
    t.suspensoes = 0;
  }
  for (auto& w : p.janelas) w.hwnd = 0x10000 + novo_id(e);
}

}  // namespace

// The whole boot is a single change, so another process sees the machine before it or after it.
// Only processes marked `na_inicializacao` come back.
ResultadoDoSo<void> Maquina::reiniciar() {
  const std::int64_t agora = agora_utc_ns();
  auto r = mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    std::vector<ProcessoSimulado> novos;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pids;  // old → new
    for (const auto& p : e.processos) {
      if (!p.na_inicializacao) continue;
      ProcessoSimulado q = p;
      // The kernel's own processes keep their fixed low pids.
      if (q.pid >= 100) q.pid = novo_id(e);
      pids.emplace_back(p.pid, q.pid);
      q.inicio_utc_ns = agora;
      if (!q.protegido) q.prioridade = PRIORIDADE_NORMAL;
      q.ecoqos = {};
      q.afinidade = 0;
      // The new entry stands for no host process; with the old pid kept, recarregar would drop it
      // once that process ended.
      q.pid_hospedeiro = 0;
      q.inicio_hospedeiro = 0;
      renovar_threads(e, q);
      novos.push_back(std::move(q));
    }
    // A second pass, since a parent may come after its child in the list. If 1200 became 5004, a
    // child of 1200 now points to 5004; a parent that did not come back becomes 0.
    for (auto& q : novos) {
      auto it = std::find_if(pids.begin(), pids.end(), [&](const auto& par) { return par.first == q.pai; });
      q.pai = it == pids.end() ? 0 : it->second;
    }
    e.processos = std::move(novos);
    // The QoS ActiveStore and every WLAN client go with Windows.
    e.rede.politicas_qos.clear();
    e.rede.clientes_wlan.clear();
    e.latencia.sessoes_abertas.clear();  // and every event-tracing session
    for (auto& s : e.servicos) {
      // Read from the registry and not from the service's own entry, so a start type changed there
      // takes effect at this boot. Up to 2 starts with Windows; 3 is manual and 4 disabled.
      const auto inicio = tipo_de_inicio(e, s.nome);
      s.em_execucao = inicio <= 2;
      s.pid = 0;
    }
    // Cleared before the hardware keys are written again, so a value that no longer applies does
    // not survive the boot.
    apagar_chaves_volateis(e.registro);
    semear_hardware(e);
    e.inicializado_utc_ns = agora;
    ++e.inicializacoes;
    return {};
  });
  // Only after the boot has been written, and with the machine's locks released.
  if (r) reiniciar_telas(*this);
  return r;
}

// Ids are multiples of 4, as on Windows: from 4101 it rounds up to 4104, and the next is 4108.
// Processes, threads and windows draw from this one counter, which is part of the state, so call
// it inside a change for it to be saved.
std::uint32_t novo_id(EstadoDaMaquina& e) {
  if (e.proximo_id % 4) e.proximo_id += 4 - e.proximo_id % 4;
  const std::uint32_t id = e.proximo_id;
  e.proximo_id += 4;
  return id;
}

// Both sides go through dobrar_caixa, so glob_dobrado can compare them byte by byte.
bool casa_glob(std::string_view padrao, std::string_view texto) {
  return glob_dobrado(dobrar_caixa(padrao), dobrar_caixa(texto));
}

// Opens an existing machine; it does not create one. The steps depend on each other: the lock
// file, the interrupted write, the first load, the clock made from that state, and last the
// clock's failure hook, which needs the finished machine.
Resultado<std::shared_ptr<Maquina>> abrir_maquina(const std::string& pasta) {
  struct stat st {};
  const std::string arquivo = pasta + "/maquina.json";
  if (::stat(arquivo.c_str(), &st) != 0) return falha(fmt::format("não há máquina simulada em {}", pasta));
  ler_queda_do_ambiente();
  std::shared_ptr<Maquina> m(new Maquina(pasta));
  const std::string trava = pasta + "/maquina.lock";
  m->i_->fd_trava = ::open(trava.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (m->i_->fd_trava < 0) return falha(fmt::format("não foi possível abrir {}: {}", trava, std::strerror(errno)));
  // Before the first load, so that load already sees the recovered change.
  retomar_gravacao_interrompida(pasta, m->i_->fd_trava);
  {
    std::lock_guard g(m->i_->m);
    // A failure stops the opening here. Later reads fall back on the last good state, but there is
    // none yet.
    if (auto r = m->i_->recarregar(pasta); !r)
      return falha(fmt::format("não foi possível ler a máquina simulada em {} (código {})", pasta, r.error()));
    const EstadoDaMaquina& e = m->i_->estado;
    posix::OpcoesDoRelogioEscalado o;
    o.fator = e.fator_do_relogio;
    // A machine whose clock ran ahead of the host goes on from its last saved time instead of
    // stepping back.
    const std::int64_t utc = std::max(utc_do_host_ns(), e.ultimo_utc_ns);
    o.utc_inicial_ns = utc;
    // Like QueryPerformanceCounter, the monotonic clock counts from the boot.
    o.monotonico_inicial = Duracao(std::max<std::int64_t>(0, utc - e.inicializado_utc_ns));
    o.deslocamento_local_s = e.deslocamento_utc_s;
    m->i_->relogio = std::make_shared<RelogioDaMaquina>(o, e.tempo);
    m->i_->relogio->definir_agendador(e.agendador);
    m->i_->relogio->definir_teto(e.teto_do_virtual);
    m->relogio_ = m->i_->relogio;
  }
  // Weak: the clock lives inside the machine it asks.
  m->i_->relogio->definir_falha_de_leitura([fraca = std::weak_ptr<Maquina>(m)](std::string_view alvo) {
    // With the machine already going away the lock gives nothing, and the read does not fail.
    const auto forte = fraca.lock();
    return forte && forte->falha_para("relogio.qpc", alvo).has_value();
  });
  return m;
}

// Read at each call; a variable set to an empty text counts as not set.
std::string pasta_dos_modelos() {
  if (const char* p = std::getenv("QUELMO_PCS"); p && *p) return p;
  return QUELMO_PCS;
}

std::vector<std::string> listar_modelos() {
  std::vector<std::string> nomes;
  if (DIR* d = ::opendir(pasta_dos_modelos().c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      // "mesa.json" gives "mesa". The size test leaves out a file called just ".json", whose name
      // would be empty.
      if (n.size() > 5 && n.ends_with(".json")) nomes.push_back(n.substr(0, n.size() - 5));
    }
    ::closedir(d);
  }
  // readdir gives no useful order. A folder that cannot be opened simply gives an empty list.
  std::sort(nomes.begin(), nomes.end());
  return nomes;
}

Resultado<std::shared_ptr<Maquina>> criar_maquina(const std::string& pasta, const std::string& modelo) {
  auto estado = ler_modelo(pasta_dos_modelos(), modelo);
  if (!estado) return falha(estado.error());
  return criar_maquina(pasta, std::move(*estado));
}

namespace {

// A variable the state already has is kept, so a template can override any default.
void definir_se_falta(EstadoDaMaquina& e, const std::string& nome, const std::string& valor) {
  for (const auto& [n, v] : e.ambiente)
    if (mesmo_nome(n, nome)) return;
  e.ambiente.emplace_back(nome, valor);
}

// The variables of an ordinary Windows session, with the user, computer name and processor count
// taken from the state.
void completar_ambiente(EstadoDaMaquina& e) {
  const std::string perfil = R"(C:\Users\)" + e.usuario;
  const std::pair<std::string, std::string> padroes[] = {
      {"ALLUSERSPROFILE", R"(C:\ProgramData)"},
      {"APPDATA", perfil + R"(\AppData\Roaming)"},
      {"CommonProgramFiles", R"(C:\Program Files\Common Files)"},
      {"COMPUTERNAME", e.nome_do_computador},
      {"ComSpec", R"(C:\Windows\system32\cmd.exe)"},
      {"HOMEDRIVE", "C:"},
      {"HOMEPATH", R"(\Users\)" + e.usuario},
      {"LOCALAPPDATA", perfil + R"(\AppData\Local)"},
      {"NUMBER_OF_PROCESSORS", std::to_string(e.processador.logicos)},
      {"OS", "Windows_NT"},
      {"Path", R"(C:\Windows\system32;C:\Windows;C:\Windows\System32\Wbem;C:\Windows\System32\WindowsPowerShell\v1.0\;)" +
                   perfil + R"(\AppData\Local\Microsoft\WindowsApps;)"},
      {"PATHEXT", ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC"},
      {"PROCESSOR_ARCHITECTURE", "AMD64"},
      {"ProgramData", R"(C:\ProgramData)"},
      {"ProgramFiles", R"(C:\Program Files)"},
      {"ProgramFiles(x86)", R"(C:\Program Files (x86))"},
      {"ProgramW6432", R"(C:\Program Files)"},
      {"PUBLIC", R"(C:\Users\Public)"},
      {"SystemDrive", "C:"},
      {"SystemRoot", R"(C:\Windows)"},
      {"TEMP", perfil + R"(\AppData\Local\Temp)"},
      {"TMP", perfil + R"(\AppData\Local\Temp)"},
      {"USERDOMAIN", e.nome_do_computador},
      {"USERNAME", e.usuario},
      {"USERPROFILE", perfil},
      {"windir", R"(C:\Windows)"},
  };
  for (const auto& [n, v] : padroes) definir_se_falta(e, n, v);
}

// Writes only where no value exists, whatever its type, so the template's registry wins over these
// defaults.
void definir_valor_se_falta(EstadoDaMaquina& e, Raiz raiz, const std::string& chave, const std::string& nome,
                            ValorDoRegistro v) {
  if (!ler_valor(e.registro, raiz, chave, nome)) definir_valor(e.registro, raiz, chave, nome, std::move(v));
}

void completar_registro(EstadoDaMaquina& e) {
  auto& r = e.registro;
  const std::string cv = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion)";
  definir_valor_se_falta(e, Raiz::HKLM, cv, "CurrentBuild", valor_sz(std::to_string(e.windows.build)));
  definir_valor_se_falta(e, Raiz::HKLM, cv, "CurrentBuildNumber", valor_sz(std::to_string(e.windows.build)));
  definir_valor_se_falta(e, Raiz::HKLM, cv, "CurrentMajorVersionNumber", valor_dword(e.windows.maior));
  definir_valor_se_falta(e, Raiz::HKLM, cv, "CurrentMinorVersionNumber", valor_dword(e.windows.menor));
  // Real Windows also keeps this old value at 6.3; the true version is in the major and minor
  // numbers.
  definir_valor_se_falta(e, Raiz::HKLM, cv, "CurrentVersion", valor_sz("6.3"));
  definir_valor_se_falta(e, Raiz::HKLM, cv, "DisplayVersion", valor_sz(e.versao_exibida));
  definir_valor_se_falta(e, Raiz::HKLM, cv, "EditionID", valor_sz(e.windows.edicao));
  // Windows 11 still says "Windows 10" here; programs that trust it get it wrong, as on a real PC.
  std::string produto = e.nome_do_produto;
  // Replaces the first 10 characters: "Windows 11 Pro" becomes "Windows 10 Pro". The state's own
  // name is not changed.
  if (produto.starts_with("Windows 11")) produto.replace(0, 10, "Windows 10");
  definir_valor_se_falta(e, Raiz::HKLM, cv, "ProductName", valor_sz(produto));
  definir_valor_se_falta(e, Raiz::HKLM, cv, "UBR", valor_dword(e.windows.revisao));
  definir_valor_se_falta(e, Raiz::HKLM, cv, "SystemRoot", valor_sz(R"(C:\Windows)"));
  // Keys made without values, so a program that opens or lists them finds them.
  criar_chave(r, Raiz::HKLM, R"(SOFTWARE\Microsoft\Windows\CurrentVersion\Run)");
  criar_chave(r, Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Services)");
  criar_chave(r, Raiz::HKLM, R"(SYSTEM\CurrentControlSet\Control\Session Manager\Environment)");
  criar_chave(r, Raiz::HKCU, R"(Software\Microsoft\Windows\CurrentVersion\Run)");
  definir_valor_se_falta(e, Raiz::HKCU, "Environment", "TEMP", valor_expand_sz(R"(%USERPROFILE%\AppData\Local\Temp)"));
  definir_valor_se_falta(e, Raiz::HKCU, "Environment", "TMP", valor_expand_sz(R"(%USERPROFILE%\AppData\Local\Temp)"));
  // Windows keeps the Desktop's place here, and programs find it through this value.
  const std::string pastas = R"(Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders)";
  const std::string perfil = R"(C:\Users\)" + e.usuario;
  definir_valor_se_falta(e, Raiz::HKCU, pastas, "Desktop", valor_sz(perfil + R"(\Desktop)"));
  criar_chave(r, Raiz::HKCR, R"(.exe)");
  for (const auto& s : e.servicos) {
    const std::string k = R"(SYSTEM\CurrentControlSet\Services\)" + s.nome;
    // reiniciar reads this value, so a service running now comes back after a boot, and a stopped
    // one stays manual.
    definir_valor_se_falta(e, Raiz::HKLM, k, "Start", valor_dword(s.em_execucao ? 2 : 3));
    definir_valor_se_falta(e, Raiz::HKLM, k, "Type", valor_dword(0x20));
  }
  semear_hardware(e);
}

// Fills only what is unset: a pid, tid or window handle of 0, an empty user, a start of 0. It
// relies on the boot time already being set.
void completar_processos(EstadoDaMaquina& e, std::int64_t agora) {
  std::uint32_t explorer = 0;
  for (auto& p : e.processos) {
    if (p.pid == 0) p.pid = novo_id(e);
    if (p.usuario.empty()) p.usuario = e.usuario;
    // A boot process started with Windows; another one ten minutes ago (600 s in ns), but not
    // before the boot. On a machine up for five minutes, the boot time is used.
    if (p.inicio_utc_ns == 0)
      p.inicio_utc_ns = p.na_inicializacao ? e.inicializado_utc_ns : std::max(e.inicializado_utc_ns, agora - 600'000'000'000);
    // A process has at least one thread; it gets its id just below.
    if (p.threads.empty()) p.threads.resize(1);
    for (auto& t : p.threads)
      if (t.tid == 0) t.tid = novo_id(e);
    for (auto& w : p.janelas)
      if (w.hwnd == 0) w.hwnd = 0x10000 + novo_id(e);
    // Noted after the pid is assigned, so it is not 0. Parents are set in a second pass because
    // the shell may come later in the list.
    if (mesmo_nome(p.nome, "explorer.exe")) explorer = p.pid;
  }
  // The person's programs were started from the shell.
  for (auto& p : e.processos)
    if (p.pai == 0 && explorer && p.pid != explorer && mesmo_nome(p.usuario, e.usuario)) p.pai = explorer;
}

// Without the drive; criar_disco puts "C:\" in front.
constexpr std::string_view PASTAS_DO_WINDOWS[] = {
    R"(Windows\System32\WindowsPowerShell\v1.0)",
    R"(Windows\System32\drivers\etc)",
    R"(Windows\Temp)",
    R"(ProgramData)",
    R"(Program Files\Common Files)",
    R"(Program Files (x86))",
    R"(Users\Public)",
};

constexpr std::string_view PASTAS_DO_USUARIO[] = {
    R"(AppData\Roaming)", R"(AppData\Local\Temp)", R"(AppData\Local\Microsoft\WindowsApps)",
    R"(Desktop)",        R"(Documents)",          R"(Downloads)",
};

// Windows' own tools exist on disk, so a program that checks for them finds them.
constexpr std::string_view FERRAMENTAS_DO_SISTEMA[] = {
    "bcdedit.exe",  "cmd.exe",      "fsutil.exe", "netsh.exe", "powercfg.exe", "reg.exe",
    "sc.exe",       "schtasks.exe", "shutdown.exe", "taskkill.exe", "tasklist.exe", "wevtutil.exe",
    "WindowsPowerShell\\v1.0\\powershell.exe",
};

// Needs at least the letter and the colon. The letter is made upper case because host names are
// case-sensitive, and a trailing slash is dropped: "c:\" gives disco/C.
std::string no_host(const std::string& disco, std::string_view caminho_windows) {
  // "C:\a\b" → disco/C/a/b
  std::string r = disco + "/" + std::string(1, static_cast<char>(std::toupper(caminho_windows[0])));
  std::string_view resto = caminho_windows.substr(2);
  for (char c : resto) r.push_back(c == '\\' ? '/' : c);
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

// Makes the volumes, the usual folders and a small file for each program the state names. Stops at
// the first failure, and criar_maquina reports errno.
bool criar_disco(const EstadoDaMaquina& e, const std::string& disco) {
  if (!criar_pastas_do_host(disco + "/C")) return false;
  for (const auto& v : e.volumes)
    if (!v.raiz.empty() && !criar_pastas_do_host(no_host(disco, v.raiz))) return false;
  for (auto p : PASTAS_DO_WINDOWS)
    if (!criar_pastas_do_host(no_host(disco, "C:\\" + std::string(p)))) return false;
  for (auto p : PASTAS_DO_USUARIO)
    if (!criar_pastas_do_host(no_host(disco, R"(C:\Users\)" + e.usuario + "\\" + std::string(p)))) return false;
  std::vector<std::string> executaveis;
  for (auto f : FERRAMENTAS_DO_SISTEMA) executaveis.push_back(R"(C:\Windows\System32\)" + std::string(f));
  executaveis.push_back(e.executavel_proprio);
  // The installer puts the capture sidecar beside the program.
  if (const auto barra = e.executavel_proprio.rfind('\\'); barra != std::string::npos)
    executaveis.push_back(e.executavel_proprio.substr(0, barra + 1) + "PresentMon.exe");
  // Processes without a full path on a drive, such as the kernel's own, have no file to make.
  for (const auto& p : e.processos)
    if (p.caminho.size() > 3 && p.caminho[1] == ':') executaveis.push_back(p.caminho);
  for (const auto& x : executaveis) {
    // Tested again for the program's own path, which comes from the state and may be empty.
    if (x.size() < 4 || x[1] != ':') continue;
    const std::string h = no_host(disco, x);
    const auto barra = h.rfind('/');
    if (!criar_pastas_do_host(h.substr(0, barra))) return false;
    struct stat st {};
    // An existing file is kept, so a path listed twice is written once.
    if (::stat(h.c_str(), &st) == 0) continue;
    // Just the two letters that open a Windows executable, enough for the file to exist. No fsync,
    // since there are many of them.
    if (gravar_atomicamente(h.substr(0, barra), h.substr(barra + 1), "MZ", nullptr, false) != 0) return false;
  }
  return true;
}

}  // namespace

// maquina.json is written last, because its presence is what makes the folder a machine: a
// creation that failed earlier can be tried again in the same folder.
Resultado<std::shared_ptr<Maquina>> criar_maquina(const std::string& pasta, EstadoDaMaquina e) {
  // An empty name would turn "/maquina.json" into a path at the host's root.
  if (pasta.empty()) return falha("pasta da máquina simulada vazia");
  struct stat st {};
  if (::stat((pasta + "/maquina.json").c_str(), &st) == 0)
    return falha(fmt::format("já existe uma máquina simulada em {}", pasta));
  // Makes the machine's folder on the way to its mutex folder.
  if (!criar_pastas_do_host(pasta + "/mutex"))
    return falha(fmt::format("não foi possível criar {}: {}", pasta, std::strerror(errno)));
  const std::int64_t agora = std::max(utc_do_host_ns(), e.ultimo_utc_ns);
  if (e.inicializado_utc_ns == 0) e.inicializado_utc_ns = agora - 3'600'000'000'000;  // on for an hour
  e.ultimo_utc_ns = agora;
  // One bit per logical processor: 8 give 0xFF. Shifting a 64-bit value by 64 is undefined, so 64
  // or more get all bits set. A mask given by the template stays.
  if (e.processador.logicos && e.processador.mascara_desempenho == 0)
    e.processador.mascara_desempenho =
        e.processador.logicos >= 64 ? ~0ull : ((1ull << e.processador.logicos) - 1);
  completar_ambiente(e);
  completar_processos(e, agora);
  completar_registro(e);
  if (!criar_disco(e, pasta + "/disco"))
    return falha(fmt::format("não foi possível criar o disco em {}/disco: {}", pasta, std::strerror(errno)));
  if (auto r = semear_jogos(e, pasta + "/disco"); !r) return falha("jogos da máquina simulada: " + r.error());
  // The lock keeps two creators of the same folder apart; the second finds the first one's machine.
  const std::string trava = pasta + "/maquina.lock";
  const int fd = ::open(trava.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return falha(fmt::format("não foi possível abrir {}: {}", trava, std::strerror(errno)));
  ::flock(fd, LOCK_EX);
  int erro = 0;
  // Looked at again under the lock, as another creator may have finished since the first test. Its
  // file is then kept, and the state built here is dropped.
  if (::stat((pasta + "/maquina.json").c_str(), &st) != 0) erro = gravar_atomicamente(pasta, "maquina.json", estado_para_texto(e), nullptr);
  ::flock(fd, LOCK_UN);
  ::close(fd);
  if (erro) return falha(fmt::format("não foi possível gravar {}/maquina.json: {}", pasta, std::strerror(erro)));
  // Read back from the file, so two creators that raced both end up with the same machine.
  return abrir_maquina(pasta);
}

}  // namespace quelmo::so::simulado
