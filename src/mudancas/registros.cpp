#include "mudancas/registros.hpp"

#include <array>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

namespace quelmo::mudancas {
namespace {

constexpr std::array<std::string_view, QUANTIDADE_DE_TIPOS_DE_MUDANCA> NOMES = {
    "RegistryValue", "ServiceStartType", "PowerPlan",     "Hibernation",      "PowerSetting",
    "MemoryCompression", "BootLimits",   "ReservedStorage", "RefreshRate",    "ScheduledTask",
    "GameConfig",    "DriverNvidia",     "DriverAmd",     "DriverIntel",      "PerfilNvidia",
    "LimiteNvidia",  "SmoothMotionNvidia", "BootValor",   "RedeTcp",          "RedeOffload",
    "PropriedadeDaPlaca", "RedeAdaptador", "ModoDeTela"};

using J = json::JsonOrdenado;
using json::LeitorDeObjeto;

J pares(const ListaDePares& lista) {
  J a = J::array();
  for (const auto& [x, y] : lista) a.push_back(J::array({x, y}));
  return a;
}
J textos(const std::vector<std::string>& lista) {
  J a = J::array();
  for (const auto& t : lista) a.push_back(t);
  return a;
}
J opcional(const std::optional<std::string>& t) { return t ? J(*t) : J(nullptr); }

// ---- Writing: the fields of each kind, in field order, after "type".

void campos(J& j, const RegistryValue& r) {
  j["hive"] = r.hive;
  j["path"] = r.path;
  j["name"] = r.name;
  j["previous"] = valor_anterior_para_json(r.previous);
}
void campos(J& j, const ServiceStartType& r) {
  j["service"] = r.service;
  j["previous"] = r.previous;
}
void campos(J& j, const PowerPlan& r) { j["previous_guid"] = r.previous_guid; }
void campos(J& j, const Hibernation& r) { j["previously_enabled"] = r.previously_enabled; }
void campos(J& j, const PowerSetting& r) {
  j["scheme"] = r.scheme;
  j["subgroup"] = r.subgroup;
  j["setting"] = r.setting;
  j["previous"] = valor_anterior_para_json(r.previous);
  j["previous_dc"] = valor_anterior_para_json(r.previous_dc);
}
void campos(J& j, const MemoryCompression& r) { j["previously_enabled"] = r.previously_enabled; }
void campos(J& j, const BootLimits& r) { j["removed"] = pares(r.removed); }
void campos(J& j, const ReservedStorage& r) { j["previously_enabled"] = r.previously_enabled; }
void campos(J& j, const RefreshRate& r) {
  j["device"] = r.device;
  j["previous_hz"] = r.previous_hz;
}
void campos(J& j, const ScheduledTask& r) {
  j["path"] = r.path;
  j["name"] = r.name;
  j["previously_enabled"] = r.previously_enabled;
}
void campos(J& j, const GameConfig& r) {
  j["caminho"] = r.caminho;
  j["anterior"] = opcional(r.anterior);
  j["jogo"] = r.jogo;
}
void campos(J& j, const DriverNvidia& r) {
  j["opcao"] = r.opcao;
  j["valor_anterior"] = r.valor_anterior;
}
void campos(J& j, const DriverAmd& r) {
  j["opcao"] = r.opcao;
  j["valor_anterior"] = r.valor_anterior;
}
void campos(J& j, const DriverIntel& r) {
  j["opcao"] = r.opcao;
  j["valor_anterior"] = r.valor_anterior;
}
void campos(J& j, const PerfilNvidia& r) {
  j["executavel"] = r.executavel;
  j["perfil"] = r.perfil;
  j["perfil_criado"] = r.perfil_criado;
  j["anteriores"] = pares(r.anteriores);
}
void campos(J& j, const LimiteNvidia& r) {
  j["executavel"] = r.executavel;
  j["fps"] = r.fps;
  j["perfil_criado"] = r.perfil_criado;
  j["valor_anterior"] = r.valor_anterior;
  if (r.caminho) j["caminho"] = *r.caminho;  // left out, not null, when unknown
}
void campos(J& j, const SmoothMotionNvidia& r) {
  j["executavel"] = r.executavel;
  j["perfil_criado"] = r.perfil_criado;
  j["valor_anterior"] = r.valor_anterior;
}
void campos(J& j, const BootValor& r) {
  j["nome"] = r.nome;
  j["anterior"] = opcional(r.anterior);
}
void campos(J& j, const RedeTcp& r) {
  j["parametro"] = r.parametro;
  j["anterior"] = r.anterior;
}
void campos(J& j, const RedeOffload& r) {
  j["parametro"] = r.parametro;
  j["anterior"] = r.anterior;
}
void campos(J& j, const PropriedadeDaPlaca& r) {
  j["placa"] = r.placa;
  j["palavra"] = r.palavra;
  j["anterior"] = r.anterior;
}
void campos(J& j, const RedeAdaptador& r) {
  j["recurso"] = r.recurso;
  j["placas"] = textos(r.placas);
}
void campos(J& j, const ModoDeTela& r) {
  j["dispositivo"] = r.dispositivo;
  j["anterior"] = modo_de_video_para_json(r.anterior);
}

// ---- Reading: the same fields through the record reader (it reports the first fault in key order).

using Texto = std::string;

void ler(LeitorDeObjeto& l, RegistryValue& r) {
  r.hive = l.campo<Texto>("hive");
  r.path = l.campo<Texto>("path");
  r.name = l.campo<Texto>("name");
  r.previous = l.campo<PreviousValue>("previous");
}
void ler(LeitorDeObjeto& l, ServiceStartType& r) {
  r.service = l.campo<Texto>("service");
  r.previous = l.campo<Texto>("previous");
}
void ler(LeitorDeObjeto& l, PowerPlan& r) { r.previous_guid = l.campo<Texto>("previous_guid"); }
void ler(LeitorDeObjeto& l, Hibernation& r) { r.previously_enabled = l.campo<bool>("previously_enabled"); }
void ler(LeitorDeObjeto& l, PowerSetting& r) {
  r.scheme = l.campo<Texto>("scheme");
  r.subgroup = l.campo<Texto>("subgroup");
  r.setting = l.campo<Texto>("setting");
  r.previous = l.campo<PreviousValue>("previous");
  r.previous_dc = l.opcional<PreviousValue>("previous_dc");
}
void ler(LeitorDeObjeto& l, MemoryCompression& r) { r.previously_enabled = l.campo<bool>("previously_enabled"); }
void ler(LeitorDeObjeto& l, BootLimits& r) { r.removed = l.campo<ListaDePares>("removed"); }
void ler(LeitorDeObjeto& l, ReservedStorage& r) { r.previously_enabled = l.campo<bool>("previously_enabled"); }
void ler(LeitorDeObjeto& l, RefreshRate& r) {
  r.device = l.campo<Texto>("device");
  r.previous_hz = l.campo<std::uint32_t>("previous_hz");
}
void ler(LeitorDeObjeto& l, ScheduledTask& r) {
  r.path = l.campo<Texto>("path");
  r.name = l.campo<Texto>("name");
  r.previously_enabled = l.campo<bool>("previously_enabled");
}
void ler(LeitorDeObjeto& l, GameConfig& r) {
  r.caminho = l.campo<Texto>("caminho");
  r.anterior = l.opcional<Texto>("anterior");
  r.jogo = l.campo<Texto>("jogo");
}
void ler(LeitorDeObjeto& l, DriverNvidia& r) {
  r.opcao = l.campo<Texto>("opcao");
  r.valor_anterior = l.campo<Texto>("valor_anterior");
}
void ler(LeitorDeObjeto& l, DriverAmd& r) {
  r.opcao = l.campo<Texto>("opcao");
  r.valor_anterior = l.campo<Texto>("valor_anterior");
}
void ler(LeitorDeObjeto& l, DriverIntel& r) {
  r.opcao = l.campo<Texto>("opcao");
  r.valor_anterior = l.campo<Texto>("valor_anterior");
}
void ler(LeitorDeObjeto& l, PerfilNvidia& r) {
  r.executavel = l.campo<Texto>("executavel");
  r.perfil = l.campo<Texto>("perfil");
  r.perfil_criado = l.campo<bool>("perfil_criado");
  r.anteriores = l.campo<ListaDePares>("anteriores");
}
void ler(LeitorDeObjeto& l, LimiteNvidia& r) {
  r.executavel = l.campo<Texto>("executavel");
  r.fps = l.campo<std::uint32_t>("fps");
  r.perfil_criado = l.campo<bool>("perfil_criado");
  r.valor_anterior = l.campo<Texto>("valor_anterior");
  r.caminho = l.opcional<Texto>("caminho");
}
void ler(LeitorDeObjeto& l, SmoothMotionNvidia& r) {
  r.executavel = l.campo<Texto>("executavel");
  r.perfil_criado = l.campo<bool>("perfil_criado");
  r.valor_anterior = l.campo<Texto>("valor_anterior");
}
void ler(LeitorDeObjeto& l, BootValor& r) {
  r.nome = l.campo<Texto>("nome");
  r.anterior = l.opcional<Texto>("anterior");
}
void ler(LeitorDeObjeto& l, RedeTcp& r) {
  r.parametro = l.campo<Texto>("parametro");
  r.anterior = l.campo<Texto>("anterior");
}
void ler(LeitorDeObjeto& l, RedeOffload& r) {
  r.parametro = l.campo<Texto>("parametro");
  r.anterior = l.campo<Texto>("anterior");
}
void ler(LeitorDeObjeto& l, PropriedadeDaPlaca& r) {
  r.placa = l.campo<Texto>("placa");
  r.palavra = l.campo<Texto>("palavra");
  r.anterior = l.campo<Texto>("anterior");
}
void ler(LeitorDeObjeto& l, RedeAdaptador& r) {
  r.recurso = l.campo<Texto>("recurso");
  r.placas = l.campo<std::vector<Texto>>("placas");
}
void ler(LeitorDeObjeto& l, ModoDeTela& r) {
  r.dispositivo = l.campo<Texto>("dispositivo");
  r.anterior = l.campo<ModoDeVideo>("anterior");
}

template <std::size_t... I>
ChangeRecord vazio_do_tipo(std::size_t indice, std::index_sequence<I...>) {
  ChangeRecord r;
  ((indice == I ? (void)r.emplace<I>() : (void)0), ...);
  return r;
}

constexpr std::string_view ESPERADO = "internally tagged enum ChangeRecord";

}  // namespace

TipoDeMudanca tipo_da_mudanca(const ChangeRecord& registro) { return static_cast<TipoDeMudanca>(registro.index()); }

std::span<const std::string_view> nomes_dos_tipos_de_mudanca() { return NOMES; }

std::string_view nome_do_tipo_de_mudanca(TipoDeMudanca tipo) { return NOMES[static_cast<std::size_t>(tipo)]; }

json::JsonOrdenado serializar_mudanca(const ChangeRecord& registro) {
  J j = J::object();
  j["type"] = NOMES[registro.index()];
  std::visit([&](const auto& r) { campos(j, r); }, registro);
  return j;
}

void serializar_mudanca(const ChangeRecord& registro, json::JsonOrdenado& lista) {
  lista.push_back(serializar_mudanca(registro));
}

Resultado<ChangeRecord> ler_mudanca(const json::Valor& v) {
  if (!v.e_objeto() && !v.e_array()) return v.erro_tipo(ESPERADO);
  std::size_t indice = 0;
  if (v.e_objeto()) {
    // The tag is read first, wherever it stands; the other keys wait for it, unread.
    LeitorDeObjeto tag(v, std::string(ESPERADO));
    indice = tag.campo_com<std::size_t>(
        "type", [](const json::Valor& t) { return json::ler_identificador_de_variante(t, NOMES); });
    if (auto r = tag.concluir(); !r) return std::unexpected(r.error());
  } else {
    if (v.tamanho() == 0) return v.erro("missing field `type`");
    auto t = json::ler_identificador_de_variante(v.elemento(0), NOMES);
    if (!t) return std::unexpected(t.error());
    indice = *t;
  }
  ChangeRecord registro = vazio_do_tipo(indice, std::make_index_sequence<QUANTIDADE_DE_TIPOS_DE_MUDANCA>{});
  LeitorDeObjeto l(v.como_conteudo(), fmt::format("struct variant ChangeRecord::{}", NOMES[indice]));
  if (v.e_array()) l.comecar_no_elemento(1);
  std::visit([&](auto& r) { ler(l, r); }, registro);
  if (auto r = l.concluir(); !r) return std::unexpected(r.error());
  return registro;
}

}  // namespace quelmo::mudancas
