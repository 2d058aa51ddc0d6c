/*
 * Keeps the route-test history in a JSON file and turns a finished test into the record stored
 * there. anotar_rota_no_historico builds the record, then under a lock reads the list, appends,
 * trims it and rewrites the whole file. The internal ler separates a file that could not be read,
 * which stops the append, from one whose content is bad, which is set aside so a new list can
 * start. The address and verdict converters serve the JSON form of the full test result, not the
 * stored records.
 */
#include "rede/historico_da_rota.hpp"

#include <fmt/format.h>

#include <memory>
#include <mutex>

#include "acesso/programas.hpp"
#include "base/json.hpp"
#include "base/json_opcional.hpp"
#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::rede {

std::string_view nome_do_trecho(TrechoDaRota t) { return json::nome_da_variante(t); }

Resultado<so::EnderecoIp> ler_endereco(const json::Valor& v) {
  auto t = json::Leitura<std::string>::ler(v);
  if (!t) return std::unexpected(std::move(t.error()));
  auto e = so::ler_endereco_ip(*t);
  // A value that is not a string fails earlier with the string reader's own error; this text is
  // for a string that is no address.
  if (!e) return falha("invalid value: string \"" + *t + "\", expected an IP address");
  return *e;
}

json::JsonOrdenado escrever_endereco(const so::EnderecoIp& e) { return e.texto(); }

// The fields are read one after another without checks in between; concluir alone decides whether
// the caller gets a verdict or an error.
Resultado<VereditoDoTeste> ler_veredito(const json::Valor& v) {
  using Tipo = VereditoDoTeste::Tipo;
  json::LeitorDeObjeto l(v, "struct VereditoDoTeste");
  VereditoDoTeste r;
  r.tipo = l.campo<Tipo>("tipo");
  const auto ultimo_salto = l.opcional<std::uint8_t>("ultimo_salto");
  // Anything other than "perda", a missing key included, reads as variation.
  r.de_perda = l.opcional<std::string>("problema") == "perda";
  r.trecho = l.campo_ou<TrechoDaRota>("trecho", TrechoDaRota::sem_resposta);
  const auto salto = l.opcional<std::uint8_t>("salto");
  r.tamanho = l.opcional<double>("tamanho").value_or(0);
  r.operadora = l.opcional<std::string>("operadora");
  // Two keys share one field and tipo picks between them: a servidor_nao_responde with
  // ultimo_salto 7 gives salto 7, and its "salto" key is ignored.
  r.salto = r.tipo == Tipo::ServidorNaoResponde ? ultimo_salto : salto;
  return l.concluir(std::move(r));
}

json::JsonOrdenado escrever_veredito(const VereditoDoTeste& v) {
  using Tipo = VereditoDoTeste::Tipo;
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["tipo"] = json::escrever(v.tipo);
  // An empty hop is written as 0, so it reads back as hop 0 and not as empty.
  if (v.tipo == Tipo::ServidorNaoResponde) j["ultimo_salto"] = v.salto.value_or(0);
  // Limpa and NaoMediu end with tipo alone; the keys below belong to Problema.
  if (v.tipo != Tipo::Problema) return j;
  j["problema"] = v.de_perda ? "perda" : "variacao";
  j["trecho"] = json::escrever(v.trecho);
  j["salto"] = v.salto.value_or(0);
  j["tamanho"] = json::finito_ou_nulo(v.tamanho);
  j["operadora"] = json::escrever(v.operadora);
  return j;
}

