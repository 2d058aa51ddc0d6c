/*
 * Maps an errno value to a Win32 code in one stateless switch; the value is an argument, so
 * callers can save it before cleaning up.
 */
#include "so/posix/erros_posix.hpp"

#include <cerrno>

namespace quelmo::so::posix {

CodigoDoSo codigo_de_errno(int e) {
  switch (e) {
    case 0: return ERRO_OK;
    case ENOENT: return ERRO_ARQUIVO_NAO_ENCONTRADO;
    case ENOTDIR: return ERRO_CAMINHO_NAO_ENCONTRADO;
    case EACCES:
    case EPERM:
    // Windows also answers access denied when a folder is opened as a file.
    case EISDIR: return ERRO_ACESSO_NEGADO;
    case EEXIST: return ERRO_JA_EXISTE;
    case ENOTEMPTY: return ERRO_PASTA_NAO_VAZIA;
    case EBUSY:
    case ETXTBSY: return ERRO_VIOLACAO_DE_COMPARTILHAMENTO;
    case ENOMEM: return ERRO_SEM_MEMORIA;
    case EBADF: return ERRO_HANDLE_INVALIDO;
    case EINVAL: return ERRO_PARAMETRO_INVALIDO;
    case EPIPE: return ERRO_CANO_QUEBRADO;
    case ENOSPC:
    case EDQUOT: return ERRO_DISCO_CHEIO;
    case EROFS: return ERRO_PROTEGIDO_CONTRA_GRAVACAO;
    case ENAMETOOLONG: return ERRO_NOME_LONGO_DEMAIS;
    case EMFILE:
    case ENFILE: return ERRO_ARQUIVOS_ABERTOS_DEMAIS;
    case EXDEV: return ERRO_OUTRO_DISPOSITIVO;
    case EIO: return ERRO_DE_DISPOSITIVO;
    case ENOEXEC: return ERRO_EXECUTAVEL_INVALIDO;
    case ETIMEDOUT: return ERRO_TEMPO_ESGOTADO;
    case ENOSYS:
    // On Linux ENOTSUP has the same value as EOPNOTSUPP, so it lands here too; a case of its own
    // would not compile.
    case EOPNOTSUPP: return ERRO_NAO_SUPORTADO;
    case ELOOP: return ERRO_LINK_SEM_FIM;
    case ESRCH: return ERRO_PARAMETRO_INVALIDO;
    // The original number is lost here.
    default: return ERRO_FALHA_GERAL;
  }
}

}  // namespace quelmo::so::posix
