#include "so/win32/registro_win32.hpp"

#include "so/win32/comum_win32.hpp"

namespace quelmo::so::win32 {
namespace {

HKEY raiz_de(Raiz r) {
  switch (r) {
    case Raiz::HKLM: return HKEY_LOCAL_MACHINE;
    case Raiz::HKCU: return HKEY_CURRENT_USER;
    case Raiz::HKCR: return HKEY_CLASSES_ROOT;
    case Raiz::HKU: return HKEY_USERS;
  }
  return HKEY_LOCAL_MACHINE;
}

// HKCR is read-only through the seam.
bool so_leitura(Raiz r) { return r == Raiz::HKCR; }

ResultadoDoSo<ChaveAberta> abrir(Raiz raiz, std::string_view chave, REGSAM acesso) {
  ChaveAberta k;
  const LSTATUS s = RegOpenKeyExW(raiz_de(raiz), largo(chave).c_str(), 0, acesso | KEY_WOW64_64KEY, k.receber());
  if (s != ERROR_SUCCESS) return erro(static_cast<CodigoDoSo>(s));
  return k;
}

}  // namespace

ResultadoDoSo<ValorDoRegistro> RegistroWin32::ler(Raiz raiz, std::string_view chave, std::string_view nome) {
  auto k = abrir(raiz, chave, KEY_QUERY_VALUE);
  if (!k) return std::unexpected(k.error());
  const auto n = largo(nome);
  ValorDoRegistro v;
  // The value may grow between the size query and the read: ask again while it does.
  for (int tentativa = 0; tentativa < 8; ++tentativa) {
    DWORD tipo = 0, tamanho = static_cast<DWORD>(v.dados.size());
    const LSTATUS s = RegQueryValueExW(k->get(), n.c_str(), nullptr, &tipo, v.dados.empty() ? nullptr : v.dados.data(),
                                       &tamanho);
    if (s == ERROR_MORE_DATA || (s == ERROR_SUCCESS && v.dados.empty() && tamanho > 0)) {
      v.dados.resize(tamanho);
      continue;
    }
    if (s != ERROR_SUCCESS) return erro(static_cast<CodigoDoSo>(s));
    v.tipo = tipo;
    v.dados.resize(tamanho);
    return v;
  }
  return erro(ERRO_SEM_MEMORIA);
}

ResultadoDoSo<bool> RegistroWin32::existe_chave(Raiz raiz, std::string_view chave) {
  auto k = abrir(raiz, chave, KEY_READ);
  if (k) return true;
  if (k.error() == ERRO_ARQUIVO_NAO_ENCONTRADO) return false;
  return std::unexpected(k.error());
}

ResultadoDoSo<bool> RegistroWin32::criar_chave(Raiz raiz, std::string_view chave) {
  if (so_leitura(raiz)) return erro(ERRO_ACESSO_NEGADO);
  ChaveAberta k;
  DWORD disposicao = 0;
  const LSTATUS s = RegCreateKeyExW(raiz_de(raiz), largo(chave).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_WRITE | KEY_WOW64_64KEY, nullptr, k.receber(), &disposicao);
  if (s != ERROR_SUCCESS) return erro(static_cast<CodigoDoSo>(s));
  return disposicao == REG_CREATED_NEW_KEY;
}

ResultadoDoSo<void> RegistroWin32::gravar(Raiz raiz, std::string_view chave, std::string_view nome,
                                          const ValorDoRegistro& valor) {
  if (so_leitura(raiz)) return erro(ERRO_ACESSO_NEGADO);
  auto k = abrir(raiz, chave, KEY_SET_VALUE);
  if (!k) return std::unexpected(k.error());
  const LSTATUS s = RegSetValueExW(k->get(), largo(nome).c_str(), 0, valor.tipo, valor.dados.data(),
                                   static_cast<DWORD>(valor.dados.size()));
  if (s != ERROR_SUCCESS) return erro(static_cast<CodigoDoSo>(s));
  return {};
}

ResultadoDoSo<void> RegistroWin32::apagar_valor(Raiz raiz, std::string_view chave, std::string_view nome) {
  if (so_leitura(raiz)) return erro(ERRO_ACESSO_NEGADO);
  auto k = abrir(raiz, chave, KEY_SET_VALUE);
  if (!k) return std::unexpected(k.error());
  const LSTATUS s = RegDeleteValueW(k->get(), largo(nome).c_str());
  if (s != ERROR_SUCCESS) return erro(static_cast<CodigoDoSo>(s));
  return {};
}

ResultadoDoSo<void> RegistroWin32::apagar_chave(Raiz raiz, std::string_view chave) {
  if (so_leitura(raiz)) return erro(ERRO_ACESSO_NEGADO);
  const auto c = largo(chave);
  // The tree below first, then the key itself through its parent.
  {
    auto k = abrir(raiz, chave, KEY_ALL_ACCESS);
    if (!k) return std::unexpected(k.error());
    const LSTATUS s = RegDeleteTreeW(k->get(), nullptr);
    if (s != ERROR_SUCCESS) return erro(static_cast<CodigoDoSo>(s));
  }
  const LSTATUS s = RegDeleteKeyExW(raiz_de(raiz), c.c_str(), KEY_WOW64_64KEY, 0);
  if (s != ERROR_SUCCESS) return erro(static_cast<CodigoDoSo>(s));
  return {};
}

ResultadoDoSo<std::vector<std::string>> RegistroWin32::subchaves(Raiz raiz, std::string_view chave) {
  auto k = abrir(raiz, chave, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE);
  if (!k) return std::unexpected(k.error());
  std::vector<std::string> r;
  std::wstring nome(256, L'\0');  // key names are at most 255 characters
  for (DWORD i = 0;; ++i) {
    DWORD tamanho = static_cast<DWORD>(nome.size());
    const LSTATUS s = RegEnumKeyExW(k->get(), i, nome.data(), &tamanho, nullptr, nullptr, nullptr, nullptr);
    if (s == ERROR_NO_MORE_ITEMS) break;
    if (s != ERROR_SUCCESS) return erro(static_cast<CodigoDoSo>(s));
    r.push_back(estreito(std::wstring_view(nome.data(), tamanho)));
  }
  return r;
}

ResultadoDoSo<std::vector<std::string>> RegistroWin32::valores(Raiz raiz, std::string_view chave) {
  auto k = abrir(raiz, chave, KEY_QUERY_VALUE);
  if (!k) return std::unexpected(k.error());
  std::vector<std::string> r;
  std::wstring nome(16384, L'\0');  // value names are at most 16383 characters
  for (DWORD i = 0;; ++i) {
    DWORD tamanho = static_cast<DWORD>(nome.size());
    const LSTATUS s = RegEnumValueW(k->get(), i, nome.data(), &tamanho, nullptr, nullptr, nullptr, nullptr);
    if (s == ERROR_NO_MORE_ITEMS) break;
    if (s != ERROR_SUCCESS) return erro(static_cast<CodigoDoSo>(s));
    r.push_back(estreito(std::wstring_view(nome.data(), tamanho)));
  }
  return r;
}

}  // namespace quelmo::so::win32
