/*
 * Keeps the player's choices, the measured bases and the list of loose bases in three JSON files,
 * plus a message and a frame target that live only in memory. Readers treat a missing folder or a
 * failed load as empty. Savers lock the file, load it again, change one entry and write the whole
 * content back, and they stop with an error if the current content could not be loaded. Executable
 * names are lowercased before they are stored, while choice keys are kept exactly as given.
 */
#include "frame_boost/escolhas.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>

#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::frame_boost {
namespace {

// Indexed by the numeric value of medicao::ModoDeApresentacao in both directions, so the order
// must follow that enum.
constexpr std::array<std::string_view, 4> NOMES_DOS_MODOS{"Direta", "Composta", "Copiada", "Desconhecida"};

std::optional<std::string> no_frame_boost(std::string_view arquivo) {
  auto pasta = pasta_do_frame_boost();
  if (!pasta) return std::nullopt;
  return base::juntar_caminho(*pasta, arquivo);
}

template <class T>
Resultado<std::map<std::string, T>> ler_mapa(std::string_view texto) {
  return json::ler_texto<std::map<std::string, T>>(texto, [](const json::Valor& v) -> Resultado<std::map<std::string, T>> {
    if (!v.e_objeto()) return v.erro_tipo("a map");
    std::map<std::string, T> m;
    for (const auto& [chave, valor] : v.membros()) {
      auto r = json::Leitura<T>::ler(valor);
      // One bad entry fails the whole map instead of being dropped. Skipping it would let the next
      // save erase it from the file without notice.
      if (!r) return std::unexpected(std::move(r.error()));
      m.emplace(std::string(chave), std::move(*r));
    }
    return m;
  });
}

Resultado<std::map<std::string, BaseMedida>> ler_bases(std::string_view texto) {
  return ler_mapa<BaseMedida>(texto);
}

Resultado<std::vector<std::string>> ler_lista_de_textos(std::string_view texto) {
  return json::ler_texto<std::vector<std::string>>(texto);
}

// Through the keeper: a missing file is simply empty; one that cannot be trusted is set aside once
// with a warning, so the save that follows does not destroy it. An error when the file stays in the
// way (unread, or not set aside): a rewrite must not replace it.
template <class T, class F>
Resultado<T> carregar(const std::string& caminho, F&& interpretar) {
  base::ComoLerEstado como;
  // The notice receives the name the file was set aside under, and joins it to the original folder
  // so that the log shows a full path.
  como.aviso = [&caminho](std::string_view, std::string_view, std::string_view guardado) {
    return fmt::format("frame boost: {} ilegível, guardado como {}", caminho,
                       base::juntar_caminho(base::pasta_de(caminho).value_or(""), guardado));
  };
  auto r = base::carregar_estado_como<T>(caminho, std::forward<F>(interpretar), como);
  // Here the content was never seen, so returning an empty value would let a saver overwrite a
  // file that may be good.
  if (r.leitura.tipo == base::LeituraDeEstado::Tipo::FalhaDeLeitura) return falha(std::move(r.leitura.motivo));
  // Unreadable content is an error only if no copy was set aside. Once it is kept elsewhere,
  // starting again from empty loses nothing.
  if (r.leitura.ilegivel() && !r.leitura.guardado_em) return falha(std::move(r.leitura.motivo));
  // Reached without a value for a missing file or one that was set aside; both give an empty T.
  return r.valor ? std::move(*r.valor) : T{};
}

Resultado<void> salvar(const std::string& caminho, const json::JsonOrdenado& conteudo) {
  if (auto r = base::salvar_estado(caminho, json::escrever_json_indentado(conteudo)); !r)
    return falha(base::descricao_do_erro_do_so(r.error()));
  return {};
}

// A multiplier of 0 means automatic: with a target of 120 it gives "Auto até 120 FPS", without one
// just "Auto". A multiplier of 3 gives "3×".
std::string palavra_da_escolha(const Escolha& e) {
  if (e.multiplicador == 0) return e.alvo_fps ? fmt::format("Auto até {} FPS", *e.alvo_fps) : std::string("Auto");
  return fmt::format("{}×", e.multiplicador);
}

// The message and the target have separate locks because they are unrelated. alvo has meaning only
// while automatico_com_alvo is true.
struct SlotsDoFrameBoost {
  std::mutex trava_da_mensagem;
  std::optional<std::string> mensagem;
  std::mutex trava_do_alvo;
  bool automatico_com_alvo = false;
  std::uint32_t alvo = 0;
};

SlotsDoFrameBoost& slots() {
  return so::plataforma().pertences.obter<SlotsDoFrameBoost>([] { return std::make_shared<SlotsDoFrameBoost>(); });
}

}  // namespace