namespace {

using json::JsonOrdenado;

// Two route tests may end together; the whole read-append-write is one step.
struct TravaDoHistorico {
  std::mutex m;
};

// Not recursive, so code holding it must not call anotar_rota_no_historico. ler_historico_da_rota
// does not take it.
std::mutex& trava_do_historico() {
  return so::plataforma().pertences.obter<TravaDoHistorico>([] { return std::make_shared<TravaDoHistorico>(); }).m;
}

// The kind decides what happens to the file: after Leitura it is left alone, after Conteudo it may
// be moved aside.
enum class Falha { Leitura, Conteudo };
struct Problema {
  Falha tipo;
  std::string texto;
};

// What the keeper finds wrong before the JSON (not UTF-8, too big, a folder or a link in its place)
// is said the way a system error is.
std::string texto_do_problema(std::string_view motivo) {
  // A reason that already names the history passes unchanged, or the text would name it twice.
  if (motivo.starts_with("o histórico da rede")) return std::string(motivo);
  return "não consegui ler o histórico da rede: " + std::string(motivo);
}

std::expected<std::vector<RegistroDaRota>, Problema> ler(const std::string& caminho) {
  const auto l = base::ler_estado(caminho);
  switch (l.tipo) {
    // The first test ever finds no file and starts from an empty list, with no error.
    case base::LeituraDeEstado::Tipo::Ausente: return std::vector<RegistroDaRota>{};
    case base::LeituraDeEstado::Tipo::FalhaDeLeitura:
      return std::unexpected(Problema{Falha::Leitura, "não consegui ler o histórico da rede: " + l.motivo});
    case base::LeituraDeEstado::Tipo::Ilegivel: return std::unexpected(Problema{Falha::Conteudo, texto_do_problema(l.motivo)});
    case base::LeituraDeEstado::Tipo::Lido: break;
  }
  auto r = json::ler_texto<std::vector<RegistroDaRota>>(l.texto);
  if (!r) return std::unexpected(Problema{Falha::Conteudo, "o histórico da rede está ilegível: " + r.error()});
  return std::move(*r);
}

Resultado<std::string> por_de_lado(const std::string& caminho, std::string_view motivo) {
  return base::por_de_lado_com_aviso(caminho, motivo, [](std::string_view nome, std::string_view m, std::string_view guardado) {
    return fmt::format("{} ({}): guardei como {} e comecei um novo", nome, m, guardado);
  });
}

// Plain division rounds toward zero, which would put the second before 1970 in day 0; here -1 over
// 86,400 gives -1. Exact multiples need no correction.
std::int64_t dividir_para_baixo(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::string caminho_do_historico_da_rota() {
  return base::juntar_caminho(base::obter_pasta_de_dados(), "rota-historico.json");
}

Resultado<std::vector<RegistroDaRota>> ler_historico_da_rota(const std::string& caminho) {
  auto r = ler(caminho);
  // The kind of failure is dropped: readers get only the text, and reading does not move the file.
  if (!r) return falha(std::move(r.error().texto));
  return std::move(*r);
}

void escrever_trecho(TrechoDaRota t, std::string& saida) {
  saida += '"';
  // Written without escaping, which holds as long as the segment names contain no quotes or
  // backslashes.
  saida += nome_do_trecho(t);
  saida += '"';
}

Resultado<void> escrever_registros_da_rota(const std::vector<RegistroDaRota>& registros, std::string& saida) {
  JsonOrdenado a = JsonOrdenado::array();
  for (const auto& r : registros) a.push_back(json::escrever(r));
  try {
    // The text is appended only once it is complete, so an exception leaves saida as it was.
    saida += json::escrever_json_compacto(a);
  } catch (const std::exception& e) {
    return falha(e.what());
  }
  return {};
}

RegistroDaRota registro_do_teste(const ResultadoDaRota& t, bool do_jogo, std::int64_t quando_s, std::int32_t deslocamento_s) {
  RegistroDaRota r;
  r.quando = quando_s;
  const std::int64_t local = quando_s + deslocamento_s;
  const std::int64_t dia = dividir_para_baixo(local, 86'400);
  // The floored day keeps the remainder between 0 and 86,399: local -3600 is day -1 with 82,800 s
  // left, hour 23.
  r.hora = static_cast<std::uint8_t>((local - dia * 86'400) / 3600);
  // The second modulo handles days before 1970, where % can be negative: day -5 gives -1, then 6,
  // a Saturday.
  r.dia_da_semana = static_cast<std::uint8_t>(((dia + 4) % 7 + 7) % 7);  // 1970-01-01 was a Thursday
  r.destino = t.destino.texto();
  r.do_jogo = do_jogo;
  r.chegou = t.chegou;
  // Stays at 100, with no median or jitter, when no hop answered.
  r.perda_pct = 100.0;
  // Searches from the far end, so the figures come from the answering hop nearest the destination,
  // all three from the same hop.
  for (auto it = t.saltos.rbegin(); it != t.saltos.rend(); ++it) {
    if (it->respondidos == 0) continue;
    r.mediana_ms = it->mediana_ms;
    r.jitter_ms = it->jitter_ms;
    r.perda_pct = it->perda_pct;
    break;
  }
  using T = VereditoDoTeste::Tipo;
  switch (t.veredito.tipo) {
    case T::Limpa: r.veredito = VereditoDaRota::limpa; break;
    case T::ServidorNaoResponde: r.veredito = VereditoDaRota::servidor_nao_responde; break;
    case T::NaoMediu: r.veredito = VereditoDaRota::nao_mediu; break;
    case T::Problema:
      r.veredito = t.veredito.de_perda ? VereditoDaRota::perda : VereditoDaRota::variacao;
      // Set for this kind only, so the last hop of a ServidorNaoResponde verdict is not stored.
      // na_operadora in the network history depends on this trecho.
      r.trecho = t.veredito.trecho;
      r.salto = t.veredito.salto;
      break;
  }
  if (t.veredito.tipo == T::Problema && t.veredito.operadora) {
    r.operadora = t.veredito.operadora;
  } else {
    // Falls back to the first hop in the provider's segment and stops there even if that hop has
    // no name.
    for (const auto& s : t.saltos)
      if (s.trecho == TrechoDaRota::operadora) {
        r.operadora = s.operadora;
        break;
      }
  }
  return r;
}

Resultado<void> anotar_rota_no_historico(const ResultadoDaRota& t, bool do_jogo) {
  auto& relogio = so::relogio();
  // Read before the lock, so waiting for another test does not shift this one's time.
  const std::int64_t utc_ns = relogio.utc_ns();
  const RegistroDaRota novo =
      registro_do_teste(t, do_jogo, dividir_para_baixo(utc_ns, 1'000'000'000), relogio.deslocamento_local_s(utc_ns));

  std::lock_guard trava(trava_do_historico());
  const std::string caminho = caminho_do_historico_da_rota();
  std::vector<RegistroDaRota> lista;
  if (auto lido = ler(caminho)) {
    lista = std::move(*lido);
  } else if (lido.error().tipo == Falha::Leitura) {
    // The records may still be intact on disk; going on would replace them with a list of one.
    return falha(std::move(lido.error().texto));
  } else if (auto posto = por_de_lado(caminho, lido.error().texto); !posto) {
    // If the bad file cannot be moved, nothing is written over it. Once it is moved, the list
    // starts empty.
    return std::unexpected(std::move(posto.error()));
  }
  lista.push_back(novo);
  // Cuts from the front, where the oldest are, down to the limit in one go: 450 stored plus the
  // new one drops 51.
  if (lista.size() > MAXIMO_DE_REGISTROS_DA_ROTA)
    lista.erase(lista.begin(), lista.end() - static_cast<std::ptrdiff_t>(MAXIMO_DE_REGISTROS_DA_ROTA));
  // The data folder may not exist yet, and it has to before the save.
  if (auto pasta = base::pasta_de(caminho))
    if (auto r = so::arquivos().criar_pastas(*pasta); !r)
      return falha("não consegui criar a pasta de dados: " + acesso::texto_do_erro_do_so(r.error()));
  std::string texto;
  // The whole text is ready before the file is touched, so a failure here leaves the old history
  // in place.
  if (auto r = escrever_registros_da_rota(lista, texto); !r)
    return falha("não consegui preparar o histórico da rede: " + r.error());
  if (auto r = base::salvar_estado(caminho, texto); !r)
    return falha("não consegui gravar o histórico da rede: " + acesso::texto_do_erro_do_so(r.error()));
  return {};
}

}  // namespace quelmo::rede
