#include "turbo/jogar.hpp"

#include "acesso/programas.hpp"
#include "base/log.hpp"
#include "base/pastas.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::turbo {
namespace {

std::string caminho_do_pedido_de_perfil() {
  return base::juntar_caminho(base::obter_pasta_de_dados(), "turbo_perfil_do_jogo");
}

bool perfil_conhecido(std::string_view p) { return p == "competitivo" || p == "equilibrado"; }

}  // namespace

std::optional<std::string> ler_pedido_de_perfil_do_jogo() {
  auto texto = so::arquivos().ler(caminho_do_pedido_de_perfil());
  if (!texto) return std::nullopt;
  std::string_view t = *texto;
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t' || t.front() == '\r' || t.front() == '\n')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r' || t.back() == '\n')) t.remove_suffix(1);
  if (!perfil_conhecido(t)) return std::nullopt;
  return std::string(t);
}

Resultado<void> gravar_pedido_de_perfil_do_jogo(std::optional<std::string_view> perfil) {
  const std::string caminho = caminho_do_pedido_de_perfil();
  if (!perfil) {
    auto r = so::arquivos().apagar(caminho);
    if (!r && r.error() != so::ERRO_ARQUIVO_NAO_ENCONTRADO && r.error() != so::ERRO_CAMINHO_NAO_ENCONTRADO)
      return std::unexpected("não consegui apagar o pedido de perfil: " + acesso::texto_do_erro_do_so(r.error()));
    return {};
  }
  if (!perfil_conhecido(*perfil)) return std::unexpected("perfil desconhecido: " + std::string(*perfil));
  (void)so::arquivos().criar_pastas(base::obter_pasta_de_dados());
  auto r = base::salvar_atomicamente(caminho, *perfil);
  if (!r) return std::unexpected("não consegui gravar o pedido de perfil: " + acesso::texto_do_erro_do_so(r.error()));
  return {};
}

void tarefa_de_jogar(const EmissorDoTurbo& emitir, std::string_view jogo, std::string_view executavel,
                     bool modo_seguro) {
  json::JsonOrdenado carga = json::JsonOrdenado::object();
  carga["jogo"] = std::string(jogo);
  carga["passos"] = json::JsonOrdenado::array();
  carga["sem_receita"] = true;
  carga["recusa"] = modo_seguro ? json::JsonOrdenado(std::string(TEXTO_MODO_SEGURO_NO_JOGAR)) : json::JsonOrdenado(nullptr);
  base::anotar_no_log(base::NivelDoLog::Info,
                      "turbo: partida de " + base::escapar_controles(executavel) + " sem receita guardada: nada aplicado");
  if (emitir) emitir("partida:preparada", carga);
}

}  // namespace quelmo::turbo
