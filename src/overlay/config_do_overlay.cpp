/*
 * Converts the card's settings between text and Config and carries them to and from disk. Reading
 * and changing share one strict parser that gives a whole Config or nothing: a reader then falls
 * back to the defaults, while a change also learns from it that the old file must be set aside.
 * Changes belong in alterar_config_do_overlay, because the lock is taken there and
 * gravar_config_do_overlay takes none itself.
 */
#include "overlay/config_do_overlay.hpp"

#include <array>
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

// A name's index becomes the enum value, so the table must follow the enumerators' order from 0
// without gaps: "Detalhado" is found at 2, while "detalhado" matches nothing.
template <class E>
std::optional<E> pelo_nome(std::string_view nome) {
  const auto& nomes = json::Variantes<E>::nomes;
  for (std::size_t i = 0; i < nomes.size(); ++i)
    if (nome == nomes[i]) return static_cast<E>(i);
  return std::nullopt;
}

std::optional<Config> ler_estrito(std::string_view texto) {
  if (!base::utf8_valido(texto)) return std::nullopt;
  auto lido = json::ler_texto<Config>(texto);
  if (!lido) return std::nullopt;
  Config c = std::move(*lido);
  if (c.versao < VERSAO_DO_OVERLAY) {
    // Older files never chose the Frame Boost card: the field meant something else then.
    c.com_frame_boost = false;
    // Raised in memory only; the file keeps its old number until a change is written. A text
    // without versao reads as 0 and also passes here.
    c.versao = VERSAO_DO_OVERLAY;
  }
  return c;
}

}  // namespace

std::string_view nome_do_modo(ModoDoOverlay m) { return json::nome_da_variante(m); }
std::string_view nome_do_canto(CantoDoOverlay c) { return json::nome_da_variante(c); }
std::optional<ModoDoOverlay> modo_pelo_nome(std::string_view nome) { return pelo_nome<ModoDoOverlay>(nome); }
std::optional<CantoDoOverlay> canto_pelo_nome(std::string_view nome) { return pelo_nome<CantoDoOverlay>(nome); }

std::string caminho_do_overlay() { return base::juntar_caminho(base::obter_pasta_de_dados(), "overlay.json"); }

Config config_do_overlay_de_texto(std::string_view texto) { return ler_estrito(texto).value_or(Config{}); }

Config ler_config_do_overlay() {
  // Read only (capped, a link never followed): the card reads it often, a change sets it aside.
  auto t = base::ler_estado(caminho_do_overlay());
  if (!t.lido()) return {};
  return config_do_overlay_de_texto(t.texto);
}

std::string config_do_overlay_para_texto(const Config& c) { return json::escrever_json_indentado(json::escrever(c)); }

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
  // On false nothing is written or set aside, and even a failed read ends in success with c as
  // mudar left it.
  if (!mudar(c)) return c;
  // After a failed read the old content is unknown, so stopping here keeps the defaults from
  // replacing it.
  if (lido.tipo == base::LeituraDeEstado::Tipo::FalhaDeLeitura) return falha(lido.motivo);
  // The player's old settings stay on disk for a look, instead of vanishing under the defaults.
  if (lido.ilegivel() || (lido.lido() && !lida))
    if (auto r = base::por_de_lado_com_aviso(caminho, lido.ilegivel() ? lido.motivo : "não é uma configuração do overlay"); !r)
      return std::unexpected(std::move(r.error()));
  if (auto r = gravar_config_do_overlay(c); !r) return std::unexpected(std::move(r.error()));
  return c;
}

}  // namespace quelmo::overlay
