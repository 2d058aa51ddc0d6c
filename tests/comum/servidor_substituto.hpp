#pragma once
// A stand-in HTTPS server on 127.0.0.1 (any free port) for the hosts the program reaches: routes the
// test sets, answered after delays counted on the machine's clock, with the certificates checked in
// beside this file (certificados/gerar.sh). It keeps a log of what arrived and says what in a request
// differs from what the program must send (`problemas`).
//
//   ServidorSubstituto s(pc.maquina->relogio_compartilhado());
//   s.rota("GET", "/repos/QUELMO-Oficial/QUELMO/releases/latest", {.corpo = R"({"tag_name":"v4.0.2"})"});
//   mapear(*pc.maquina, "api.versoes.test", s);
#include <httplib.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "so/relogio.hpp"
#include "simulado/rede/https_simulado.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::teste {

// The published file (arquivos.quelmo.test) and the latest release (api.versoes.test).
inline constexpr const char* CONVITE = "/Tolvane-Oficial/Tolvane/main/.github/convite.json";
inline constexpr const char* ULTIMA = "/repos/QUELMO-Oficial/QUELMO/releases/latest";

inline std::string pasta_dos_certificados() { return std::string(QUELMO_FIXTURES) + "/../tests/comum/certificados"; }

struct RespostaSubstituta {
  int status = 200;
  std::string corpo;
  std::string tipo = "application/json";
  std::string para;  // Location
  // Machine time from the request's arrival: the headers go out at `cabecalhos_em`; the body follows in
  // ten pieces, the last at `corpo_completo_em` (all at once when it is not later than the headers).
  so::Duracao cabecalhos_em{};
  so::Duracao corpo_completo_em{};
  bool parado = false;  // answers nothing until the server stops
};

