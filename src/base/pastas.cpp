#include "base/pastas.hpp"

#include <fmt/core.h>

#include "so/plataforma.hpp"

namespace quelmo::base {
namespace {
bool e_separador(char c) { return c == '\\' || c == '/'; }

std::string_view pasta_pai(std::string_view caminho) {
  const auto p = caminho.find_last_of("\\/");
  return p == std::string_view::npos ? std::string_view{} : caminho.substr(0, p);
}
}  // namespace

std::optional<std::string> obter_pasta_de_dados_appdata() {
  auto appdata = so::sistema().ambiente("APPDATA");
  if (!appdata || appdata->empty()) return std::nullopt;
  return juntar(*appdata, NOME_DA_PASTA_DE_DADOS);
}

std::string obter_pasta_de_dados() {
  auto& s = so::sistema();
  for (const char* var : {"APPDATA", "HOME"}) {
    auto v = s.ambiente(var);
    if (v && !v->empty()) return juntar(*v, NOME_DA_PASTA_DE_DADOS);
  }
  return juntar(".", NOME_DA_PASTA_DE_DADOS);
}

std::string juntar(std::string_view pasta, std::string_view nome) {
  std::string r(pasta);
  if (!r.empty() && !e_separador(r.back())) r += '\\';
  while (!nome.empty() && e_separador(nome.front())) nome.remove_prefix(1);
  r += nome;
  return r;
}

std::string caminho_temporario_ao_lado(std::string_view caminho) {
  const auto inicio_do_nome = caminho.find_last_of("\\/");
  const std::size_t base = inicio_do_nome == std::string_view::npos ? 0 : inicio_do_nome + 1;
  const auto ponto = caminho.rfind('.');
  const std::int64_t ns = so::relogio().utc_ns();
  const std::int64_t nanos = ns < 0 ? 0 : ns % 1'000'000'000;
  const std::string sufixo = fmt::format("novo-{}-{}", so::processos().pid_proprio(), nanos);
  // A dot that opens the file name ("\.perfil") is part of the name, as Windows paths read it.
  if (ponto != std::string_view::npos && ponto > base) return std::string(caminho.substr(0, ponto + 1)) + sufixo;
  return std::string(caminho) + "." + sufixo;
}

so::ResultadoDoSo<void> salvar_atomicamente(std::string_view caminho, std::string_view conteudo) {
  auto& arq = so::arquivos();
  const std::string temporario = caminho_temporario_ao_lado(caminho);
  if (auto r = arq.escrever(temporario, conteudo, /*descarregar=*/true); !r) {
    (void)arq.apagar(temporario);
    return r;
  }
  if (auto r = arq.renomear(temporario, caminho, /*substituir=*/true); !r) {
    (void)arq.apagar(temporario);
    return r;
  }
  const auto pasta = pasta_pai(caminho);
  if (!pasta.empty()) (void)arq.sincronizar_pasta(pasta);
  return {};
}

}  // namespace quelmo::base