// APPDATA is tried before HOME, and a variable set to an empty string is passed over like a
// missing one. This only builds the path and does not create the folder.
std::optional<std::string> pasta_do_frame_boost() {
  for (const char* variavel : {"APPDATA", "HOME"}) {
    auto v = so::sistema().ambiente(variavel);
    if (v && !v->empty()) return base::juntar_caminho(*v, "brevane");
  }
  return std::nullopt;
}

std::optional<std::string> caminho_das_escolhas() { return no_frame_boost(ARQUIVO_DAS_ESCOLHAS); }
std::optional<std::string> caminho_da_base_do_jogo() { return no_frame_boost(ARQUIVO_DA_BASE_DO_JOGO); }
std::optional<std::string> caminho_da_base_solta() { return no_frame_boost(ARQUIVO_DA_BASE_SOLTA); }

Resultado<medicao::ModoDeApresentacao> ler_modo_de_apresentacao(const json::Valor& v) {
  auto i = json::ler_indice_de_variante(v, NOMES_DOS_MODOS);
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<medicao::ModoDeApresentacao>(*i);
}

json::JsonOrdenado escrever_modo_de_apresentacao(const medicao::ModoDeApresentacao& m) {
  return json::JsonOrdenado(NOMES_DOS_MODOS[static_cast<std::size_t>(m)]);
}

std::map<std::string, Escolha> ler_mapa_de_escolhas() {
  const auto caminho = caminho_das_escolhas();
  if (!caminho) return {};
  // A load error becomes an empty map, so callers cannot tell it from having no choices. Savers
  // call carregar themselves because they need that difference.
  return carregar<std::map<std::string, Escolha>>(*caminho, [](std::string_view t) { return ler_mapa<Escolha>(t); })
      .value_or(std::map<std::string, Escolha>{});
}

std::optional<Escolha> ler_escolhas_do_frame_boost(std::string_view chave) {
  const auto m = ler_mapa_de_escolhas();
  const auto it = m.find(std::string(chave));
  if (it == m.end()) return std::nullopt;
  return it->second;
}

Resultado<void> guardar_escolha_do_frame_boost(std::string_view chave, const Escolha& escolha) {
  const auto caminho = caminho_das_escolhas();
  if (!caminho) return falha(std::string(SEM_PASTA_DE_DADOS));
  // The lock has to come before the load. Otherwise two savers could start from the same map, and
  // the second write would drop the first one's entry.
  auto trava = base::trancar_estado(*caminho);
  auto mapa = carregar<std::map<std::string, Escolha>>(*caminho, [](std::string_view t) { return ler_mapa<Escolha>(t); });
  if (!mapa) return falha(std::move(mapa.error()));
  (*mapa)[std::string(chave)] = escolha;
  return salvar(*caminho, json::escrever(*mapa));
}

std::string descrever_escolha_do_frame_boost(const Escolha& e) {
  // A multiplier of 1 generates no extra frames, so the text speaks of scale alone: with
  // UltraQualidade it is "Frame Boost: escala Ultra qualidade". A multiplier of 2 with Qualidade
  // gives "Frame Boost 2× com escala Qualidade".
  if (e.multiplicador == 1)
    return e.escala ? fmt::format("Frame Boost: escala {}", rotulo_do_nivel_de_escala(*e.escala))
                    : std::string("Frame Boost só escala");
  const std::string palavra = palavra_da_escolha(e);
  if (e.escala) return fmt::format("Frame Boost {} com escala {}", palavra, rotulo_do_nivel_de_escala(*e.escala));
  return fmt::format("Frame Boost {}", palavra);
}

