// powershell.exe on the simulated PC: scripts given on the command line (-Command, -EncodedCommand,
// -File), and the persistent host fed one wrapped line per script on standard input (-Command -).
//
// A wrapped script (the program's host line, or its one-shot -EncodedCommand text) carries the
// script and its out-of-band values base64-encoded; this stand-in takes them out, puts each value
// back in as a single-quoted literal (so the catalogue sees the script as if it had been written
// with the value quoted), and runs it in a child powershell.exe of its own, as PowerShell runs a
// script block in a scope of its own. After "[Console]::OutputEncoding=[System.Text.Encoding]::UTF8"
// the child's console text reaches the reader as UTF-8. A wrapped line of any other shape, like a
// script the catalogue does not know, fails loudly.
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/textos.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::so::simulado {
namespace {

constexpr std::string_view CODIFICACAO = "[Console]::OutputEncoding=[System.Text.Encoding]::UTF8;";

// ---- The program's wrappers, read back ----
// Spelled out here again on purpose: this models the peer, so a change to the program's wrapper must
// fail here rather than be followed.

std::string decodificado(std::string_view texto) {
  return "[Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('" + base::para_base64(texto) + "'))";
}

struct Envolvido {
  std::string script;
  std::vector<std::pair<std::string, std::string>> valores;
  std::string marcador;  // host line only
};

std::string definicoes(const Envolvido& e) {
  std::string r;
  for (const auto& [nome, texto] : e.valores) r += "$" + nome + "=" + decodificado(texto) + "; ";
  return r;
}

std::string chamada(const Envolvido& e) {
  return "$ErrorActionPreference='Stop'; & ([ScriptBlock]::Create(" + decodificado(e.script) + ")) | Out-Default";
}

std::string linha_do_host(const Envolvido& e) {
  return "& { " + definicoes(e) + "try { " + chamada(e) +
         "; $__r='True' } catch { $__r='False '+[Convert]::ToBase64String([Text.Encoding]::UTF8.GetBytes(\"$_\")) }; "
         "[Console]::Out.Write(\"`n\"+'" +
         e.marcador + " '+$__r+\"`n\") }";
}

std::string texto_avulso(const Envolvido& e) {
  return std::string(CODIFICACAO) + " & { " + definicoes(e) + "try { " + chamada(e) +
         " } catch { [Console]::Error.WriteLine(\"$_\"); exit 1 } }";
}

bool parece_envolvido(std::string_view texto) {
  return texto.find("[ScriptBlock]::Create(") != std::string_view::npos;
}

constexpr std::string_view DECODIFICA = "[Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('";

// The base64 text that follows `abertura` at `pos` up to its closing quote; `pos` moves past it.
std::optional<std::string> base64_apos(std::string_view t, std::size_t& pos, std::string_view abertura) {
  if (t.compare(pos, abertura.size(), abertura) != 0) return std::nullopt;
  const auto fim = t.find('\'', pos + abertura.size());
  if (fim == std::string_view::npos) return std::nullopt;
  auto texto = base::de_base64_ate_o_preenchimento(t.substr(pos + abertura.size(), fim - pos - abertura.size()));
  pos = fim + 1;
  return texto;
}

// The end marker a host line asks for.
std::optional<std::string> marcador_de(std::string_view t) {
  constexpr std::string_view INICIO = "'<<<QUELMO-FIM-";
  const auto m = t.rfind(INICIO);
  if (m == std::string_view::npos) return std::nullopt;
  const auto fim = t.find(">>> '", m);
  if (fim == std::string_view::npos) return std::nullopt;
  return std::string(t.substr(m + 1, fim + 3 - m - 1));
}

// The pieces of a wrapped text; the text must then be exactly what the program writes for them.
std::optional<Envolvido> desembrulhar(std::string_view t, bool do_host) {
  Envolvido e;
  std::size_t pos = t.find("& { ");
  if (pos == std::string_view::npos) return std::nullopt;
  pos += 4;
  while (pos < t.size() && t[pos] == '$') {
    const auto igual = t.find('=', pos);
    if (igual == std::string_view::npos) return std::nullopt;
    const std::string nome(t.substr(pos + 1, igual - pos - 1));
    pos = igual + 1;
    auto valor = base64_apos(t, pos, DECODIFICA);
    if (!valor || t.compare(pos, 4, ")); ") != 0) return std::nullopt;
    pos += 4;
    e.valores.emplace_back(nome, std::move(*valor));
  }
  const std::string abertura = "[ScriptBlock]::Create(" + std::string(DECODIFICA);
  std::size_t p = t.find(abertura, pos);
  if (p == std::string_view::npos) return std::nullopt;
  auto script = base64_apos(t, p, abertura);
  if (!script) return std::nullopt;
  e.script = std::move(*script);
  if (do_host) {
    auto m = marcador_de(t);
    if (!m) return std::nullopt;
    e.marcador = std::move(*m);
  }
  if ((do_host ? linha_do_host(e) : texto_avulso(e)) != t) return std::nullopt;
  return e;
}

// 'it''s', with every one of the five quote characters doubled.
std::string literal(std::string_view texto) {
  constexpr std::string_view ASPAS[] = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};
  std::string r = "'";
  for (std::size_t i = 0; i < texto.size();) {
    bool aspa = false;
    for (auto a : ASPAS) {
      if (texto.compare(i, a.size(), a) == 0) {
        r.append(a).append(a);
        i += a.size();
        aspa = true;
        break;
      }
    }
    if (!aspa) r += texto[i++];
  }
  return r + "'";
}

bool letra_de_nome(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// $nome and ${nome} (any case, as PowerShell's variables) become the value's literal.
std::string com_valores(const Envolvido& e) {
  std::string s = e.script;
  for (const auto& [nome, texto] : e.valores) {
    const std::string lit = literal(texto);
    std::string r;
    for (std::size_t i = 0; i < s.size();) {
      if (s[i] == '$') {
        if (s.compare(i + 1, 1, "{") == 0 && s.size() >= i + 3 + nome.size() &&
            base::iguais_sem_caixa_ascii(std::string_view(s).substr(i + 2, nome.size()), nome) &&
            s[i + 2 + nome.size()] == '}') {
          r += lit;
          i += nome.size() + 3;
          continue;
        }
        const std::size_t fim = i + 1 + nome.size();
        if (fim <= s.size() && base::iguais_sem_caixa_ascii(std::string_view(s).substr(i + 1, nome.size()), nome) &&
            (fim == s.size() || !letra_de_nome(s[fim]))) {
          r += lit;
          i = fim;
          continue;
        }
      }
      r += s[i++];
    }
    s = std::move(r);
  }
  return s;
}

std::string texto_de_console(std::string_view bytes, const std::string& idioma) {
  if (base::utf8_valido(bytes)) return std::string(bytes);
  return idioma == "en-US" ? base::de_cp437(bytes) : base::de_cp850(bytes);
}

struct Desfecho {
  std::uint32_t codigo = 1;
  std::string saida;
  std::string erro;
};

// Runs the script in a child powershell.exe of this one (ended with it), its output passed on as it
// comes and its error text collected.
Desfecho rodar_em_escopo_proprio(const PedidoDeProcesso& pedido, const Envolvido& e, bool utf8,
                                  SaidaDoSubstituto& saida) {
  PedidoDeProcesso p;
  p.programa = pedido.programa;
  p.argumentos = {"-NoProfile", "-NonInteractive", "-EncodedCommand",
                  base::para_base64(base::para_utf16le(com_valores(e)))};
  Desfecho r;
  auto filho = saida.iniciar(p, false);
  if (!filho) {
    r.erro = "máquina simulada: o escopo do script não pôde ser criado";
    return r;
  }
  std::string erro_bruto;
  std::thread leitor_de_erro([&] {
    for (std::string parte = (*filho)->ler_erro(); !parte.empty(); parte = (*filho)->ler_erro()) erro_bruto += parte;
  });
  std::string bruto;
  for (std::string parte = (*filho)->ler_saida(); !parte.empty(); parte = (*filho)->ler_saida()) bruto += parte;
  leitor_de_erro.join();
  const auto codigo = (*filho)->esperar(std::chrono::hours(24 * 365));
  r.codigo = codigo.value_or(1);
  const std::string idioma = saida.idioma();
  r.saida = utf8 ? texto_de_console(bruto, idioma) : bruto;
  r.erro = utf8 ? texto_de_console(erro_bruto, idioma) : erro_bruto;
  return r;
}

std::uint32_t rodar_texto(const PedidoDeProcesso& pedido, std::string_view texto, Maquina& maquina,
                          SaidaDoSubstituto& saida) {
  if (!texto.starts_with(CODIFICACAO) || !parece_envolvido(texto)) return executar_script(texto, maquina, saida);
  auto e = desembrulhar(texto, false);
  if (!e) return recusar(saida, "script envolvido de forma desconhecida");
  Desfecho r = rodar_em_escopo_proprio(pedido, *e, true, saida);
  saida.escrever(r.saida);
  saida.escrever_erro(r.erro);
  return r.codigo;
}

std::string sem_fim_de_linha(std::string linha) {
  while (!linha.empty() && (linha.back() == '\n' || linha.back() == '\r')) linha.pop_back();
  return linha;
}

// -Command -: one command per line until standard input ends.
std::uint32_t hospedar(const PedidoDeProcesso& pedido, Maquina& maquina, SaidaDoSubstituto& saida) {
  bool utf8 = false;
  std::string pendente;
  while (true) {
    const auto lf = pendente.find('\n');
    if (lf == std::string::npos) {
      std::string parte = saida.ler_entrada();
      if (parte.empty()) break;
      pendente += parte;
      continue;
    }
    const std::string linha = sem_fim_de_linha(pendente.substr(0, lf));
    pendente.erase(0, lf + 1);
    if (saida.encerrado()) return 1;
    if (linha.empty()) continue;
    if (linha == CODIFICACAO || linha + ";" == CODIFICACAO) {
      utf8 = true;
      continue;
    }
    if (!parece_envolvido(linha)) {
      executar_script(linha, maquina, saida);
      continue;
    }
    auto e = desembrulhar(linha, true);
    if (!e) {
      // Loudly, and still ended, so the caller hears it at once rather than at its limit.
      const std::string erro = "máquina simulada: linha envolvida de forma desconhecida";
      saida.escrever_erro_texto(erro + "\r\n");
      if (auto m = marcador_de(linha)) saida.escrever("\n" + *m + " False " + base::para_base64(erro) + "\n");
      continue;
    }
    Desfecho r = rodar_em_escopo_proprio(pedido, *e, utf8, saida);
    saida.escrever(r.saida);
    std::string fim = r.codigo == 0 ? "True" : "False " + base::para_base64(sem_fim_de_linha(r.erro));
    saida.escrever("\n" + e->marcador + " " + fim + "\n");
  }
  return 0;
}

struct ParametroDoPowershell {
  std::string_view nome;
  bool com_valor;
};

// What powershell.exe takes on its command line; any unambiguous prefix names a parameter, as there.
constexpr ParametroDoPowershell PARAMETROS[] = {
    {"command", true},        {"encodedcommand", true}, {"executionpolicy", true}, {"file", true},
    {"inputformat", true},    {"mta", false},           {"nologo", false},         {"noninteractive", false},
    {"noprofile", false},     {"outputformat", true},   {"sta", false},            {"windowstyle", true},
};

std::optional<std::string_view> parametro_de(std::string_view arg) {
  const std::string a = base::minusculas_ascii(arg.substr(1));
  if (a == "c") return "command";
  if (a == "e" || a == "ec" || a == "enc") return "encodedcommand";
  if (a == "f") return "file";
  if (a == "ep" || a == "ex") return "executionpolicy";
  std::optional<std::string_view> achado;
  for (const auto& p : PARAMETROS) {
    if (p.nome == a) return p.nome;
    if (!a.empty() && p.nome.starts_with(a)) {
      if (achado) return std::nullopt;  // ambiguous
      achado = p.nome;
    }
  }
  return achado;
}

bool com_valor(std::string_view nome) {
  for (const auto& p : PARAMETROS)
    if (p.nome == nome) return p.com_valor;
  return false;
}

std::string juntar_de(const std::vector<std::string>& a, std::size_t k) {
  std::string r;
  for (std::size_t i = k; i < a.size(); ++i) r += (i > k ? " " : "") + a[i];
  return r;
}

std::uint32_t powershell(const PedidoDeProcesso& pedido, Maquina& maquina, SaidaDoSubstituto& saida) {
  const auto& a = pedido.argumentos;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string& arg = a[i];
    // Bare words are the command itself, as when -Command is left out.
    if (arg.size() < 2 || (arg[0] != '-' && arg[0] != '/')) return rodar_texto(pedido, juntar_de(a, i), maquina, saida);
    auto nome = parametro_de(arg);
    if (!nome) return recusar(saida, "parâmetro do powershell desconhecido: " + arg);
    if (!com_valor(*nome)) continue;
    if (i + 1 >= a.size()) return recusar(saida, "falta o valor de " + arg);
    if (*nome == "command") {
      const std::string resto = juntar_de(a, i + 1);
      if (resto == "-") return hospedar(pedido, maquina, saida);
      return rodar_texto(pedido, resto, maquina, saida);
    }
    if (*nome == "encodedcommand") {
      auto bytes = base::de_base64_ate_o_preenchimento(a[i + 1]);
      if (!bytes) return recusar(saida, "-EncodedCommand não é base64");
      return rodar_texto(pedido, base::de_utf16le(*bytes), maquina, saida);
    }
    if (*nome == "file") {
      posix::OpcoesDeArquivos o;
      o.sem_caixa = true;
      posix::ArquivosPosix disco(maquina.pasta_do_disco(), o);
      auto texto = disco.ler(a[i + 1]);
      if (!texto) return recusar(saida, "o script " + a[i + 1] + " não existe");
      std::string t = *texto;
      if (t.starts_with("\xEF\xBB\xBF")) t.erase(0, 3);
      return executar_script(t, maquina, saida);
    }
    ++i;  // the value of a parameter that only tunes the host
  }
  if (!pedido.com_entrada) return recusar(saida, "powershell sem script");
  return hospedar(pedido, maquina, saida);
}

}  // namespace

void registrar_substituto_powershell() {
  static std::once_flag uma_vez;
  std::call_once(uma_vez, [] {
    registrar_ferramenta("powershell.exe", powershell);
    registrar_ferramenta("pwsh.exe", powershell);
  });
}

}  // namespace quelmo::so::simulado
