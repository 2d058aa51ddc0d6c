/*
 * Measures memory on each call and folds the reading into per-hour records, held in one cached
 * window for the run. registrar_amostra_de_memoria drives it: it takes the sample, loads the
 * stored window the first time, merges through acrescentar_amostra and saves at intervals. The
 * cache's mutex covers load, merge and save, so the helpers it calls take no lock of their own.
 */
#include "partida/pressao_de_memoria.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

#include "base/textos.hpp"
#include "partida/arquivos_da_partida.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::partida {
namespace {

constexpr double GIB = 1024.0 * 1024.0 * 1024.0;
constexpr std::uint64_t INTERVALO_DE_GRAVACAO_S = 60;

struct CacheDaPressao {
  std::mutex trava;
  // Empty until the first sample of the run loads the file; from then on this copy is the current
  // one and the file is just written.
  std::optional<diagnostico::Janela> janela;
  std::uint64_t gravada_em = 0;
};

// The run's: read from its file once per run.
CacheDaPressao& cache() {
  return so::plataforma().pertences.obter<CacheDaPressao>([] { return std::make_shared<CacheDaPressao>(); });
}

double uma_casa(double x) { return std::round(x * 10.0) / 10.0; }

void gravar(const diagnostico::Janela& j) {
  // A torn file would be read back as an empty window: saved whole or not at all.
  (void)base::salvar_estado(diagnostico::obter_arquivo_de_pressao(), diagnostico::texto_da_janela(j));
}

// The stored window; a file that is there but not a window is set aside (once: it is gone after).
diagnostico::Janela carregar_janela() {
  const std::string caminho = diagnostico::obter_arquivo_de_pressao();
  const auto lido = base::ler_estado(caminho, diagnostico::LIMITE_DA_PRESSAO);
  diagnostico::Janela j;
  // Neither case moves a file aside; only content that was refused goes on to the step below.
  if (lido.tipo == base::LeituraDeEstado::Tipo::Ausente || lido.tipo == base::LeituraDeEstado::Tipo::FalhaDeLeitura) return j;
  if (lido.tipo == base::LeituraDeEstado::Tipo::Lido && diagnostico::ler_texto_da_janela(lido.texto, j)) return j;
  (void)base::por_de_lado_com_aviso(caminho, "pressao.json não é uma janela de pressão de memória", aviso_de_novo_no_lugar);
  return {};
}

}  // namespace

// The text stops at the hour and so serves as the key of an hour record: 21:00:00 and 21:59:59
// give the same string.
std::string hora_utc(std::uint64_t unix_s) {
  const base::DataHora d = base::data_hora_de(static_cast<std::int64_t>(unix_s) * 1'000'000'000, 0);
  return fmt::format("{:04}-{:02}-{:02}T{:02}", d.ano, d.mes, d.dia, d.hora);
}

void acrescentar_amostra(diagnostico::Janela& janela, const AmostraDeMemoria& a, std::uint64_t unix_s) {
  const std::string quando = hora_utc(unix_s);
  if (!janela.horas.empty() && janela.horas.back().quando == quando) {
    auto& h = janela.horas.back();
    ++h.amostras;
    if (a.apertado) ++h.amostras_apertadas;
    // piores belongs to the sample that set commit_max_gb, so both change together; an equal
    // reading keeps the earlier list.
    if (a.em_uso > h.commit_max_gb) {
      h.commit_max_gb = a.em_uso;
      h.piores = a.maiores;
    }
    h.disponivel_min_gb = std::min(h.disponivel_min_gb, a.disponivel);
    return;
  }
  janela.horas.push_back({quando, a.em_uso, a.disponivel, a.apertado ? 1u : 0u, 1u, a.maiores});
  if (janela.horas.size() > diagnostico::MAXIMO_DE_HORAS)
    janela.horas.erase(janela.horas.begin(),
                       janela.horas.end() - static_cast<std::ptrdiff_t>(diagnostico::MAXIMO_DE_HORAS));
}

std::vector<std::pair<std::string, double>> maiores_pela_memoria() {
  std::vector<std::pair<std::string, double>> r;
  auto lista = so::informacao().processos();
  if (!lista) return r;
  std::map<std::string, std::uint64_t> por_nome;
  for (const auto& p : *lista) por_nome[base::utf8_com_substituicao(p.nome)] += p.memoria_bytes;
  for (const auto& [n, b] : por_nome) r.emplace_back(n, static_cast<double>(b) / GIB);
  // Rounding waits until after the sort, so 1.24 still ranks above 1.21 though both end as 1.2.
  // Equal totals stay in the map's name order.
  std::stable_sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (r.size() > 3) r.resize(3);
  for (auto& p : r) p.second = uma_casa(p.second);
  return r;
}

void registrar_amostra_de_memoria() {
  const so::Memoria m = so::sistema().memoria();
  AmostraDeMemoria a;
  a.disponivel = static_cast<double>(m.disponivel_bytes) / GIB;
  // The byte counts are unsigned, so without the check a total below the available figure would
  // wrap to a huge value.
  a.em_uso = static_cast<double>(m.total_bytes >= m.disponivel_bytes ? m.total_bytes - m.disponivel_bytes : 0) / GIB;
  a.apertado = a.disponivel < LIMIAR_DE_MEMORIA_APERTADA_GB;
  // The process list is walked for tight samples alone, and before the lock is taken, so other
  // callers do not wait on it.
  if (a.apertado) a.maiores = maiores_pela_memoria();

  auto& c = cache();
  std::lock_guard g(c.trava);
  const std::uint64_t agora = base::agora_unix();
  if (!c.janela) {
    c.janela = carregar_janela();
    // Counting from the load delays the first save: loaded at 1000, the earliest is 1060.
    c.gravada_em = agora;
  }
  acrescentar_amostra(*c.janela, a, agora);
  // The first test keeps the unsigned subtraction from wrapping when the clock has been set back.
  if (agora >= c.gravada_em && agora - c.gravada_em >= INTERVALO_DE_GRAVACAO_S) {
    gravar(*c.janela);
    c.gravada_em = agora;
  }
}

}  // namespace quelmo::partida
