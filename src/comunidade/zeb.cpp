/*
 * Sends one question to the assistant and reduces the answer to a record of known fields.
 * `zeb_perguntar` checks the question, obtains the PC's identity and a client, builds the body and
 * posts it. A 2xx answer goes through `ler_resposta`; another status has its error body read and
 * goes to `erro_da_ia` for the text shown. No state is shared between calls.
 */
#include "comunidade/zeb.hpp"

#include <fmt/core.h>

#include <limits>

#include "acesso/brancos.hpp"
#include "base/json.hpp"
#include "base/textos.hpp"
#include "comunidade/identidade.hpp"
#include "comunidade/servidor.hpp"

namespace quelmo::comunidade {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t LIMITE_DOS_FATOS = 8192;
constexpr std::size_t TURNOS_ENVIADOS = 6;
constexpr std::size_t LIMITE_DA_RESPOSTA = 256u << 10;

// `contains` must come first: indexing a const JSON object by a key it lacks is undefined in
// nlohmann.
bool texto_em(const nlohmann::json& j, const char* k) { return j.contains(k) && j[k].is_string(); }

// The range is checked at 64 bits before narrowing, so 4294967296 gives none instead of wrapping
// to 0. Negative numbers and fractions give none too.
std::optional<std::uint32_t> u32_do_zeb(const nlohmann::json& v) {
  if (!v.is_number_unsigned() || v.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return v.get<std::uint32_t>();
}

// A `RespostaDoZeb`, its fields in the record's order; none when a required one is missing or wrong.
std::optional<nlohmann::ordered_json> ler_resposta(std::string_view corpo) {
  // The `false` turns exceptions off; bad JSON comes back as a discarded value, tested next.
  const auto j = nlohmann::json::parse(corpo, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !texto_em(j, "resposta") || !texto_em(j, "humor")) return std::nullopt;
  const auto acoes = j.find("acoes");
  if (acoes == j.end() || !acoes->is_array()) return std::nullopt;
  nlohmann::ordered_json botoes = nlohmann::ordered_json::array();
  for (const auto& a : *acoes) {
    // One malformed button refuses the whole answer, not just that button. Fields other than these
    // two are dropped.
    if (!a.is_object() || !texto_em(a, "rotulo") || !texto_em(a, "area")) return std::nullopt;
    botoes.push_back({{"rotulo", a["rotulo"]}, {"area", a["area"]}});
  }
  // Absent and null both end as null, so the key is always in the result; a value of the wrong
  // type refuses the answer.
  nlohmann::ordered_json restantes = nullptr;
  if (const auto r = j.find("restantes"); r != j.end() && !r->is_null()) {
    const auto n = u32_do_zeb(*r);
    if (!n) return std::nullopt;
    restantes = *n;
  }
  nlohmann::ordered_json r = nlohmann::ordered_json::object();
  r["resposta"] = j["resposta"];
  r["humor"] = j["humor"];
  r["acoes"] = std::move(botoes);
  r["restantes"] = std::move(restantes);
  return r;
}

}  // namespace

// Counts code points, not bytes: "é" counts as 1 although it takes two bytes. The count comes
// after trimming, so "  oi " passes with 2 and is sent as "oi".
Resultado<std::string> pergunta_aparada(std::string_view pergunta) {
  const std::string_view aparada = acesso::aparar_brancos(pergunta);
  const std::size_t n = base::contar_pontos_de_codigo(aparada);
  if (n < 2 || n > 500) return falha(std::string(TEXTO_TAMANHO_DA_PERGUNTA));
  return std::string(aparada);
}

nlohmann::ordered_json fatos_para_enviar(std::string_view fatos) {
  if (fatos.size() > LIMITE_DOS_FATOS) return nullptr;
  // The ordered type keeps the facts' keys in the order they came; plain `json` would sort them.
  auto j = nlohmann::ordered_json::parse(fatos, nullptr, false);
  if (j.is_discarded()) return nullptr;
  return j;
}

// An absent `erro` never equals the code, so a 429 without it gets the one-minute text. The daily
// text falls back to 20 when the body gave no limit.
std::string erro_da_ia(int status, const std::optional<std::string>& erro, const std::optional<std::uint32_t>& limite) {
  if (status == 429 && erro == "limite_do_dia")
    return fmt::format("Você já fez as {} perguntas de hoje para a IA. Amanhã tem mais; até lá, as respostas prontas continuam.",
                       limite.value_or(20));
  if (status == 429) return "Muitas perguntas seguidas. Espere um minuto.";
  if (status == 503) return "A IA do RUX não está ligada agora.";
  return std::string(TEXTO_SEM_IA);
}

Resultado<nlohmann::ordered_json> zeb_perguntar(std::string_view pergunta, std::string_view fatos,
                                                const std::vector<TrocaComZeb>& historico) {
  // Unusable facts become null and do not stop the question.
  const nlohmann::ordered_json valor_dos_fatos = fatos_para_enviar(fatos);
  auto texto = pergunta_aparada(pergunta);
  // Checked before the identity and the client, so a question of the wrong length gets its own
  // text and nothing is sent.
  if (!texto) return std::unexpected(std::move(texto.error()));
  const auto id = identidade_do_pc();
  if (!id) return falha(std::string(TEXTO_SEM_IA));
  const auto cliente = montar_cliente(60s, LIMITE_DA_RESPOSTA);
  if (!cliente) return falha(std::string(TEXTO_SEM_IA));

  nlohmann::ordered_json turnos = nlohmann::ordered_json::array();
  // Keeps the newest turns, oldest first: with 9 in the history, 9 - 6 = 3, so entries 3 to 8 go.
  // The size test keeps the unsigned subtraction from wrapping when there are fewer than 6.
  const std::size_t desde = historico.size() > TURNOS_ENVIADOS ? historico.size() - TURNOS_ENVIADOS : 0;
  for (std::size_t i = desde; i < historico.size(); ++i)
    turnos.push_back({{"papel", historico[i].papel}, {"texto", historico[i].texto}});
  // A record: its fields in this order, not sorted.
  nlohmann::ordered_json corpo = nlohmann::ordered_json::object();
  corpo["chave"] = std::string(base::aparar_ascii(id->chave));
  corpo["maquina"] = id->maquina;
  corpo["pergunta"] = std::move(*texto);
  corpo["fatos"] = valor_dos_fatos;
  corpo["historico"] = std::move(turnos);

  const auto r = cliente->post_json(std::string(endereco_do_servidor()) + "/v1/zeb/pergunta", json::escrever_json_compacto(corpo));
  if (!r) return falha(std::string(TEXTO_SEM_IA));
  if (r->status >= 200 && r->status <= 299) {
    auto resposta = ler_resposta(r->corpo);
    if (!resposta) return falha(std::string(TEXTO_SEM_IA));
    return std::move(*resposta);
  }
  std::optional<std::string> erro;
  std::optional<std::uint32_t> limite;
  const auto j = nlohmann::json::parse(r->corpo, nullptr, false);
  // The error body is taken whole or not at all. With status 429,
  // {"erro":"limite_do_dia","limite":"20"} has a text where a number belongs, so the code is
  // dropped as well and the one-minute text is shown.
  const bool e_erro = !j.is_discarded() && j.is_object() && (!j.contains("erro") || j["erro"].is_null() || j["erro"].is_string()) &&
                      (!j.contains("limite") || j["limite"].is_null() || u32_do_zeb(j["limite"]));
  if (e_erro) {
    if (texto_em(j, "erro")) erro = j["erro"].get<std::string>();
    if (j.contains("limite") && !j["limite"].is_null()) limite = u32_do_zeb(j["limite"]);
  }
  // Reached with both fields empty when the body could not be read; the status alone then picks
  // the text.
  return falha(erro_da_ia(r->status, erro, limite));
}

}  // namespace quelmo::comunidade
