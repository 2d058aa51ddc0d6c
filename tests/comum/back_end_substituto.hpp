/*
 * Answers requests from in-memory state and judges them on the way. A request reaches its handler
 * through s_; the handler adds broken rules to problemas_, notes the key if the body carries one,
 * then reads or changes the maps and returns a status with a JSON body. Tests steer that state
 * through the setters, replace a route's answer with falhar, and read back copies. Handlers and
 * tests share the state, so it is touched only with m_ held.
 */
#pragma once
// The product's back end as a stand-in over ServidorSubstituto: the six routes with a memory of their
// own (results per identity, a package per key, a daily count of questions per key), the checks of
// what a request must look like, and a log that keeps the key only as its SHA-256.
//
//   BackEndSubstituto b(pc.maquina->relogio_compartilhado());
//   mapear(*pc.maquina, "servidor.quelmo.test", b.servidor());
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "../comum/servidor_substituto.hpp"
#include "base/resumos.hpp"

namespace quelmo::teste {

inline constexpr const char* ENVIO = "/v1/comunidade/envio";
inline constexpr const char* RECEITAS = "/v1/comunidade/receitas";
inline constexpr const char* ESQUECER = "/v1/comunidade/esquecer";
inline constexpr const char* GUARDAR = "/v1/nuvem/guardar";
inline constexpr const char* LER = "/v1/nuvem/ler";
inline constexpr const char* PERGUNTA = "/v1/zeb/pergunta";

class BackEndSubstituto {
 public:
  explicit BackEndSubstituto(std::shared_ptr<so::Relogio> relogio) : s_(std::move(relogio)) {
    // Rewrites only the body, and only as the log keeps it: the handlers need the clear key to
    // find results, packages and counts.
    s_.ao_anotar([](PedidoRecebido& p) { p.corpo = sem_a_chave(p.corpo); });
    s_.rota_viva("POST", ENVIO, [this](const PedidoRecebido& p) { return envio(p); });
    s_.rota_viva("GET", RECEITAS, [this](const PedidoRecebido& p) { return receitas(p); });
    s_.rota_viva("POST", ESQUECER, [this](const PedidoRecebido& p) { return esquecer(p); });
    s_.rota_viva("POST", GUARDAR, [this](const PedidoRecebido& p) { return guardar(p); });
    s_.rota_viva("POST", LER, [this](const PedidoRecebido& p) { return ler(p); });
    s_.rota_viva("POST", PERGUNTA, [this](const PedidoRecebido& p) { return pergunta(p); });
  }

  ServidorSubstituto& servidor() { return s_; }

  // A fault mode of one route: this answer for every request until `normal`.
  void falhar(const std::string& verbo, const std::string& caminho, RespostaSubstituta r) { s_.rota(verbo, caminho, std::move(r)); }
  void normal(const std::string& verbo, const std::string& caminho) { s_.sem_rota(verbo, caminho); }

  // The three names must match the query exactly; a second call for them replaces the body, which
  // is sent as given.
  void receitas_de(const std::string& cpu, const std::string& gpu, const std::string& jogo, std::string corpo) {
    std::lock_guard g(m_);
    receitas_[{cpu, gpu, jogo}] = std::move(corpo);
  }
  void limite_da_nuvem(std::size_t bytes) {
    std::lock_guard g(m_);
    limite_da_nuvem_ = bytes;
  }
  // Puts a package in place as if guardar had stored it, without the size limit.
  void guardar_para(const std::string& chave, std::string dados) {
    std::lock_guard g(m_);
    dados_[chave] = std::move(dados);
  }
  // Each queued answer serves one question, oldest first; with the queue empty the stock answer
  // returns.
  void resposta_do_zeb(RespostaSubstituta r) {
    std::lock_guard g(m_);
    respostas_do_zeb_.push_back(std::move(r));
  }
  void perguntas_por_dia(unsigned n) {
    std::lock_guard g(m_);
    limite_do_dia_ = n;
  }
  void zeb_desligado(bool sim) {
    std::lock_guard g(m_);
    zeb_desligado_ = sim;
  }

