/*
 * Measures a single round of an A/B proof, converts proof records to and from JSON, and composes
 * the text a player can share. A round is captured with PresentMon or, failing that, through ETW,
 * and both paths end in a Rodada that records which channel supplied it. The share text is built
 * from a finished ResultadoDaProva, whose means, margins and differences are taken as given. Names
 * from outside pass through texto_de_fora_para_compartilhar before they enter that text.
 */
#include "turbo/resultado_da_prova.hpp"

#include <fmt/format.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "acesso/registro.hpp"
#include "base/textos.hpp"
#include "jogos/configuracoes_gta.hpp"
#include "jogos/titulo_do_jogo.hpp"
#include "medicao/captura.hpp"
#include "medicao/sessao_de_quadros.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::turbo {
namespace {

using J = json::JsonOrdenado;
namespace rep = medicao::repeticoes;

}  // namespace

Resultado<GeracaoVista> ler_geracao_da_rodada(const json::Valor& v) {
  if (!v.e_texto()) return v.erro_tipo("a string");
  // get_ref throws on a value that is not a string, so the type check above has to come first.
  auto g = frame_boost::geracao_de_nome(v.json().get_ref<const std::string&>());
  // An unknown name is an error, not a default, so it cannot pass for a generation that was never
  // seen.
  if (!g) return std::unexpected(std::string("unknown variant of `geracao`"));
  return *g;
}
json::JsonOrdenado escrever_geracao_da_rodada(const GeracaoVista& g) { return J(std::string(frame_boost::nome_da_geracao(g))); }

std::string resultado_da_prova_no_arquivo(const ResultadoDaProva& r) { return json::escrever_json_indentado(json::escrever(r)); }

Resultado<ResultadoDaProva> ler_resultado_da_prova(std::string_view texto) { return json::ler_texto<ResultadoDaProva>(texto); }

json::JsonOrdenado resultado_da_prova_para_a_pagina(const ResultadoDaProva& r) {
  auto j = json::escrever(r);
  // The title is added to this form alone; the file form is written without it.
  j["titulo"] = jogos::titulo_do_jogo(r.jogo);
  return j;
}

// configuracao_do_jogo stays empty here and in rodada_do_canal_antigo; medir_rodada_da_prova fills
// it in afterwards.
Rodada rodada_do_presentmon(LadoDaRodada lado, const medicao::Resumo& resumo, GeracaoVista geracao) {
  Rodada r;
  r.lado = lado;
  r.fps_do_jogo = resumo.fps_do_jogo_medio;
  r.low_1pct = resumo.low_1pct;
  r.fps_exibido = resumo.fps_exibido;
  r.quadros = resumo.quadros_do_jogo;
  r.geracao = geracao;
  r.pelo_presentmon = true;
  return r;
}

Rodada rodada_do_canal_antigo(LadoDaRodada lado, const medicao::ResumoDeQuadros& quadros, std::uint64_t segundos,
                              GeracaoVista geracao) {
  Rodada r;
  r.lado = lado;
  // The rate is frames over the requested length: 7200 frames in 60 s give 120. A length of zero
  // gives 0 instead of a division by zero.
  r.fps_do_jogo = segundos ? static_cast<double>(quadros.quadros) / static_cast<double>(segundos) : 0;
  r.quadros = quadros.quadros;
  // Below 1000 frame times the 1% low is a handful of frames: left out.
  if (quadros.confiavel) r.low_1pct = quadros.low_1pct;
  r.geracao = geracao;
  r.pelo_presentmon = false;
  return r;
}

Resultado<Rodada> medir_rodada_da_prova(std::uint32_t pid, std::string_view executavel, LadoDaRodada lado,
                                        std::uint64_t segundos, const frame_boost::ConsultasDoGeradorProprio& gerador_proprio) {
  // Taken before the capture, so it describes the settings the round started with.
  const auto impressao = jogos::calcular_impressao_da_config_do_jogo(executavel);
  auto captura = medicao::medir_com_presentmon(pid, std::string(executavel), static_cast<std::uint32_t>(segundos));
  Rodada r;
  if (captura) {
    r = rodada_do_presentmon(lado, captura->resumo, frame_boost::geracao_em_uso(captura->resumo, gerador_proprio));
  } else {
    // The error text comes from outside this function, so its control characters are escaped
    // before they reach the log.
    base::anotar_no_log(base::NivelDoLog::Warn,
                        base::escapar_controles("prova alternada: PresentMon não mediu (" + captura.error() + "); canal antigo"));
    // This is a second capture of the full length, not a reuse of the first. If it fails too, its
    // error is the one returned and PresentMon's is found only in the log.
    auto quadros = medicao::medir_quadros_etw(pid, std::string(executavel), segundos);
    if (!quadros) return std::unexpected(quadros.error());
    // There is no PresentMon summary on this path, so the generation is judged from the
    // gerador_proprio queries alone.
    r = rodada_do_canal_antigo(lado, *quadros, segundos, frame_boost::geracao_em_uso(std::nullopt, gerador_proprio));
  }
  r.configuracao_do_jogo = impressao;
  return r;
}

