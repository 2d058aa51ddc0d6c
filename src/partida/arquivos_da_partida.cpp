#include "partida/arquivos_da_partida.hpp"

#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::partida {

std::string na_pasta_de_dados(std::string_view nome) { return base::juntar_caminho(base::obter_pasta_de_dados(), nome); }

std::optional<std::string> na_pasta_de_dados_absoluta(std::string_view nome) {
  const std::string pasta = base::obter_pasta_de_dados();
  if (!base::e_absoluto_windows(pasta)) return std::nullopt;
  return base::juntar_caminho(pasta, nome);
}

bool e_ausente(so::CodigoDoSo c) { return c == so::ERRO_ARQUIVO_NAO_ENCONTRADO || c == so::ERRO_CAMINHO_NAO_ENCONTRADO; }

std::string aviso_de_novo_no_lugar(std::string_view nome, std::string_view motivo, std::string_view guardado) {
  return fmt::format("{} ilegível ({}): guardei como {} e comecei um novo", nome, motivo, guardado);
}

Resultado<std::optional<std::string>> texto_da_lista(const std::string& caminho, std::uint64_t limite,
                                                     std::string_view erro_de_leitura) {
  auto lido = base::ler_estado(caminho, limite);
  switch (lido.tipo) {
    case base::LeituraDeEstado::Tipo::Ausente: break;
    case base::LeituraDeEstado::Tipo::FalhaDeLeitura: return falha(std::string(erro_de_leitura) + lido.motivo);
    case base::LeituraDeEstado::Tipo::Ilegivel:
      if (auto r = por_de_lado_a_lista(caminho, lido.motivo); !r) return std::unexpected(std::move(r.error()));
      break;
    case base::LeituraDeEstado::Tipo::Lido: return std::optional<std::string>(std::move(lido.texto));
  }
  return std::optional<std::string>();
}

Resultado<void> por_de_lado_a_lista(const std::string& caminho, std::string_view motivo) {
  if (auto r = base::por_de_lado_com_aviso(caminho, motivo, aviso_de_novo_no_lugar); !r)
    return std::unexpected(std::move(r.error()));
  return {};
}

Resultado<void> gravar_a_lista(const std::string& caminho, const std::string& texto, std::string_view erro_de_gravacao) {
  if (auto pasta = base::pasta_de(caminho))
    if (auto r = so::arquivos().criar_pastas(*pasta); !r)
      return falha("não consegui criar a pasta de dados: " + acesso::texto_do_erro_do_so(r.error()));
  if (auto r = base::salvar_estado(caminho, texto); !r)
    return falha(std::string(erro_de_gravacao) + acesso::texto_do_erro_do_so(r.error()));
  return {};
}

}  // namespace quelmo::partida