inline bool mesmo_nome(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

struct PedidoRecebido {
  std::string verbo;
  std::string alvo;  // path and query, as sent
  std::vector<std::pair<std::string, std::string>> cabecalhos;
  std::string corpo;
  std::multimap<std::string, std::string> consulta;  // decoded (by key: the order is in `alvo`)

  std::string cabecalho(std::string_view nome) const {
    for (const auto& [k, v] : cabecalhos)
      if (mesmo_nome(k, nome)) return v;
    return {};
  }
};

class ServidorSubstituto {
 public:
  // `certificado`: "servidor" (the test CA, every host's name), "outro-nome" (the test CA, another
  // name) or "outra-ca-servidor" (the right names, another CA).
  explicit ServidorSubstituto(std::shared_ptr<so::Relogio> relogio, const std::string& certificado = "servidor")
      : relogio_(std::move(relogio)),
        s_((pasta_dos_certificados() + "/" + certificado + ".pem").c_str(),
           (pasta_dos_certificados() + "/" + certificado + ".key").c_str()) {
    s_.set_keep_alive_max_count(1);
    auto tratar = [this](const httplib::Request& q, httplib::Response& r) { atender(q, r); };
    s_.Get(".*", tratar);
    s_.Post(".*", tratar);
    porta_ = static_cast<std::uint16_t>(s_.bind_to_any_port("127.0.0.1"));
    t_ = std::thread([this] { s_.listen_after_bind(); });
    // The real server's own thread getting to its real socket.
    while (!s_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ServidorSubstituto() { parar(); }
  ServidorSubstituto(const ServidorSubstituto&) = delete;
  ServidorSubstituto& operator=(const ServidorSubstituto&) = delete;

  std::uint16_t porta() const { return porta_; }

  void rota(const std::string& verbo, const std::string& caminho, RespostaSubstituta r) {
    std::lock_guard g(m_);
    rotas_[verbo + " " + caminho] = std::move(r);
  }

  // A route answered by `atender` from what arrived, when no fixed route of that path is set. It runs
  // on the server's thread, without the server's lock.
  using Atendente = std::function<RespostaSubstituta(const PedidoRecebido&)>;
  void rota_viva(const std::string& verbo, const std::string& caminho, Atendente atender) {
    std::lock_guard g(m_);
    vivas_[verbo + " " + caminho] = std::move(atender);
  }
  // Drops a fixed route, so the live one of that path answers again.
  void sem_rota(const std::string& verbo, const std::string& caminho) {
    std::lock_guard g(m_);
    rotas_.erase(verbo + " " + caminho);
  }
  // What the log keeps of each request (set before the first request arrives).
  void ao_anotar(std::function<void(PedidoRecebido&)> f) {
    std::lock_guard g(m_);
    ao_anotar_ = std::move(f);
  }

  std::vector<PedidoRecebido> pedidos() const {
    std::lock_guard g(m_);
    return log_;
  }

  // Ends the stalls and closes the port: the host then refuses connections.
  void parar() {
    {
      std::lock_guard g(m_);
      if (parado_) return;
      parado_ = true;
    }
    cv_.notify_all();
    s_.stop();
    if (t_.joinable()) t_.join();
  }

  // What differs from the program's rules: only Host, Connection, Accept, User-Agent and, with a body,
  // Content-Type and Content-Length; the product's User-Agent; Accept as expected; a compact JSON body.
  static std::vector<std::string> problemas(const PedidoRecebido& p, const std::string& accept = "*/*") {
    std::vector<std::string> r;
    static const std::vector<std::string> PERMITIDOS = {"Host", "Connection", "Accept", "User-Agent", "Content-Type",
                                                        "Content-Length"};
    for (const auto& [k, v] : p.cabecalhos) {
      bool ok = false;
      for (const auto& n : PERMITIDOS) ok = ok || mesmo_nome(k, n);
      if (!ok) r.push_back("cabeçalho a mais: " + k + ": " + v);
    }
    if (p.cabecalho("User-Agent") != "QUELMO/4.0.1") r.push_back("User-Agent: " + p.cabecalho("User-Agent"));
    if (p.cabecalho("Accept") != accept) r.push_back("Accept: " + p.cabecalho("Accept"));
    if (p.verbo == "POST") {
      if (p.cabecalho("Content-Type") != "application/json") r.push_back("Content-Type: " + p.cabecalho("Content-Type"));
      const auto j = nlohmann::json::parse(p.corpo, nullptr, false);
      if (j.is_discarded() || j.dump() != p.corpo) r.push_back("corpo que não é JSON compacto: " + p.corpo);
    } else if (!p.corpo.empty() || !p.cabecalho("Content-Type").empty()) {
      r.push_back("GET com corpo");
    }
    return r;
  }

 private:
  // Sleeps until `ate` (real time: the server and its socket are real, its delays the machine's
  // turned into the host's), or until the server stops; false when it stopped.
  bool dormir_ate(std::chrono::steady_clock::time_point ate) {
    std::unique_lock l(m_);
    return !cv_.wait_until(l, ate, [&] { return parado_; });
  }

  void atender(const httplib::Request& q, httplib::Response& r) {
    const auto chegada = std::chrono::steady_clock::now();
    PedidoRecebido p{q.method, q.target, {}, q.body, {q.params.begin(), q.params.end()}};
    for (const auto& [k, v] : q.headers)
      if (k != "REMOTE_ADDR" && k != "REMOTE_PORT" && k != "LOCAL_ADDR" && k != "LOCAL_PORT") p.cabecalhos.emplace_back(k, v);
    std::string caminho = q.target.substr(0, q.target.find('?'));
    RespostaSubstituta resposta;
    Atendente viva;
    {
      std::lock_guard g(m_);
      PedidoRecebido anotado = p;
      if (ao_anotar_) ao_anotar_(anotado);
      log_.push_back(std::move(anotado));
      auto it = rotas_.find(q.method + " " + caminho);
      if (it != rotas_.end()) {
        resposta = it->second;
      } else if (auto v = vivas_.find(q.method + " " + caminho); v != vivas_.end()) {
        viva = v->second;
      } else {
        r.status = 404;
        return;
      }
    }
    if (viva) resposta = viva(p);
    auto em = [this, chegada](so::Duracao d) {
      return chegada + std::chrono::duration_cast<std::chrono::steady_clock::duration>(relogio_->em_tempo_real(d));
    };
    if (resposta.parado) {
      std::unique_lock l(m_);
      cv_.wait(l, [&] { return parado_; });
      r.status = 500;
      return;
    }
    if (!dormir_ate(em(resposta.cabecalhos_em))) return;
    r.status = resposta.status;
    if (!resposta.para.empty()) r.set_header("Location", resposta.para);
    if (resposta.corpo_completo_em <= resposta.cabecalhos_em || resposta.corpo.empty()) {
      r.set_content(resposta.corpo, resposta.tipo.c_str());
      return;
    }
    auto corpo = std::make_shared<std::string>(resposta.corpo);
    const auto inicio = resposta.cabecalhos_em, fim = resposta.corpo_completo_em;
    r.set_content_provider(corpo->size(), resposta.tipo.c_str(),
                           [this, corpo, inicio, fim, em](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                             const std::size_t n = corpo->size();
                             const std::size_t pedaco = std::max<std::size_t>(1, (n + 9) / 10);
                             const std::size_t k = offset / pedaco + 1;  // the k-th piece of ten
                             const auto quando = inicio + (fim - inicio) * static_cast<long>(std::min<std::size_t>(k, 10)) / 10;
                             if (!dormir_ate(em(quando))) return false;
                             const std::size_t m = std::min(pedaco, n - offset);
                             return sink.write(corpo->data() + offset, m);
                           });
  }

  std::shared_ptr<so::Relogio> relogio_;
  httplib::SSLServer s_;
  std::uint16_t porta_ = 0;
  std::thread t_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool parado_ = false;
  std::map<std::string, RespostaSubstituta> rotas_;
  std::map<std::string, Atendente> vivas_;
  std::function<void(PedidoRecebido&)> ao_anotar_;
  std::vector<PedidoRecebido> log_;
};

// Sends `host` on the machine to the stand-in, trusting the test CA.
inline void mapear(so::simulado::Maquina& m, const std::string& host, const ServidorSubstituto& s) {
  auto r = so::simulado::servir_localmente(m, host, s.porta(), pasta_dos_certificados() + "/ca.pem");
  if (!r) throw std::runtime_error(r.error());
}

}  // namespace quelmo::teste
