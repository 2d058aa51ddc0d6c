/*
 * Loads and saves the store of per-game recipes as indented JSON, derives the recipe left when
 * scaling is switched off, words a proof's outcome and keeps two marker files beside the store.
 * Readers go through ler_arquivo_turbo, which turns any failure into an empty store, while writers
 * take one mutex and end in gravar_sem_trava. A change to part of the store belongs in
 * mudar_arquivo_turbo, which reads again under the mutex. The descriptions at the end fix the JSON
 * keys that the readers and writers use.
 */
#include "turbo/receita.hpp"

#include <mutex>
#include <span>

#include "acesso/jogos_e_anticheats.hpp"
#include "acesso/programas.hpp"
#include "base/json_opcional.hpp"
#include "base/registro.hpp"
#include "base/textos.hpp"
#include "driver/ajustes_nvidia.hpp"
#include "jogos/catalogo.hpp"
#include "mudancas/drivers.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::turbo {
namespace {

using json::JsonOrdenado;
using json::Valor;

// The position here becomes the enum value in variante, so the order must match NivelDeEscala:
// "Equilibrado" at index 2 is read as the enumerator with value 2. The spelling must also match
// what escrever_escala writes.
constexpr std::string_view NOMES_DA_ESCALA[] = {"UltraQualidade", "Qualidade", "Equilibrado", "Desempenho"};

// Around every write of the run's turbo file.
struct TravaDoArquivoTurbo {
  std::mutex m;
};
// The mutex belongs to the current platform object, not to a static of this file. It is not
// recursive: code already holding it must call gravar_sem_trava, not gravar_arquivo_turbo.
std::mutex& trava_do_arquivo_turbo() {
  return so::plataforma().pertences.obter<TravaDoArquivoTurbo>([] { return std::make_shared<TravaDoArquivoTurbo>(); }).m;
}

template <class E>
Resultado<E> variante(const Valor& v, std::span<const std::string_view> nomes) {
  // Only the bare name: {"Placa": null} is not the file's form.
  if (!v.e_texto()) return v.erro_tipo("a variant name");
  auto i = json::ler_indice_de_variante(v, nomes);
  if (!i) return std::unexpected(i.error());
  // The cast is unchecked, so nomes must not hold more names than the enum has values.
  return static_cast<E>(*i);
}

// Reads each member through ler; the first failure refuses the whole map, so no half-read store is
// returned.
template <class T, class F>
Resultado<std::map<std::string, T>> ler_mapa(const Valor& v, F&& ler) {
  if (!v.e_objeto()) return v.erro_tipo("a map");
  std::map<std::string, T> m;
  for (const auto& [nome, valor] : v.membros()) {
    auto r = ler(valor);
    if (!r) return std::unexpected(r.error());
    m[std::string(nome)] = std::move(*r);
  }
  // Assigning to a repeated name overwrites the earlier entry and leaves the map smaller than the
  // object: two members with one name give size 1 against 2.
  if (m.size() != v.tamanho()) return falha("duplicate key in turbo.json");
  return m;
}

Resultado<NivelDeEscala> ler_escala(const Valor& v) { return variante<NivelDeEscala>(v, NOMES_DA_ESCALA); }
JsonOrdenado escrever_escala(const NivelDeEscala& e) { return JsonOrdenado(frame_boost::nome_do_nivel_de_escala(e)); }

// Binds ler_mapa to the registered reader of T, giving a plain function whose address the
// description of Perfis can take.
template <class T>
Resultado<std::map<std::string, T>> ler_mapa_de(const Valor& v) {
  return ler_mapa<T>(v, [](const Valor& x) { return json::Leitura<T>::ler(x); });
}

// The caller must hold the mutex. The read below is made for what loading does to an unreadable
// file, so its value is dropped.
Resultado<void> gravar_sem_trava(const Perfis& p) {
  const std::string caminho = caminho_do_arquivo_turbo();
  // A Piorou verdict in a file that no longer reads must not vanish under the new one.
  (void)ler_arquivo_turbo();
  if (auto r = base::salvar_estado(caminho, json::escrever_json_indentado(json::escrever(p))); !r)
    return falha(acesso::texto_do_erro_do_so(r.error()));
  return {};
}

}  // namespace

// An absent multiplier differs from 0 here, because optionals compare their presence before their
// value.
bool mesma_receita(const Receita& a, const Receita& b) {
  return a.escala == b.escala && a.multiplicador == b.multiplicador && a.energia == b.energia;
}

// This is the parser handed to carregar_estado_como; an error from it leaves no value, and
// ler_arquivo_turbo then answers with an empty store.
Resultado<Perfis> interpretar_arquivo_turbo(std::string_view texto) {
  if (!base::utf8_valido(texto)) return falha("turbo.json is not UTF-8");
  return json::ler_texto<Perfis>(texto);
}