namespace {

// Replaces every period, so it is meant for formatted numbers and not for names or sentences.
std::string com_virgula(std::string t) {
  for (char& c : t)
    if (c == '.') c = ',';
  return t;
}

// Rounded up, with a hair of slack so 1.3 stays 1.3 after its trip through binary.
double para_cima(double x, double passo) { return std::ceil(x / passo - 1e-9) * passo; }

// Matches part of the name in any case and tries "fivem" first, so a process name containing both
// words is shown as FiveM. Other names lose their ".exe", even a doubled one.
std::string nome_do_jogo_no_texto(std::string_view jogo) {
  const std::string baixo = base::minusculas(jogo);
  if (baixo.find("fivem") != std::string::npos) return "FiveM";
  if (baixo.find("gta5") != std::string::npos) return "GTA V";
  std::string j(jogo);
  while (j.ends_with(".exe")) j.resize(j.size() - 4);
  while (j.ends_with(".EXE")) j.resize(j.size() - 4);
  return texto_de_fora_para_compartilhar(j);
}

// False for an absent difference, for one that is not Real and for a real loss.
bool real_acima_de_zero(const std::optional<rep::Diferenca>& d) {
  if (!d) return false;
  const auto* r = std::get_if<rep::Diferenca::Real>(&d->valor);
  return r && r->delta > 0;
}

// Trimming comes first so that leading blanks do not use up the 200 code points.
std::string aparado(const std::string& t) { return texto_de_fora_para_compartilhar(base::aparar_ascii(t)); }

}  // namespace

