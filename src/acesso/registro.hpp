#pragma once
// Registry values under HKLM and HKCU (the native 64-bit view), read and written so that every
// change can be undone: each writer hands back what it replaced, and `restaurar_valor_do_registro`
// puts that back, type and bytes included, removing the keys the write had to create.
// Locations are three texts: the hive ("HKLM" or "HKCU", any case), the key path under it
// ("SOFTWARE\Microsoft\Windows NT\CurrentVersion") and the value name.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "acesso/valor_anterior.hpp"
#include "base/resultado.hpp"
#include "so/registro_do_windows.hpp"

namespace quelmo::acesso {

using mudancas::PreviousValue;

// HKLM and HKCU in any case; anything else "Unsupported registry hive: " + the text as given.
Resultado<so::Raiz> separar_hive(std::string_view hive);

// `AbsentKey` when the key is missing, `Absent` when only the value is; any other failure is an
// error text, so that a write never goes ahead over a value it could not read.
Resultado<PreviousValue> ler_valor_do_registro(std::string_view hive, std::string_view caminho, std::string_view nome);

// Create the missing keys of the path, write REG_DWORD / REG_SZ / REG_BINARY, and answer the value
// found before.
Resultado<PreviousValue> gravar_dword_no_registro(std::string_view hive, std::string_view caminho,
                                                  std::string_view nome, std::uint32_t valor);
Resultado<PreviousValue> gravar_texto_no_registro(std::string_view hive, std::string_view caminho,
                                                  std::string_view nome, std::string_view valor);
Resultado<PreviousValue> gravar_binario_no_registro(std::string_view hive, std::string_view caminho,
                                                    std::string_view nome, const std::vector<std::uint8_t>& valor);

// A missing key or value is success.
Resultado<void> apagar_valor_do_registro(std::string_view hive, std::string_view caminho, std::string_view nome);

// Undo: the value as `anterior` says it was.
Resultado<void> restaurar_valor_do_registro(std::string_view hive, std::string_view caminho, std::string_view nome,
                                            const PreviousValue& anterior);

// The message of a refused write of `alvo` (hive\path\name), told apart by whether the program runs
// as administrator when Windows denied access.
std::string erro_de_escrita_no_registro(std::string_view alvo, std::string_view erro, bool elevado);

// The record a stored value gives (what `ler_valor_do_registro` answers for it).
PreviousValue valor_anterior_de(const so::ValorDoRegistro& valor);

}  // namespace quelmo::acesso
