#include "medicao/resumo_de_captura.hpp"
#include "base/json_opcional.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "acesso/brancos.hpp"
#include "medicao/estatistica.hpp"

namespace quelmo::medicao {

namespace {



// The id counted most often; among equals the lowest (the text met first). None when all are 0.
std::optional<IdDeTexto> mais_frequente(const std::vector<std::uint64_t>& contagem) {
  std::optional<IdDeTexto> melhor;
  for (IdDeTexto i = 0; i < contagem.size(); ++i)
    if (contagem[i] > 0 && (!melhor || contagem[i] > contagem[*melhor])) melhor = i;
  return melhor;
}

std::optional<IdDeTexto> id_da_cadeia_principal(const CapturaDoPresentMon& c) {
  std::vector<std::uint64_t> contagem(c.textos.size(), 0);
  for (std::size_t i = 0; i < c.linhas.size(); ++i) ++contagem[c.linhas.SwapChainAddress(i)];
  return mais_frequente(contagem);
}

ApiGrafica api_do_runtime(std::string_view runtime) {
  const std::string_view t = acesso::aparar_brancos(runtime);
  if (t == "DXGI") return ApiGrafica::DirectX;
  if (t == "D3D9") return ApiGrafica::DirectX9;
  if (t == "Other") return ApiGrafica::Outra;
  return ApiGrafica::Desconhecida;
}

struct Media {
  double soma = 0;
  std::uint64_t n = 0;
  std::optional<double> valor() const {
    if (n == 0) return std::nullopt;
    return soma / static_cast<double>(n);
  }
};

// What one walk over the main chain's rows gathers.
struct CadeiaLida {
  std::uint64_t quadros_do_jogo = 0;
  std::uint64_t quadros_gerados = 0;
  std::uint64_t quadros_descartados = 0;
  std::uint64_t exibidos = 0;
  std::vector<std::uint64_t> modos, runtimes;  // game frames by text id
  std::vector<bool> e_gerador;
  Media cpu, gpu, ate_a_tela;
  std::vector<std::size_t> longos;  // game frames over the stutter floor, in row order: the stutters are among them
};

// Out of line so that its counters and sums stay in registers (see somar_em_ordem). `tempos` gets the
// game frames' times in row order.
[[gnu::noinline]] CadeiaLida percorrer_a_cadeia(const CapturaDoPresentMon& captura, IdDeTexto principal,
                                                std::vector<double>& tempos) {
  CadeiaLida c;
  using L = LinhasDoPresentMon;
  const auto& linhas = captura.linhas;
  const L::Colunas col = linhas.colunas();
  tempos.reserve(linhas.size());
  c.modos.assign(captura.textos.size(), 0);
  c.runtimes.assign(captura.textos.size(), 0);
  c.e_gerador.assign(captura.textos.size(), false);
  std::uint64_t do_jogo = 0, gerados = 0, descartados = 0, exibidos = 0;
  double cpu = 0, gpu = 0, tela = 0;
  std::uint64_t com_cpu = 0, com_gpu = 0, com_tela = 0;
  // A mode and a runtime last for long runs of rows: a run is counted here and added when it ends.
  IdDeTexto modo_da_vez = TEXTO_VAZIO, runtime_da_vez = TEXTO_VAZIO;
  std::uint64_t no_modo = 0, no_runtime = 0;
  for (std::size_t i = 0, n = linhas.size(); i < n; ++i) {
    if (col.SwapChainAddress[i] != principal) continue;
    const bool exibido = !L::ausente(col.DisplayedTime[i]);
    exibidos += exibido;
    const std::uint32_t tipo = col.FrameType[i];
    if (tipo != L::TIPO_DO_JOGO) {
      if (tipo >= L::TIPO_GERADO) {
        ++gerados;
        c.e_gerador[tipo - L::TIPO_GERADO] = true;
      }
      continue;
    }
    ++do_jogo;
    descartados += !exibido;
    if (const double t = col.FrameTime[i]; !L::ausente(t)) {
      tempos.push_back(t);
      if (t > PISO_DO_ENGASGO_MS) c.longos.push_back(i);
    }
    if (const IdDeTexto m = col.PresentMode[i]; m != modo_da_vez) {
      c.modos[modo_da_vez] += std::exchange(no_modo, 0);
      modo_da_vez = m;
    }
    ++no_modo;
    if (const IdDeTexto m = col.PresentRuntime[i]; m != runtime_da_vez) {
      c.runtimes[runtime_da_vez] += std::exchange(no_runtime, 0);
      runtime_da_vez = m;
    }
    ++no_runtime;
    if (const double x = col.CPUBusy[i]; !L::ausente(x)) {
      cpu += x;
      ++com_cpu;
    }
    if (const double x = col.GPUBusy[i]; !L::ausente(x)) {
      gpu += x;
      ++com_gpu;
    }
    if (const double x = col.DisplayLatency[i]; !L::ausente(x)) {
      tela += x;
      ++com_tela;
    }
  }
  c.modos[modo_da_vez] += no_modo;
  c.runtimes[runtime_da_vez] += no_runtime;
  c.quadros_do_jogo = do_jogo;
  c.quadros_gerados = gerados;
  c.quadros_descartados = descartados;
  c.exibidos = exibidos;
  c.cpu = {cpu, com_cpu};
  c.gpu = {gpu, com_gpu};
  c.ate_a_tela = {tela, com_tela};
  return c;
}

// 1000 / mean of the k longest, summed from the longest down.
double low_dos_ordenados(std::span<const double> ordenados, std::size_t k) {
  double soma = 0;
  for (std::size_t i = 0; i < k; ++i) soma += ordenados[ordenados.size() - 1 - i];
  return 1000 / (soma / static_cast<double>(k));
}

}  // namespace

std::string_view nome_do_modo(ModoDeApresentacao m) { return json::nome_da_variante(m); }
std::string_view nome_da_api(ApiGrafica a) { return json::nome_da_variante(a); }
std::string_view nome_do_gargalo(Gargalo g) { return json::nome_da_variante(g); }

std::optional<std::string> cadeia_principal(const CapturaDoPresentMon& captura) {
  const auto id = id_da_cadeia_principal(captura);
  if (!id) return std::nullopt;
  return captura.texto(*id);
}

std::vector<QuadroDoJogo> quadros_da_cadeia_principal(const CapturaDoPresentMon& captura) {
  std::vector<std::uint64_t> contagem(captura.textos.size(), 0);
  const auto& linhas = captura.linhas;
  for (std::size_t i = 0; i < linhas.size(); ++i)
    if (linhas.e_do_jogo(i)) ++contagem[linhas.SwapChainAddress(i)];
  const auto cadeia = mais_frequente(contagem);
  std::vector<QuadroDoJogo> quadros;
  if (!cadeia) return quadros;
  quadros.reserve(contagem[*cadeia]);
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    if (linhas.SwapChainAddress(i) != *cadeia || !linhas.e_do_jogo(i)) continue;
    const auto qpc = linhas.CPUStartQPC(i);
    const auto tempo = linhas.FrameTime(i);
    if (qpc && tempo) quadros.push_back({linhas.CPUBusy(i), linhas.GPUBusy(i), *qpc, *tempo});
  }
  std::stable_sort(quadros.begin(), quadros.end(),
                   [](const QuadroDoJogo& a, const QuadroDoJogo& b) { return a.inicio_qpc < b.inicio_qpc; });
  return quadros;
}