std::string data_da_prova(std::uint64_t quando) {
  // Seconds become nanoseconds in a signed 64-bit value, so anything above 9223372036 would
  // overflow.
  if (quando > static_cast<std::uint64_t>(INT64_MAX / 1'000'000'000)) return "";
  const std::int64_t utc_ns = static_cast<std::int64_t>(quando) * 1'000'000'000;
  // The offset is asked for the proof's own instant, not for now, so daylight saving follows the
  // day of the proof.
  const base::DataHora d = base::data_hora_de(utc_ns, so::relogio().deslocamento_local_s(utc_ns));
  return fmt::format("{:02}/{:02}/{:04}", d.dia, d.mes, d.ano);
}

// The registry text is returned as stored; montar_veredito_da_prova trims and filters it.
std::optional<std::string> nome_do_processador_da_prova() {
  auto v = acesso::ler_valor_do_registro("HKLM", R"(HARDWARE\DESCRIPTION\System\CentralProcessor\0)", "ProcessorNameString");
  if (!v || v->kind != mudancas::TipoDeValorAnterior::Text) return std::nullopt;
  return v->texto;
}

std::string texto_de_fora_para_compartilhar(std::string_view t) {
  // The text is pasted anywhere: no control character may reorder or break its lines.
  const std::string valido = base::utf8_com_substituicao(t);
  std::string r;
  for (std::size_t i = 0; i < valido.size(); ++i) {
    const auto c = static_cast<unsigned char>(valido[i]);
    // Tabs and line breaks go as well and leave no space behind: "a\nb" becomes "ab".
    if (c < 0x20 || c == 0x7f) continue;
    // U+0080 to U+009F are encoded as C2 followed by 80 to 9F, so both bytes are skipped. From C2
    // A0 upwards they are ordinary characters and stay.
    if (c == 0xc2 && i + 1 < valido.size() && static_cast<unsigned char>(valido[i + 1]) < 0xa0) {
      ++i;
      continue;
    }
    // E2 80 A8 and E2 80 A9 are the Unicode line and paragraph separators, which could break a
    // line; the loop's own increment skips the third byte.
    if (c == 0xe2 && i + 2 < valido.size() && static_cast<unsigned char>(valido[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(valido[i + 2]) == 0xa8 || static_cast<unsigned char>(valido[i + 2]) == 0xa9)) {
      i += 2;
      continue;
    }
    r += static_cast<char>(c);
  }
  // Cut after the filtering, so dropped characters do not count, and by code point, so no
  // character is split.
  return base::cortar_em_pontos_de_codigo(r, 200);
}

std::string lado_para_compartilhar(const rep::Resumo& r) {
  std::string t = fmt::format("{:.0f}", r.media);
  if (r.margem) {
    const double m = *r.margem;
    // Rounding up never understates the margin: a mean of 139.6 with margin 2.1 gives "140 ± 3",
    // and a margin of 0.31 gives "0,4". The choice of format looks at the unrounded value, so 0.95
    // is shown as "1,0".
    t += " ± " + (m < 1 ? fmt::format("{:.1f}", para_cima(m, 0.1)) : fmt::format("{:.0f}", para_cima(m, 1)));
  }
  return com_virgula(t);
}

TextoOuMotivo montar_veredito_da_prova(const std::optional<ResultadoDaProva>& r, const RotulosDoVeredito& rotulos,
                                       const std::optional<std::string>& processador,
                                       const std::optional<std::string>& placa, std::string_view data) {
  if (!r) return std::unexpected(0);
  if (r->desfecho == DesfechoDaProva::SemComparacaoJusta) return std::unexpected(1);
  // The sentences below speak of the margin of error, so both FPS sides must have one. A missing
  // margin on the 1% low only drops that line.
  if (!r->fps_sem || !r->fps_com || !r->fps_sem->margem || !r->fps_com->margem) return std::unexpected(2);
  std::vector<std::string> linhas;
  linhas.push_back("QUELMO · prova no jogo — " + nome_do_jogo_no_texto(r->jogo));
  linhas.push_back(rotulos.sem + " × " + rotulos.com + ", " + std::to_string(r->rodadas.size()) + " rodadas de " +
                   std::to_string(r->segundos_por_rodada) + " s alternadas com o jogo aberto.");
  std::string fps = "FPS do jogo: " + lado_para_compartilhar(*r->fps_sem) + " → " + lado_para_compartilhar(*r->fps_com);
  if (r->diferenca_fps)
    if (const auto* real = std::get_if<rep::Diferenca::Real>(&r->diferenca_fps->valor); real && real->pct)
      fps += " (" + std::string(*real->pct >= 0 ? "+" : "") + com_virgula(fmt::format("{:.1f}", *real->pct)) + "%)";
  linhas.push_back(std::move(fps));
  if (r->low_sem && r->low_com && r->low_sem->margem && r->low_com->margem)
    linhas.push_back("1% piores quadros: " + lado_para_compartilhar(*r->low_sem) + " → " + lado_para_compartilhar(*r->low_com));
  std::string frase;
  switch (r->desfecho) {
    case DesfechoDaProva::Ganhou: {
      const bool fps_real = real_acima_de_zero(r->diferenca_fps);
      if (fps_real && real_acima_de_zero(r->diferenca_low))
        frase = "ganho no FPS e no 1% piores, além da margem de erro (intervalos de 95% sem sobreposição).";
      else if (fps_real)
        frase = "ganho no FPS, além da margem de erro (intervalos de 95% sem sobreposição); o 1% piores ficou dentro da margem.";
      else
        frase = "ganho no 1% piores quadros, além da margem de erro (intervalos de 95% sem sobreposição); o FPS médio ficou "
                "dentro da margem.";
      break;
    }
    // The presence of falha_ao_desfazer decides, even if its text is empty.
    case DesfechoDaProva::Piorou: frase = r->falha_ao_desfazer ? rotulos.piorou_sem_desfazer : rotulos.piorou_desfeito; break;
    case DesfechoDaProva::Indistinguivel: frase = "a diferença ficou dentro da margem de erro: não dá para dizer que mudou."; break;
    // Already turned away above; the case keeps the switch complete.
    case DesfechoDaProva::SemComparacaoJusta: break;
  }
  linhas.push_back("Resultado: " + frase);
  std::vector<std::string> nomes;
  if (processador && !aparado(*processador).empty()) nomes.push_back(aparado(*processador));
  if (placa && !aparado(*placa).empty()) nomes.push_back(aparado(*placa));
  // Names that are empty after cleaning are left out, and with none left the line is the bare
  // date, without "PC: ".
  linhas.push_back(nomes.empty() ? std::string(data) : "PC: " + base::juntar(nomes, " · ") + " · " + std::string(data));
  linhas.push_back("Medido com PresentMon. Outro PC pode ter outro resultado.");
  return base::juntar(linhas, "\n");
}

}  // namespace quelmo::turbo
