#include "frame_boost/rodada_de_geracao.hpp"

#include <nlohmann/json.hpp>
#include <array>
#include <cmath>

namespace quelmo::frame_boost {
namespace {

constexpr std::array<std::string_view, 6> NOMES_DAS_TECNOLOGIAS{"DlssFg", "FsrFg", "SmoothMotion",
                                                                "Afmf", "LosslessScaling", "QUELMO"};
constexpr std::array<std::string_view, 5> NOMES_DAS_BASES{"MedidoVezesMultiplicador", "MedidoDivididoPeloMultiplicador",
                                                          "IntervaloDoQuadro", "UmQuadroRetido", "SemGeracao"};
constexpr std::array<std::string_view, 2> NOMES_DOS_DESCONHECIDOS{"ExigeSensor", "GeradorSemQuadros"};
constexpr std::array<std::string_view, 3> NOMES_DAS_ORIGENS{"Medido", "Estimado", "Desconhecido"};

json::JsonOrdenado real_ou_nulo(const std::optional<double>& x) {
  return x ? json::JsonOrdenado(*x) : json::JsonOrdenado(nullptr);
}

}  // namespace

std::string_view nome_da_tecnologia(TecnologiaDeGeracao t) { return NOMES_DAS_TECNOLOGIAS[static_cast<std::size_t>(t)]; }

std::optional<TecnologiaDeGeracao> tecnologia_de_nome(std::string_view nome) {
  for (std::size_t i = 0; i < NOMES_DAS_TECNOLOGIAS.size(); ++i)
    if (NOMES_DAS_TECNOLOGIAS[i] == nome) return static_cast<TecnologiaDeGeracao>(i);
  return std::nullopt;
}

std::string_view nome_da_base(BaseDaEstimativa b) { return NOMES_DAS_BASES[static_cast<std::size_t>(b)]; }

std::string_view nome_do_motivo_desconhecido(MotivoDoDesconhecido m) {
  return NOMES_DOS_DESCONHECIDOS[static_cast<std::size_t>(m)];
}

double arredondar_casas(double x, int casas) {
  const double escala = std::pow(10.0, casas);
  return std::round(x * escala) / escala;
}

json::JsonOrdenado valor_para_json(const Valor& v) {
  json::JsonOrdenado j;
  j["origem"] = NOMES_DAS_ORIGENS[static_cast<std::size_t>(v.origem)];
  switch (v.origem) {
    case Valor::Origem::Medido: j["valor"] = v.valor; break;
    case Valor::Origem::Estimado:
      j["valor"] = v.valor;
      j["base"] = nome_da_base(v.base);
      break;
    case Valor::Origem::Desconhecido: j["motivo"] = nome_do_motivo_desconhecido(v.motivo); break;
  }
  return j;
}

json::JsonOrdenado ritmo_para_json(const Ritmo& r) {
  return json::JsonOrdenado{{"amostras", r.amostras},         {"media_ms", r.media_ms},
                            {"p95_ms", r.p95_ms},             {"p99_ms", r.p99_ms},
                            {"low_1pct_fps", r.low_1pct_fps}, {"low_01pct_fps", r.low_01pct_fps},
                            {"oscilacao_ms", r.oscilacao_ms}, {"picos_por_minuto", r.picos_por_minuto},
                            {"consistencia", r.consistencia}, {"confiavel", r.confiavel}};
}

json::JsonOrdenado rodada_para_json(const RodadaDeGeracao& r) {
  json::JsonOrdenado j;
  j["tecnologia"] = r.tecnologia ? json::JsonOrdenado(nome_da_tecnologia(*r.tecnologia)) : json::JsonOrdenado(nullptr);
  j["multiplicador"] = r.multiplicador;
  j["fps_renderizado"] = valor_para_json(r.fps_renderizado);
  j["fps_exibido"] = valor_para_json(r.fps_exibido);
  j["ritmo_renderizado"] = ritmo_para_json(r.ritmo_renderizado);
  j["ritmo_exibido"] = r.ritmo_exibido ? ritmo_para_json(*r.ritmo_exibido) : json::JsonOrdenado(nullptr);
  j["latencia"] = json::JsonOrdenado{{"renderizacao_ms", valor_para_json(r.latencia.renderizacao_ms)},
                                     {"acrescimo_da_geracao_ms", valor_para_json(r.latencia.acrescimo_da_geracao_ms)},
                                     {"jogo_ms", valor_para_json(r.latencia.jogo_ms)},
                                     {"tela_ms", valor_para_json(r.latencia.tela_ms)}};
  j["multiplicador_medido"] = real_ou_nulo(r.multiplicador_medido);
  json::JsonOrdenado amostra = json::JsonOrdenado::array();
  for (double x : r.amostra_ms) amostra.push_back(x);
  j["amostra_ms"] = std::move(amostra);
  j["segundos"] = r.segundos;
  return j;
}

}  // namespace quelmo::frame_boost

