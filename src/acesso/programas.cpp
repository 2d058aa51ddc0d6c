#include "acesso/programas.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "acesso/brancos.hpp"
#include "base/textos.hpp"
#include "comandos/tarefas.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::acesso {
namespace {

enum class Lugar { Sistema, Windows, ArquivosDeProgramas, AoLadoDoPrograma };

struct Ferramenta {
  std::string_view nome;     // lower case, without ".exe"
  Lugar lugar;
  std::string_view caminho;  // below its place
};

// The only programs a bare name may start. Anything else must come as an absolute path, so a file
// dropped in the working folder or early in PATH is never run in a tool's place.
constexpr Ferramenta FERRAMENTAS[] = {
    {"bcdedit", Lugar::Sistema, "bcdedit.exe"},
    {"cmd", Lugar::Sistema, "cmd.exe"},
    {"fsutil", Lugar::Sistema, "fsutil.exe"},
    {"ipconfig", Lugar::Sistema, "ipconfig.exe"},
    {"net", Lugar::Sistema, "net.exe"},
    {"netsh", Lugar::Sistema, "netsh.exe"},
    {"nvidia-smi", Lugar::Sistema, "nvidia-smi.exe"},
    {"nvidia-smi", Lugar::ArquivosDeProgramas, "NVIDIA Corporation\\NVSMI\\nvidia-smi.exe"},
    {"ping", Lugar::Sistema, "PING.EXE"},
    {"powercfg", Lugar::Sistema, "powercfg.exe"},
    {"powershell", Lugar::Sistema, "WindowsPowerShell\\v1.0\\powershell.exe"},
    {"reg", Lugar::Sistema, "reg.exe"},
    {"route", Lugar::Sistema, "ROUTE.EXE"},
    {"rundll32", Lugar::Sistema, "rundll32.exe"},
    {"sc", Lugar::Sistema, "sc.exe"},
    {"schtasks", Lugar::Sistema, "schtasks.exe"},
    {"shutdown", Lugar::Sistema, "shutdown.exe"},
    {"taskkill", Lugar::Sistema, "taskkill.exe"},
    {"tasklist", Lugar::Sistema, "tasklist.exe"},
    {"wevtutil", Lugar::Sistema, "wevtutil.exe"},
    {"explorer", Lugar::Windows, "explorer.exe"},
    {"presentmon", Lugar::AoLadoDoPrograma, "PresentMon.exe"},
};

// Beyond this a deadline is past any run that matters, and still fits the clock's nanoseconds.
constexpr std::uint64_t LIMITE_MAXIMO_S = 1'000'000'000;

std::string pasta_do_lugar(Lugar lugar) {
  auto& p = so::processos();
  switch (lugar) {
    case Lugar::Sistema: return p.pasta_do_sistema();
    case Lugar::Windows: return p.pasta_do_windows();
    case Lugar::ArquivosDeProgramas: {
      const std::string windows = p.pasta_do_windows();
      if (windows.size() < 2 || windows[1] != ':') return {};
      return windows.substr(0, 2) + "\\Program Files";
    }
    case Lugar::AoLadoDoPrograma: return base::pasta_de(p.executavel_proprio()).value_or("");
  }
  return {};
}

bool arquivo_comum(const std::string& caminho) {
  auto m = so::arquivos().metadados(caminho);
  return m && !m->pasta && !m->link;
}

std::string juntar_argumentos(const std::vector<std::string>& argumentos) {
  std::string r;
  for (std::size_t i = 0; i < argumentos.size(); ++i) {
    if (i) r += ' ';
    r += argumentos[i];
  }
  return r;
}

// Length of the Unicode white-space character at s[i], 0 when there is none.
std::size_t branco_em(std::string_view s, std::size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  constexpr std::string_view BRANCOS[] = {
      "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
      "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
  };
  if (c < 0x80) return 0;
  for (auto b : BRANCOS)
    if (s.compare(i, b.size(), b) == 0) return b.size();
  return 0;
}

// The two readers hand their streams over here; the caller waits on it with the deadline.
struct Coleta {
  std::mutex m;
  std::condition_variable cv;
  std::optional<std::string> saida, erro;
  int perdidos = 0;  // readers that ended without delivering
  bool completa() const { return saida && erro; }
  bool terminada() const { return (saida ? 1 : 0) + (erro ? 1 : 0) + perdidos == 2; }
};

void ler_ate_o_fim(const std::shared_ptr<so::Filho>& filho, const std::shared_ptr<Coleta>& coleta, bool de_erro) {
  std::optional<std::string> tudo;
  try {
    std::string t;
    for (std::string parte = de_erro ? filho->ler_erro() : filho->ler_saida(); !parte.empty();
         parte = de_erro ? filho->ler_erro() : filho->ler_saida())
      t += parte;
    tudo = std::move(t);
  } catch (...) {
  }
  {
    std::lock_guard g(coleta->m);
    if (!tudo) ++coleta->perdidos;
    else (de_erro ? coleta->erro : coleta->saida) = std::move(*tudo);
  }
  coleta->cv.notify_all();
}

// After a kill the pipes close with the tree; a reader held up past this by a descendant that left
// the tree is let go instead of holding the caller.
constexpr so::Duracao ESPERA_DOS_LEITORES = std::chrono::seconds(5);

void recolher_leitores(std::vector<std::thread>& leitores, const std::shared_ptr<Coleta>& coleta, bool esperar) {
  bool acabaram = true;
  if (esperar) {
    std::unique_lock g(coleta->m);
    acabaram = so::relogio().esperar(coleta->cv, g, ESPERA_DOS_LEITORES, [&] { return coleta->terminada(); });
  }
  for (auto& t : leitores) {
    if (!t.joinable()) continue;
    if (acabaram) t.join();
    else app::adotar_thread(std::move(t));
  }
}

std::string matar_por_tempo(so::Filho& filho, std::string_view rotulo, std::uint64_t limite_s) {
  filho.matar_arvore();
  filho.esperar(ESPERA_DOS_LEITORES);
  std::string texto = fmt::format("{} não terminou em {} s e foi encerrado", rotulo, limite_s);
  base::anotar_no_log(base::NivelDoLog::Warn, base::escapar_controles(texto));
  return texto;
}

}  // namespace