  // The requests as the log keeps them, the key as "sha256:<hex>".
  std::vector<PedidoRecebido> pedidos() const { return s_.pedidos(); }
  // What in the requests broke the rules, in arrival order.
  std::vector<std::string> problemas() const {
    std::lock_guard g(m_);
    return problemas_;
  }
  // Every key that arrived, in the clear: only for a test to look for it where it must not be.
  std::set<std::string> chaves_recebidas() const {
    std::lock_guard g(m_);
    return chaves_;
  }
  // The results kept, by (key, machine).
  std::map<std::pair<std::string, std::string>, std::vector<nlohmann::json>> envios() const {
    std::lock_guard g(m_);
    return envios_;
  }
  // The packages kept, by key.
  std::map<std::string, std::string> guardados() const {
    std::lock_guard g(m_);
    return dados_;
  }

  // A body that is no JSON object or has no text key comes back unchanged. ordered_json keeps the
  // key order, so the log still shows it, but the spacing is lost in the compact dump.
  static std::string sem_a_chave(const std::string& corpo) {
    auto j = nlohmann::ordered_json::parse(corpo, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("chave") || !j["chave"].is_string()) return corpo;
    j["chave"] = "sha256:" + base::sha256_hex(j["chave"].get<std::string>());
    return j.dump();
  }

 private:
  static RespostaSubstituta erro(int status, nlohmann::json corpo) { return {.status = status, .corpo = corpo.dump()}; }