namespace quelmo::json {

using frame_boost::BaseDaEstimativa;
using frame_boost::MotivoDoDesconhecido;
using frame_boost::TecnologiaDeGeracao;

Resultado<TecnologiaDeGeracao> Leitura<TecnologiaDeGeracao>::ler(const Valor& v) {
  auto i = ler_indice_de_variante(v, frame_boost::NOMES_DAS_TECNOLOGIAS);
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<TecnologiaDeGeracao>(*i);
}

// Tagged by "origem", which may come anywhere among the keys; the variant's own fields are then required.
Resultado<frame_boost::Valor> Leitura<frame_boost::Valor>::ler(const Valor& v) {
  constexpr std::string_view ESPERADO = "internally tagged enum Valor";
  if (!v.e_objeto()) return v.erro_tipo(ESPERADO);
  auto tag = v.membro("origem");
  if (!tag) return v.erro("missing field `origem`");
  auto indice = ler_identificador_de_variante(*tag, frame_boost::NOMES_DAS_ORIGENS);
  if (!indice) return std::unexpected(std::move(indice.error()));
  frame_boost::Valor r;
  r.origem = static_cast<frame_boost::Valor::Origem>(*indice);
  const Valor c = v.como_conteudo();
  switch (r.origem) {
    case frame_boost::Valor::Origem::Medido: {
      LeitorDeObjeto l(c, "struct variant Valor::Medido");
      l.localizar("origem", LeitorDeObjeto::Presenca::Opcional);
      r.valor = l.campo<double>("valor");
      if (auto f = l.concluir(); !f) return std::unexpected(std::move(f.error()));
      break;
    }
    case frame_boost::Valor::Origem::Estimado: {
      LeitorDeObjeto l(c, "struct variant Valor::Estimado");
      l.localizar("origem", LeitorDeObjeto::Presenca::Opcional);
      r.valor = l.campo<double>("valor");
      r.base = l.campo_com<BaseDaEstimativa>("base", [](const Valor& b) -> Resultado<BaseDaEstimativa> {
        auto i = ler_indice_de_variante(b, frame_boost::NOMES_DAS_BASES);
        if (!i) return std::unexpected(std::move(i.error()));
        return static_cast<BaseDaEstimativa>(*i);
      });
      if (auto f = l.concluir(); !f) return std::unexpected(std::move(f.error()));
      break;
    }
    case frame_boost::Valor::Origem::Desconhecido: {
      LeitorDeObjeto l(c, "struct variant Valor::Desconhecido");
      l.localizar("origem", LeitorDeObjeto::Presenca::Opcional);
      r.motivo = l.campo_com<MotivoDoDesconhecido>("motivo", [](const Valor& m) -> Resultado<MotivoDoDesconhecido> {
        auto i = ler_indice_de_variante(m, frame_boost::NOMES_DOS_DESCONHECIDOS);
        if (!i) return std::unexpected(std::move(i.error()));
        return static_cast<MotivoDoDesconhecido>(*i);
      });
      if (auto f = l.concluir(); !f) return std::unexpected(std::move(f.error()));
      break;
    }
  }
  return r;
}

Resultado<frame_boost::Ritmo> Leitura<frame_boost::Ritmo>::ler(const Valor& v) {
  LeitorDeObjeto l(v, "struct Ritmo");
  frame_boost::Ritmo r;
  r.amostras = l.campo<std::uint64_t>("amostras");
  r.media_ms = l.campo<double>("media_ms");
  r.p95_ms = l.campo<double>("p95_ms");
  r.p99_ms = l.campo<double>("p99_ms");
  r.low_1pct_fps = l.campo<double>("low_1pct_fps");
  r.low_01pct_fps = l.campo<double>("low_01pct_fps");
  r.oscilacao_ms = l.campo<double>("oscilacao_ms");
  r.picos_por_minuto = l.campo<double>("picos_por_minuto");
  r.consistencia = l.campo<double>("consistencia");
  r.confiavel = l.campo<bool>("confiavel");
  return l.concluir(std::move(r));
}

Resultado<frame_boost::Latencia> Leitura<frame_boost::Latencia>::ler(const Valor& v) {
  LeitorDeObjeto l(v, "struct Latencia");
  frame_boost::Latencia r;
  r.renderizacao_ms = l.campo<frame_boost::Valor>("renderizacao_ms");
  r.acrescimo_da_geracao_ms = l.campo<frame_boost::Valor>("acrescimo_da_geracao_ms");
  r.jogo_ms = l.campo<frame_boost::Valor>("jogo_ms");
  r.tela_ms = l.campo<frame_boost::Valor>("tela_ms");
  return l.concluir(std::move(r));
}

Resultado<frame_boost::RodadaDeGeracao> Leitura<frame_boost::RodadaDeGeracao>::ler(const Valor& v) {
  LeitorDeObjeto l(v, "struct RodadaDeGeracao");
  frame_boost::RodadaDeGeracao r;
  r.tecnologia = l.campo<std::optional<TecnologiaDeGeracao>>("tecnologia");
  r.multiplicador = l.campo<std::uint8_t>("multiplicador");
  r.fps_renderizado = l.campo<frame_boost::Valor>("fps_renderizado");
  r.fps_exibido = l.campo<frame_boost::Valor>("fps_exibido");
  r.ritmo_renderizado = l.campo<frame_boost::Ritmo>("ritmo_renderizado");
  r.ritmo_exibido = l.campo<std::optional<frame_boost::Ritmo>>("ritmo_exibido");
  r.latencia = l.campo<frame_boost::Latencia>("latencia");
  r.multiplicador_medido = l.campo<std::optional<double>>("multiplicador_medido");
  r.amostra_ms = l.campo<std::vector<double>>("amostra_ms");
  r.segundos = l.campo<double>("segundos");
  return l.concluir(std::move(r));
}

}  // namespace quelmo::json