namespace {
// The thread's own: the deadline of the reads its current call chain makes, restored on scope exit.
thread_local std::optional<so::Duracao> prazo_da_thread;
}

PrazoDasLeituras::PrazoDasLeituras(so::Duracao limite) : anterior_(prazo_da_thread) {
  const auto fim = so::relogio().monotonico() + limite;
  prazo_da_thread = anterior_ ? std::min(*anterior_, fim) : fim;
}

PrazoDasLeituras::~PrazoDasLeituras() { prazo_da_thread = anterior_; }

std::uint64_t limite_no_prazo(std::uint64_t limite_s) {
  if (!prazo_da_thread) return limite_s;
  const auto resta = std::max(so::Duracao::zero(), *prazo_da_thread - so::relogio().monotonico());
  return std::min<std::uint64_t>(limite_s, static_cast<std::uint64_t>(std::chrono::ceil<std::chrono::seconds>(resta).count()));
}

std::string texto_do_erro_do_so(so::CodigoDoSo codigo) { return base::texto_do_erro_do_so(codigo); }

std::string decodificar_saida(std::string_view bytes) {
  if (base::utf8_valido(bytes)) return std::string(bytes);
  if (so::sistema().versao().idioma == "en-US") return base::de_cp437(bytes);
  return base::de_cp850(bytes);
}

std::string resumir_comando(std::string_view comando) {
  std::string r;
  bool espaco_pendente = false;
  for (std::size_t i = 0; i < comando.size();) {
    if (const std::size_t n = branco_em(comando, i)) {
      espaco_pendente = !r.empty();
      i += n;
      continue;
    }
    if (espaco_pendente) r += ' ';
    espaco_pendente = false;
    r += comando[i++];
  }
  return base::rotulo_cortado(r, 160);
}

std::optional<std::string> caminho_no_system32(std::string_view nome) {
  if (nome.find_first_of("/\\:") != std::string_view::npos) return std::nullopt;
  std::string radical = base::minusculas_ascii(nome);
  if (radical.size() >= 4 && radical.ends_with(".exe")) radical.resize(radical.size() - 4);
  for (const auto& f : FERRAMENTAS) {
    if (f.nome != radical) continue;
    const std::string pasta = pasta_do_lugar(f.lugar);
    if (pasta.empty()) continue;
    const std::string candidato = base::juntar_caminho(pasta, f.caminho);
    if (arquivo_comum(candidato)) return candidato;
  }
  return std::nullopt;
}

Resultado<std::string> resolver_programa(std::string_view programa) {
  if (base::e_absoluto_windows(programa)) return std::string(programa);
  if (auto c = caminho_no_system32(programa)) return *c;
  return falha(fmt::format("Failed to run {}: {}", programa, texto_do_erro_do_so(so::ERRO_ARQUIVO_NAO_ENCONTRADO)));
}

