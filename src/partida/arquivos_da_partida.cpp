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
  auto destino = base::por_de_lado_como_ilegivel(caminho);
  if (destino) {
    base::anotar_no_log(base::NivelDoLog::Warn,
                        base::escapar_controles(fmt::format("{} ilegível ({}): guardei como {} e comecei um novo",
                                                            base::nome_de(caminho), motivo, base::nome_de(*destino))));
    return std::move(*destino);
  }
  const std::string erro = fmt::format("{} ilegível ({}) e não consegui pô-lo de lado: {}", base::nome_de(caminho), motivo,
                                       acesso::texto_do_erro_do_so(destino.error()));
  base::anotar_no_log(base::NivelDoLog::Warn, base::escapar_controles(erro));
  return falha(erro);
}

}  // namespace quelmo::partida
