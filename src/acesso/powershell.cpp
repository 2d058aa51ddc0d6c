#include "acesso/powershell.hpp"

#include <fmt/format.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <variant>

#include "acesso/brancos.hpp"
#include "base/textos.hpp"
#include "comandos/tarefas.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::acesso {
namespace {

constexpr std::string_view LINHA_DA_CODIFICACAO = "[Console]::OutputEncoding=[System.Text.Encoding]::UTF8;\n";
constexpr std::string_view CODIFICACAO = LINHA_DA_CODIFICACAO.substr(0, LINHA_DA_CODIFICACAO.size() - 1);
constexpr std::string_view PREFIXO_DO_MARCADOR = "<<<QUELMO-FIM-";
constexpr std::uint64_t LIMITE_DO_SCRIPT_S = 120;

// Base64 carries text through PowerShell's parser untouched: no quote, dollar or backtick can reach it.
std::string decodificado(std::string_view texto) {
  return "[Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('" + base::para_base64(texto) + "'))";
}

bool nome_de_variavel(std::string_view nome) {
  if (nome.empty() || (nome[0] >= '0' && nome[0] <= '9')) return false;
  for (char c : nome)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

Resultado<std::string> definicoes(const std::vector<ValorDoScript>& valores) {
  std::string r;
  for (const auto& v : valores) {
    if (!nome_de_variavel(v.nome) || v.nome.starts_with("__"))
      return falha(fmt::format("nome de valor inválido para o PowerShell: {}", base::escapar_controles(v.nome)));
    r += "$" + v.nome + "=" + decodificado(v.texto) + "; ";
  }
  return r;
}

// The script runs as a script block of its own (its variables die with it) under 'Stop', so every
// error that is not silenced on purpose ends it and reaches the catch.
std::string chamada_do_script(std::string_view script) {
  return "$ErrorActionPreference='Stop'; & ([ScriptBlock]::Create(" + decodificado(script) + ")) | Out-Default";
}

// One line, ASCII only. The marker goes out on a line of its own after a line feed of ours, so output
// without a final line feed cannot hide it; the catch's message travels in the marker line.
std::string linha_do_host(std::string_view script, std::string_view defs, std::string_view marcador) {
  return "& { " + std::string(defs) + "try { " + chamada_do_script(script) +
         "; $__r='True' } catch { $__r='False '+[Convert]::ToBase64String([Text.Encoding]::UTF8.GetBytes(\"$_\")) }; "
         "[Console]::Out.Write(\"`n\"+'" +
         std::string(marcador) + " '+$__r+\"`n\") }\n";
}

std::string texto_avulso(std::string_view script, std::string_view defs) {
  return std::string(CODIFICACAO) + " & { " + std::string(defs) + "try { " + chamada_do_script(script) +
         " } catch { [Console]::Error.WriteLine(\"$_\"); exit 1 } }";
}

std::vector<std::string> argumentos_avulsos(std::string_view script, std::string_view defs) {
  return {"-NoProfile", "-NonInteractive", "-EncodedCommand", base::para_base64(base::para_utf16le(texto_avulso(script, defs)))};
}

// Without a random source, two markers of one run still differ.
struct ContadorDeMarcadores {
  std::atomic<std::uint64_t> n{0};
};

// 128 random bits: a script cannot print the end of its own output by chance or by design.
std::string novo_marcador() {
  std::uint32_t partes[4];
  try {
    std::random_device rd;
    for (auto& p : partes) p = rd();
  } catch (...) {
    auto& contador =
        so::plataforma().pertences.obter<ContadorDeMarcadores>([] { return std::make_shared<ContadorDeMarcadores>(); }).n;
    std::mt19937_64 g(static_cast<std::uint64_t>(so::relogio().monotonico().count()) ^
                      (contador.fetch_add(1) * 0x9E3779B97F4A7C15ull));
    for (auto& p : partes) p = static_cast<std::uint32_t>(g());
  }
  return fmt::format("{}{:08x}{:08x}{:08x}{:08x}>>>", PREFIXO_DO_MARCADOR, partes[0], partes[1], partes[2], partes[3]);
}

// ---- The host ----

struct Linhas {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::string> fila;
  int leitores_vivos = 2;
  bool fechada = false;  // the output reader ended: no more lines
};

struct Host {
  std::shared_ptr<so::Filho> filho;
  std::shared_ptr<Linhas> linhas;
  std::weak_ptr<so::Processos> processos;  // the platform it was started on
  std::shared_ptr<so::Relogio> relogio;     // and its clock, for the wait when it ends with that platform
  std::vector<std::thread> leitores;
};

void ler_linhas(std::shared_ptr<so::Filho> filho, std::shared_ptr<Linhas> linhas) {
  std::string resto;
  const auto entregar = [&](std::string linha) {
    std::lock_guard g(linhas->m);
    linhas->fila.push_back(std::move(linha));
    linhas->cv.notify_all();
  };
  try {
    for (std::string parte = filho->ler_saida(); !parte.empty(); parte = filho->ler_saida()) {
      resto += parte;
      std::size_t inicio = 0;
      for (auto lf = resto.find('\n'); lf != std::string::npos; lf = resto.find('\n', inicio)) {
        entregar(resto.substr(inicio, lf + 1 - inicio));
        inicio = lf + 1;
      }
      resto.erase(0, inicio);
    }
    if (!resto.empty()) entregar(std::move(resto));
  } catch (...) {
  }
  std::lock_guard g(linhas->m);
  linhas->fechada = true;
  --linhas->leitores_vivos;
  linhas->cv.notify_all();
}

// Whatever the host writes to its error stream is dropped; read, so it never fills the pipe.
void drenar_erros(std::shared_ptr<so::Filho> filho, std::shared_ptr<Linhas> linhas) {
  try {
    while (!filho->ler_erro().empty()) {
    }
  } catch (...) {
  }
  std::lock_guard g(linhas->m);
  --linhas->leitores_vivos;
  linhas->cv.notify_all();
}

void encerrar_host(std::unique_ptr<Host> host, bool matar) {
  if (!host) return;
  if (matar) host->filho->matar_arvore();
  host->filho->fechar_entrada();
  bool acabaram = true;
  if (matar) {
    host->filho->esperar(std::chrono::seconds(5));
    std::unique_lock g(host->linhas->m);
    acabaram = host->relogio->esperar(host->linhas->cv, g, std::chrono::seconds(5),
                                      [&] { return host->linhas->leitores_vivos == 0; });
  } else {
    acabaram = false;  // it ends once it sees its input closed, in its own time
  }
  for (auto& t : host->leitores) {
    if (acabaram) t.join();
    else app::adotar_thread(std::move(t));
  }
}

std::unique_ptr<Host> iniciar_host_powershell() {
  auto programa = caminho_no_system32("powershell");
  if (!programa) return nullptr;
  so::PedidoDeProcesso pedido;
  pedido.programa = *programa;
  pedido.argumentos = argumentos_do_host_powershell();
  pedido.com_entrada = true;
  pedido.sem_janela = true;
  auto filho = so::processos().iniciar(pedido);
  if (!filho) return nullptr;
  auto host = std::make_unique<Host>();
  host->filho = std::move(*filho);
  host->linhas = std::make_shared<Linhas>();
  host->processos = so::plataforma().processos;
  host->relogio = so::plataforma().relogio;
  try {
    host->leitores.emplace_back(ler_linhas, host->filho, host->linhas);
    host->leitores.emplace_back(drenar_erros, host->filho, host->linhas);
  } catch (...) {
    encerrar_host(std::move(host), true);
    return nullptr;
  }
  if (!host->filho->escrever_entrada(std::string(inicio_do_host_powershell()))) {
    encerrar_host(std::move(host), false);
    return nullptr;
  }
  return host;
}

enum class FalhaDoHost {
  NaoEnviado,   // the script never reached the host: it may run elsewhere
  Interrompido, // the host ended after the script was sent: it may have run
  Limite,
};

std::variant<SaidaDoComando, FalhaDoHost> rodar_no_host_powershell(Host& host, std::string_view script,
                                                                    std::string_view defs, std::uint64_t limite_s) {
  auto& relogio = so::relogio();
  const auto prazo = relogio.monotonico() + std::chrono::seconds(std::min<std::uint64_t>(limite_s, 1'000'000'000));
  const std::string marcador = novo_marcador();
  {
    // Lines left from an earlier script cannot belong to this one.
    std::lock_guard g(host.linhas->m);
    host.linhas->fila.clear();
  }
  if (!host.filho->escrever_entrada(linha_do_host(script, defs, marcador))) return FalhaDoHost::NaoEnviado;

  std::string saida;
  while (true) {
    std::string linha;
    {
      std::unique_lock g(host.linhas->m);
      const bool ha = relogio.esperar(host.linhas->cv, g, std::max(so::Duracao::zero(), prazo - relogio.monotonico()),
                                      [&] { return !host.linhas->fila.empty() || host.linhas->fechada; });
      if (!host.linhas->fila.empty()) {
        // Decoded here, on the caller's thread: the reader may outlive the platform it started on.
        linha = decodificar_saida(host.linhas->fila.front());
        host.linhas->fila.pop_front();
      } else if (host.linhas->fechada) {
        return FalhaDoHost::Interrompido;
      } else if (!ha) {
        return FalhaDoHost::Limite;
      }
    }
    std::string_view sem_fim = linha;
    while (!sem_fim.empty() && (sem_fim.back() == '\n' || sem_fim.back() == '\r' || sem_fim.back() == ' ' ||
                                sem_fim.back() == '\t'))
      sem_fim.remove_suffix(1);
    if (!sem_fim.starts_with(marcador)) {
      saida += linha;
      continue;
    }
    std::string_view resto = sem_fim.substr(marcador.size());
    while (!resto.empty() && resto.front() == ' ') resto.remove_prefix(1);
    const auto espaco = resto.find(' ');
    const std::string_view palavra = resto.substr(0, espaco);
    SaidaDoComando r;
    // Our own line feed before the marker.
    if (saida.ends_with('\n')) saida.pop_back();
    r.saida_padrao = std::move(saida);
    r.sucesso = !base::iguais_sem_caixa_ascii(palavra, "false");
    if (!r.sucesso && espaco != std::string_view::npos) {
      if (auto erro = base::de_base64_ate_o_preenchimento(aparar_brancos(resto.substr(espaco + 1))))
        r.saida_de_erro = base::utf8_com_substituicao(*erro);
    }
    return r;
  }
}

// The run's host, kept by its platform: it ends, and its readers are joined, when that platform goes.
struct EstadoDoPowershell {
  std::mutex trava;
  std::unique_ptr<Host> host;
  std::atomic<bool> host_desligado{false};
  ~EstadoDoPowershell() { encerrar_host(std::move(host), true); }
};

EstadoDoPowershell& estado() {
  return so::plataforma().pertences.obter<EstadoDoPowershell>([] { return std::make_shared<EstadoDoPowershell>(); });
}

bool vai_ao_host(std::string_view script) {
  for (char c : script)
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\n' || c == '\r') return false;
  return true;
}

bool do_mesmo_pc(const Host& host) {
  auto p = host.processos.lock();
  return p && p == so::plataforma().processos;
}

Resultado<SaidaDoComando> rodar_avulso(std::string_view script, std::string_view defs, std::uint64_t limite_s) {
  return rodar_com_limite("powershell", argumentos_avulsos(script, defs),
                          resumir_comando("powershell: " + std::string(script)), limite_s);
}

}  // namespace

std::vector<std::string> argumentos_do_host_powershell() {
  return {"-NoProfile", "-NoLogo", "-NonInteractive", "-Command", "-"};
}

std::string_view inicio_do_host_powershell() {
  return LINHA_DA_CODIFICACAO;
}

Resultado<std::string> linha_para_o_host_powershell(std::string_view script, const std::vector<ValorDoScript>& valores,
                                                    std::string_view marcador) {
  auto defs = definicoes(valores);
  if (!defs) return falha(defs.error());
  return linha_do_host(script, *defs, marcador);
}

Resultado<std::vector<std::string>> argumentos_do_powershell_avulso(std::string_view script,
                                                                    const std::vector<ValorDoScript>& valores) {
  auto defs = definicoes(valores);
  if (!defs) return falha(defs.error());
  return argumentos_avulsos(script, *defs);
}

Resultado<std::string> aspas_powershell(std::string_view texto) {
  if (!base::utf8_valido(texto))
    return falha("O texto não é UTF-8 válido e não pode ir para um script do PowerShell.");
  constexpr std::string_view ASPAS[] = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};
  std::string r = "'";
  for (std::size_t i = 0; i < texto.size();) {
    const auto c = static_cast<unsigned char>(texto[i]);
    const bool controle = c < 0x20 || c == 0x7F || (c == 0xC2 && i + 1 < texto.size() &&
                                                    static_cast<unsigned char>(texto[i + 1]) < 0xA0) ||
                          texto.compare(i, 3, "\u2028") == 0 || texto.compare(i, 3, "\u2029") == 0;
    if (controle)
      return falha(fmt::format("O texto \"{}\" tem um caractere de controle e não pode ir para um script do PowerShell.",
                               base::escapar_controles(texto)));
    bool aspa = false;
    for (auto a : ASPAS) {
      if (texto.compare(i, a.size(), a) == 0) {
        r += a;
        r += a;
        i += a.size();
        aspa = true;
        break;
      }
    }
    if (!aspa) r += texto[i++];
  }
  r += "'";
  return r;
}

Resultado<SaidaDoComando> rodar_powershell(std::string_view script, std::uint64_t limite_s) {
  return rodar_powershell(script, {}, limite_s);
}

Resultado<SaidaDoComando> rodar_powershell(std::string_view script, const std::vector<ValorDoScript>& valores,
                                           std::uint64_t limite_s) {
  limite_s = limite_no_prazo(limite_s);
  auto defs = definicoes(valores);
  if (!defs) return falha(defs.error());

  auto& e = estado();
  if (!e.host_desligado.load() && vai_ao_host(script)) {
    std::unique_lock g(e.trava);
    // Re-read under the lock: a caller that waited here may find the host switched off meanwhile.
    if (!e.host_desligado.load()) {
      if (e.host && !do_mesmo_pc(*e.host)) encerrar_host(std::move(e.host), true);
      if (!e.host) e.host = iniciar_host_powershell();
      if (e.host) {
        auto r = rodar_no_host_powershell(*e.host, script, *defs, limite_s);
        if (auto* saida = std::get_if<SaidaDoComando>(&r)) return std::move(*saida);
        const auto falha_do_host = std::get<FalhaDoHost>(r);
        encerrar_host(std::move(e.host), true);
        e.host_desligado.store(true);
        const std::string rotulo = "powershell: " + resumir_comando(script);
        switch (falha_do_host) {
          case FalhaDoHost::Limite: {
            std::string texto = fmt::format("{} não terminou em {} s e foi encerrado", rotulo, limite_s);
            base::anotar_no_log(base::NivelDoLog::Warn, base::escapar_controles(texto));
            return falha(std::move(texto));
          }
          case FalhaDoHost::Interrompido:
            // It may have run, all or in part: running it again could apply a change twice.
            return falha(fmt::format("perdi a saída de {} no meio da leitura", rotulo));
          case FalhaDoHost::NaoEnviado: break;
        }
      }
    }
  }
  return rodar_avulso(script, *defs, limite_s);
}

Resultado<std::string> rodar_script_powershell(std::string_view script) { return rodar_script_powershell(script, {}); }

Resultado<std::string> rodar_script_powershell(std::string_view script, const std::vector<ValorDoScript>& valores) {
  auto r = rodar_powershell(script, valores, LIMITE_DO_SCRIPT_S);
  if (!r) return falha(r.error());
  if (r->sucesso) return std::move(r->saida_padrao);
  std::string erro(aparar_brancos(r->saida_de_erro));
  if (erro.empty()) erro = aparar_brancos(r->saida_padrao);
  return falha(std::move(erro));
}

void desligar_host_powershell() {
  auto& e = estado();
  std::lock_guard g(e.trava);
  encerrar_host(std::move(e.host), true);
  e.host_desligado.store(true);
}

bool host_powershell_ligado() { return !estado().host_desligado.load(); }

}  // namespace quelmo::acesso
