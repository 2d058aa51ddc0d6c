#include "so/win32/arquivos_win32.hpp"

#include <algorithm>
#include <mutex>

#include "so/win32/comum_win32.hpp"

namespace quelmo::so::win32 {
namespace {

constexpr std::int64_t DE_1601_A_1970_100NS = 116444736000000000LL;

std::int64_t utc_ns_de(const FILETIME& f) {
  ULARGE_INTEGER u;
  u.LowPart = f.dwLowDateTime;
  u.HighPart = f.dwHighDateTime;
  return (static_cast<std::int64_t>(u.QuadPart) - DE_1601_A_1970_100NS) * 100;
}

// Both separators are accepted; Windows' own calls take "\".
std::wstring caminho_largo(std::string_view c) {
  auto w = largo(c);
  std::replace(w.begin(), w.end(), L'/', L'\\');
  return w;
}

Metadados metadados_de(DWORD atributos, DWORD alto, DWORD baixo, const FILETIME& escrita) {
  Metadados m;
  m.pasta = (atributos & FILE_ATTRIBUTE_DIRECTORY) != 0;
  m.link = (atributos & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  m.tamanho = m.pasta ? 0 : (static_cast<std::uint64_t>(alto) << 32) | baixo;
  m.modificado_utc_ns = utc_ns_de(escrita);
  m.somente_leitura = (atributos & FILE_ATTRIBUTE_READONLY) != 0;
  return m;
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

}  // namespace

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
  WIN32_FILE_ATTRIBUTE_DATA d;
  if (!GetFileAttributesExW(caminho_largo(caminho).c_str(), GetFileExInfoStandard, &d)) return ultimo_erro();
  return metadados_de(d.dwFileAttributes, d.nFileSizeHigh, d.nFileSizeLow, d.ftLastWriteTime);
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
    r.push_back({estreito(nome), metadados_de(d.dwFileAttributes, d.nFileSizeHigh, d.nFileSizeLow, d.ftLastWriteTime)});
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
