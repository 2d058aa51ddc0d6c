#include "ajustes/governador_minimo.hpp"

#include <algorithm>
#include <limits>
#include <mutex>
#include <variant>

#include <nlohmann/json.hpp>

#include "acesso/programas.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "base/pastas.hpp"
#include "base/textos.hpp"
#include "jogos/primeiro_plano.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/restaurar_tudo_partes.hpp"
#include "so/plataforma.hpp"

namespace quelmo::ajustes {
namespace {

using Json = nlohmann::json;

template <class T>
Resultado<T> inteiro(const Json& o, const char* chave) {
  auto it = o.find(chave);
  if (it == o.end()) return falha(std::string("missing field `") + chave + "`");
  if (!it->is_number_unsigned() || it->get<std::uint64_t>() > std::numeric_limits<T>::max())
    return falha(std::string("invalid value for `") + chave + "`");
  return static_cast<T>(it->get<std::uint64_t>());
}

Resultado<Eco> ler_eco(const Json& o) {
  auto it = o.find("ecoqos");
  if (it == o.end()) return Eco{Eco::Tipo::Legado};
  if (it->is_string()) {
    if (*it == "NaoMexido") return Eco{Eco::Tipo::NaoMexido};
    if (*it == "Legado") return Eco{Eco::Tipo::Legado};
    return falha("unknown variant in `ecoqos`");
  }
  if (!it->is_object() || it->size() != 1 || !it->contains("Anterior") || !(*it)["Anterior"].is_object())
    return falha("invalid value for `ecoqos`");
  const Json& a = (*it)["Anterior"];
  auto c = inteiro<std::uint32_t>(a, "control");
  if (!c) return std::unexpected(c.error());
  auto s = inteiro<std::uint32_t>(a, "state");
  if (!s) return std::unexpected(s.error());
  return Eco{Eco::Tipo::Anterior, *c, *s};
}

std::string texto_do_so(so::CodigoDoSo c) { return so::sistema().texto_do_erro(c); }

bool e_ausente(so::CodigoDoSo c) { return c == so::ERRO_ARQUIVO_NAO_ENCONTRADO || c == so::ERRO_CAMINHO_NAO_ENCONTRADO; }

std::string nomes(const std::vector<Acalmado>& lista) {
  std::string r;
  for (const auto& a : lista) r += (r.empty() ? "" : ", ") + a.nome;
  return r;
}

// The state's lists given back; what stays owed is written back (nothing owed deletes the file).
DevolucaoDosAcalmados devolver_tudo_do_governador(EstadoDoGovernador& e) {
  std::vector<Acalmado> todos = std::move(e.pendentes);
  todos.insert(todos.end(), e.acalmados.begin(), e.acalmados.end());
  e.acalmados.clear();
  DevolucaoDosAcalmados d = devolver_acalmados(todos);
  e.pendentes = d.nao_devolvidos;
  if (e.erro_de_leitura) {
    d.erro_ao_gravar = e.erro_de_leitura;
    return d;
  }
  const auto caminho = montar_caminho_do_governador();
  if (!caminho) {
    d.erro_ao_gravar = "APPDATA ausente";
    return d;
  }
  if (auto g = gravar_acalmados_em(*caminho, e.pendentes); !g) d.erro_ao_gravar = g.error();
  return d;
}

// An earlier run's owed records, for a switch-off with no state in memory.
EstadoDoGovernador carregar_governador() {
  EstadoDoGovernador e;
  e.modo = 2;
  const auto caminho = montar_caminho_do_governador();
  if (!caminho) return e;
  auto lista = ler_acalmados_de(*caminho);
  if (lista) e.pendentes = std::move(*lista);
  else e.erro_de_leitura = lista.error();
  return e;
}

}  // namespace

std::string texto_dos_acalmados(const std::vector<Acalmado>& lista) {
  json::JsonOrdenado a = json::JsonOrdenado::array();
  for (const auto& x : lista) {
    json::JsonOrdenado o;
    o["pid"] = x.pid;
    o["nome"] = x.nome;
    o["inicio"] = x.inicio;
    o["prioridade_anterior"] = x.prioridade_anterior;
    switch (x.ecoqos.tipo) {
      case Eco::Tipo::NaoMexido: o["ecoqos"] = "NaoMexido"; break;
      case Eco::Tipo::Legado: o["ecoqos"] = "Legado"; break;
      case Eco::Tipo::Anterior: {
        json::JsonOrdenado m;
        m["control"] = x.ecoqos.control;
        m["state"] = x.ecoqos.state;
        o["ecoqos"] = json::JsonOrdenado{{"Anterior", std::move(m)}};
        break;
      }
    }
    a.push_back(std::move(o));
  }
  return a.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Resultado<std::vector<Acalmado>> ler_texto_dos_acalmados(std::string_view texto) {
  auto j = json::analisar(texto);
  if (!j) return std::unexpected(std::move(j.error()));
  if (!j->is_array()) return falha("invalid type: expected a sequence");
  std::vector<Acalmado> lista;
  for (const auto& o : *j) {
    if (!o.is_object()) return falha("invalid type: expected struct Acalmado");
    Acalmado a;
    auto pid = inteiro<std::uint32_t>(o, "pid");
    if (!pid) return std::unexpected(pid.error());
    auto nome = o.find("nome");
    if (nome == o.end()) return falha("missing field `nome`");
    if (!nome->is_string()) return falha("invalid type for `nome`");
    auto inicio = inteiro<std::uint64_t>(o, "inicio");
    if (!inicio) return std::unexpected(inicio.error());
    auto prioridade = inteiro<std::uint32_t>(o, "prioridade_anterior");
    if (!prioridade) return std::unexpected(prioridade.error());
    auto eco = ler_eco(o);
    if (!eco) return std::unexpected(eco.error());
    lista.push_back({*pid, nome->get<std::string>(), *inicio, *prioridade, *eco});
  }
  return lista;
}

SlotDoGovernador& slot_do_governador() {
  static SlotDoGovernador s;
  return s;
}

void ligar_governador() {
  jogos::definir_consulta_do_estado_do_governador([] {
    auto& s = slot_do_governador();
    std::lock_guard g(s.trava);
    return s.estado.has_value();
  });
}

std::optional<std::string> montar_caminho_do_governador() {
  auto pasta = base::obter_pasta_de_dados_appdata();
  if (!pasta) return std::nullopt;
  return base::juntar_caminho(*pasta, "governador.json");
}

Resultado<std::vector<Acalmado>> ler_acalmados_de(const std::string& caminho) {
  auto t = so::arquivos().ler(caminho);
  if (!t) {
    if (e_ausente(t.error())) return std::vector<Acalmado>{};
    return falha(caminho + ": " + texto_do_so(t.error()));
  }
  auto l = ler_texto_dos_acalmados(*t);
  if (!l) return falha(caminho + " ilegível: " + l.error());
  return l;
}

Resultado<void> gravar_acalmados_em(const std::string& caminho, const std::vector<Acalmado>& lista) {
  so::ResultadoDoSo<void> r;
  if (lista.empty()) {
    r = so::arquivos().apagar(caminho);
    if (!r && e_ausente(r.error())) r = {};
  } else {
    if (auto pasta = base::pasta_de(caminho)) (void)so::arquivos().criar_pastas(*pasta);
    r = so::arquivos().escrever(caminho, texto_dos_acalmados(lista));
  }
  if (r) return {};
  const std::string erro = texto_do_so(r.error());
  base::anotar_no_log(base::NivelDoLog::Warn, "governador: não gravei a lista do que está acalmado: " + erro);
  return falha(erro);
}

DevolucaoDosAcalmados devolver_acalmados(const std::vector<Acalmado>& lista) {
  DevolucaoDosAcalmados d;
  if (lista.empty()) return d;
  auto processos = so::informacao().processos();
  for (const auto& a : lista) {
    if (!processos) {
      // Without the process list no record can be told from a reused pid: all stay owed.
      d.nao_devolvidos.push_back(a);
      continue;
    }
    const bool vivo = std::any_of(processos->begin(), processos->end(), [&](const so::InformacaoDeProcesso& p) {
      return p.pid == a.pid && p.inicio_unix == a.inicio;
    });
    if (!vivo) {
      ++d.ja_fechados;
      continue;
    }
    auto& c = so::controle();
    if (!c.abrir(a.pid)) {
      d.nao_devolvidos.push_back(a);
      continue;
    }
    const bool prioridade = static_cast<bool>(c.definir_prioridade(a.pid, a.prioridade_anterior));
    bool eco = true;
    if (a.ecoqos.tipo == Eco::Tipo::Anterior)
      eco = static_cast<bool>(c.definir_ecoqos(a.pid, {a.ecoqos.control, a.ecoqos.state}));
    else if (a.ecoqos.tipo == Eco::Tipo::Legado)
      eco = static_cast<bool>(c.definir_ecoqos(a.pid, {0, 0}));
    if (prioridade && eco) ++d.devolvidos;
    else d.nao_devolvidos.push_back(a);
  }
  if (!d.nao_devolvidos.empty())
    base::anotar_no_log(base::NivelDoLog::Warn, "governador: não consegui devolver " + nomes(d.nao_devolvidos));
  return d;
}

std::string descrever_acalmados_nao_devolvidos(const DevolucaoDosAcalmados& d) {
  const std::string erro =
      d.erro_ao_gravar ? "E não consegui ler ou gravar a lista do que foi acalmado (" + *d.erro_ao_gravar +
                             "): o que estiver nela pode não voltar sozinho — reiniciar o PC devolve tudo."
                       : std::string();
  if (!d.nao_devolvidos.empty())
    return "O Windows não deixou devolver ao normal: " + nomes(d.nao_devolvidos) + ". Continuam em prioridade baixa. " +
           (d.erro_ao_gravar ? erro
                             : "Estão anotados, e o QUELMO tenta de novo quando o próximo jogo fechar e na próxima abertura.");
  return erro;
}

Resultado<std::vector<std::string>> governar_jogo_aberto() {
  ligar_governador();
  auto jogo = jogos::achar_jogo_rodando();
  if (!jogo) return falha("Nenhum jogo aberto agora. O modo age enquanto um jogo está rodando.");
  auto& s = slot_do_governador();
  std::lock_guard g(s.trava);
  if (!s.estado) {
    s.estado = carregar_governador();
    s.estado->modo = 0;
  }
  s.estado->jogo = jogo->nome;
  s.estado->pid_do_jogo = jogo->pid;
  return std::vector<std::string>{"Modo jogo ligado para " + jogo->nome + "."};
}

Resultado<std::string> desligar_modo_jogo(mudancas::HistoricoCarregado& historico) {
  DevolucaoDosAcalmados d;
  {
    auto& s = slot_do_governador();
    std::lock_guard g(s.trava);
    std::optional<EstadoDoGovernador> estado = std::move(s.estado);
    s.estado.reset();
    if (!estado) estado = carregar_governador();
    d = devolver_tudo_do_governador(*estado);
  }
  if (auto r = mudancas::revisar_plano_antes_de_desfazer(mudancas::CHAVE_DO_MODO_JOGO, historico); !r)
    return std::unexpected(std::move(r.error()));
  auto entrada = mudancas::tirar_do_historico(historico, mudancas::CHAVE_DO_MODO_JOGO);
  if (!entrada) return std::unexpected(std::move(entrada.error()));
  bool plano_de_volta = false;
  if (*entrada) {
    for (const auto& m : (*entrada)->changes) {
      const auto* p = std::get_if<mudancas::PowerPlan>(&m);
      if (!p) continue;
      if (auto r = acesso::rodar_comando("powercfg", {"/setactive", p->previous_guid}, 60); !r)
        return std::unexpected(std::move(r.error()));
      plano_de_volta = true;
    }
  }
  std::vector<std::string> frases;
  if (d.devolvidos > 0) frases.push_back(std::to_string(d.devolvidos) + " programa(s) voltaram ao normal.");
  if (plano_de_volta) frases.push_back("O plano de energia voltou ao de antes.");
  auto juntar = [&] {
    std::string r;
    for (const auto& f : frases) r += (r.empty() ? "" : " ") + f;
    return r;
  };
  if (!d.nao_devolvidos.empty() || d.erro_ao_gravar) {
    frases.push_back(descrever_acalmados_nao_devolvidos(d));
    return falha("Modo jogo desligado só em parte. " + juntar());
  }
  if (frases.empty()) return std::string("Modo jogo desligado.");
  return "Modo jogo desligado. " + juntar();
}

GameModeStatus estado_do_modo_jogo(const std::vector<mudancas::AppliedOptimization>& historico) {
  ligar_governador();
  GameModeStatus s;
  if (auto j = jogos::achar_jogo_rodando()) {
    s.game_running = true;
    s.game = j->nome;
  }
  s.active = jogos::verificar_modo_jogo_ligado(historico);
  auto& slot = slot_do_governador();
  std::lock_guard g(slot.trava);
  if (slot.estado)
    for (const auto& a : slot.estado->acalmados) s.applied.push_back(a.nome);
  return s;
}

namespace teste {
void esquecer_governador() {
  auto& s = slot_do_governador();
  std::lock_guard g(s.trava);
  s.estado.reset();
}
}  // namespace teste

}  // namespace quelmo::ajustes
