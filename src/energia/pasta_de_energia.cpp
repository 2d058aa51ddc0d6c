#include "energia/pasta_de_energia.hpp"

#include <fmt/format.h>

#include "acesso/programas.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/pastas.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::energia {

std::string pasta_de_energia() { return base::juntar_caminho(base::obter_pasta_de_dados(), "energia"); }

std::string na_pasta_de_energia(std::string_view nome) { return base::juntar_caminho(pasta_de_energia(), nome); }

Resultado<void> marcar_teste_em_andamento(bool ligado) {
  auto& a = so::arquivos();
  const std::string caminho = na_pasta_de_energia(MARCADOR_DE_TESTE);
  if (!ligado) {
    if (auto r = a.apagar(caminho); !r && r.error() != so::ERRO_ARQUIVO_NAO_ENCONTRADO &&
                                     r.error() != so::ERRO_CAMINHO_NAO_ENCONTRADO)
      return falha(acesso::texto_do_erro_do_so(r.error()));
    return {};
  }
  (void)a.criar_pastas(pasta_de_energia());
  if (auto r = base::salvar_atomicamente(caminho, "1"); !r) return falha(acesso::texto_do_erro_do_so(r.error()));
  return {};
}

bool teste_em_andamento_existe() { return so::arquivos().metadados(na_pasta_de_energia(MARCADOR_DE_TESTE)).has_value(); }

bool ler_modo_dinamico() {
  auto texto = so::arquivos().ler(na_pasta_de_energia(ARQUIVO_DO_DINAMICO));
  if (!texto) return false;
  auto r = json::ler_texto<bool>(*texto, [](const json::Valor& v) -> Resultado<bool> {
    json::LeitorDeObjeto l(v, "struct Dinamico");
    const bool ligado = l.campo<bool>("ligado");
    return l.concluir(ligado);
  });
  return r && *r;
}

Resultado<void> gravar_modo_dinamico(bool ligado) {
  auto& a = so::arquivos();
  if (auto r = a.criar_pastas(pasta_de_energia()); !r) return falha(acesso::texto_do_erro_do_so(r.error()));
  const std::string caminho = na_pasta_de_energia(ARQUIVO_DO_DINAMICO);
  // A file that no longer reads is kept aside, once, before the switch replaces it.
  if (auto antigo = a.ler(caminho); antigo) {
    auto lido = json::ler_texto<bool>(*antigo, [](const json::Valor& v) -> Resultado<bool> {
      json::LeitorDeObjeto l(v, "struct Dinamico");
      const bool x = l.campo<bool>("ligado");
      return l.concluir(x);
    });
    if (!lido) (void)por_de_lado_na_pasta_de_energia(caminho, lido.error());
  }
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["ligado"] = ligado;
  if (auto r = base::salvar_atomicamente(caminho, json::escrever_json_indentado(j)); !r)
    return falha(fmt::format("Não foi possível gravar {}: {}", ARQUIVO_DO_DINAMICO, acesso::texto_do_erro_do_so(r.error())));
  return {};
}

void esquecer_backup_de_energia() {
  (void)so::arquivos().apagar(na_pasta_de_energia(ARQUIVO_DO_BACKUP));
  (void)marcar_teste_em_andamento(false);
  if (ler_modo_dinamico()) {
    (void)gravar_modo_dinamico(false);
    base::anotar_no_log(base::NivelDoLog::Info, "motor de energia: modo dinâmico desligado junto com o plano QUELMO");
  }
}

bool por_de_lado_na_pasta_de_energia(const std::string& caminho, std::string_view motivo) {
  const auto destino = base::por_de_lado_como_ilegivel(caminho);
  if (!destino) return false;
  base::anotar_no_log(base::NivelDoLog::Warn,
                      fmt::format("motor de energia: {} não pôde ser lido ({}); guardado como {}", base::nome_de(caminho),
                                  motivo, base::nome_de(*destino)));
  return true;
}

}  // namespace quelmo::energia
