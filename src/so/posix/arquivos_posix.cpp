/*
 * Carries out file and folder operations with POSIX calls and answers failures with Win32 codes.
 * ArquivosPosix takes whole paths: the shared map turns each into a host path, its folder and two
 * spellings of its last name, and the system calls work on those. PastaAbertaPosix instead holds
 * one folder descriptor and takes single names relative to it, so a walk down a tree goes from one
 * open folder to the next without resolving the path again. The helpers in the anonymous namespace
 * serve both, turning errno values and stat results into the caller's terms.
 */
#include "so/posix/arquivos_posix.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "so/posix/caminhos.hpp"
#include "so/posix/descritores.hpp"
#include "so/posix/erros_posix.hpp"

namespace quelmo::so::posix {
namespace {

// Sole owner of a file descriptor, with -1 for none. A move leaves -1 behind, so the number is
// closed by one object.
class Descritor {
 public:
  explicit Descritor(int fd = -1) : fd_(fd) {}
  ~Descritor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descritor(const Descritor&) = delete;
  Descritor& operator=(const Descritor&) = delete;
  Descritor(Descritor&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // close() can report a write that did not make it (NFS, quotas): callers that wrote check it.
  int fechar() {
    const int r = ::close(fd_);
    // Given up even when close() fails: Linux has released the number by then, and a second close
    // from the destructor could hit a descriptor another thread has just opened.
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};


// Follows links, so a link to a folder counts as a folder. A stat() that fails for whatever reason
// counts as no.
bool e_pasta(const std::string& caminho) {
  struct stat st;
  return ::stat(caminho.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Windows tells a missing file (its folder exists) from a missing folder on the way.
CodigoDoSo ausente(const CaminhoNoHost& h) {
  // The folder is empty just for the host root "/", which has no parent to look for.
  return h.pasta.empty() || e_pasta(h.pasta) ? ERRO_ARQUIVO_NAO_ENCONTRADO : ERRO_CAMINHO_NAO_ENCONTRADO;
}

// ENOENT alone does not say what is missing and costs one more stat() of the folder. The error
// comes in as a value because that call may change errno.
CodigoDoSo codigo(int e, const CaminhoNoHost& h) { return e == ENOENT ? ausente(h) : codigo_de_errno(e); }

// Returns a raw descriptor for the caller to own, or -1 with errno still set. O_CLOEXEC keeps it
// out of programs that other threads start meanwhile. The mode counts only when O_CREAT makes the
// file, and the umask still trims it.
int abrir(const std::string& caminho, int flags, mode_t modo = 0666) {
  int fd;
  // A signal can interrupt a slow open, on a FIFO or a network mount for example; that is no
  // failure, so the call is repeated.
  do fd = ::open(caminho.c_str(), flags | O_CLOEXEC, modo);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// The caller picks what is described: `link` can be true only when `st` comes from a call that
// does not follow links.
Metadados de_stat(const struct stat& st) {
  Metadados m;
  m.link = S_ISLNK(st.st_mode);
  m.pasta = S_ISDIR(st.st_mode);
  // Windows reports no size for folders and links.
  m.tamanho = (m.pasta || m.link) ? 0 : static_cast<std::uint64_t>(st.st_size);
  // The cast comes first so that the product is computed in 64 bits. A time 1.5 s after the epoch
  // gives 1,500,000,000.
  m.modificado_utc_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  // Just the owner's write bit counts: mode 0464 is read-only here although the group may write.
  m.somente_leitura = (st.st_mode & S_IWUSR) == 0;
  return m;
}

// Tries up to three ways in turn: renameat2, then a hard link plus unlink, then a look at the
// target followed by a plain rename.
ResultadoDoSo<void> renomear_sem_substituir(const std::string& de, const std::string& para, bool pasta) {
  if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, para.c_str(), RENAME_NOREPLACE) == 0) return {};
  // These three errors mean that the kernel or file system lacks the operation. Any other, such as
  // an existing target, is the final answer and must not reach the fallbacks.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return erro(codigo_de_errno(errno));
  // File systems without RENAME_NOREPLACE: a hard link fails on an existing target, atomically.
  if (!pasta) {
    // Between link() and unlink() the file has both names, so an interruption there leaves it
    // reachable. Folders skip this way because they cannot be hard-linked.
    if (::link(de.c_str(), para.c_str()) != 0) {
      // EPERM and EOPNOTSUPP are how a file system without hard links answers; they lead on to the
      // last way.
      if (errno != EPERM && errno != EOPNOTSUPP) return erro(codigo_de_errno(errno));
    } else {
      ::unlink(de.c_str());
      return {};
    }
  }
  struct stat st;
  // lstat() sees a dangling link at the target as existing, where stat() would report nothing
  // there.
  if (::lstat(para.c_str(), &st) == 0) return erro(ERRO_JA_EXISTE);
  if (::rename(de.c_str(), para.c_str()) != 0) return erro(codigo_de_errno(errno));
  return {};
}


// `st` must describe the entry itself, not a link's target. `dfd` is the folder holding `nome`,
// needed for a second look at what a link points to.
EntradaSemSeguir entrada_de_stat(int dfd, std::string nome, const struct stat& st) {
  EntradaSemSeguir e;
  e.nome = std::move(nome);
  e.modificado_utc_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
  if ((st.st_mode & S_IWUSR) == 0) e.atributos |= ATRIBUTO_SOMENTE_LEITURA;
  if (S_ISLNK(st.st_mode)) {
    // A link to a folder stands for a junction, any other for a symbolic link.
    struct stat alvo;
    // With flags 0 the lookup follows the link. A dangling link fails here and is therefore
    // reported as a symbolic link.
    const bool pasta = ::fstatat(dfd, e.nome.c_str(), &alvo, 0) == 0 && S_ISDIR(alvo.st_mode);
    e.tipo = TipoDeEntrada::PontoDeReparse;
    e.etiqueta = pasta ? ETIQUETA_JUNCAO : ETIQUETA_LINK_SIMBOLICO;
    e.atributos |= ATRIBUTO_PONTO_DE_REPARSE | (pasta ? ATRIBUTO_PASTA : 0);
  } else if (S_ISDIR(st.st_mode)) {
    e.tipo = TipoDeEntrada::Pasta;
    e.atributos |= ATRIBUTO_PASTA;
  } else {
    // Whatever is neither link nor folder lands here, sockets and FIFOs included, and keeps the
    // default `tipo`.
    e.tamanho = static_cast<std::uint64_t>(st.st_size);
  }
  return e;
}

// A host path back in Windows form under the map's root ("<raiz>/C/Users" → "C:\Users").
ResultadoDoSo<std::string> windows_do_host(const std::string& raiz, const std::string& host) {
  // Without a root the map takes host paths as they are, so there is no Windows form to go back
  // to.
  if (raiz.empty()) return host;
  char buf[PATH_MAX];
  // The path to convert has its links resolved, so the root must be resolved too. If /tmp/r is a
  // link to /data/r, the host path starts with /data/r and would not match the root as given.
  if (!::realpath(raiz.c_str(), buf)) return erro(codigo_de_errno(errno));
  const std::string r(buf);
  // The test for '/' keeps siblings out: under root /data/r, "/data/r2/C" shares the prefix but is
  // not below it. The root itself is refused as well, since it names no drive. The length test
  // comes first and keeps the index in range.
  if (host.size() <= r.size() + 1 || host.compare(0, r.size(), r) != 0 || host[r.size()] != '/')
    return erro(ERRO_CAMINHO_NAO_ENCONTRADO);
  std::string resto = host.substr(r.size() + 1);
  // "C/Users/x" splits into "C" and "Users/x". For "C" alone find() gives npos, the second part
  // stays empty and the result is "C:\".
  std::string primeiro = resto.substr(0, resto.find('/'));
  std::string depois = primeiro.size() < resto.size() ? resto.substr(primeiro.size() + 1) : "";
  std::replace(depois.begin(), depois.end(), '/', '\\');
  // "UNC/srv/dados" goes back to "\\srv\dados".
  if (primeiro == "UNC") return "\\\\" + depois;
  return primeiro + ":\\" + depois;
}

// Names are looked up relative to the held descriptor, so work stays in the folder that was opened
// even if its path is renamed or replaced meanwhile.
class PastaAbertaPosix : public PastaAberta {
 public:
  // Takes over `fd`, which is closed with this object.
  PastaAbertaPosix(int fd, std::shared_ptr<const MapaDeCaminhos> mapa) : fd_(fd), mapa_(std::move(mapa)) {}

  ResultadoDoSo<std::vector<EntradaSemSeguir>> listar() override {
    // closedir() closes the descriptor under its stream, so the stream gets a duplicate and fd_
    // stays usable. Both share one read position, hence the rewind below: without it a second call
    // would start at the end and find nothing.
    const int dfd = ::dup(fd_.get());
    if (dfd < 0) return erro(codigo_de_errno(errno));
    DIR* d = ::fdopendir(dfd);
    if (!d) {
      ::close(dfd);
      return erro(codigo_de_errno(errno));
    }
    ::rewinddir(d);
    std::vector<EntradaSemSeguir> r;
    while (const dirent* e = ::readdir(d)) {
      const std::string_view n(e->d_name);
      if (n == "." || n == "..") continue;
      struct stat st;
      // An entry that cannot be examined, for instance because it was removed since readdir(), is
      // left out instead of failing the whole listing.
      if (::fstatat(fd_.get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      r.push_back(entrada_de_stat(fd_.get(), std::string(n), st));
    }
    ::closedir(d);
    // readdir() promises no order; sorting makes the result the same from call to call.
    std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.nome < b.nome; });
    return r;
  }

  ResultadoDoSo<EntradaSemSeguir> entrada(std::string_view nome) override {
    // fstatat() would accept "a/b" or an absolute path and leave this folder, so the name is
    // checked before any call.
    if (!nome_simples(nome)) return erro(ERRO_NOME_INVALIDO);
    const std::string n(nome);
    struct stat st;
    // The folder is held open, so ENOENT can only concern the name and no look at the parent is
    // needed.
    if (::fstatat(fd_.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return erro(errno == ENOENT ? ERRO_ARQUIVO_NAO_ENCONTRADO : codigo_de_errno(errno));
    return entrada_de_stat(fd_.get(), n, st);
  }

  ResultadoDoSo<std::unique_ptr<PastaAberta>> abrir_pasta(std::string_view nome) override {
    if (!nome_simples(nome)) return erro(ERRO_NOME_INVALIDO);
    const std::string n(nome);
    int fd;
    // O_NOFOLLOW makes the open itself refuse a link. A check before the open would leave a gap in
    // which the folder could be swapped for a link.
    do fd = ::openat(fd_.get(), n.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return erro(codigo_de_abertura(errno, fd_.get(), n.c_str()));
    // The new object has its own descriptor and a share of the map, so it does not depend on this
    // one staying alive.
    return std::unique_ptr<PastaAberta>(std::make_unique<PastaAbertaPosix>(fd, mapa_));
  }

  ResultadoDoSo<void> apagar_arquivo(std::string_view nome) override {
    if (!nome_simples(nome)) return erro(ERRO_NOME_INVALIDO);
    const std::string n(nome);
    struct stat st;
    if (::fstatat(fd_.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return erro(errno == ENOENT ? ERRO_ARQUIVO_NAO_ENCONTRADO : codigo_de_errno(errno));
    // Decided here because unlink() on a folder fails with different numbers: EISDIR on Linux,
    // EPERM under POSIX.
    if (S_ISDIR(st.st_mode)) return erro(ERRO_ACESSO_NEGADO);
    // unlinkat removes a link itself, never what it points to.
    if (::unlinkat(fd_.get(), n.c_str(), 0) != 0)
      return erro(errno == ENOENT ? ERRO_ARQUIVO_NAO_ENCONTRADO : codigo_de_errno(errno));
    return {};
  }

  ResultadoDoSo<void> apagar_pasta(std::string_view nome) override {
    if (!nome_simples(nome)) return erro(ERRO_NOME_INVALIDO);
    const std::string n(nome);
    struct stat st;
    if (::fstatat(fd_.get(), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
      return erro(errno == ENOENT ? ERRO_ARQUIVO_NAO_ENCONTRADO : codigo_de_errno(errno));
    // A link passes whatever it points to, even nothing. The kind also picks the flag below:
    // AT_REMOVEDIR on a link would fail with ENOTDIR.
    if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) return erro(ERRO_NOME_DE_PASTA_INVALIDO);
    // A link to a folder stands for a junction: it goes as itself, its target stays.
    if (::unlinkat(fd_.get(), n.c_str(), S_ISLNK(st.st_mode) ? 0 : AT_REMOVEDIR) != 0)
      return erro(errno == ENOENT ? ERRO_ARQUIVO_NAO_ENCONTRADO
                  : errno == EEXIST ? ERRO_PASTA_NAO_VAZIA
                                    : codigo_de_errno(errno));
    return {};
  }

  ResultadoDoSo<std::string> caminho_real() override {
    char buf[PATH_MAX];
    // The kernel keeps this entry pointing at the folder's present path, so a rename after the
    // opening shows in the answer.
    const std::string proc = "/proc/self/fd/" + std::to_string(fd_.get());
    // readlink() adds no terminating NUL, so the text is built from the returned length.
    const auto n = ::readlink(proc.c_str(), buf, sizeof buf - 1);
    if (n < 0) return erro(codigo_de_errno(errno));
    return windows_do_host(mapa_->raiz(), std::string(buf, static_cast<std::size_t>(n)));
  }

  // O_NOFOLLOW with O_DIRECTORY answers ENOTDIR or ELOOP for a link: the entry itself tells.
  static CodigoDoSo codigo_de_abertura(int e, int dfd, const char* nome) {
    struct stat st;
    // A plain file gives ENOTDIR too, so errno cannot settle it. The error arrives as an argument
    // because this lookup may overwrite errno.
    if ((e == ELOOP || e == ENOTDIR) && ::fstatat(dfd, nome, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
      return ERRO_PARADO_NUM_LINK;
    // ELOOP still speaks of a link when the entry no longer shows one, for example after being
    // replaced since the open.
    if (e == ELOOP) return ERRO_PARADO_NUM_LINK;
    if (e == ENOTDIR) return ERRO_NOME_DE_PASTA_INVALIDO;
    if (e == ENOENT) return ERRO_CAMINHO_NAO_ENCONTRADO;
    return codigo_de_errno(e);
  }

 private:
  // One name of this folder: never a path, "." or "..".
  static bool nome_simples(std::string_view n) {
    // A NUL is refused because c_str() would end the name there: "a\0b" would act on "a".
    return !n.empty() && n != "." && n != ".." && n.find('/') == std::string_view::npos &&
           n.find('\0') == std::string_view::npos;
  }

  Descritor fd_;
  // Shared, so an open folder can outlive the ArquivosPosix that made it.
  std::shared_ptr<const MapaDeCaminhos> mapa_;
};

// A file opened for reading, with its size: never a folder.
struct AbertoParaLer {
  Descritor fd;
  // Taken at opening; the file may grow or shrink afterwards.
  std::uint64_t tamanho;
};

// Shared first half of ler() and ler_parte(): maps, opens and measures, leaving an open descriptor
// that closes itself on an early return.
ResultadoDoSo<AbertoParaLer> abrir_para_ler(const MapaDeCaminhos& mapa, std::string_view caminho) {
  auto h = mapa.mapear_detalhado(caminho);
  if (!h) return erro(h.error());
  AbertoParaLer a{Descritor(abrir(h->caminho, O_RDONLY)), 0};
  if (!a.fd) return erro(codigo(errno, *h));
  struct stat st;
  // fstat() describes the file that was opened, whatever the path names by now.
  if (::fstat(a.fd.get(), &st) != 0) return erro(codigo_de_errno(errno));
  // open() for reading succeeds on a folder, and the failure would come only with the first read.
  if (S_ISDIR(st.st_mode)) return erro(ERRO_ACESSO_NEGADO);
  a.tamanho = static_cast<std::uint64_t>(st.st_size > 0 ? st.st_size : 0);
  return a;
}

}  // namespace

ArquivosPosix::ArquivosPosix(std::string raiz, OpcoesDeArquivos opcoes)
    : mapa_(std::make_shared<MapaDeCaminhos>(std::move(raiz), opcoes.sem_caixa)) {}

// A null map is replaced by a default one, so the methods can dereference mapa_ without a check.
ArquivosPosix::ArquivosPosix(std::shared_ptr<const MapaDeCaminhos> mapa)
    : mapa_(mapa ? std::move(mapa) : std::make_shared<MapaDeCaminhos>()) {}

ResultadoDoSo<std::string> ArquivosPosix::caminho_no_host(std::string_view caminho) const {
  return mapa_->mapear(caminho);
}

ResultadoDoSo<std::string> ArquivosPosix::ler(std::string_view caminho) {
  auto a = abrir_para_ler(*mapa_, caminho);
  if (!a) return erro(a.error());
  const Descritor& fd = a->fd;
  std::string dados;
  // Sets room aside to avoid regrowth; the string itself is still empty when ler_tudo receives it.
  dados.reserve(static_cast<std::size_t>(a->tamanho));
  if (const int e = ler_tudo(fd.get(), dados)) return erro(codigo_de_errno(e));
  return dados;
}

ResultadoDoSo<std::string> ArquivosPosix::ler_parte(std::string_view caminho, std::uint64_t maximo, bool do_fim) {
  auto a = abrir_para_ler(*mapa_, caminho);
  if (!a) return erro(a.error());
  const Descritor& fd = a->fd;
  const std::uint64_t tamanho = a->tamanho;
  off_t inicio = 0;
  // With 100 bytes and a maximum of 30, reading from the end starts at 70. With 20 bytes the start
  // stays 0 and the whole file is read. The test also keeps the unsigned subtraction from
  // wrapping.
  if (do_fim && tamanho > maximo) inicio = static_cast<off_t>(tamanho - maximo);
  // Bounded by the file size, so a huge `maximo` does not allocate a huge buffer.
  std::string dados(static_cast<std::size_t>(std::min(tamanho, maximo)), '\0');
  std::size_t lidos = 0;
  while (lidos < dados.size()) {
    // pread() may return less than asked, so `lidos` moves the buffer, the remaining length and
    // the file offset together.
    const ssize_t n = ::pread(fd.get(), dados.data() + lidos, dados.size() - lidos, inicio + static_cast<off_t>(lidos));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return erro(codigo_de_errno(errno));
    // The file shrank after it was measured; the resize below drops the unfilled rest.
    if (n == 0) break;
    lidos += static_cast<std::size_t>(n);
  }
  dados.resize(lidos);
  return dados;
}

ResultadoDoSo<void> ArquivosPosix::escrever(std::string_view caminho, std::string_view bytes, bool descarregar) {
  auto h = mapa_->mapear_detalhado(caminho);
  if (!h) return erro(h.error());
  // O_TRUNC empties an existing file at once, so a failure after this line leaves it empty or
  // partly written.
  Descritor fd(abrir(h->caminho, O_WRONLY | O_CREAT | O_TRUNC));
  if (!fd) return erro(codigo(errno, *h));
  if (const int e = escrever_tudo(fd.get(), bytes)) return erro(codigo_de_errno(e));
  // Comes before the close because fsync() needs the descriptor. It covers the file's contents;
  // the name in its folder is the business of sincronizar_pasta().
  if (descarregar && ::fsync(fd.get()) != 0) return erro(codigo_de_errno(errno));
  // On Linux EINTR here comes with the descriptor already released, so it counts as closed and is
  // not retried.
  if (fd.fechar() != 0 && errno != EINTR) return erro(codigo_de_errno(errno));
  return {};
}

ResultadoDoSo<void> ArquivosPosix::acrescentar(std::string_view caminho, std::string_view bytes) {
  auto h = mapa_->mapear_detalhado(caminho);
  if (!h) return erro(h.error());
  // With O_APPEND a local file system moves to the end and writes in one step, so two appenders do
  // not overwrite each other.
  Descritor fd(abrir(h->caminho, O_WRONLY | O_CREAT | O_APPEND));
  if (!fd) return erro(codigo(errno, *h));
  // One write per call: concurrent appenders of whole lines then never interleave inside a line.
  if (const int e = escrever_tudo(fd.get(), bytes)) return erro(codigo_de_errno(e));
  if (fd.fechar() != 0 && errno != EINTR) return erro(codigo_de_errno(errno));
  return {};
}

// Settles three cases in order: both paths reach one file, the target is another entry, the target
// is free. The first must be tested before the second, or a mere change of case would be refused
// as an existing target.
ResultadoDoSo<void> ArquivosPosix::renomear(std::string_view origem, std::string_view destino, bool substituir) {
  auto o = mapa_->mapear_detalhado(origem);
  if (!o) return erro(o.error());
  auto d = mapa_->mapear_detalhado(destino);
  if (!d) return erro(d.error());

  struct stat so, sd;
  if (::lstat(o->caminho.c_str(), &so) != 0) return erro(codigo(errno, *o));
  const bool origem_pasta = S_ISDIR(so.st_mode);
  // lstat() on both sides: a link is moved as itself, and a dangling link at the target counts as
  // existing.
  const bool alvo_existe = ::lstat(d->caminho.c_str(), &sd) == 0;

  // Inode numbers repeat across file systems, so the device must match too.
  if (alvo_existe && sd.st_dev == so.st_dev && sd.st_ino == so.st_ino) {
    if (o->caminho == d->caminho) {
      // Only the case differs ("a.txt" to "A.txt"): Windows takes the new spelling.
      if (d->nome_dado == d->nome) return {};
      // With "a.txt" stored and "A.txt" asked for, `nome` is "a.txt" and `nome_dado` is "A.txt";
      // the target is built from the latter.
      if (::rename(o->caminho.c_str(), juntar_no_host(d->pasta, d->nome_dado).c_str()) != 0)
        return erro(codigo(errno, *d));
      return {};
    }
    // Two names of one file: the target already is the source.
    if (!substituir) return erro(ERRO_JA_EXISTE);
    // rename() between two hard links of one file succeeds without doing anything, so the source
    // name is removed directly.
    if (::unlink(o->caminho.c_str()) != 0) return erro(codigo(errno, *o));
    return {};
  }

  if (alvo_existe) {
    if (!substituir) return erro(ERRO_JA_EXISTE);
    // MoveFileEx replaces files only.
    if (S_ISDIR(sd.st_mode) || origem_pasta) return erro(ERRO_ACESSO_NEGADO);
    if (::rename(o->caminho.c_str(), d->caminho.c_str()) != 0) return erro(codigo(errno, *d));
    // The replacement first goes to the stored spelling; renaming straight to the new one would
    // leave the old file beside it. A failure here is ignored, since the contents are already in
    // place under a name that matches.
    if (d->nome_dado != d->nome) ::rename(d->caminho.c_str(), juntar_no_host(d->pasta, d->nome_dado).c_str());
    return {};
  }

  if (!substituir) {
    auto r = renomear_sem_substituir(o->caminho, d->caminho, origem_pasta);
    // The source was found above, so a missing name points to the target's side, and its folder
    // decides between the two codes.
    if (!r && r.error() == ERRO_ARQUIVO_NAO_ENCONTRADO) return erro(ausente(*d));
    return r;
  }
  // A target that appeared since the lstat() is replaced, which the caller has allowed.
  if (::rename(o->caminho.c_str(), d->caminho.c_str()) != 0) return erro(codigo(errno, *d));
  return {};
}

ResultadoDoSo<void> ArquivosPosix::apagar(std::string_view caminho) {
  auto h = mapa_->mapear_detalhado(caminho);
  if (!h) return erro(h.error());
  struct stat st;
  // With stat() a link to a folder would be refused below as a folder, and a dangling link would
  // not be found at all.
  if (::lstat(h->caminho.c_str(), &st) != 0) return erro(codigo(errno, *h));
  if (S_ISDIR(st.st_mode)) return erro(ERRO_ACESSO_NEGADO);
  if (::unlink(h->caminho.c_str()) != 0) return erro(codigo(errno, *h));
  return {};
}

ResultadoDoSo<void> ArquivosPosix::apagar_pasta(std::string_view caminho) {
  auto h = mapa_->mapear_detalhado(caminho);
  if (!h) return erro(h.error());
  if (::rmdir(h->caminho.c_str()) == 0) return {};
  // Saved because the lstat() below may overwrite errno.
  const int e = errno;
  switch (e) {
    case ENOTEMPTY:
    // POSIX allows either number for a folder that still has entries.
    case EEXIST:
      return erro(ERRO_PASTA_NAO_VAZIA);
    case ENOTDIR: {
      struct stat st;
      // ENOTDIR has two causes. If the last name is a file or a link, lstat() finds it; if an
      // earlier part is not a folder, lstat() fails as well and the path counts as missing.
      if (::lstat(h->caminho.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return erro(ERRO_NOME_DE_PASTA_INVALIDO);
      return erro(ERRO_CAMINHO_NAO_ENCONTRADO);
    }
    default:
      return erro(codigo(e, *h));
  }
}

ResultadoDoSo<void> ArquivosPosix::criar_pastas(std::string_view caminho) {
  auto h = mapa_->mapear_detalhado(caminho);
  if (!h) return erro(h.error());
  const std::string& c = h->caminho;
  // Creates each prefix from the top down: for "/r/C/a" the work is done at i = 2, 4 and 6, on
  // "/r", "/r/C" and "/r/C/a". Starting at 1 skips the leading slash, which would give an empty
  // prefix.
  for (std::size_t i = 1; i <= c.size(); ++i) {
    if (i < c.size() && c[i] != '/') continue;
    const std::string parte = c.substr(0, i);
    // Creates first and asks afterwards, so another process making the same folder at that moment
    // leads to EEXIST, not to a failure.
    if (::mkdir(parte.c_str(), 0777) == 0) continue;
    const int e = errno;
    if (e == EEXIST) {
      if (e_pasta(parte)) continue;
      // Something other than a folder is in the way. At the last part the name asked for is taken;
      // before it, the path cannot continue.
      return erro(i == c.size() ? ERRO_JA_EXISTE : ERRO_CAMINHO_NAO_ENCONTRADO);
    }
    // Folders above the root may be unreadable to us yet exist; only a real failure below counts.
    if ((e == EACCES || e == EPERM) && e_pasta(parte)) continue;
    return erro(codigo_de_errno(e));
  }
  return {};
}

ResultadoDoSo<Metadados> ArquivosPosix::metadados(std::string_view caminho) {
  auto h = mapa_->mapear_detalhado(caminho);
  if (!h) return erro(h.error());
  struct stat st;
  // stat() would describe a link's target and lose the fact that it is a link.
  if (::lstat(h->caminho.c_str(), &st) != 0) return erro(codigo(errno, *h));
  return de_stat(st);
}

ResultadoDoSo<std::vector<EntradaDePasta>> ArquivosPosix::listar(std::string_view pasta) {
  auto h = mapa_->mapear_detalhado(pasta);
  if (!h) return erro(h.error());
  // O_DIRECTORY makes a plain file fail right here with ENOTDIR.
  Descritor fd(abrir(h->caminho, O_RDONLY | O_DIRECTORY));
  if (!fd) {
    // FindFirstFile on "<missing folder>\*" says the path is missing, whichever part is.
    if (errno == ENOENT || errno == ENOTDIR) return erro(ERRO_CAMINHO_NAO_ENCONTRADO);
    return erro(codigo_de_errno(errno));
  }
  // The stream owns the duplicate, while `fd` serves fstatat() and closes itself. The descriptor
  // is fresh, so no rewind is needed as in PastaAbertaPosix.
  const int dfd = ::dup(fd.get());
  if (dfd < 0) return erro(codigo_de_errno(errno));
  DIR* d = ::fdopendir(dfd);
  if (!d) {
    ::close(dfd);
    return erro(codigo_de_errno(errno));
  }
  std::vector<EntradaDePasta> entradas;
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n(e->d_name);
    if (n == "." || n == "..") continue;
    struct stat st;
    // An entry removed between readdir and fstatat is simply no longer there.
    if (::fstatat(fd.get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    entradas.push_back({std::string(n), de_stat(st)});
  }
  ::closedir(d);
  // Compares bytes, so "B" comes before "a".
  std::sort(entradas.begin(), entradas.end(), [](const auto& a, const auto& b) { return a.nome < b.nome; });
  return entradas;
}

// Makes creations, renames and removals in the folder durable, which syncing a file does not
// promise for its name.
ResultadoDoSo<void> ArquivosPosix::sincronizar_pasta(std::string_view pasta) {
  auto h = mapa_->mapear_detalhado(pasta);
  if (!h) return erro(h.error());
  Descritor fd(abrir(h->caminho, O_RDONLY | O_DIRECTORY));
  if (!fd) return erro(errno == ENOTDIR ? ERRO_NOME_DE_PASTA_INVALIDO : codigo(errno, *h));
  // Some file systems cannot sync a folder; there is nothing more to make durable there.
  if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS) return erro(codigo_de_errno(errno));
  return {};
}

ResultadoDoSo<void> ArquivosPosix::copiar(std::string_view origem, std::string_view destino) {
  auto o = mapa_->mapear_detalhado(origem);
  if (!o) return erro(o.error());
  auto d = mapa_->mapear_detalhado(destino);
  if (!d) return erro(d.error());
  Descritor de(abrir(o->caminho, O_RDONLY));
  if (!de) return erro(codigo(errno, *o));
  struct stat so;
  if (::fstat(de.get(), &so) != 0) return erro(codigo_de_errno(errno));
  if (S_ISDIR(so.st_mode)) return erro(ERRO_ACESSO_NEGADO);
  struct stat sd;
  // Follows links because the open below does too: a target that links back to the source has to
  // be noticed before O_TRUNC.
  if (::stat(d->caminho.c_str(), &sd) == 0) {
    // Truncating the target would empty the source: CopyFile refuses, the source being open.
    if (sd.st_dev == so.st_dev && sd.st_ino == so.st_ino) return erro(ERRO_VIOLACAO_DE_COMPARTILHAMENTO);
    if (S_ISDIR(sd.st_mode)) return erro(ERRO_ACESSO_NEGADO);
  }
  // The source's mode applies only if the target is created, less the umask; an existing target
  // keeps its own. The mask drops the setuid, setgid and sticky bits.
  Descritor para(abrir(d->caminho, O_WRONLY | O_CREAT | O_TRUNC, so.st_mode & 0777));
  if (!para) return erro(codigo(errno, *d));
  char buf[65536];
  // Reads until the end is reported and does not rely on the size from fstat(), which may have
  // changed.
  while (true) {
    const auto n = ::read(de.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return erro(codigo_de_errno(errno));
    }
    if (n == 0) break;
    if (const int e = escrever_tudo(para.get(), std::string_view(buf, static_cast<std::size_t>(n))))
      return erro(codigo_de_errno(e));
  }
  // CopyFile keeps the last-write time.
  const struct timespec tempos[2] = {{0, UTIME_OMIT}, so.st_mtim};
  ::futimens(para.get(), tempos);
  // The time is set after the last write, which would otherwise renew it, and before the close,
  // since futimens() needs the descriptor.
  if (para.fechar() != 0 && errno != EINTR) return erro(codigo_de_errno(errno));
  return {};
}

ResultadoDoSo<std::unique_ptr<PastaAberta>> ArquivosPosix::abrir_pasta_sem_seguir(std::string_view caminho) {
  auto h = mapa_->mapear_detalhado(caminho);
  if (!h) return erro(h.error());
  // O_NOFOLLOW concerns the last name; links in the folders above it are still followed.
  const int fd = abrir(h->caminho, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) return erro(PastaAbertaPosix::codigo_de_abertura(errno, AT_FDCWD, h->caminho.c_str()));
  // From here the new object owns the descriptor and closes it.
  return std::unique_ptr<PastaAberta>(std::make_unique<PastaAbertaPosix>(fd, mapa_));
}

}  // namespace quelmo::so::posix