namespace {

Resultado<SaidaDoComando> rodar_e_colher(std::string_view programa, const std::vector<std::string>& argumentos,
                                         std::string_view rotulo, std::uint64_t limite_s, bool decodificar) {
  limite_s = limite_no_prazo(limite_s);
  auto resolvido = resolver_programa(programa);
  if (!resolvido) return falha(resolvido.error());

  so::PedidoDeProcesso pedido;
  pedido.programa = *resolvido;
  pedido.argumentos = argumentos;
  pedido.com_entrada = false;
  pedido.sem_janela = true;
  auto iniciado = so::processos().iniciar(pedido);
  if (!iniciado) return falha(fmt::format("Failed to run {}: {}", programa, texto_do_erro_do_so(iniciado.error())));
  std::shared_ptr<so::Filho> filho = std::move(*iniciado);

  auto& relogio = so::relogio();
  const auto prazo = relogio.monotonico() + std::chrono::seconds(std::min(limite_s, LIMITE_MAXIMO_S));
  const auto restante = [&] { return std::max(so::Duracao::zero(), prazo - relogio.monotonico()); };

  auto coleta = std::make_shared<Coleta>();
  std::vector<std::thread> leitores;
  try {
    leitores.emplace_back(ler_ate_o_fim, filho, coleta, false);
    leitores.emplace_back(ler_ate_o_fim, filho, coleta, true);
  } catch (...) {
    // No reader, no output: the child is not left running without one.
    filho->matar_arvore();
    recolher_leitores(leitores, coleta, true);
    return falha(fmt::format("perdi a saída de {} no meio da leitura", rotulo));
  }

  {
    std::unique_lock g(coleta->m);
    relogio.esperar(coleta->cv, g, restante(), [&] { return coleta->terminada(); });
  }
  bool completa, perdida;
  {
    std::lock_guard g(coleta->m);
    completa = coleta->completa();
    perdida = coleta->perdidos > 0;
  }
  if (perdida) {
    filho->matar_arvore();
    filho->esperar(ESPERA_DOS_LEITORES);
    recolher_leitores(leitores, coleta, true);
    return falha(fmt::format("perdi a saída de {} no meio da leitura", rotulo));
  }
  if (!completa) {
    std::string texto = matar_por_tempo(*filho, rotulo, limite_s);
    recolher_leitores(leitores, coleta, true);
    return falha(std::move(texto));
  }
  recolher_leitores(leitores, coleta, false);

  const auto codigo = filho->esperar(restante());
  if (!codigo) return falha(matar_por_tempo(*filho, rotulo, limite_s));

  SaidaDoComando r;
  r.saida_padrao = decodificar ? decodificar_saida(*coleta->saida) : std::move(*coleta->saida);
  r.saida_de_erro = decodificar ? decodificar_saida(*coleta->erro) : std::move(*coleta->erro);
  r.codigo = static_cast<std::int32_t>(*codigo);
  r.sucesso = *codigo == 0;
  return r;
}

}  // namespace

Resultado<SaidaDoComando> rodar_com_limite(std::string_view programa, const std::vector<std::string>& argumentos,
                                           std::string_view rotulo, std::uint64_t limite_s) {
  return rodar_e_colher(programa, argumentos, rotulo, limite_s, true);
}

Resultado<SaidaDoComando> rodar_programa_sem_decodificar(std::string_view programa,
                                                         const std::vector<std::string>& argumentos,
                                                         std::uint64_t limite_s) {
  const std::string rotulo = resumir_comando(std::string(programa) + " " + juntar_argumentos(argumentos));
  return rodar_e_colher(programa, argumentos, rotulo, limite_s, false);
}

Resultado<SaidaDoComando> rodar_programa(std::string_view programa, const std::vector<std::string>& argumentos,
                                         std::uint64_t limite_s) {
  const std::string rotulo = resumir_comando(std::string(programa) + " " + juntar_argumentos(argumentos));
  return rodar_com_limite(programa, argumentos, rotulo, limite_s);
}

Resultado<std::string> rodar_comando(std::string_view programa, const std::vector<std::string>& argumentos,
                                     std::uint64_t limite_s) {
  auto r = rodar_programa(programa, argumentos, limite_s);
  if (!r) return falha(r.error());
  if (r->sucesso) return std::move(r->saida_padrao);
  std::string detalhe(aparar_brancos(r->saida_de_erro));
  if (detalhe.empty()) detalhe = aparar_brancos(r->saida_padrao);
  return falha(fmt::format("{} {} failed: {}", programa, juntar_argumentos(argumentos), detalhe));
}

}  // namespace quelmo::acesso