  // A body assembled key by key: compact, keys ascending; with the identity when `com_identidade`.
  std::optional<nlohmann::json> corpo_ordenado(const PedidoRecebido& p, const std::vector<std::string>& chaves) {
    std::lock_guard g(m_);
    for (auto& x : ServidorSubstituto::problemas(p)) problemas_.push_back(p.alvo + ": " + x);
    const auto j = nlohmann::json::parse(p.corpo, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    for (const auto& k : chaves)
      if (!j.contains(k) || !j[k].is_string()) problemas_.push_back(p.alvo + ": sem " + k);
    if (j.contains("chave") && j["chave"].is_string()) chaves_.insert(j["chave"].get<std::string>());
    return j;
  }

  RespostaSubstituta envio(const PedidoRecebido& p) {
    auto j = corpo_ordenado(p, {"chave", "maquina", "cpu", "gpu"});
    if (!j) return erro(400, {{"erro", "corpo"}});
    std::lock_guard g(m_);
    // Results add up: a second one from the same key and machine is appended, not swapped in.
    envios_[{(*j)["chave"].get<std::string>(), (*j)["maquina"].get<std::string>()}].push_back(*j);
    return {.status = 201, .corpo = "{}"};
  }

  RespostaSubstituta receitas(const PedidoRecebido& p) {
    {
      std::lock_guard g(m_);
      for (auto& x : ServidorSubstituto::problemas(p)) problemas_.push_back(p.alvo + ": " + x);
    }
    // An absent parameter reads as empty text and is looked up like any other value.
    auto valor = [&](const char* k) {
      auto it = p.consulta.find(k);
      return it == p.consulta.end() ? std::string() : it->second;
    };
    std::lock_guard g(m_);
    auto it = receitas_.find({valor("cpu"), valor("gpu"), valor("jogo")});
    return {.corpo = it == receitas_.end() ? R"({"receitas":[],"minimo":3})" : it->second};
  }

  RespostaSubstituta esquecer(const PedidoRecebido& p) {
    auto j = corpo_ordenado(p, {"chave", "maquina"});
    if (!j) return erro(400, {{"erro", "corpo"}});
    std::lock_guard g(m_);
    // Forgetting an identity with no results erases nothing and still answers 204. Packages in
    // dados_ stay.
    envios_.erase({(*j)["chave"].get<std::string>(), (*j)["maquina"].get<std::string>()});
    return {.status = 204};
  }

  RespostaSubstituta guardar(const PedidoRecebido& p) {
    auto j = corpo_ordenado(p, {"chave", "maquina", "dados"});
    if (!j) return erro(400, {{"erro", "corpo"}});
    std::lock_guard g(m_);
    const auto dados = (*j)["dados"].get<std::string>();
    // The decoded text counts, in bytes, and the limit itself passes: by default 1048576 bytes are
    // kept and 1048577 get 400, leaving the earlier package in place.
    if (dados.size() > limite_da_nuvem_) return erro(400, {{"erro", "backup_invalido"}});
    // Kept by key alone, so another machine with the same key reads it and overwrites it.
    dados_[(*j)["chave"].get<std::string>()] = dados;
    return {.status = 200, .corpo = R"({"ok":true})"};
  }

  RespostaSubstituta ler(const PedidoRecebido& p) {
    auto j = corpo_ordenado(p, {"chave", "maquina"});
    if (!j) return erro(400, {{"erro", "corpo"}});
    std::lock_guard g(m_);
    auto it = dados_.find((*j)["chave"].get<std::string>());
    if (it == dados_.end()) return erro(404, {{"erro", "sem_backup"}});
    return {.corpo = nlohmann::json{{"dados", it->second}}.dump()};
  }

  // The question is a record: its keys in the record's order.
  RespostaSubstituta pergunta(const PedidoRecebido& p) {
    std::lock_guard g(m_);
    // The general checks run on a copy with an empty object as body, because this body follows its
    // own order, tested below.
    PedidoRecebido sem_corpo = p;
    sem_corpo.corpo = "{}";
    for (auto& x : ServidorSubstituto::problemas(sem_corpo)) problemas_.push_back(p.alvo + ": " + x);
    const auto j = nlohmann::ordered_json::parse(p.corpo, nullptr, false);
    std::vector<std::string> chaves;
    if (!j.is_discarded() && j.is_object())
      for (const auto& [k, v] : j.items()) chaves.push_back(k);
    // Dumping the parsed body must give back the same bytes, so a space after a colon already
    // fails. The five keys must then be there in this order, with no others.
    if (j.is_discarded() || j.dump() != p.corpo ||
        chaves != std::vector<std::string>{"chave", "maquina", "pergunta", "fatos", "historico"}) {
      problemas_.push_back(p.alvo + ": corpo fora da ordem do registro: " + sem_a_chave(p.corpo));
      return erro(400, {{"erro", "corpo"}});
    }
    const auto chave = j["chave"].get<std::string>();
    chaves_.insert(chave);
    // Tested before the count, so a question refused as switched off uses up nothing.
    if (zeb_desligado_) return erro(503, {{"erro", "desligado"}});
    // Counts first, then compares: with the limit at 20 the 20th question is answered and the 21st
    // gets 429. Refused ones count too, and nothing here resets the counts.
    if (++perguntas_[chave] > limite_do_dia_) return erro(429, {{"erro", "limite_do_dia"}, {"limite", limite_do_dia_}});
    if (!respostas_do_zeb_.empty()) {
      auto r = respostas_do_zeb_.front();
      respostas_do_zeb_.pop_front();
      return r;
    }
    // The count is at most the limit here, so the unsigned difference cannot wrap: the first
    // question of 20 leaves 19.
    return {.corpo = nlohmann::ordered_json{{"resposta", "Oi! Posso ajudar."},
                                            {"humor", "feliz"},
                                            {"acoes", nlohmann::json::array()},
                                            {"restantes", limite_do_dia_ - perguntas_[chave]}}
                         .dump()};
  }

  mutable std::mutex m_;
  std::vector<std::string> problemas_;
  std::set<std::string> chaves_;
  std::map<std::pair<std::string, std::string>, std::vector<nlohmann::json>> envios_;
  std::map<std::tuple<std::string, std::string, std::string>, std::string> receitas_;
  std::map<std::string, std::string> dados_;
  std::size_t limite_da_nuvem_ = 1u << 20;
  std::deque<RespostaSubstituta> respostas_do_zeb_;
  std::map<std::string, unsigned> perguntas_;
  unsigned limite_do_dia_ = 20;
  bool zeb_desligado_ = false;
  ServidorSubstituto s_;  // last: it stops (and its handlers end) before the state above goes
};

}  // namespace quelmo::teste