ModoDeApresentacao classificar_modo_de_apresentacao(std::string_view modo) {
  if (modo.starts_with("Hardware") && modo.find("Flip") != std::string_view::npos) return ModoDeApresentacao::Direta;
  if (modo == "Composed: Flip") return ModoDeApresentacao::Composta;
  if (modo.starts_with("Composed: Copy")) return ModoDeApresentacao::Copiada;
  return ModoDeApresentacao::Desconhecida;
}

std::vector<double> tempos_da_cadeia_principal(const CapturaDoPresentMon& captura) {
  std::vector<double> tempos;
  const auto cadeia = id_da_cadeia_principal(captura);
  if (!cadeia) return tempos;
  const auto& linhas = captura.linhas;
  tempos.reserve(linhas.size());
  for (std::size_t i = 0; i < linhas.size(); ++i)
    if (linhas.SwapChainAddress(i) == *cadeia && linhas.e_do_jogo(i))
      if (const auto t = linhas.FrameTime(i)) tempos.push_back(*t);
  return tempos;
}

Resultado<Resumo> resumir_presentmon(const CapturaDoPresentMon& captura) {
  std::vector<double> tempos, ordenados;
  return resumir_presentmon(captura, tempos, ordenados);
}

Resultado<Resumo> resumir_presentmon(const CapturaDoPresentMon& captura, std::vector<double>& tempos,
                                     std::vector<double>& ordenados) {
  tempos.clear();
  ordenados.clear();
  const auto cadeia = id_da_cadeia_principal(captura);
  if (!cadeia) return falha("nenhum quadro capturado: o jogo estava minimizado, pausado ou fechado");

  Resumo r;
  const auto& linhas = captura.linhas;
  const CadeiaLida lida = percorrer_a_cadeia(captura, *cadeia, tempos);
  r.quadros_do_jogo = lida.quadros_do_jogo;
  r.quadros_gerados = lida.quadros_gerados;
  r.quadros_descartados = lida.quadros_descartados;
  std::vector<double> cliques;
  cliques.reserve(linhas.cliques().size());
  for (const auto& c : linhas.cliques()) cliques.push_back(c.valor);
  const std::size_t n = tempos.size();
  if (n < QUADROS_MINIMOS_DA_CAPTURA)
    return falha(fmt::format("só {} quadros do jogo capturados: pouco para medir. Meça com o jogo em partida, fora do menu.", n));

  // One sorted copy serves every order statistic below; the sums run in its order.
  ordenados.assign(tempos.begin(), tempos.end());
  ordenar_em_ordem_total(ordenados);
  const double soma = somar_em_ordem(ordenados);
  const double media = soma / static_cast<double>(n);
  const double quadrados = somar_quadrados_em_ordem(ordenados, media);
  r.quadro_medio_ms = media;
  r.quadro_desvio_ms = std::sqrt(quadrados / static_cast<double>(n));
  r.segundos = std::max(soma / 1000, 0.001);
  const double mediana = *percentil_dos_ordenados(ordenados, 50);
  r.quadro_p95_ms = *percentil_dos_ordenados(ordenados, 95);
  r.quadro_p99_ms = *percentil_dos_ordenados(ordenados, 99);
  r.fps_do_jogo_medio = 1000 / r.quadro_medio_ms;
  r.fps_do_jogo_mediana = 1000 / mediana;
  if (n >= 1000) r.low_1pct = low_dos_ordenados(ordenados, std::max<std::size_t>(1, n / 100));
  if (n >= 10000) r.low_01pct = low_dos_ordenados(ordenados, std::max<std::size_t>(1, n / 1000));

  const double limiar = std::max(2 * mediana, PISO_DO_ENGASGO_MS);
  const auto engasgos =
      static_cast<std::uint64_t>(ordenados.end() - std::upper_bound(ordenados.begin(), ordenados.end(), limiar));
  r.engasgos_por_minuto = static_cast<double>(engasgos) / (r.segundos / 60);
  for (const std::size_t i : lida.longos) {
    if (!(*linhas.FrameTime(i) > limiar)) continue;
    if (const auto qpc = linhas.CPUStartQPC(i)) r.instantes_de_engasgo.push_back(*qpc);
  }

  if (const auto modo = mais_frequente(lida.modos)) r.modo_de_apresentacao = captura.texto(*modo);
  r.apresentacao = classificar_modo_de_apresentacao(r.modo_de_apresentacao);
  if (const auto runtime = mais_frequente(lida.runtimes)) r.api = api_do_runtime(captura.texto(*runtime));

  r.cpu_ocupada_media_ms = lida.cpu.valor();
  r.gpu_ocupada_media_ms = lida.gpu.valor();
  r.ate_a_tela_media_ms = lida.ate_a_tela.valor();
  const double m = r.quadro_medio_ms;
  if (r.gpu_ocupada_media_ms && *r.gpu_ocupada_media_ms >= 0.9 * m) r.gargalo = Gargalo::Gpu;
  else if (r.cpu_ocupada_media_ms && *r.cpu_ocupada_media_ms >= 0.9 * m) r.gargalo = Gargalo::Cpu;
  else if (r.gpu_ocupada_media_ms && r.cpu_ocupada_media_ms) r.gargalo = Gargalo::Espera;
  else r.gargalo = Gargalo::NaoDeuParaSaber;

  for (IdDeTexto i = 0; i < lida.e_gerador.size(); ++i)
    if (lida.e_gerador[i]) r.geradores.push_back(captura.texto(i));
  std::sort(r.geradores.begin(), r.geradores.end());

  r.cliques_medidos = cliques.size();
  if (cliques.size() >= 10) r.clique_ate_a_tela_ms = calcular_percentil(cliques, 50);
  r.fps_exibido = static_cast<double>(lida.exibidos) / r.segundos;

  // Cells like "1e308" parse as finite numbers; their sums do not stay finite, and an infinity
  // must not reach the match history as a frame rate.
  const double figuras[] = {soma, quadrados, r.quadro_desvio_ms, r.fps_do_jogo_medio,
                            r.engasgos_por_minuto, r.fps_exibido};
  const auto finito = [](const std::optional<double>& x) { return !x || std::isfinite(*x); };
  if (!std::all_of(std::begin(figuras), std::end(figuras), [](double x) { return std::isfinite(x); }) ||
      !finito(r.cpu_ocupada_media_ms) || !finito(r.gpu_ocupada_media_ms) || !finito(r.ate_a_tela_media_ms) ||
      !finito(r.low_1pct) || !finito(r.low_01pct))
    return falha("a captura do PresentMon trouxe tempos fora de qualquer escala: não dá para medir");
  return r;
}

}  // namespace quelmo::medicao
