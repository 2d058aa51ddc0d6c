// Frame generation as the command channel sees it: what this PC and a game can use, one measured
// round of a game, and the judges that compare rounds and name the one to keep.
#include <chrono>
#include <nlohmann/json.hpp>

#include "acesso/sondas.hpp"
#include "base/textos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comandos/execucao.hpp"
#include "comandos/tarefas.hpp"
#include "frame_boost/comparacao_de_geracao.hpp"
#include "frame_boost/deteccao.hpp"
#include "frame_boost/geracao.hpp"
#include "frame_boost/medicao_de_geracao.hpp"
#include "gerador/processo_pelo_nome.hpp"
#include "hardware/sonda.hpp"
#include "monitor/comandos/registro.hpp"
#include "monitor/gargalo_rapido.hpp"

namespace quelmo::app {
namespace {

using json::JsonOrdenado;

frame_boost::PlacaDetectada placa_para_a_deteccao() {
  const auto p = hardware::listar_placas_de_video();
  static constexpr const char* FABRICANTES[] = {"Nvidia", "Amd", "Intel", "Desconhecido"};
  frame_boost::PlacaDetectada d;
  d.nome = p.nome;
  d.fabricante = FABRICANTES[static_cast<std::size_t>(p.fabricante)];
  d.arquitetura = p.familia;
  d.driver = p.driver;
  return d;
}

frame_boost::FontesDaDeteccao fontes_da_deteccao() {
  frame_boost::FontesDaDeteccao f;
  f.placa = placa_para_a_deteccao;
  f.monitores = [] { return acesso::listar_monitores(/*com_nomes=*/true); };
  f.achar_processo = [](std::string_view t) -> std::optional<std::string> {
    auto p = gerador::achar_processo_pelo_nome(t);
    if (!p) return std::nullopt;
    return std::move(p->nome);
  };
  return f;
}

frame_boost::FontesDaRodada fontes_da_rodada(const frame_boost::ConsultasDoGeradorProprio& gerador_proprio) {
  frame_boost::FontesDaRodada f;
  f.achar_processo = [](std::string_view t) -> std::optional<frame_boost::ProcessoDaRodada> {
    auto p = gerador::achar_processo_pelo_nome(t);
    if (!p) return std::nullopt;
    return frame_boost::ProcessoDaRodada{p->pid, base::minusculas(p->nome)};
  };
  f.pid_do_gerador_gerando = gerador_proprio.pid_gerando;
  f.amostrar_carga = [](std::uint64_t segundos) -> std::optional<frame_boost::GargaloDaRodada> {
    const auto a = monitor::sample_bottleneck(segundos);
    // The sampler names no failure of its own: a run without a single sample is one.
    if (a.samples == 0) return std::nullopt;
    return frame_boost::GargaloDaRodada{.limite = a.limite,
                                        .cpu_total = a.cpu_total,
                                        .cpu_max_core = a.cpu_max_core,
                                        .gpu_percent = a.gpu_percent,
                                        .vram_used_mb = a.vram_used_mb,
                                        .vram_total_mb = a.vram_total_mb};
  };
  return f;
}

Resultado<JsonOrdenado> framegen_detectar(ContextoDoComando& c) {
  auto processo = c.argumentos.ler<std::optional<std::string>>("processo");
  if (!processo) return std::unexpected(std::move(processo.error()));
  // The display names run a probe of up to 120 s; this limit only frees the page from a stuck worker.
  auto r = rodar_bloqueante("framegen_detectar", std::chrono::minutes(5),
                            [p = *processo] { return frame_boost::detectar_geracao(p, fontes_da_deteccao()); });
  if (!r) return falha(std::string(frame_boost::FALHA_AO_DETECTAR_A_GERACAO) + r.error());
  return json::escrever(*r);
}

// `processo` only picks a running process by part of its name; it reaches no command line or path.
Resultado<JsonOrdenado> framegen_medir(ContextoDoComando& c) {
  frame_boost::PedidoDeRodada p;
  auto processo = c.argumentos.ler<std::string>("processo");
  if (!processo) return std::unexpected(std::move(processo.error()));
  auto segundos = c.argumentos.ler<std::uint64_t>("segundos");
  if (!segundos) return std::unexpected(std::move(segundos.error()));
  auto tecnologia = c.argumentos.ler<std::optional<frame_boost::TecnologiaDeGeracao>>("tecnologia");
  if (!tecnologia) return std::unexpected(std::move(tecnologia.error()));
  auto multiplicador = c.argumentos.ler<std::uint8_t>("multiplicador");
  if (!multiplicador) return std::unexpected(std::move(multiplicador.error()));
  auto hz = c.argumentos.ler<std::uint32_t>("hz");
  if (!hz) return std::unexpected(std::move(hz.error()));
  p.processo = std::move(*processo);
  p.segundos = *segundos;
  p.tecnologia = *tecnologia;
  p.multiplicador = *multiplicador;
  p.hz = *hz;
  // The capture bounds itself; this limit only frees the page from a stuck worker.
  const so::Duracao limite = std::chrono::seconds(frame_boost::MAIS_SEGUNDOS_DA_RODADA + 120);
  const auto fontes = fontes_da_rodada(c.execucao.de<frame_boost::ConsultasDoGeradorProprio>());
  auto r = rodar_bloqueante("framegen_medir", limite, [p, fontes] { return frame_boost::medir_rodada_de_geracao(p, fontes); });
  if (!r) return falha(std::string(frame_boost::FALHA_AO_MEDIR_A_RODADA) + r.error());
  if (!*r) return std::unexpected(std::move(r->error()));
  return json::escrever(**r);
}

Resultado<JsonOrdenado> framegen_comparar(ContextoDoComando& c) {
  auto desligado = c.argumentos.ler<frame_boost::RodadaDeGeracao>("desligado");
  if (!desligado) return std::unexpected(std::move(desligado.error()));
  auto ligado = c.argumentos.ler<frame_boost::RodadaDeGeracao>("ligado");
  if (!ligado) return std::unexpected(std::move(ligado.error()));
  auto perfil = c.argumentos.ler<frame_boost::PerfilDeGeracao>("perfil");
  if (!perfil) return std::unexpected(std::move(perfil.error()));
  auto hz = c.argumentos.ler<std::uint32_t>("hz");
  if (!hz) return std::unexpected(std::move(hz.error()));
  auto artefatos =
      c.argumentos.ler<std::vector<std::pair<frame_boost::ArtefatoDeGeracao, frame_boost::IntensidadeDoArtefato>>>("artefatos");
  if (!artefatos) return std::unexpected(std::move(artefatos.error()));
  auto deriva = c.argumentos.ler<std::optional<double>>("derivaPct");
  if (!deriva) return std::unexpected(std::move(deriva.error()));

  const auto nota = frame_boost::avaliar_artefatos(*artefatos);
  const auto comparacao = frame_boost::comparar_rodadas_de_geracao(
      *desligado, *ligado, *perfil, *hz, nota ? std::optional(nota->nivel) : std::nullopt, *deriva);
  JsonOrdenado j;
  j["comparacao"] = json::escrever(comparacao);
  j["artefatos"] = json::escrever(nota);
  return j;
}

Resultado<JsonOrdenado> framegen_melhor(ContextoDoComando& c) {
  auto desligado = c.argumentos.ler<frame_boost::RodadaDeGeracao>("desligado");
  if (!desligado) return std::unexpected(std::move(desligado.error()));
  auto testadas = c.argumentos.ler<std::vector<frame_boost::RodadaDeGeracao>>("testadas");
  if (!testadas) return std::unexpected(std::move(testadas.error()));
  auto perfil = c.argumentos.ler<frame_boost::PerfilDeGeracao>("perfil");
  if (!perfil) return std::unexpected(std::move(perfil.error()));
  auto hz = c.argumentos.ler<std::uint32_t>("hz");
  if (!hz) return std::unexpected(std::move(hz.error()));
  const auto i = frame_boost::escolher_melhor_rodada(*desligado, *testadas, *perfil, *hz);
  return i ? JsonOrdenado(*i) : JsonOrdenado(nullptr);
}

}  // namespace

void registrar_comandos_de_framegen(TabelaDeComandos& t) {
  QUELMO_TRATADORES(t, framegen_detectar, framegen_medir, framegen_comparar, framegen_melhor);
}

}  // namespace quelmo::app
