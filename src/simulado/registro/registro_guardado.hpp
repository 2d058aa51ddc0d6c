#pragma once
// The simulated registry tree: lookups without regard to case (Windows' simple upper-casing), names
// kept as first written, subkeys enumerated in Windows' order. Stand-ins of Windows tools use these
// to read and change the registry as the tools would.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulado/maquina/estado.hpp"

namespace quelmo::so::simulado {

// The text Windows compares names by: every BMP character simply upper-cased.
std::string dobrar_caixa(std::string_view nome);
bool mesmo_nome(std::string_view a, std::string_view b);

// "HKLM", "HKEY_LOCAL_MACHINE", "HKLM:" (PowerShell), ... without case.
std::optional<Raiz> raiz_de_nome(std::string_view nome);
std::string_view nome_curto_da_raiz(Raiz r);  // "HKLM"
std::string_view nome_longo_da_raiz(Raiz r);  // "HKEY_LOCAL_MACHINE"

// The components of a key path; empty components are ignored.
std::vector<std::string_view> partes_da_chave(std::string_view caminho);

const ChaveGuardada* achar_chave(const RegistroGuardado& r, Raiz raiz, std::string_view caminho);
ChaveGuardada* achar_chave(RegistroGuardado& r, Raiz raiz, std::string_view caminho);

struct ChaveCriada {
  ChaveGuardada* chave = nullptr;
  bool nova = false;
};
// Creates the key and its missing parents.
ChaveCriada criar_chave(RegistroGuardado& r, Raiz raiz, std::string_view caminho, bool volatil = false);
// Deletes the key and everything below it; false when it was not there. The root itself cannot go.
bool apagar_chave(RegistroGuardado& r, Raiz raiz, std::string_view caminho);

const ValorDoRegistro* achar_valor(const ChaveGuardada& chave, std::string_view nome);
void gravar_valor(ChaveGuardada& chave, std::string_view nome, ValorDoRegistro valor);
bool apagar_valor(ChaveGuardada& chave, std::string_view nome);

// Shortcuts over a whole path; the key is created by `definir_valor`.
const ValorDoRegistro* ler_valor(const RegistroGuardado& r, Raiz raiz, std::string_view chave,
                                 std::string_view nome);
void definir_valor(RegistroGuardado& r, Raiz raiz, std::string_view chave, std::string_view nome,
                   ValorDoRegistro valor);

// Drops every volatile key (what a reboot does).
void apagar_chaves_volateis(RegistroGuardado& r);

// Typed values in their exact byte forms.
ValorDoRegistro valor_sz(std::string_view texto);
ValorDoRegistro valor_expand_sz(std::string_view texto);
ValorDoRegistro valor_multi_sz(const std::vector<std::string>& textos);
ValorDoRegistro valor_dword(std::uint32_t n);
ValorDoRegistro valor_dword_big_endian(std::uint32_t n);
ValorDoRegistro valor_qword(std::uint64_t n);
ValorDoRegistro valor_binario(std::vector<std::uint8_t> bytes);

// Readings that answer nothing when the type or size does not fit.
std::optional<std::string> texto_do_valor(const ValorDoRegistro& v);  // REG_SZ / REG_EXPAND_SZ
std::optional<std::vector<std::string>> textos_do_valor(const ValorDoRegistro& v);  // REG_MULTI_SZ
std::optional<std::uint32_t> dword_do_valor(const ValorDoRegistro& v);  // REG_DWORD(_BIG_ENDIAN)
std::optional<std::uint64_t> qword_do_valor(const ValorDoRegistro& v);  // REG_QWORD

// "REG_SZ", ... ; a number's decimal text for types without a name.
std::string nome_do_tipo(std::uint32_t tipo);
std::optional<std::uint32_t> tipo_de_nome(std::string_view nome);

}  // namespace quelmo::so::simulado
