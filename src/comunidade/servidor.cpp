#include "comunidade/servidor.hpp"

#include <algorithm>
#include <cctype>

#include "acesso/resumo_do_sistema.hpp"
#include "base/json.hpp"
#include "so/plataforma.hpp"

namespace quelmo::comunidade {

static_assert(USER_AGENT.substr(0, 7) == "QUELMO/" && USER_AGENT.substr(7) == acesso::VERSAO_DO_QUELMO);

namespace {

using namespace std::chrono_literals;

constexpr std::size_t LIMITE_DO_CORPO_DO_SERVIDOR = 16u << 20;
constexpr std::size_t LIMITE_DO_ERRO = 64u << 10;

bool mesmo_nome(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The code of an `Erro` body, when it has that shape.
std::optional<std::string> codigo_do_erro(std::string_view corpo) {
  if (corpo.size() > LIMITE_DO_ERRO) return std::nullopt;
  auto j = json::analisar(corpo);
  if (!j || !j->is_object()) return std::nullopt;
  const auto it = j->find("erro");
  if (it == j->end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string_view endereco_do_servidor() { return QUELMO_ORIGEM_DO_SERVIDOR; }
std::string_view host_dos_arquivos() { return QUELMO_HOST_DOS_ARQUIVOS; }
std::string_view host_da_api_de_versoes() { return QUELMO_HOST_DA_API_DE_VERSOES; }
std::string_view host_das_paginas_de_versoes() { return QUELMO_HOST_DAS_PAGINAS_DE_VERSOES; }
std::string_view prefixo_do_convite() { return QUELMO_PREFIXO_DO_CONVITE; }
bool build_oficial() { return QUELMO_OFICIAL; }

std::string codificar_consulta(const Pares& pares) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  auto codificar = [](std::string& r, std::string_view t) {
    for (char c : t) {
      const auto u = static_cast<unsigned char>(c);
      if (std::isalnum(u) || c == '*' || c == '-' || c == '.' || c == '_') {
        r += c;
      } else if (c == ' ') {
        r += '+';
      } else {
        r += '%';
        r += HEX[u >> 4];
        r += HEX[u & 15];
      }
    }
  };
  std::string r;
  for (const auto& [k, v] : pares) {
    if (!r.empty()) r += '&';
    codificar(r, k);
    r += '=';
    codificar(r, v);
  }
  return r;
}

ClienteDoQuelmo::ClienteDoQuelmo(std::shared_ptr<so::ClienteHttps> https, so::Duracao limite, std::size_t limite_do_corpo,
                                 so::Redirecionamentos redirecionamentos)
    : https_(std::move(https)), limite_(limite), limite_do_corpo_(limite_do_corpo), redirecionamentos_(redirecionamentos) {}

so::ResultadoHttps ClienteDoQuelmo::pedir(so::PedidoHttps p, const Pares& extras) const {
  p.cabecalhos = {{"Accept", "*/*"}, {"User-Agent", std::string(USER_AGENT)}};
  for (const auto& [k, v] : extras) {
    auto igual = std::find_if(p.cabecalhos.begin(), p.cabecalhos.end(), [&](const auto& c) { return mesmo_nome(c.first, k); });
    if (igual != p.cabecalhos.end()) igual->second = v;
    else p.cabecalhos.emplace_back(k, v);
  }
  p.limite = limite_;
  p.limite_do_corpo = limite_do_corpo_;
  p.redirecionamentos = redirecionamentos_;
  return https_->pedir(p);
}

so::ResultadoHttps ClienteDoQuelmo::get(std::string endereco, const Pares& extras) const {
  so::PedidoHttps p;
  p.verbo = "GET";
  p.endereco = std::move(endereco);
  return pedir(std::move(p), extras);
}

so::ResultadoHttps ClienteDoQuelmo::post_json(std::string endereco, std::string corpo) const {
  so::PedidoHttps p;
  p.verbo = "POST";
  p.endereco = std::move(endereco);
  p.corpo = std::move(corpo);
  return pedir(std::move(p), {{"Content-Type", "application/json"}});
}

Resultado<ClienteDoQuelmo> montar_cliente(so::Duracao limite, std::size_t limite_do_corpo) {
  if (!so::ha_plataforma() || !so::https()) return falha(std::string(TEXTO_SEM_PREPARO));
  return ClienteDoQuelmo(so::plataforma().https, limite, limite_do_corpo, so::Redirecionamentos::MesmaOrigem);
}

Resultado<ClienteDoQuelmo> cliente_do_servidor() { return montar_cliente(20s, LIMITE_DO_CORPO_DO_SERVIDOR); }

std::string ler_erro_do_servidor(int status, std::string_view corpo) {
  const auto codigo = codigo_do_erro(corpo);
  if (status == 429) return std::string(TEXTO_MUITOS_PEDIDOS);
  if (status == 400 && codigo == "backup_invalido") return std::string(TEXTO_BACKUP_GRANDE);
  if (status == 404 && codigo == "sem_backup") return std::string(TEXTO_SEM_BACKUP);
  return std::string(TEXTO_SEM_CONTATO);
}

}  // namespace quelmo::comunidade
