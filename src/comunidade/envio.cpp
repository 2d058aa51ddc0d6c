#include "comunidade/envio.hpp"

#include <cmath>
#include <limits>

#include "base/json.hpp"
#include "comunidade/identidade.hpp"
#include "comunidade/servidor.hpp"
#include "estado/preferencias.hpp"
#include "hardware/perfil.hpp"

namespace quelmo::comunidade {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t LIMITE_DAS_RECEITAS = 1u << 20;

// Read afresh before every send: switching it off stops the next one.
bool participa() { return app::load_preferences().comunidade; }

// A value of the result as it stands, not a double: an integer is sent as one, and anything but a finite
// number (text, a NaN put in by hand) goes as null.
nlohmann::json numero_ou_nulo(const nlohmann::json& v) {
  if (v.is_number_integer()) return v;
  if (v.is_number_float() && std::isfinite(v.get<double>())) return v;
  return nullptr;
}

bool e_u32(const nlohmann::json& v) {
  return v.is_number_unsigned() && v.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max();
}

// A gain of a recipe: absent or null gives null; anything but a number is a fault.
std::optional<nlohmann::json> ganho(const nlohmann::json& receita, const char* campo) {
  const auto it = receita.find(campo);
  if (it == receita.end() || it->is_null()) return nlohmann::json(nullptr);
  if (!it->is_number()) return std::nullopt;
  return *it;
}

std::optional<nlohmann::ordered_json> ler_receitas(std::string_view corpo) {
  const auto j = nlohmann::json::parse(corpo, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  const auto receitas = j.find("receitas");
  const auto minimo = j.find("minimo");
  if (receitas == j.end() || !receitas->is_array() || minimo == j.end() || !e_u32(*minimo)) return std::nullopt;
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  for (const auto& r : *receitas) {
    if (!r.is_object()) return std::nullopt;
    const auto nome = r.find("receita");
    const auto pcs = r.find("pcs");
    if (nome == r.end() || !nome->is_string() || pcs == r.end() || !e_u32(*pcs)) return std::nullopt;
    const auto fps = ganho(r, "ganho_fps_pct");
    const auto low = ganho(r, "ganho_low_pct");
    if (!fps || !low) return std::nullopt;
    nlohmann::ordered_json item = nlohmann::ordered_json::object();
    item["receita"] = nome->get<std::string>();
    item["pcs"] = pcs->get<std::uint32_t>();
    item["ganho_fps_pct"] = *fps;
    item["ganho_low_pct"] = *low;
    lista.push_back(std::move(item));
  }
  nlohmann::ordered_json r = nlohmann::ordered_json::object();
  r["receitas"] = std::move(lista);
  r["minimo"] = minimo->get<std::uint32_t>();
  return r;
}

bool servidor_aceitou(const so::ResultadoHttps& r) { return r && r->status >= 200 && r->status <= 299; }

}  // namespace

std::optional<nlohmann::json> corpo_do_envio(const nlohmann::json& resultado, const IdentidadeDoPc& id,
                                             const std::string& cpu, const std::string& gpu) {
  if (!resultado.is_object()) return std::nullopt;
  auto texto = [&](const char* k) { return resultado.contains(k) && resultado[k].is_string(); };
  if (!texto("jogo")) return std::nullopt;
  nlohmann::json corpo = nlohmann::json::object();  // key-sorted, as the back end reads it
  corpo["jogo"] = resultado["jogo"];
  if (resultado.contains("receita")) {
    if (!texto("receita") || !resultado.contains("ganho_fps_pct") || !resultado.contains("ganho_low_pct")) return std::nullopt;
    corpo["receita"] = resultado["receita"];
    corpo["ganho_fps_pct"] = numero_ou_nulo(resultado["ganho_fps_pct"]);
    corpo["ganho_low_pct"] = numero_ou_nulo(resultado["ganho_low_pct"]);
  } else {
    if (!resultado.contains("fps") || !resultado.contains("low")) return std::nullopt;
    corpo["fps"] = numero_ou_nulo(resultado["fps"]);
    corpo["low"] = numero_ou_nulo(resultado["low"]);
  }
  corpo["chave"] = id.chave;
  corpo["maquina"] = id.maquina;
  corpo["cpu"] = cpu;
  corpo["gpu"] = gpu;
  return corpo;
}

void enviar_resultado_a_comunidade(nlohmann::json resultado) {
  if (!participa()) return;
  const auto id = identidade_do_pc();
  if (!id) return;
  const auto cliente = cliente_do_servidor();
  if (!cliente) return;
  const auto perfil = hardware::ler_hardware_json();
  if (!perfil) return;
  const auto corpo = corpo_do_envio(resultado, *id, perfil->processador, perfil->placa.nome);
  if (!corpo) return;
  (void)cliente->post_json(std::string(endereco_do_servidor()) + "/v1/comunidade/envio", json::escrever_json_compacto(*corpo));
}

void enviar_partida_para_a_comunidade(nlohmann::json partida) { enviar_resultado_a_comunidade(std::move(partida)); }

Resultado<nlohmann::ordered_json> receitas_parecidas(const std::string& jogo) {
  const auto perfil = hardware::ler_hardware_json();
  if (!perfil) return falha(std::string(TEXTO_SEM_PECAS));
  auto cliente = montar_cliente(20s, LIMITE_DAS_RECEITAS);
  if (!cliente) return std::unexpected(std::move(cliente.error()));
  const std::string endereco = std::string(endereco_do_servidor()) + "/v1/comunidade/receitas?" +
                               codificar_consulta({{"cpu", perfil->processador}, {"gpu", perfil->placa.nome}, {"jogo", jogo}});
  const auto r = cliente->get(endereco);
  if (!r) return falha(std::string(TEXTO_SEM_CONTATO));
  if (!servidor_aceitou(r)) return falha(ler_erro_do_servidor(r->status, r->corpo));
  auto lidas = ler_receitas(r->corpo);
  if (!lidas) return falha(std::string(TEXTO_SEM_CONTATO));
  nlohmann::ordered_json resposta = nlohmann::ordered_json::object();
  resposta["processador"] = perfil->processador;
  resposta["placa"] = perfil->placa.nome;
  resposta["jogo"] = jogo;
  resposta["receitas"] = std::move((*lidas)["receitas"]);
  resposta["minimo"] = (*lidas)["minimo"];
  return resposta;
}

Resultado<void> pedir_para_esquecer() {
  // Without an identity or a client nothing could be asked: the switch-off's own text says so.
  const auto id = identidade_do_pc();
  if (!id) return falha(std::string(TEXTO_DESLIGUEI_SEM_APAGAR));
  const auto cliente = cliente_do_servidor();
  if (!cliente) return falha(std::string(TEXTO_DESLIGUEI_SEM_APAGAR));
  const nlohmann::json corpo = {{"chave", id->chave}, {"maquina", id->maquina}};
  const auto r = cliente->post_json(std::string(endereco_do_servidor()) + "/v1/comunidade/esquecer", json::escrever_json_compacto(corpo));
  if (!r) return falha(std::string(TEXTO_DESLIGUEI_SEM_APAGAR));
  if (!servidor_aceitou(r)) return falha(ler_erro_do_servidor(r->status, r->corpo));
  return {};
}

}  // namespace quelmo::comunidade