std::string caminho_do_arquivo_turbo() { return base::juntar_caminho(base::obter_pasta_de_dados(), "turbo.json"); }
std::string pasta_do_turbo() { return base::obter_pasta_de_dados(); }
std::string no_turbo(std::string_view nome) { return base::juntar_caminho(pasta_do_turbo(), nome); }

// Takes no lock, so the copy may be stale by the time it is used. Writing it back with
// gravar_arquivo_turbo would lose changes made in between.
Perfis ler_arquivo_turbo() {
  return base::carregar_estado_como<Perfis>(caminho_do_arquivo_turbo(), interpretar_arquivo_turbo).valor.value_or(Perfis{});
}

Resultado<void> gravar_arquivo_turbo(const Perfis& p) {
  std::lock_guard g(trava_do_arquivo_turbo());
  return gravar_sem_trava(p);
}

// The callback runs with the mutex held and must not call a function that writes this store, which
// would lock it again. A false answer discards its edits and still counts as success.
Resultado<void> mudar_arquivo_turbo(const std::function<bool(Perfis&)>& mudar) {
  std::lock_guard g(trava_do_arquivo_turbo());
  Perfis p = ler_arquivo_turbo();
  if (!mudar(p)) return {};
  return gravar_sem_trava(p);
}

std::optional<Perfil> ler_perfil_turbo_do_jogo(std::string_view chave) {
  const Perfis p = ler_arquivo_turbo();
  const auto i = p.jogos.find(std::string(chave));
  if (i == p.jogos.end()) return std::nullopt;
  return i->second;
}

// Replaces the game's whole profile, including its earlier FPS and proof; other games and the
// menor_atraso choices survive because the store is read afresh.
Resultado<void> guardar_receita_do_jogo(std::string_view chave, const Perfil& perfil) {
  return mudar_arquivo_turbo([&](Perfis& p) {
    p.jogos[std::string(chave)] = perfil;
    return true;
  });
}

bool menor_atraso_em(const Perfis& p, std::string_view chave) {
  const auto i = p.menor_atraso.find(std::string(chave));
  // A stored false wins over the competitive list, so a player's refusal holds even for a
  // competitive game.
  return i != p.menor_atraso.end() ? i->second : acesso::e_jogo_competitivo(chave);
}

bool menor_atraso_do_jogo(std::string_view chave) { return menor_atraso_em(ler_arquivo_turbo(), chave); }

std::string chave_do_turbo(std::string_view executavel) { return jogos::identificar_jogo_do_executavel(executavel).id; }

Receita receita_efetiva(const Receita& r, bool escala_permitida) {
  // A recipe that never had a scale comes back untouched, with its own explanation.
  if (escala_permitida || !r.escala) return r;
  Receita e = r;
  e.escala.reset();
  // Without its scale a multiplier of 1 switches nothing on.
  if (e.multiplicador == std::uint8_t{1}) e.multiplicador.reset();
  e.explicacao = std::string(INICIO_SEM_ESCALA);
  // This tests presence, not value, so 0 (automatic) still counts as frame generation. A recipe
  // with a scale, multiplier 1 and game power has lost the multiplier by now and gets the energy
  // sentence.
  if (e.multiplicador)
    e.explicacao += "a geração de quadros completa o monitor, sem mexer na resolução do jogo.";
  else if (e.energia)
    e.explicacao += "o Turbo fica com a energia de jogo, sem mexer na resolução do jogo.";
  else
    e.explicacao += "sem a escala, não sobra o que ligar para a placa.";
  return e;
}

std::string leitura_da_prova_do_turbo(DesfechoDaProva d, std::string_view leitura_do_juiz) {
  switch (d) {
    case DesfechoDaProva::Ganhou:
      return "Com o Turbo o jogo rodou melhor neste PC, e a diferença passou do ruído nas rodadas alternadas. O Turbo "
             "fica ligado.";
    case DesfechoDaProva::Piorou:
      return "Com o Turbo o jogo rodou pior neste PC, além do ruído. O Turbo foi desligado e não liga de novo esta "
             "receita neste jogo.";
    case DesfechoDaProva::Indistinguivel:
      return "As rodadas não separaram com e sem o Turbo: a diferença ficou dentro do ruído do jogo. Não piorou, então "
             "o Turbo fica; o ganho dele aqui não foi comprovado.";
    // Without a fair comparison there is no fixed sentence, so the judge's own reading is
    // returned.
    case DesfechoDaProva::SemComparacaoJusta: break;
  }
  return std::string(leitura_do_juiz);
}

