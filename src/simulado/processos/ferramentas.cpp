#include "simulado/processos/ferramentas.hpp"

#include <algorithm>
#include <map>
#include <mutex>

#include "simulado/processos/contagem_de_execucoes.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

struct Tabelas {
  std::mutex m;
  std::map<std::string, FuncaoDeFerramenta> ferramentas;  // by folded name with ".EXE"
  struct Modelo {
    std::string id;
    std::string texto;
  };
  std::vector<Modelo> modelos;  // in registration order; the first that matches wins
  std::map<std::string, FuncaoDeScript> scripts;
};

Tabelas& tabelas() {
  static Tabelas* t = new Tabelas;  // never destroyed: stand-in threads may outlive static destruction
  return *t;
}

std::string chave_da_ferramenta(std::string_view nome) {
  std::string d = dobrar_caixa(nome);
  if (!d.ends_with(".EXE")) d += ".EXE";
  return d;
}

std::string normalizar_script(std::string_view texto) {
  std::string s;
  s.reserve(texto.size());
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') continue;
    s.push_back(texto[i]);
  }
  auto branco = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  std::size_t a = 0, b = s.size();
  while (a < b && branco(s[a])) ++a;
  while (b > a && branco(s[b - 1])) --b;
  return s.substr(a, b - a);
}

struct Parte {
  bool lacuna = false;
  std::string texto;  // literal text, or the placeholder's name
};

std::vector<Parte> partes_do_modelo(std::string_view modelo) {
  std::vector<Parte> partes;
  std::size_t i = 0;
  while (i < modelo.size()) {
    const auto abre = modelo.find("{{", i);
    if (abre == std::string_view::npos) break;
    const auto fecha = modelo.find("}}", abre + 2);
    if (fecha == std::string_view::npos) break;
    if (abre > i) partes.push_back({false, std::string(modelo.substr(i, abre - i))});
    partes.push_back({true, std::string(modelo.substr(abre + 2, fecha - abre - 2))});
    i = fecha + 2;
  }
  if (i < modelo.size()) partes.push_back({false, std::string(modelo.substr(i))});
  return partes;
}

bool casar(const std::vector<Parte>& partes, std::size_t k, std::string_view texto, std::size_t pos,
           std::vector<std::pair<std::string, std::string>>& valores) {
  if (k == partes.size()) return pos == texto.size();
  const Parte& p = partes[k];
  if (!p.lacuna) {
    if (texto.compare(pos, p.texto.size(), p.texto) != 0) return false;
    return casar(partes, k + 1, texto, pos + p.texto.size(), valores);
  }
  if (k + 1 == partes.size()) {
    valores.emplace_back(p.texto, std::string(texto.substr(pos)));
    return true;
  }
  // The shortest text that lets the rest match (two placeholders side by side: the first takes nothing).
  const Parte& seguinte = partes[k + 1];
  if (seguinte.lacuna) {
    valores.emplace_back(p.texto, "");
    if (casar(partes, k + 1, texto, pos, valores)) return true;
    valores.pop_back();
    return false;
  }
  for (auto q = texto.find(seguinte.texto, pos); q != std::string_view::npos; q = texto.find(seguinte.texto, q + 1)) {
    valores.emplace_back(p.texto, std::string(texto.substr(pos, q - pos)));
    if (casar(partes, k + 1, texto, q, valores)) return true;
    valores.pop_back();
  }
  return false;
}

std::string primeira_linha(std::string_view texto) {
  const std::string s = normalizar_script(texto);
  return s.substr(0, s.find('\n'));
}

// The five quote characters PowerShell takes for a single quote.
constexpr std::string_view ASPAS[] = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};

std::size_t aspa_em(std::string_view s, std::size_t i) {
  for (auto a : ASPAS)
    if (s.compare(i, a.size(), a) == 0) return a.size();
  return 0;
}

}  // namespace

void registrar_ferramenta(std::string nome, FuncaoDeFerramenta funcao) {
  auto& t = tabelas();
  std::lock_guard g(t.m);
  t.ferramentas[chave_da_ferramenta(nome)] = std::move(funcao);
}

std::string nome_da_ferramenta(std::string_view programa) {
  const auto barra = programa.find_last_of("\\/");
  std::string nome(barra == std::string_view::npos ? programa : programa.substr(barra + 1));
  std::string r;
  for (char c : nome) r.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  if (!r.ends_with(".exe")) r += ".exe";
  return r;
}

