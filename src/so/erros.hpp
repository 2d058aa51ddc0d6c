#pragma once
// Raw platform codes, as Windows gives them. Feature code turns them into Portuguese texts.
#include <cstdint>
#include <expected>

namespace quelmo::so {

using CodigoDoSo = std::uint32_t;

// The failed side of every seam call's std::expected.
inline std::unexpected<CodigoDoSo> erro(CodigoDoSo c) { return std::unexpected(c); }

inline constexpr CodigoDoSo ERRO_OK = 0;
inline constexpr CodigoDoSo ERRO_ARQUIVO_NAO_ENCONTRADO = 2;   // ERROR_FILE_NOT_FOUND
inline constexpr CodigoDoSo ERRO_CAMINHO_NAO_ENCONTRADO = 3;   // ERROR_PATH_NOT_FOUND
inline constexpr CodigoDoSo ERRO_ACESSO_NEGADO = 5;            // ERROR_ACCESS_DENIED
inline constexpr CodigoDoSo ERRO_HANDLE_INVALIDO = 6;          // ERROR_INVALID_HANDLE
inline constexpr CodigoDoSo ERRO_SEM_MEMORIA = 8;              // ERROR_NOT_ENOUGH_MEMORY
inline constexpr CodigoDoSo ERRO_VIOLACAO_DE_COMPARTILHAMENTO = 32;  // ERROR_SHARING_VIOLATION
inline constexpr CodigoDoSo ERRO_DADOS_INVALIDOS = 13;        // ERROR_INVALID_DATA
inline constexpr CodigoDoSo ERRO_NAO_SUPORTADO = 50;           // ERROR_NOT_SUPPORTED
inline constexpr CodigoDoSo ERRO_ARQUIVO_EXISTE = 80;          // ERROR_FILE_EXISTS
inline constexpr CodigoDoSo ERRO_PARAMETRO_INVALIDO = 87;      // ERROR_INVALID_PARAMETER
inline constexpr CodigoDoSo ERRO_CANO_QUEBRADO = 109;          // ERROR_BROKEN_PIPE
inline constexpr CodigoDoSo ERRO_NOME_INVALIDO = 123;          // ERROR_INVALID_NAME
inline constexpr CodigoDoSo ERRO_PASTA_NAO_VAZIA = 145;        // ERROR_DIR_NOT_EMPTY
inline constexpr CodigoDoSo ERRO_JA_EXISTE = 183;              // ERROR_ALREADY_EXISTS
inline constexpr CodigoDoSo ERRO_PARADO_NUM_LINK = 681;        // ERROR_STOPPED_ON_SYMLINK
inline constexpr CodigoDoSo ERRO_TEMPO_ESGOTADO = 1460;        // ERROR_TIMEOUT
inline constexpr CodigoDoSo ERRO_ESPERA_ESGOTADA = 258;        // WAIT_TIMEOUT
inline constexpr CodigoDoSo ERRO_CANCELADO = 1223;             // ERROR_CANCELLED (UAC refused)
inline constexpr CodigoDoSo ERRO_ELEVACAO_NECESSARIA = 740;    // ERROR_ELEVATION_REQUIRED
inline constexpr CodigoDoSo ERRO_SERVICO_INEXISTENTE = 1060;   // ERROR_SERVICE_DOES_NOT_EXIST
inline constexpr CodigoDoSo ERRO_PROCESSO_INEXISTENTE = 1168;  // ERROR_NOT_FOUND

template <class T>
using ResultadoDoSo = std::expected<T, CodigoDoSo>;

}  // namespace quelmo::so
