#include "partida/arquivos_da_partida.hpp"

#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "base/log.hpp"
#include "base/pastas.hpp"
#include "base/tempo.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::partida {

std::string na_pasta_de_dados(std::string_view nome) { return base::juntar_caminho(base::obter_pasta_de_dados(), nome); }

std::optional<std::string> na_pasta_de_dados_absoluta(std::string_view nome) {
  const std::string pasta = base::obter_pasta_de_dados();
  if (!base::e_absoluto_windows(pasta)) return std::nullopt;
  return base::juntar_caminho(pasta, nome);
}

bool e_ausente(so::CodigoDoSo c) { return c == so::ERRO_ARQUIVO_NAO_ENCONTRADO || c == so::ERRO_CAMINHO_NAO_ENCONTRADO; }

LeituraDeArquivo ler_arquivo_limitado(const std::string& caminho, std::uint64_t limite) {
  LeituraDeArquivo r;
  auto& arq = so::arquivos();
  // The size first: a file restored from elsewhere is not read whole into memory when it is huge.
  if (auto m = arq.metadados(caminho)) {
    if (m->tamanho > limite) {
      r.tipo = LeituraDeArquivo::Tipo::Ilegivel;
      r.erro = fmt::format("o arquivo tem {} bytes, mais que os {} que cabem nele", m->tamanho, limite);
      return r;
    }
  } else if (e_ausente(m.error())) {
    return r;
  }
  auto t = arq.ler(caminho);
  if (!t) {
    if (e_ausente(t.error())) return r;
    r.tipo = LeituraDeArquivo::Tipo::FalhaDeLeitura;
    r.erro = acesso::texto_do_erro_do_so(t.error());
    return r;
  }
  if (t->size() > limite) {
    r.tipo = LeituraDeArquivo::Tipo::Ilegivel;
    r.erro = fmt::format("o arquivo tem {} bytes, mais que os {} que cabem nele", t->size(), limite);
    return r;
  }
  if (!base::utf8_valido(*t)) {
    r.tipo = LeituraDeArquivo::Tipo::Ilegivel;
    r.erro = "stream did not contain valid UTF-8";
    return r;
  }
  r.tipo = LeituraDeArquivo::Tipo::Lido;
  r.texto = std::move(*t);
  return r;
}

Resultado<std::string> por_de_lado(const std::string& caminho, std::string_view motivo) {
  auto& arq = so::arquivos();
  const std::uint64_t agora = base::agora_unix();
  so::CodigoDoSo ultimo = 0;
  for (unsigned t = 0; t < 50; ++t) {
    std::string destino = fmt::format("{}.ilegivel-{}", caminho, agora);
    if (t > 0) destino += fmt::format("-{}", t + 1);
    auto r = arq.renomear(caminho, destino, /*substituir=*/false);
    if (r) {
      if (auto pasta = base::pasta_de(caminho); pasta && !pasta->empty()) (void)arq.sincronizar_pasta(*pasta);
      base::anotar_no_log(base::NivelDoLog::Warn,
                          base::escapar_controles(fmt::format("{} ilegível ({}): guardei como {} e comecei um novo",
                                                              base::nome_de(caminho), motivo, base::nome_de(destino))));
      return destino;
    }
    ultimo = r.error();
    if (ultimo != so::ERRO_ARQUIVO_EXISTE && ultimo != so::ERRO_JA_EXISTE) break;
  }
  const std::string erro = fmt::format("{} ilegível ({}) e não consegui pô-lo de lado: {}", base::nome_de(caminho), motivo,
                                       acesso::texto_do_erro_do_so(ultimo));
  base::anotar_no_log(base::NivelDoLog::Warn, base::escapar_controles(erro));
  return falha(erro);
}

}  // namespace quelmo::partida