// The keys are lowercase as guardar_base_medida writes them, so lowercase an executable name
// before looking it up.
std::map<std::string, BaseMedida> ler_bases_medidas() {
  const auto caminho = caminho_da_base_do_jogo();
  if (!caminho) return {};
  return carregar<std::map<std::string, BaseMedida>>(*caminho, ler_bases).value_or(std::map<std::string, BaseMedida>{});
}

Resultado<void> guardar_base_medida(std::string_view executavel, const BaseMedida& b) {
  const auto caminho = caminho_da_base_do_jogo();
  if (!caminho) return falha(std::string(SEM_PASTA_DE_DADOS));
  auto trava = base::trancar_estado(*caminho);
  auto bases = carregar<std::map<std::string, BaseMedida>>(*caminho, ler_bases);
  // Leaves before the write, so the file on disk stays as it was.
  if (!bases) return falha(std::move(bases.error()));
  (*bases)[base::minusculas(executavel)] = b;
  return salvar(*caminho, json::escrever(*bases));
}

std::vector<std::string> ler_bases_soltas() {
  const auto caminho = caminho_da_base_solta();
  if (!caminho) return {};
  return carregar<std::vector<std::string>>(*caminho, ler_lista_de_textos).value_or(std::vector<std::string>{});
}

bool esta_com_base_solta(std::string_view executavel) {
  // Only the argument is lowercased; the match relies on gravar_base_solta having stored lowercase
  // names.
  const auto nome = base::minusculas(executavel);
  const auto lista = ler_bases_soltas();
  return std::find(lista.begin(), lista.end(), nome) != lista.end();
}

Resultado<void> gravar_base_solta(std::string_view executavel, bool solta) {
  const auto caminho = caminho_da_base_solta();
  if (!caminho) return falha(std::string(SEM_PASTA_DE_DADOS));
  const auto nome = base::minusculas(executavel);
  auto trava = base::trancar_estado(*caminho);
  auto lida = carregar<std::vector<std::string>>(*caminho, ler_lista_de_textos);
  if (!lida) return falha(std::move(lida.error()));
  auto& lista = *lida;
  // Removing first serves both cases: it is the whole change when solta is false, and prevents a
  // duplicate when it is true. Marking "a.exe" in a list of "a.exe", "b.exe" leaves "b.exe",
  // "a.exe".
  lista.erase(std::remove(lista.begin(), lista.end(), nome), lista.end());
  if (solta) lista.push_back(nome);
  return salvar(*caminho, json::escrever(lista));
}

// Passing an empty optional clears the message.
void guardar_mensagem_da_base(std::optional<std::string> texto) {
  auto& s = slots();
  std::lock_guard g(s.trava_da_mensagem);
  s.mensagem = std::move(texto);
}

std::optional<std::string> ler_mensagem_da_base() {
  auto& s = slots();
  std::lock_guard g(s.trava_da_mensagem);
  // Returns a copy and leaves the message in place, so it can be read again until it is replaced.
  return s.mensagem;
}

void guardar_alvo_do_frame_boost(bool automatico_com_alvo, std::uint32_t alvo) {
  auto& s = slots();
  // Both fields change under one lock, so a reader cannot pair the new flag with the old target.
  std::lock_guard g(s.trava_do_alvo);
  s.automatico_com_alvo = automatico_com_alvo;
  s.alvo = alvo;
}

std::optional<std::uint32_t> ler_alvo_do_frame_boost() {
  auto& s = slots();
  std::lock_guard g(s.trava_do_alvo);
  // The last number may still be stored when the flag is off, so the flag decides. With the flag
  // on, a target of 0 is returned as 0, not as empty.
  if (!s.automatico_com_alvo) return std::nullopt;
  return s.alvo;
}

}  // namespace quelmo::frame_boost