std::optional<FuncaoDeFerramenta> achar_ferramenta(std::string_view programa) {
  const auto barra = programa.find_last_of("\\/");
  const std::string chave =
      chave_da_ferramenta(barra == std::string_view::npos ? programa : programa.substr(barra + 1));
  auto& t = tabelas();
  std::lock_guard g(t.m);
  auto it = t.ferramentas.find(chave);
  if (it == t.ferramentas.end()) return std::nullopt;
  return it->second;
}

std::string ChamadaDeScript::parametro(std::string_view nome) const {
  for (const auto& [n, v] : parametros)
    if (n == nome) return v;
  return {};
}

void registrar_modelo_de_script(std::string id, std::string modelo) {
  auto& t = tabelas();
  std::lock_guard g(t.m);
  for (auto& m : t.modelos) {
    if (m.id == id) {
      m.texto = normalizar_script(modelo);
      return;
    }
  }
  t.modelos.push_back({std::move(id), normalizar_script(modelo)});
}

void registrar_script(std::string id, FuncaoDeScript funcao) {
  auto& t = tabelas();
  std::lock_guard g(t.m);
  t.scripts[std::move(id)] = std::move(funcao);
}

void registrar_script(std::string id, std::string modelo, FuncaoDeScript funcao) {
  registrar_modelo_de_script(id, std::move(modelo));
  registrar_script(std::move(id), std::move(funcao));
}

std::vector<std::pair<std::string, std::string>> modelos_de_script() {
  auto& t = tabelas();
  std::lock_guard g(t.m);
  std::vector<std::pair<std::string, std::string>> r;
  for (const auto& m : t.modelos) r.emplace_back(m.id, m.texto);
  return r;
}

std::optional<ChamadaDeScript> reconhecer_script(std::string_view texto) {
  const std::string s = normalizar_script(texto);
  auto& t = tabelas();
  std::lock_guard g(t.m);
  for (const auto& m : t.modelos) {
    std::vector<std::pair<std::string, std::string>> valores;
    if (casar(partes_do_modelo(m.texto), 0, s, 0, valores)) return ChamadaDeScript{m.id, s, std::move(valores)};
  }
  return std::nullopt;
}

std::uint32_t executar_script(std::string_view texto, Maquina& maquina, SaidaDoSubstituto& saida) {
  auto chamada = reconhecer_script(texto);
  if (!chamada) return recusar(saida, "script desconhecido: " + primeira_linha(texto));
  contar_script(chamada->id);
  FuncaoDeScript funcao;
  {
    auto& t = tabelas();
    std::lock_guard g(t.m);
    auto it = t.scripts.find(chamada->id);
    if (it != t.scripts.end()) funcao = it->second;
  }
  if (!funcao) return recusar(saida, "script sem substituto: " + chamada->id);
  if (auto efeito = maquina.falha_para("powershell.script", chamada->id)) {
    switch (efeito->tipo) {
      case EfeitoDeFalha::Tipo::Travar: saida.travar(); return 1;
      case EfeitoDeFalha::Tipo::AceitoSemGuardar: return 0;
      case EfeitoDeFalha::Tipo::Segurar: maquina.segurar(efeito->saida); break;
      case EfeitoDeFalha::Tipo::Saida: saida.escrever_texto(efeito->saida); return efeito->codigo_de_saida;
      case EfeitoDeFalha::Tipo::Codigo:
      case EfeitoDeFalha::Tipo::Lancar:
        saida.escrever_erro_texto("máquina simulada: falha simulada no script " + chamada->id + "\r\n");
        return efeito->codigo;
    }
  }
  return funcao(*chamada, maquina, saida);
}

std::string texto_de_aspas_simples(std::string_view literal) {
  const std::size_t abre = aspa_em(literal, 0);
  if (!abre || literal.size() <= abre) return std::string(literal);
  std::size_t fecha = 0;
  for (auto a : ASPAS)
    if (literal.size() >= abre + a.size() && literal.ends_with(a)) fecha = a.size();
  if (!fecha) return std::string(literal);
  const std::string_view dentro = literal.substr(abre, literal.size() - abre - fecha);
  std::string r;
  for (std::size_t i = 0; i < dentro.size();) {
    if (const std::size_t n = aspa_em(dentro, i)) {
      r.append(dentro.substr(i, n));
      i += n;
      if (const std::size_t m = aspa_em(dentro, i)) i += m;  // the doubled one
      continue;
    }
    r.push_back(dentro[i++]);
  }
  return r;
}

std::uint32_t recusar(SaidaDoSubstituto& saida, std::string_view texto) {
  saida.escrever_erro_texto("máquina simulada: " + std::string(texto) + "\r\n");
  return 1;
}

}  // namespace quelmo::so::simulado
