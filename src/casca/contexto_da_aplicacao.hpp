#pragma once
// The application context: the fixed description of the application that the window host reads
// once at start (identity, the main window, the pages' security policy, what each window may ask of
// the shell, icons, the program shipped beside the executable, the embedded pages). Data only:
// built once, never changed.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "casca/paginas.hpp"

namespace quelmo::casca {

// A second start of the program looks the running window up by this title.
inline constexpr std::string_view TITULO_DA_JANELA_PRINCIPAL = "QUELMO — Console de Desempenho";

// The origin every page is served from. Fixed forever: local storage belongs to it.
inline constexpr std::string_view ESQUEMA_DAS_PAGINAS = "quelmo";
inline constexpr std::string_view ORIGEM_DAS_PAGINAS = "quelmo://app";

struct DefinicaoDaJanela {
  std::string rotulo;
  std::string endereco;  // relative to the origin
  std::string titulo;
  double largura = 0, altura = 0;  // logical pixels
  std::optional<double> largura_minima, altura_minima;
  std::optional<double> largura_maxima, altura_maxima;
  std::optional<double> x, y;
  bool centralizar = false;
  bool redimensionavel = true, maximizavel = true, minimizavel = true, fechavel = true;
  bool decoracoes = true;
  bool transparente = false;
  bool sombra = true;
  bool visivel = true, focar = true, focavel = true;
  bool tela_cheia = false, maximizada = false;
  bool sempre_no_topo = false, sempre_no_fundo = false, em_todos_os_espacos = false;
  bool conteudo_protegido = false;
  bool fora_da_barra_de_tarefas = false;
  bool soltar_arquivos = true;
  bool anonima = false;  // false: the web view keeps its storage between runs
  bool origem_https = false;
  bool atalhos_de_zoom = false;
};

// What a window's page may ask of the shell itself (the program's own commands are not limited here).
enum class OperacaoDaJanela : std::uint8_t { Fechar, Minimizar, AlternarMaximizar, ComecarArrasto };
// The name a page asks for an operation by ("fechar", "minimizar", "alternar_maximizar", "arrastar").
std::optional<OperacaoDaJanela> operacao_pelo_nome(std::string_view nome);

struct Capacidade {
  std::vector<std::string> janelas;  // labels it applies to
  bool conjunto_basico = false;      // events, window state, paths, name and version, images, menus, tray
  std::vector<OperacaoDaJanela> operacoes;
  // Addresses the opener may open, as patterns where "*" stands for any text.
  std::vector<std::string> enderecos_do_abridor;
};

struct ContextoDaAplicacao {
  std::string nome_do_produto;
  std::string versao;
  std::string identificador;
  std::string paginas_construidas;  // the front end's build folder, relative to the native project
  std::string servidor_de_desenvolvimento;  // development only; release builds never use it
  std::vector<DefinicaoDaJanela> janelas;
  PoliticaDeSeguranca politica;
  PoliticaDeSeguranca politica_de_desenvolvimento;
  std::vector<Capacidade> capacidades;
  std::vector<std::string> icones;
  std::string programa_externo;
  std::span<const ArquivoEmbutido> paginas;
  // Hashes ("sha256-<base64>") of the scripts the host injects into every page; the pages' own
  // scripts are files under /assets/ and need none.
  std::vector<std::string> hashes_dos_scripts_injetados;
};

// Builds the whole value. Called once per process, on a thread of its own (below).
ContextoDaAplicacao gerar_contexto_da_aplicacao();

// Runs `gerar_contexto_da_aplicacao` on a thread with an 8 MiB stack and waits for it. Fails when
// the thread cannot be started or the build throws.
Resultado<ContextoDaAplicacao> gerar_contexto_numa_pilha_propria();

// The main window's definition in `contexto`, when it has one.
const DefinicaoDaJanela* janela_do_contexto(const ContextoDaAplicacao& contexto, std::string_view rotulo);

// Whether the window `rotulo` may ask for `operacao`; whether the opener may open `endereco` for it.
bool operacao_permitida(const ContextoDaAplicacao& contexto, std::string_view rotulo, OperacaoDaJanela operacao);
bool endereco_permitido(const ContextoDaAplicacao& contexto, std::string_view rotulo, std::string_view endereco);

// "*" matches any run of characters, everything else itself.
bool casa_com_padrao(std::string_view padrao, std::string_view texto);

}  // namespace quelmo::casca
