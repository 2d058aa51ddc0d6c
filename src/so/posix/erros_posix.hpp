#pragma once
// errno as the Win32 code Windows gives for the same failure.
#include "so/erros.hpp"

namespace quelmo::so::posix {

// Codes Windows uses here that feature code has not needed by name.
inline constexpr CodigoDoSo ERRO_NOME_DE_PASTA_INVALIDO = 267;  // ERROR_DIRECTORY
inline constexpr CodigoDoSo ERRO_DISCO_CHEIO = 112;             // ERROR_DISK_FULL
inline constexpr CodigoDoSo ERRO_PROTEGIDO_CONTRA_GRAVACAO = 19; // ERROR_WRITE_PROTECT
inline constexpr CodigoDoSo ERRO_NOME_LONGO_DEMAIS = 206;       // ERROR_FILENAME_EXCED_RANGE
inline constexpr CodigoDoSo ERRO_ARQUIVOS_ABERTOS_DEMAIS = 4;   // ERROR_TOO_MANY_OPEN_FILES
inline constexpr CodigoDoSo ERRO_OUTRO_DISPOSITIVO = 17;        // ERROR_NOT_SAME_DEVICE
inline constexpr CodigoDoSo ERRO_DE_DISPOSITIVO = 1117;         // ERROR_IO_DEVICE
inline constexpr CodigoDoSo ERRO_EXECUTAVEL_INVALIDO = 193;     // ERROR_BAD_EXE_FORMAT
inline constexpr CodigoDoSo ERRO_FALHA_GERAL = 31;              // ERROR_GEN_FAILURE
inline constexpr CodigoDoSo ERRO_LINK_SEM_FIM = 1921;           // ERROR_CANT_RESOLVE_FILENAME

// ENOENT and ENOTDIR are ambiguous between a missing file and a missing folder: callers that know
// which it was decide themselves (see ArquivosPosix); here ENOENT is the file, ENOTDIR the path.
CodigoDoSo codigo_de_errno(int e);

}  // namespace quelmo::so::posix
