#include "so/win32/arquivos_win32.hpp"

#include <algorithm>
#include <mutex>

#include "so/win32/comum_win32.hpp"

namespace quelmo::so::win32 {
namespace {

// Both separators are accepted; Windows' own calls take "\".
std::wstring caminho_largo(std::string_view c) {
  auto w = largo(c);
  std::replace(w.begin(), w.end(), L'/', L'\\');
  return w;
}

Metadados metadados_de(DWORD atributos, DWORD etiqueta, DWORD alto, DWORD baixo, const FILETIME& escrita) {
  Metadados m;
  m.pasta = (atributos & FILE_ATTRIBUTE_DIRECTORY) != 0;
  m.link = e_link(atributos, etiqueta);
  m.tamanho = m.pasta ? 0 : (static_cast<std::uint64_t>(alto) << 32) | baixo;
  m.modificado_utc_ns = utc_ns_de(escrita);
  m.somente_leitura = (atributos & FILE_ATTRIBUTE_READONLY) != 0;
  return m;
}

// The reparse tag of the entry at `caminho` as its folder lists it (FindFirstFile's dwReserved0),
// without opening the entry: a cloud file's placeholder is not fetched for it. 0 when it cannot be read.
DWORD etiqueta_no_caminho(std::wstring caminho) {
  while (caminho.size() > 3 && caminho.back() == L'\\') caminho.pop_back();
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileExW(caminho.c_str(), FindExInfoBasic, &d, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return 0;
  FindClose(h);
  return (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? d.dwReserved0 : 0;
}

ResultadoDoSo<void> escrever_tudo(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD pedaco = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD escritos = 0;
    if (!WriteFile(h, bytes.data(), pedaco, &escritos, nullptr)) return ultimo_erro();
    bytes.remove_prefix(escritos);
  }
  return {};
}

EntradaSemSeguir entrada_de(std::string nome, DWORD atributos, DWORD etiqueta, std::uint64_t tamanho,
                            std::int64_t modificado_utc_ns) {
  EntradaSemSeguir e;
  e.nome = std::move(nome);
  e.atributos = atributos;
  e.modificado_utc_ns = modificado_utc_ns;
  if (atributos & FILE_ATTRIBUTE_REPARSE_POINT) {
    e.tipo = TipoDeEntrada::PontoDeReparse;
    e.etiqueta = etiqueta;
  } else if (atributos & FILE_ATTRIBUTE_DIRECTORY) {
    e.tipo = TipoDeEntrada::Pasta;
  } else {
    e.tamanho = tamanho;
  }
  return e;
}

// The entry an open handle names, as it is now.
ResultadoDoSo<EntradaSemSeguir> entrada_do_handle(HANDLE h, std::string nome) {
  BY_HANDLE_FILE_INFORMATION i;
  if (!GetFileInformationByHandle(h, &i)) return ultimo_erro();
  DWORD etiqueta = 0;
  if (i.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    FILE_ATTRIBUTE_TAG_INFO t;
    if (GetFileInformationByHandleEx(h, FileAttributeTagInfo, &t, sizeof t)) etiqueta = t.ReparseTag;
  }
  return entrada_de(std::move(nome), i.dwFileAttributes, etiqueta,
                    (static_cast<std::uint64_t>(i.nFileSizeHigh) << 32) | i.nFileSizeLow, utc_ns_de(i.ftLastWriteTime));
}

// One name of the folder: never a path, a stream, "." or "..".
bool nome_simples(std::string_view n) {
  return !n.empty() && n != "." && n != ".." && n.find_first_of(std::string_view("\\/:\0", 4)) == std::string_view::npos;
}

// An entry of `pasta` opened by its name relative to the folder's handle, the entry itself when it
// is a reparse point: nothing on the way is looked up again by path.
ResultadoDoSo<Handle> abrir_na_pasta(HANDLE pasta, std::string_view nome, ACCESS_MASK acesso, ULONG opcoes = 0) {
  if (!nome_simples(nome)) return erro(ERRO_NOME_INVALIDO);
  std::wstring w = largo(nome);
  UNICODE_STRING u;
  u.Buffer = w.data();
  u.Length = static_cast<USHORT>(w.size() * sizeof(wchar_t));
  u.MaximumLength = u.Length;
  OBJECT_ATTRIBUTES oa;
  InitializeObjectAttributes(&oa, &u, OBJ_CASE_INSENSITIVE, pasta, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE h = nullptr;
  const NTSTATUS s = NtCreateFile(&h, acesso | SYNCHRONIZE, &oa, &io, nullptr, 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, FILE_OPEN,
                                  opcoes | FILE_OPEN_REPARSE_POINT | FILE_OPEN_FOR_BACKUP_INTENT |
                                      FILE_SYNCHRONOUS_IO_NONALERT,
                                  nullptr, 0);
  if (!NT_SUCCESS(s)) return erro(static_cast<CodigoDoSo>(RtlNtStatusToDosError(s)));
  return Handle(h);
}

// FileDispositionInfoEx (Windows 10 1809) and its flags, spelled out: the headers offer them only to
// builds aimed at that version.
constexpr auto INFO_DE_DISPOSICAO_EX = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD DISPOSICAO_APAGAR = 0x1, DISPOSICAO_POSIX = 0x2, DISPOSICAO_IGNORAR_SOMENTE_LEITURA = 0x10;
struct DisposicaoEx {
  DWORD flags;
};

// Marks an opened entry for deletion; it goes when the handle closes. A read-only file goes as well.
ResultadoDoSo<void> apagar_pelo_handle(HANDLE h, bool pasta) {
  if (!pasta) {
    DisposicaoEx ex{DISPOSICAO_APAGAR | DISPOSICAO_POSIX | DISPOSICAO_IGNORAR_SOMENTE_LEITURA};
    if (SetFileInformationByHandle(h, INFO_DE_DISPOSICAO_EX, &ex, sizeof ex)) return {};
    const DWORD e = GetLastError();
    // Before Windows 10 1809 (and under Wine) only the plain disposition exists.
    if (e != ERROR_INVALID_PARAMETER && e != ERROR_NOT_SUPPORTED && e != ERROR_INVALID_FUNCTION) return erro(e);
  }
  FILE_BASIC_INFO basico{};
  bool desmarcado = false;
  if (!pasta && GetFileInformationByHandleEx(h, FileBasicInfo, &basico, sizeof basico) &&
      (basico.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
    FILE_BASIC_INFO sem = basico;
    sem.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (sem.FileAttributes == 0) sem.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    desmarcado = SetFileInformationByHandle(h, FileBasicInfo, &sem, sizeof sem);
  }
  FILE_DISPOSITION_INFO d{TRUE};
  if (SetFileInformationByHandle(h, FileDispositionInfo, &d, sizeof d)) return {};
  const DWORD e = GetLastError();
  if (desmarcado) SetFileInformationByHandle(h, FileBasicInfo, &basico, sizeof basico);
  return erro(e);
}

ResultadoDoSo<std::string> caminho_final(HANDLE h) {
  std::wstring b(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(h, b.data(), static_cast<DWORD>(b.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return ultimo_erro();
    if (n < b.size()) {
      b.resize(n);
      break;
    }
    b.resize(n + 1);
  }
  std::wstring_view v(b);
  if (v.starts_with(L"\\\\?\\UNC\\")) return "\\\\" + estreito(v.substr(8));
  if (v.starts_with(L"\\\\?\\")) v.remove_prefix(4);
  return estreito(v);
}

// A folder handle with FILE_FLAG_OPEN_REPARSE_POINT's semantics: refused when what it opened is a
// reparse point or not a folder.
ResultadoDoSo<std::unique_ptr<PastaAberta>> pasta_de(Handle h);

class PastaAbertaWin32 : public PastaAberta {
 public:
  explicit PastaAbertaWin32(Handle h) : h_(std::move(h)) {}

  ResultadoDoSo<std::vector<EntradaSemSeguir>> listar() override {
    std::vector<EntradaSemSeguir> r;
    std::vector<std::uint64_t> espaco(8 * 1024);  // 64 KiB, aligned as the records need
    auto* buffer = reinterpret_cast<unsigned char*>(espaco.data());
    const DWORD tamanho = static_cast<DWORD>(espaco.size() * sizeof(std::uint64_t));
    FILE_INFO_BY_HANDLE_CLASS classe = FileIdBothDirectoryRestartInfo;
    for (;;) {
      if (!GetFileInformationByHandleEx(h_.get(), classe, buffer, tamanho)) {
        const DWORD e = GetLastError();
        if (e == ERROR_NO_MORE_FILES) break;
        return erro(e);
      }
      classe = FileIdBothDirectoryInfo;
      for (std::size_t em = 0;;) {
        const auto* d = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer + em);
        const std::wstring_view nome(d->FileName, d->FileNameLength / sizeof(wchar_t));
        if (nome != L"." && nome != L"..") {
          // A reparse point's tag travels in EaSize.
          const DWORD etiqueta = (d->FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? d->EaSize : 0;
          r.push_back(entrada_de(estreito(nome), d->FileAttributes, etiqueta,
                                 static_cast<std::uint64_t>(d->EndOfFile.QuadPart), utc_ns_de(d->LastWriteTime)));
        }
        if (d->NextEntryOffset == 0) break;
        em += d->NextEntryOffset;
      }
    }
    std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.nome < b.nome; });
    return r;
  }

  ResultadoDoSo<EntradaSemSeguir> entrada(std::string_view nome) override {
    auto h = abrir_na_pasta(h_.get(), nome, FILE_READ_ATTRIBUTES);
    if (!h) return erro(h.error());
    return entrada_do_handle(h->get(), std::string(nome));
  }

  ResultadoDoSo<std::unique_ptr<PastaAberta>> abrir_pasta(std::string_view nome) override {
    auto h = abrir_na_pasta(h_.get(), nome, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE);
    if (!h) return erro(h.error());
    return pasta_de(std::move(*h));
  }

  ResultadoDoSo<void> apagar_arquivo(std::string_view nome) override {
    auto h = abrir_na_pasta(h_.get(), nome, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (!h) return erro(h.error());
    auto e = entrada_do_handle(h->get(), std::string(nome));
    if (!e) return erro(e.error());
    if (e->atributos & FILE_ATTRIBUTE_DIRECTORY) return erro(ERRO_ACESSO_NEGADO);
    return apagar_pelo_handle(h->get(), false);
  }

  ResultadoDoSo<void> apagar_pasta(std::string_view nome) override {
    auto h = abrir_na_pasta(h_.get(), nome, DELETE | FILE_READ_ATTRIBUTES);
    if (!h) return erro(h.error());
    auto e = entrada_do_handle(h->get(), std::string(nome));
    if (!e) return erro(e.error());
    if (e->tipo == TipoDeEntrada::Arquivo) return erro(ERROR_DIRECTORY);
    return apagar_pelo_handle(h->get(), true);
  }

  ResultadoDoSo<std::string> caminho_real() override { return caminho_final(h_.get()); }

 private:
  Handle h_;
};

ResultadoDoSo<std::unique_ptr<PastaAberta>> pasta_de(Handle h) {
  BY_HANDLE_FILE_INFORMATION i;
  if (!GetFileInformationByHandle(h.get(), &i)) return ultimo_erro();
  if (i.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return erro(ERRO_PARADO_NUM_LINK);
  if (!(i.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return erro(ERROR_DIRECTORY);
  return std::unique_ptr<PastaAberta>(std::make_unique<PastaAbertaWin32>(std::move(h)));
}

}  // namespace

bool e_link(std::uint32_t atributos, std::uint32_t etiqueta) {
  if (!(atributos & ATRIBUTO_PONTO_DE_REPARSE)) return false;
  return etiqueta == 0 || (etiqueta & BIT_SUBSTITUTO_DE_NOME) != 0;
}

ResultadoDoSo<std::unique_ptr<PastaAberta>> ArquivosWin32::abrir_pasta_sem_seguir(std::string_view caminho) {
  Handle h(CreateFileW(caminho_largo(caminho).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | FILE_TRAVERSE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h) return ultimo_erro();
  return pasta_de(std::move(h));
}

ResultadoDoSo<std::string> ArquivosWin32::ler(std::string_view caminho) {
  Handle h(CreateFileW(caminho_largo(caminho).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return ultimo_erro();
  std::string r;
  LARGE_INTEGER tamanho;
  if (GetFileSizeEx(h.get(), &tamanho) && tamanho.QuadPart > 0) r.reserve(static_cast<std::size_t>(tamanho.QuadPart));
  char buffer[64 * 1024];
  for (;;) {
    DWORD lidos = 0;
    if (!ReadFile(h.get(), buffer, sizeof buffer, &lidos, nullptr)) return ultimo_erro();
    if (lidos == 0) break;
    r.append(buffer, lidos);
  }
  return r;
}

ResultadoDoSo<std::string> ArquivosWin32::ler_parte(std::string_view caminho, std::uint64_t maximo, bool do_fim) {
  Handle h(CreateFileW(caminho_largo(caminho).c_str(), GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return ultimo_erro();
  LARGE_INTEGER tamanho;
  if (!GetFileSizeEx(h.get(), &tamanho)) return ultimo_erro();
  const auto total = static_cast<std::uint64_t>(tamanho.QuadPart > 0 ? tamanho.QuadPart : 0);
  if (do_fim && total > maximo) {
    LARGE_INTEGER inicio;
    inicio.QuadPart = static_cast<LONGLONG>(total - maximo);
    if (!SetFilePointerEx(h.get(), inicio, nullptr, FILE_BEGIN)) return ultimo_erro();
  }
  std::string r(static_cast<std::size_t>(std::min(total, maximo)), '\0');
  std::size_t lidos = 0;
  while (lidos < r.size()) {
    const DWORD pedir = static_cast<DWORD>(std::min<std::size_t>(r.size() - lidos, 64 * 1024));
    DWORD n = 0;
    if (!ReadFile(h.get(), r.data() + lidos, pedir, &n, nullptr)) return ultimo_erro();
    if (n == 0) break;
    lidos += n;
  }
  r.resize(lidos);
  return r;
}

ResultadoDoSo<void> ArquivosWin32::escrever(std::string_view caminho, std::string_view bytes, bool descarregar) {
  Handle h(CreateFileW(caminho_largo(caminho).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return ultimo_erro();
  if (auto r = escrever_tudo(h.get(), bytes); !r) return r;
  if (descarregar && !FlushFileBuffers(h.get())) return ultimo_erro();
  return {};
}

ResultadoDoSo<void> ArquivosWin32::acrescentar(std::string_view caminho, std::string_view bytes) {
  // Append access alone: every write goes to the end of the file as one piece.
  Handle h(CreateFileW(caminho_largo(caminho).c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h) return ultimo_erro();
  // Windows keeps each append whole; Wine, which emulates append access, can interleave two threads'
  // writes, so this process's appends also go one at a time.
  static std::mutex um_por_vez;
  std::lock_guard g(um_por_vez);
  DWORD escritos = 0;
  if (!WriteFile(h.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &escritos, nullptr)) return ultimo_erro();
  if (escritos != bytes.size()) return erro(ERRO_SEM_MEMORIA);
  return {};
}

ResultadoDoSo<void> ArquivosWin32::renomear(std::string_view origem, std::string_view destino, bool substituir) {
  const auto de = caminho_largo(origem), para = caminho_largo(destino);
  // MoveFileEx would put a file in place of an empty folder's name on some systems: a folder is never replaced.
  const DWORD alvo = GetFileAttributesW(para.c_str());
  if (alvo != INVALID_FILE_ATTRIBUTES && (alvo & FILE_ATTRIBUTE_DIRECTORY) && substituir) {
    const DWORD fonte = GetFileAttributesW(de.c_str());
    if (fonte == INVALID_FILE_ATTRIBUTES) return ultimo_erro();
    return erro(ERRO_ACESSO_NEGADO);
  }
  if (!MoveFileExW(de.c_str(), para.c_str(), substituir ? MOVEFILE_REPLACE_EXISTING : 0)) return ultimo_erro();
  return {};
}

ResultadoDoSo<void> ArquivosWin32::apagar(std::string_view caminho) {
  if (!DeleteFileW(caminho_largo(caminho).c_str())) return ultimo_erro();
  return {};
}

ResultadoDoSo<void> ArquivosWin32::apagar_pasta(std::string_view caminho) {
  if (!RemoveDirectoryW(caminho_largo(caminho).c_str())) return ultimo_erro();
  return {};
}

ResultadoDoSo<void> ArquivosWin32::criar_pastas(std::string_view caminho) {
  const auto w = caminho_largo(caminho);
  // Each prefix that ends before a separator, past the root ("C:\", "\\server\share\").
  std::size_t inicio = 3;
  if (w.size() >= 2 && w[0] == L'\\' && w[1] == L'\\') {
    const auto servidor = w.find(L'\\', 2);
    const auto partilha = servidor == std::wstring::npos ? std::wstring::npos : w.find(L'\\', servidor + 1);
    inicio = partilha == std::wstring::npos ? w.size() : partilha + 1;
  }
  for (std::size_t i = inicio; i <= w.size(); ++i) {
    if (i != w.size() && w[i] != L'\\') continue;
    if (i == 0 || w[i - 1] == L'\\') continue;
    const std::wstring parte = w.substr(0, i);
    if (CreateDirectoryW(parte.c_str(), nullptr)) continue;
    const DWORD e = GetLastError();
    if (e != ERROR_ALREADY_EXISTS && e != ERROR_ACCESS_DENIED) return erro(e);
    // Made by someone else meanwhile, or there already: fine when it is a folder.
    const DWORD a = GetFileAttributesW(parte.c_str());
    if (a == INVALID_FILE_ATTRIBUTES) return erro(e);
    if (!(a & FILE_ATTRIBUTE_DIRECTORY)) return erro(ERRO_JA_EXISTE);
  }
  return {};
}

ResultadoDoSo<Metadados> ArquivosWin32::metadados(std::string_view caminho) {
  const auto w = caminho_largo(caminho);
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExW(w.c_str(), GetFileExInfoStandard, &d)) return ultimo_erro();
  const DWORD etiqueta = (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? etiqueta_no_caminho(w) : 0;
  return metadados_de(d.dwFileAttributes, etiqueta, d.nFileSizeHigh, d.nFileSizeLow, d.ftLastWriteTime);
}

ResultadoDoSo<std::vector<EntradaDePasta>> ArquivosWin32::listar(std::string_view pasta) {
  auto padrao = caminho_largo(pasta);
  if (!padrao.empty() && padrao.back() != L'\\') padrao += L'\\';
  padrao += L'*';
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileExW(padrao.c_str(), FindExInfoBasic, &d, FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    // An empty folder has at least "." and ".."; only a root can answer "no files".
    if (e == ERROR_FILE_NOT_FOUND) return std::vector<EntradaDePasta>{};
    return erro(e);
  }
  struct Fecha {
    HANDLE h;
    ~Fecha() { FindClose(h); }
  } fecha{h};
  std::vector<EntradaDePasta> r;
  do {
    const std::wstring_view nome(d.cFileName);
    if (nome == L"." || nome == L"..") continue;
    // A reparse point's tag travels in dwReserved0.
    const DWORD etiqueta = (d.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? d.dwReserved0 : 0;
    r.push_back({estreito(nome), metadados_de(d.dwFileAttributes, etiqueta, d.nFileSizeHigh, d.nFileSizeLow,
                                              d.ftLastWriteTime)});
  } while (FindNextFileW(h, &d));
  const DWORD e = GetLastError();
  if (e != ERROR_NO_MORE_FILES) return erro(e);
  return r;
}

// NTFS makes a rename durable with the file system's own journal: nothing to do.
ResultadoDoSo<void> ArquivosWin32::sincronizar_pasta(std::string_view) { return {}; }

ResultadoDoSo<void> ArquivosWin32::copiar(std::string_view origem, std::string_view destino) {
  const auto de = caminho_largo(origem);
  const DWORD a = GetFileAttributesW(de.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return ultimo_erro();
  if (a & FILE_ATTRIBUTE_DIRECTORY) return erro(ERRO_ACESSO_NEGADO);
  if (!CopyFileW(de.c_str(), caminho_largo(destino).c_str(), FALSE)) return ultimo_erro();
  return {};
}

}  // namespace quelmo::so::win32
