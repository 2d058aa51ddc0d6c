/*
 * Measures which programs use the network by running a kernel tracing session for five seconds and
 * adding up the bytes per process. A flag shared by the run admits one measurement at a time. The
 * session is started, its provider enabled and the counters armed before a second thread begins to
 * consume events; stopping the session lets that thread finish, and only then is the table taken.
 * The totals are grouped by program name, turned into Mb/s and handed to the function that picks
 * the rows and the sentence.
 */
#include "rede/quem_usa.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>

#include "acesso/consumidores_de_rastreamento.hpp"
#include "base/textos.hpp"
#include "so/informacao.hpp"
#include "so/plataforma.hpp"
#include "so/rastreamento.hpp"
#include "so/relogio.hpp"

namespace quelmo::rede {

namespace {

struct BandeiraDaMedicao {
  std::atomic<bool> medindo{false};
};

// The flag lives with the platform object rather than in a static, so it belongs to the current
// run.
std::atomic<bool>& bandeira() {
  return so::plataforma().pertences.obter<BandeiraDaMedicao>([] { return std::make_shared<BandeiraDaMedicao>(); }).medindo;
}

using namespace std::chrono_literals;

constexpr so::Guid PROVEDOR_KERNEL_NETWORK = *so::guid_de("7dd42a49-5329-4832-8dfd-43d979153a88");
constexpr std::uint8_t NIVEL_INFORMACAO = 4;
constexpr std::uint64_t PALAVRAS_IPV4_E_IPV6 = 0x30;
// Must equal the sleep in the measurement and the `segundos` of the reply, or the rates are scaled
// wrongly.
constexpr double SEGUNDOS = 5.0;
constexpr double MINIMO_MBPS = 0.05;
constexpr std::size_t MAXIMO_DE_LINHAS = 8;

// 6'250'000 bytes over the 5 seconds are 10 Mb/s.
double mbps(std::uint64_t bytes) { return static_cast<double>(bytes) * 8.0 / SEGUNDOS / 1'000'000.0; }

// Clears the flag on every way out of the measurement.
struct SoltarMedicao {
  explicit SoltarMedicao(std::atomic<bool>& b) : bandeira(b) {}
  ~SoltarMedicao() { bandeira.store(false, std::memory_order_release); }
  std::atomic<bool>& bandeira;
};

}  // namespace

bool MedindoRede::load() const { return bandeira().load(std::memory_order_acquire); }

std::string formatar_mbps(double v) {
  std::string t = fmt::format("{:.1f}", v);
  std::replace(t.begin(), t.end(), '.', ',');
  return t;
}

RespostaQuemUsa montar_quem_usa(std::vector<ProgramaNaRede> linhas) {
  RespostaQuemUsa r;
  // The floor applies to both directions together: 0.03 up plus 0.03 down stays, 0.02 plus 0.02
  // goes.
  std::erase_if(linhas, [](const ProgramaNaRede& p) { return p.envio_mbps + p.recebe_mbps < MINIMO_MBPS; });
  // Stable, so programs with equal totals keep the order they came in.
  std::stable_sort(linhas.begin(), linhas.end(), [](const ProgramaNaRede& a, const ProgramaNaRede& b) {
    return a.envio_mbps + a.recebe_mbps > b.envio_mbps + b.recebe_mbps;
  });
  if (linhas.size() > MAXIMO_DE_LINHAS) linhas.resize(MAXIMO_DE_LINHAS);
  r.programas = std::move(linhas);
  if (r.programas.empty()) {
    r.frase = "Nada está usando a internet agora: se o ping está ruim, o problema não é um programa deste PC.";
    return r;
  }
  const auto& p = r.programas.front();
  // Upload is judged first and needs less to matter. 3 up and 2 down gives the upload sentence; 3
  // up and 20 down goes on to the download one, because sending is not the larger side.
  if (p.envio_mbps >= 1.0 && p.envio_mbps >= p.recebe_mbps)
    r.frase = "O " + p.programa + " está enviando " + formatar_mbps(p.envio_mbps) +
              " Mb/s: envio enche a fila do modem e é o que mais sobe o ping. Pause ele durante o jogo.";
  else if (p.recebe_mbps >= 5.0)
    r.frase = "O " + p.programa + " está baixando " + formatar_mbps(p.recebe_mbps) +
              " Mb/s: com a linha cheia, o ping pode subir.";
  else
    r.frase = "Quem mais usa é o " + p.programa + ", com " + formatar_mbps(p.envio_mbps + p.recebe_mbps) +
              " Mb/s: pouco para pesar no jogo.";
  return r;
}

void parar_sessao_de_rede() { (void)so::rastreamento().parar_sessao(acesso::SESSAO_DE_REDE); }

Resultado<RespostaQuemUsa> medir_quem_usa() {
  std::atomic<bool>& medindo = bandeira();
  // The exchange tests and sets in one step, so two callers cannot both get in. The refused one
  // returns before the guard below exists and so leaves the other's flag set.
  if (medindo.exchange(true, std::memory_order_acq_rel))
    return std::unexpected(std::string("Já estou medindo a rede: espere terminar."));
  std::optional<acesso::BytesPorProcesso> tabela;
  {
    SoltarMedicao soltar(medindo);
    // A session can outlive the process that started it, so one left under this name is stopped
    // before a new one starts.
    parar_sessao_de_rede();
    if (auto r = so::rastreamento().iniciar_sessao(acesso::SESSAO_DE_REDE, so::PropriedadesDaSessao{}); !r) {
      if (r.error() == so::ERRO_JA_EXISTE)
        return std::unexpected(std::string("Uma medição de rede anterior ficou presa: reinicie o PC e tente de novo."));
      if (r.error() == so::ERRO_ACESSO_NEGADO)
        return std::unexpected(std::string("Para ver quem usa a internet, abra o QUELMO como administrador."));
      return std::unexpected(fmt::format("O Windows não deixou medir a rede (código {}).", r.error()));
    }
    if (auto r = so::rastreamento().habilitar_provedor(acesso::SESSAO_DE_REDE, PROVEDOR_KERNEL_NETWORK, NIVEL_INFORMACAO,
                                                       PALAVRAS_IPV4_E_IPV6);
        !r) {
      parar_sessao_de_rede();
      return std::unexpected(fmt::format("O Windows não deixou escutar a rede (código {}).", r.error()));
    }
    // Armed before the reader starts, so that the events it delivers find a table to be counted
    // in.
    acesso::armar_bytes_por_processo();
    so::ResultadoDoSo<void> leitura;
    // Consuming blocks until the session ends, hence a thread of its own. An exception must not
    // leave it, as that would end the process.
    std::thread leitor(so::na_plataforma_atual([&leitura] {
      try {
        leitura = acesso::consumir_sessao_de_rede();
      } catch (...) {
        // What was counted so far still stands.
      }
    }));
    so::relogio().dormir(5s);
    // Stop first, then join: the reader returns because the session ended. `leitura` and the table
    // are read only after the join, when nothing else writes them.
    parar_sessao_de_rede();
    leitor.join();
    tabela = acesso::tirar_bytes_por_processo();
    if (!leitura)
      return std::unexpected(fmt::format("Não consegui ler os eventos de rede (código {}).", leitura.error()));
  }
  // The names are looked up after the measurement, so a program that closed in the meantime
  // appears by its process number.
  std::unordered_map<std::uint32_t, std::string> nomes;
  if (auto lista = so::informacao().processos())
    for (const auto& p : *lista) nomes.emplace(p.pid, base::utf8_com_substituicao(p.nome));
  std::vector<ProgramaNaRede> linhas;
  std::map<std::string, std::size_t> onde;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> totais;
  if (tabela)
    for (const auto& [pid, bytes] : *tabela) {
      std::string nome;
      if (auto it = nomes.find(pid); it != nomes.end()) nome = it->second;
      else nome = pid == 4 ? "Windows (sistema)" : "processo " + std::to_string(pid);
      // Processes of the same name share one row, such as the several of a browser. `onde` maps
      // the name to its index, and `linhas` and `totais` must grow together for that index to fit
      // both.
      auto [it, novo] = onde.emplace(nome, linhas.size());
      if (novo) {
        linhas.push_back({nome, 0, 0});
        totais.emplace_back(0, 0);
      }
      totais[it->second].first += bytes.enviados;
      totais[it->second].second += bytes.recebidos;
    }
  // Converted only once all bytes of a name have been added.
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    linhas[i].envio_mbps = mbps(totais[i].first);
    linhas[i].recebe_mbps = mbps(totais[i].second);
  }
  return montar_quem_usa(std::move(linhas));
}

}  // namespace quelmo::rede
