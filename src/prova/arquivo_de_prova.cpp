/*
 * Writes a proof's result file in steps whose order protects the old one: absolute path, folder,
 * check of what is on disk, setting aside what is not ours, and only then the save. Each failure
 * stops the sequence and returns the caller's prefix with the cause.
 */
#include "prova/arquivo_de_prova.hpp"

#include <fmt/core.h>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "partida/arquivos_da_partida.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::prova {

Resultado<void> gravar_arquivo_de_prova(std::string_view nome, std::string_view conteudo,
                                        const std::function<bool(std::string_view)>& legivel,
                                        const TextosDaGravacao& textos) {
  // Without APPDATA and HOME the folder would be relative, under wherever an elevated program started.
  const auto caminho = partida::na_pasta_de_dados_absoluta(nome);
  if (!caminho) return falha(std::string(textos.pasta) + std::string(partida::SEM_PASTA_DE_DADOS));
  auto& arq = so::arquivos();
  const auto pasta = base::pasta_de(*caminho);
  // A path without a parent, or with an empty one, has no folder to create.
  if (pasta && !pasta->empty())
    if (auto r = arq.criar_pastas(*pasta); !r)
      return falha(std::string(textos.pasta) + acesso::texto_do_erro_do_so(r.error()));
  const auto lido = base::ler_estado(*caminho, LIMITE_DO_ARQUIVO_DE_PROVA);
  // Covers a file that couldn't be read and one that was read but rejected by legivel. If it can't
  // be set aside the function returns before saving, so that file is not overwritten.
  if (lido.ilegivel() || (lido.lido() && !legivel(lido.texto)))
    if (auto r = base::por_de_lado_com_aviso(*caminho, "não é um resultado", partida::aviso_de_novo_no_lugar); !r)
      return falha(std::string(textos.gravar) + r.error());
  if (auto r = base::salvar_estado(*caminho, conteudo); !r)
    return falha(std::string(textos.gravar) + acesso::texto_do_erro_do_so(r.error()));
  return {};
}

}  // namespace quelmo::prova
