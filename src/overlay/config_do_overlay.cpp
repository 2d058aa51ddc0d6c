#include "overlay/config_do_overlay.hpp"

#include <array>
#include <limits>
#include <mutex>
#include <optional>

#include "acesso/programas.hpp"
#include "base/json.hpp"
#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::overlay {

namespace {

constexpr std::array<std::string_view, 3> NOMES_DOS_MODOS = {"Desligado", "Minimo", "Detalhado"};
constexpr std::array<std::string_view, 4> NOMES_DOS_CANTOS = {"SuperiorEsquerdo", "SuperiorDireito", "InferiorEsquerdo",
                                                              "InferiorDireito"};

template <class E, std::size_t N>
std::optional<E> pelo_nome(std::string_view nome, const std::array<std::string_view, N>& nomes) {
  for (std::size_t i = 0; i < N; ++i)
    if (nome == nomes[i]) return static_cast<E>(i);
  return std::nullopt;
}

template <class E, std::size_t N>
std::optional<E> valor_pelo_nome(const nlohmann::json& j, const std::array<std::string_view, N>& nomes) {
  if (!j.is_string()) return std::nullopt;
  return pelo_nome<E>(j.get_ref<const std::string&>(), nomes);
}

std::optional<Config> ler_estrito(std::string_view texto) {
  if (!base::utf8_valido(texto)) return std::nullopt;
  auto j = json::analisar(texto);  // duplicate keys and trailing text fail here
  if (!j || !j->is_object()) return std::nullopt;
  Config c;
  c.versao = 0;
  for (const auto& [k, v] : j->items()) {
    if (k == "modo") {
      auto m = valor_pelo_nome<ModoDoOverlay>(v, NOMES_DOS_MODOS);
      if (!m) return std::nullopt;
      c.modo = *m;
    } else if (k == "canto") {
      auto m = valor_pelo_nome<CantoDoOverlay>(v, NOMES_DOS_CANTOS);
      if (!m) return std::nullopt;
      c.canto = *m;
    } else if (k == "confirmados") {
      if (!v.is_array()) return std::nullopt;
      for (const auto& x : v) {
        if (!x.is_string()) return std::nullopt;
        c.confirmados.push_back(x.get<std::string>());
      }
    } else if (k == "com_frame_boost") {
      if (!v.is_boolean()) return std::nullopt;
      c.com_frame_boost = v.get<bool>();
    } else if (k == "versao") {
      if (!v.is_number_unsigned() || v.get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
      c.versao = static_cast<std::uint32_t>(v.get<std::uint64_t>());
    }
  }
  if (c.versao < VERSAO_DO_OVERLAY) {
    // Older files never chose the Frame Boost card: the field meant something else then.
    c.com_frame_boost = false;
    c.versao = VERSAO_DO_OVERLAY;
  }
  return c;
}



}  // namespace

std::string_view nome_do_modo(ModoDoOverlay m) { return NOMES_DOS_MODOS[static_cast<std::size_t>(m)]; }
std::string_view nome_do_canto(CantoDoOverlay c) { return NOMES_DOS_CANTOS[static_cast<std::size_t>(c)]; }
std::optional<ModoDoOverlay> modo_pelo_nome(std::string_view nome) {
  return pelo_nome<ModoDoOverlay>(nome, NOMES_DOS_MODOS);
}
std::optional<CantoDoOverlay> canto_pelo_nome(std::string_view nome) {
  return pelo_nome<CantoDoOverlay>(nome, NOMES_DOS_CANTOS);
}

std::string caminho_do_overlay() { return base::juntar_caminho(base::obter_pasta_de_dados(), "overlay.json"); }

Config config_do_overlay_de_texto(std::string_view texto) { return ler_estrito(texto).value_or(Config{}); }

Config ler_config_do_overlay() {
  // Read only (capped, a link never followed): the card reads it often, a change sets it aside.
  auto t = base::ler_estado(caminho_do_overlay());
  if (!t.lido()) return {};
  return config_do_overlay_de_texto(t.texto);
}

std::string config_do_overlay_para_texto(const Config& c) {
  json::JsonOrdenado j;
  j["modo"] = NOMES_DOS_MODOS[static_cast<std::size_t>(c.modo)];
  j["canto"] = NOMES_DOS_CANTOS[static_cast<std::size_t>(c.canto)];
  j["confirmados"] = c.confirmados;
  j["com_frame_boost"] = c.com_frame_boost;
  j["versao"] = c.versao;
  return json::escrever_json_indentado(j);
}

Resultado<void> gravar_config_do_overlay(const Config& c) {
  if (auto r = base::salvar_estado(caminho_do_overlay(), config_do_overlay_para_texto(c)); !r)
    return falha(acesso::texto_do_erro_do_so(r.error()));
  return {};
}

Resultado<Config> alterar_config_do_overlay(const std::function<bool(Config&)>& mudar) {
  const std::string caminho = caminho_do_overlay();
  auto trava = base::trancar_estado(caminho);
  const auto lido = base::ler_estado(caminho);
  std::optional<Config> lida;
  if (lido.lido()) lida = ler_estrito(lido.texto);
  Config c = lida.value_or(Config{});
  if (!mudar(c)) return c;
  if (lido.tipo == base::LeituraDeEstado::Tipo::FalhaDeLeitura) return falha(lido.motivo);
  // The player's old settings stay on disk for a look, instead of vanishing under the defaults.
  if (lido.ilegivel() || (lido.lido() && !lida))
    if (auto r = base::por_de_lado_com_aviso(caminho, lido.ilegivel() ? lido.motivo : "não é uma configuração do overlay"); !r)
      return std::unexpected(std::move(r.error()));
  if (auto r = gravar_config_do_overlay(c); !r) return std::unexpected(std::move(r.error()));
  return c;
}

}  // namespace quelmo::overlay
