/*
 * Builds the application's fixed description and answers questions about it. A wrapper starts a
 * thread that runs the builder, waits for it, and moves the finished value out or turns the
 * failure into an error text. The permission questions read that value through the capabilities
 * that name the window's label, matching addresses against their patterns. Nothing is kept between
 * calls, so a lookup depends only on the context passed in.
 */
#include "casca/contexto_da_aplicacao.hpp"

#include <fmt/format.h>
#include <pthread.h>

#include <algorithm>
#include <exception>
#include <optional>

#include "base/versao.hpp"
#include "so/falhas.hpp"

namespace quelmo::casca {

namespace {

// Image hosts the games screen draws art from: the store's library art, two cover hosts.
constexpr std::string_view HOST_DA_LOJA = "https://cdn.cloudflare.steamstatic.com";
constexpr std::string_view HOST_DO_ROBLOX = "https://tr.rbxcdn.com";
constexpr std::string_view HOST_DO_UNREAL = "https://cdn2.unrealengine.com";

// The shell's own channel: its scheme, and its endpoint over local HTTP (the loopback bridge).
constexpr std::string_view ESQUEMA_DO_CANAL = "quelmo:";
constexpr std::string_view PONTO_DO_CANAL = "http://127.0.0.1:*";

constexpr std::string_view SERVIDOR_DE_DESENVOLVIMENTO = "http://localhost:1420";

// A fetch directive listed here replaces default-src for its kind of resource instead of adding to
// it, so img-src and font-src repeat 'self' and leave the channel out. base-uri, form-action and
// frame-ancestors never fall back to default-src: leaving one out would lift its limit.
PoliticaDeSeguranca politica_de_lancamento() {
  const std::string self = "'self'";
  const std::vector<std::string> canal{self, std::string(ESQUEMA_DO_CANAL), std::string(PONTO_DO_CANAL)};
  return {
      {"base-uri", {self}},
      {"connect-src", canal},
      {"default-src", canal},
      {"font-src", {self, "data:"}},
      {"form-action", {self}},
      {"frame-ancestors", {"'none'"}},
      {"img-src",
       {self, "data:", "blob:", std::string(HOST_DA_LOJA), std::string(HOST_DO_ROBLOX), std::string(HOST_DO_UNREAL)}},
      {"object-src", {"'none'"}},
      {"script-src", {self}},
      {"style-src", {self, "'unsafe-inline'"}},
  };
}

PoliticaDeSeguranca politica_de_desenvolvimento() {
  auto p = politica_de_lancamento();
  // Only connect-src is widened, found by its name; if the release policy stopped listing it, this
  // loop would add nothing and report nothing.
  for (auto& d : p)
    if (d.nome == "connect-src")
      d.fontes.insert(d.fontes.end(), {"ws://localhost:1420", "ws://localhost:1421", std::string(SERVIDOR_DE_DESENVOLVIMENTO)});
  return p;
}

DefinicaoDaJanela janela_principal() {
  DefinicaoDaJanela j;
  j.rotulo = "main";
  j.endereco = "index.html";
  j.titulo = std::string(TITULO_DA_JANELA_PRINCIPAL);
  j.largura = 1180;
  j.altura = 760;
  j.largura_minima = 900;
  j.altura_minima = 640;
  j.centralizar = true;
  j.decoracoes = false;
  j.transparente = true;
  j.sombra = false;
  return j;
}

}  // namespace

ContextoDaAplicacao gerar_contexto_da_aplicacao() {
  ContextoDaAplicacao c;
  c.nome_do_produto = "QUELMO";
  c.versao = std::string(base::VERSAO_DO_QUELMO);
  c.identificador = "com.quelmo.console";
  c.paginas_construidas = "../dist-nova";
  c.servidor_de_desenvolvimento = std::string(SERVIDOR_DE_DESENVOLVIMENTO);
  c.janelas.push_back(janela_principal());
  c.politica = politica_de_lancamento();
  c.politica_de_desenvolvimento = politica_de_desenvolvimento();

  Capacidade principal;
  // This has to equal the window's rotulo: permissions are looked up by label, and a window no
  // capability names gets none.
  principal.janelas = {"main"};
  principal.conjunto_basico = true;
  principal.operacoes = {OperacaoDaJanela::Fechar, OperacaoDaJanela::Minimizar, OperacaoDaJanela::AlternarMaximizar,
                         OperacaoDaJanela::ComecarArrasto};
  principal.enderecos_do_abridor = {"mailto:*", "tel:*", "http://*", "https://*", "ms-settings:storagepolicies"};
  c.capacidades.push_back(std::move(principal));

  c.icones = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"};
  c.programa_externo = "binaries/PresentMon";
  c.paginas = arquivos_embutidos();
  return c;
}

namespace {

struct TrabalhoDoContexto {
  std::optional<ContextoDaAplicacao> contexto;
  std::string erro;
};

// An exception leaving a thread's start function would end the process, so it is recorded here and
// becomes a text in erro. contexto then stays empty, which is how the waiting caller recognises
// the failure.
extern "C" void* construir_contexto(void* p) {
  auto* t = static_cast<TrabalhoDoContexto*>(p);
  try {
    t->contexto = gerar_contexto_da_aplicacao();
  } catch (...) {
    base::registrar_excecao(std::current_exception());
    t->erro = "a montagem do contexto da aplicação falhou";
  }
  return nullptr;
}

}  // namespace

Resultado<ContextoDaAplicacao> gerar_contexto_numa_pilha_propria() {
  constexpr std::size_t PILHA = 8u * 1024u * 1024u;
  TrabalhoDoContexto trabalho;
  pthread_attr_t atributos;
  if (int e = pthread_attr_init(&atributos); e != 0)
    return falha(fmt::format("não consegui preparar a linha do contexto da aplicação (erro {})", e));
  // A refused stack size skips the creation and shares its error answer; the attributes are
  // destroyed on both paths, which does not affect a thread already started.
  int e = pthread_attr_setstacksize(&atributos, PILHA);
  pthread_t linha{};
  if (e == 0) e = pthread_create(&linha, &atributos, construir_contexto, &trabalho);
  pthread_attr_destroy(&atributos);
  if (e != 0) return falha(fmt::format("não consegui iniciar a linha do contexto da aplicação (erro {})", e));
  // The thread writes into trabalho, which lives on this stack, so the join has to come before it
  // is read and before this function returns.
  pthread_join(linha, nullptr);
  if (!trabalho.contexto) return falha(trabalho.erro);
  return std::move(*trabalho.contexto);
}

// The pointer goes into contexto.janelas and is valid only while the context lives and that vector
// is unchanged. With repeated labels the first wins; an unknown one gives nullptr.
const DefinicaoDaJanela* janela_do_contexto(const ContextoDaAplicacao& contexto, std::string_view rotulo) {
  auto it = std::find_if(contexto.janelas.begin(), contexto.janelas.end(),
                         [&](const DefinicaoDaJanela& j) { return j.rotulo == rotulo; });
  return it == contexto.janelas.end() ? nullptr : &*it;
}

namespace {
// Capabilities add up: one that names the label and satisfies f is enough, and none can take away
// what another grants.
template <class F>
bool alguma_capacidade(const ContextoDaAplicacao& contexto, std::string_view rotulo, F&& f) {
  for (const auto& c : contexto.capacidades)
    if (std::find(c.janelas.begin(), c.janelas.end(), rotulo) != c.janelas.end() && f(c)) return true;
  return false;
}
}  // namespace

std::optional<OperacaoDaJanela> operacao_pelo_nome(std::string_view nome) {
  struct Nome {
    std::string_view nome;
    OperacaoDaJanela operacao;
  };
  static constexpr Nome NOMES[] = {{"fechar", OperacaoDaJanela::Fechar},
                                   {"minimizar", OperacaoDaJanela::Minimizar},
                                   {"alternar_maximizar", OperacaoDaJanela::AlternarMaximizar},
                                   {"arrastar", OperacaoDaJanela::ComecarArrasto}};
  for (const auto& n : NOMES)
    if (n.nome == nome) return n.operacao;
  return std::nullopt;
}

bool operacao_permitida(const ContextoDaAplicacao& contexto, std::string_view rotulo, OperacaoDaJanela operacao) {
  return alguma_capacidade(contexto, rotulo, [&](const Capacidade& c) {
    return std::find(c.operacoes.begin(), c.operacoes.end(), operacao) != c.operacoes.end();
  });
}

bool endereco_permitido(const ContextoDaAplicacao& contexto, std::string_view rotulo, std::string_view endereco) {
  return alguma_capacidade(contexto, rotulo, [&](const Capacidade& c) {
    return std::any_of(c.enderecos_do_abridor.begin(), c.enderecos_do_abridor.end(),
                       [&](const std::string& p) { return casa_com_padrao(p, endereco); });
  });
}

bool casa_com_padrao(std::string_view padrao, std::string_view texto) {
  // Iterative glob with one backtrack point: linear enough for short patterns, no recursion.
  std::size_t p = 0, t = 0, estrela = std::string_view::npos, volta = 0;
  while (t < texto.size()) {
    if (p < padrao.size() && padrao[p] == '*') {
      estrela = p++;
      volta = t;
    } else if (p < padrao.size() && padrao[p] == texto[t]) {
      ++p;
      ++t;
    } else if (estrela != std::string_view::npos) {
      // On a mismatch the latest star takes one more character and the pattern after it is tried
      // again. With "a*bc" and "abbc", b matches at 1, c fails at 2, volta becomes 2, and "bc"
      // then matches to the end.
      p = estrela + 1;
      t = ++volta;
    } else {
      return false;
    }
  }
  while (p < padrao.size() && padrao[p] == '*') ++p;
  // Stars left over match empty text; any other leftover means the text ended too soon, as "a"
  // does for the pattern "ab".
  return p == padrao.size();
}

}  // namespace quelmo::casca
