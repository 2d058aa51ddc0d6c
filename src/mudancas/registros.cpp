#include "mudancas/registros.hpp"

#include <array>

#include <nlohmann/json.hpp>

namespace quelmo::mudancas {
namespace {

constexpr std::array<std::string_view, QUANTIDADE_DE_TIPOS_DE_MUDANCA> NOMES = {
    "RegistryValue", "ServiceStartType", "PowerPlan",     "Hibernation",      "PowerSetting",
    "MemoryCompression", "BootLimits",   "ReservedStorage", "RefreshRate",    "ScheduledTask",
    "GameConfig",    "DriverNvidia",     "DriverAmd",     "DriverIntel",      "PerfilNvidia",
    "LimiteNvidia",  "SmoothMotionNvidia", "BootValor",   "RedeTcp",          "RedeOffload",
    "PropriedadeDaPlaca", "RedeAdaptador", "ModoDeTela"};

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

}  // namespace quelmo::mudancas

namespace quelmo::json {

using mudancas::ChangeRecord;
using mudancas::ESPERADO;
using mudancas::NOMES;

JsonOrdenado Escrita<ChangeRecord>::escrever(const ChangeRecord& registro) {
  JsonOrdenado j = JsonOrdenado::object();
  j["type"] = NOMES[registro.index()];
  std::visit([&](const auto& r) { j.update(escrever_descrito(r)); }, registro);
  return j;
}

Resultado<ChangeRecord> Leitura<ChangeRecord>::ler(const Valor& v) {
  if (!v.e_objeto() && !v.e_array()) return v.erro_tipo(ESPERADO);
  std::size_t indice = 0;
  if (v.e_objeto()) {
    // The tag is read first, wherever it stands; the other keys wait for it, unread.
    LeitorDeObjeto tag(v, std::string(ESPERADO));
    indice = tag.campo_com<std::size_t>("type", [](const Valor& t) { return ler_identificador_de_variante(t, NOMES); });
    if (auto r = tag.concluir(); !r) return std::unexpected(r.error());
  } else {
    if (v.tamanho() == 0) return v.erro("missing field `type`");
    auto t = ler_identificador_de_variante(v.elemento(0), NOMES);
    if (!t) return std::unexpected(t.error());
    indice = *t;
  }
  ChangeRecord registro =
      mudancas::vazio_do_tipo(indice, std::make_index_sequence<mudancas::QUANTIDADE_DE_TIPOS_DE_MUDANCA>{});
  const Valor conteudo = v.como_conteudo();
  Resultado<void> feito;
  std::visit(
      [&](auto& r) {
        LeitorDeObjeto l(conteudo, std::string(Descricao<std::decay_t<decltype(r)>>::nome));
        if (v.e_array()) l.comecar_no_elemento(1);
        ler_campos_descritos(l, conteudo, r);
        feito = l.concluir();
      },
      registro);
  if (!feito) return std::unexpected(std::move(feito.error()));
  return registro;
}

}  // namespace quelmo::json