void marcar_energia_do_turbo(bool ligou) { (void)base::definir_marcador(no_turbo("turbo_energia"), "", ligou); }

// A damaged marker still says the Turbo switched game power on: it is given back as before.
bool turbo_ligou_a_energia() { return base::marcador_presente(no_turbo("turbo_energia"), ""); }

namespace {
// The executable named by turbo_base; one that names no game's file is set aside with a warning, never replaced.
base::EstadoCarregado<std::string> carregar_base_do_turbo() {
  return base::carregar_estado_como<std::string>(no_turbo("turbo_base"), [](std::string_view texto) -> Resultado<std::string> {
    // Trimmed before and after the prefix, so " limite_nvidia: jogo.exe" and "jogo.exe" both yield
    // "jogo.exe".
    std::string_view nome = base::aparar_ascii(texto);
    constexpr std::string_view PREFIXO = "limite_nvidia:";
    if (nome.starts_with(PREFIXO)) nome.remove_prefix(PREFIXO.size());
    nome = base::aparar_ascii(nome);
    // Only a name a driver cap can be tied to was ever written.
    if (auto ok = mudancas::conferir_nome_do_executavel(nome); !ok) return std::unexpected(std::move(ok.error()));
    return std::string(nome);
  });
}
}  // namespace

void gravar_base_do_turbo(const std::optional<std::string>& executavel) {
  const std::string caminho = no_turbo("turbo_base");
  // Held until the function returns, so that the check of the old file and its replacement form
  // one step.
  auto trava = base::trancar_estado(caminho);
  // An unreadable file that could not be set aside is left in place, because writing or deleting
  // would destroy its only copy.
  if (const auto antes = carregar_base_do_turbo(); antes.leitura.ilegivel() && !antes.leitura.guardado_em) return;
  if (!executavel) {
    (void)base::apagar_estado(caminho);
    return;
  }
  (void)base::salvar_estado(caminho, base::minusculas(*executavel));
}

// The marker stores the bare name; the id's prefix is added here, not in the file.
std::optional<std::string> id_da_base_do_turbo() {
  const auto nome = carregar_base_do_turbo().valor;
  if (!nome) return std::nullopt;
  return driver::id_do_limite_nvidia(*nome);
}

}  // namespace quelmo::turbo

QUELMO_DESCRICAO(quelmo::turbo::Receita) {
  static inline const auto campos = std::tuple{
      campo("gargalo", &R::gargalo),
      campo("escala", &R::escala).com(&turbo::ler_escala, &turbo::escrever_escala),
      campo("multiplicador", &R::multiplicador),
      campo("energia", &R::energia),
      campo("memoria", &R::memoria),
      campo("explicacao", &R::explicacao),
  };
};
// JSON has no number for NaN or infinity, so fps_antes is written through finito_ou_nulo but read
// as a plain double.
QUELMO_DESCRICAO(quelmo::turbo::Perfil) {
  static inline const auto campos = std::tuple{
      campo("receita", &R::receita),
      campo("fps_antes", &R::fps_antes).com(&Leitura<double>::ler, json::finito_ou_nulo),
      campo("medido_em", &R::medido_em),
      campo("prova", &R::prova),
  };
};
// Both maps use the custom reader so that a repeated key refuses the file.
QUELMO_DESCRICAO(quelmo::turbo::Perfis) {
  static constexpr bool recusar_array = true;
  static inline const auto campos = std::tuple{
      campo("jogos", &R::jogos).com(&turbo::ler_mapa_de<turbo::Perfil>, nullptr).com_padrao(),
      campo("menor_atraso", &R::menor_atraso).com(&turbo::ler_mapa_de<bool>, nullptr).com_padrao(),
  };
};

namespace quelmo::json {
// These definitions must stay below the descriptions, which have to be declared before
// ler_descrito and escrever_descrito are instantiated with them. Code above needs only the
// declarations in the header.
Resultado<turbo::Receita> Leitura<turbo::Receita>::ler(const Valor& v) { return ler_descrito<turbo::Receita>(v); }
JsonOrdenado Escrita<turbo::Receita>::escrever(const turbo::Receita& r) { return escrever_descrito(r); }
Resultado<turbo::Perfil> Leitura<turbo::Perfil>::ler(const Valor& v) { return ler_descrito<turbo::Perfil>(v); }
JsonOrdenado Escrita<turbo::Perfil>::escrever(const turbo::Perfil& p) { return escrever_descrito(p); }
Resultado<turbo::Perfis> Leitura<turbo::Perfis>::ler(const Valor& v) { return ler_descrito<turbo::Perfis>(v); }
JsonOrdenado Escrita<turbo::Perfis>::escrever(const turbo::Perfis& p) { return escrever_descrito(p); }
}  // namespace quelmo::json
