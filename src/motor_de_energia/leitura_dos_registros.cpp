#include "motor_de_energia/leitura_dos_registros.hpp"

#include <array>

namespace quelmo::motor_de_energia {
namespace {

// The names the writers use, so the two directions cannot drift apart.
template <class E, std::size_t N, class F>
std::array<std::string_view, N> lr_nomes(F&& nome) {
  std::array<std::string_view, N> r{};
  for (std::size_t i = 0; i < N; ++i) r[i] = nome(static_cast<E>(i));
  return r;
}

template <class E, std::size_t N>
Resultado<E> lr_enum(const json::Valor& v, const std::array<std::string_view, N>& nomes) {
  auto i = json::ler_indice_de_variante(v, nomes);
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<E>(*i);
}

Resultado<PapelDoCandidato> lr_papel(const json::Valor& v) {
  static const auto nomes = lr_nomes<PapelDoCandidato, 8>(nome_do_papel);
  return lr_enum<PapelDoCandidato>(v, nomes);
}

Resultado<MotivoDaMudanca> lr_motivo(const json::Valor& v) {
  static const auto nomes = lr_nomes<MotivoDaMudanca, 20>(nome_do_motivo);
  return lr_enum<MotivoDaMudanca>(v, nomes);
}

Resultado<MotivoDoIgnorado> lr_motivo_do_ignorado(const json::Valor& v) {
  static constexpr std::array<std::string_view, 3> nomes = {"NaoExiste", "ForaDaFaixa", "CpuNaoSuporta"};
  return lr_enum<MotivoDoIgnorado>(v, nomes);
}

}  // namespace

Resultado<Candidato> ler_candidato(std::string_view texto) { return json::ler_texto<Candidato>(texto); }

Resultado<ResultadoDoCandidato> ler_resultado_do_candidato(std::string_view texto) {
  return json::ler_texto<ResultadoDoCandidato>(texto);
}

Resultado<medicao::ResumoCpu> ler_resumo_cpu(const json::Valor& v) {
  json::LeitorDeObjeto l(v, "struct ResumoCpu");
  medicao::ResumoCpu r;
  r.amostras = l.campo<std::uint64_t>("amostras");
  r.amostras_descartadas = l.campo_ou<std::uint64_t>("amostras_descartadas", 0);
  r.clock_reportado_mhz = l.campo<double>("clock_reportado_mhz");
  r.clock_efetivo_mhz = l.campo<double>("clock_efetivo_mhz");
  r.uso_medio_pct = l.opcional<double>("uso_medio_pct");
  r.limite_medio_pct = l.opcional<double>("limite_medio_pct");
  r.tempo_limitado_pct = l.opcional<double>("tempo_limitado_pct");
  r.limite_termico = l.opcional<bool>("limite_termico");
  r.limite_eletrico = l.opcional<bool>("limite_eletrico");
  r.temperatura_max_c = l.opcional<double>("temperatura_max_c");
  r.temperatura_media_c = l.opcional<double>("temperatura_media_c");
  r.nucleos_acordados_medio = l.opcional<double>("nucleos_acordados_medio");
  r.nucleos_total = l.opcional<std::uint32_t>("nucleos_total");
  return l.concluir(std::move(r));
}

}  // namespace quelmo::motor_de_energia

namespace quelmo::json {

Resultado<motor_de_energia::Mudanca> Leitura<motor_de_energia::Mudanca>::ler(const Valor& v) {
  LeitorDeObjeto l(v, "struct Mudanca");
  motor_de_energia::Mudanca m;
  m.alias = l.campo<std::string>("alias");
  m.subgrupo = l.campo<std::string>("subgrupo");
  m.guid = l.campo<std::string>("guid");
  m.ac = l.opcional<std::uint32_t>("ac");
  m.dc = l.opcional<std::uint32_t>("dc");
  m.motivo = l.campo_com<motor_de_energia::MotivoDaMudanca>("motivo", motor_de_energia::lr_motivo);
  return l.concluir(std::move(m));
}

Resultado<motor_de_energia::Ignorado> Leitura<motor_de_energia::Ignorado>::ler(const Valor& v) {
  LeitorDeObjeto l(v, "struct Ignorado");
  motor_de_energia::Ignorado i;
  i.alias = l.campo<std::string>("alias");
  i.motivo = l.campo_com<motor_de_energia::MotivoDoIgnorado>("motivo", motor_de_energia::lr_motivo_do_ignorado);
  return l.concluir(std::move(i));
}

Resultado<motor_de_energia::Candidato> Leitura<motor_de_energia::Candidato>::ler(const Valor& v) {
  LeitorDeObjeto l(v, "struct Candidato");
  motor_de_energia::Candidato c;
  c.id = l.campo<std::string>("id");
  c.papel = l.campo_com<motor_de_energia::PapelDoCandidato>("papel", motor_de_energia::lr_papel);
  c.parametros = l.campo<motor_de_energia::Parametros>("parametros");
  c.mudancas = l.campo<std::vector<motor_de_energia::Mudanca>>("mudancas");
  c.ignorados = l.campo<std::vector<motor_de_energia::Ignorado>>("ignorados");
  return l.concluir(std::move(c));
}

Resultado<motor_de_energia::RespostaMedida> Leitura<motor_de_energia::RespostaMedida>::ler(const Valor& v) {
  LeitorDeObjeto l(v, "struct RespostaMedida");
  motor_de_energia::RespostaMedida r;
  r.ate_90_ms = l.campo<double>("ate_90_ms");
  r.primeira_fatia_pct = l.campo<double>("primeira_fatia_pct");
  r.sustentado = l.campo<double>("sustentado");
  r.dispersao_pct = l.campo<double>("dispersao_pct");
  r.rajadas = l.campo<std::uint64_t>("rajadas");
  return l.concluir(r);
}

Resultado<motor_de_energia::Quadros> Leitura<motor_de_energia::Quadros>::ler(const Valor& v) {
  LeitorDeObjeto l(v, "struct Quadros");
  motor_de_energia::Quadros q;
  q.fps = l.campo<double>("fps");
  q.low_1 = l.campo<double>("low_1");
  q.low_01 = l.campo<double>("low_01");
  q.p99_ms = l.campo<double>("p99_ms");
  return l.concluir(q);
}

Resultado<motor_de_energia::ResultadoDoCandidato> Leitura<motor_de_energia::ResultadoDoCandidato>::ler(const Valor& v) {
  LeitorDeObjeto l(v, "struct ResultadoDoCandidato");
  motor_de_energia::ResultadoDoCandidato r;
  r.candidato = l.campo<std::string>("candidato");
  r.resposta = l.opcional<motor_de_energia::RespostaMedida>("resposta");
  r.cpu = l.opcional_com<medicao::ResumoCpu>("cpu", motor_de_energia::ler_resumo_cpu);
  r.quadros = l.opcional<motor_de_energia::Quadros>("quadros");
  r.fps_repeticoes = l.campo<std::vector<double>>("fps_repeticoes");
  r.gpu_pct = l.opcional<double>("gpu_pct");
  r.uso_cpu_pct = l.opcional<double>("uso_cpu_pct");
  r.quadros_sinteticos = l.campo_ou<bool>("quadros_sinteticos", false);
  return l.concluir(std::move(r));
}

}  // namespace quelmo::json
