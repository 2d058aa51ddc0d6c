#include "prova/prontidao.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <compare>
#include <map>

#include "acesso/sondas.hpp"
#include "base/numeros.hpp"
#include "base/textos.hpp"
#include "driver/nvidia_com_prazo.hpp"
#include "medicao/tabela_de_processos.hpp"
#include "partida/acalmar.hpp"
#include "partida/vigia_de_sessoes.hpp"
#include "rede/intocaveis.hpp"
#include "so/plataforma.hpp"

namespace quelmo::prova {
namespace {

constexpr std::size_t LUGARES_DO_PROCESSADOR = 5;
constexpr std::size_t LUGARES_DA_MEMORIA = 3;
constexpr double PARTE_PESADA = 0.05;
constexpr double LIVRE_MINIMO_MB = 1500;
constexpr double COMMIT_APERTADO_PCT = 85;
constexpr double MIB = 1048576.0;

void ordenar_do_maior(std::vector<ParDaProntidao>& v) {
  std::stable_sort(v.begin(), v.end(),
                   [](const ParDaProntidao& a, const ParDaProntidao& b) { return std::strong_order(a.second, b.second) > 0; });
}

std::optional<double> ler_commit() {
  so::Contadores* c = so::contadores();
  if (!c) return std::nullopt;
  so::ConsultaPdh consulta = 0;
  if (c->abrir_consulta(consulta) != so::PDH_OK) return std::nullopt;
  std::optional<double> r;
  so::ContadorPdh contador = 0;
  so::ValorPdh v;
  if (c->adicionar_contador(consulta, R"(\Memory\% Committed Bytes In Use)", contador) == so::PDH_OK &&
      c->coletar(consulta) == so::PDH_OK &&
      c->valor(contador, so::PDH_FMT_DOUBLE | so::PDH_FMT_NOCAP100, v) == so::PDH_OK &&
      (v.status == so::PDH_CSTATUS_VALID_DATA || v.status == so::PDH_CSTATUS_NEW_DATA) && std::isfinite(v.valor))
    r = v.valor;
  (void)c->fechar_consulta(consulta);
  return r;
}

}  // namespace

Prontidao julgar_prontidao(const LeiturasDaProntidao& l) {
  Prontidao p;
  for (const auto& m : l.monitores) {
    const std::uint32_t maximo =
        m.hz_disponiveis.empty() ? m.hz_atual : *std::max_element(m.hz_disponiveis.begin(), m.hz_disponiveis.end());
    if (m.hz_atual < maximo) p.itens.push_back(MonitorAbaixo{m.hz_atual, maximo, m.descricao});
    else p.conferido.push_back(fmt::format("{} a {} Hz", m.descricao, m.hz_atual));
  }
  if (l.tetos > 0) p.itens.push_back(LimitesEscondidos{l.tetos});
  else p.conferido.emplace_back("nenhum limite de FPS escondido");

  // What may not be calmed, and the game itself, leave before the cut: they would take places of
  // programs the player can close.
  std::vector<ParDaProntidao> cpu;
  for (const auto& par : l.cpu)
    if (!rede::e_programa_intocavel(par.first) && !(l.jogo_em_jogo && base::iguais_sem_caixa_ascii(par.first, *l.jogo_em_jogo)))
      cpu.push_back(par);
  ordenar_do_maior(cpu);
  if (cpu.size() > LUGARES_DO_PROCESSADOR) cpu.resize(LUGARES_DO_PROCESSADOR);
  std::erase_if(cpu, [](const ParDaProntidao& par) { return !(par.second >= PARTE_PESADA); });
  if (!cpu.empty()) p.itens.push_back(SegundoPlanoPesado{std::move(cpu)});
  else p.conferido.emplace_back("nada pesando em segundo plano");

  const bool total_lido = l.memoria_total_bytes != 0;
  const bool apertada = (total_lido && l.livre_mb < LIVRE_MINIMO_MB) || (l.commit_pct && *l.commit_pct >= COMMIT_APERTADO_PCT);
  if (apertada) {
    std::vector<ParDaProntidao> maiores;
    for (const auto& par : l.memoria_mb)
      if (!rede::e_programa_intocavel(par.first)) maiores.push_back(par);
    ordenar_do_maior(maiores);
    if (maiores.size() > LUGARES_DA_MEMORIA) maiores.resize(LUGARES_DA_MEMORIA);
    p.itens.push_back(MemoriaApertada{total_lido ? l.livre_mb : 0.0, l.commit_pct, std::move(maiores)});
  } else if (total_lido) {
    p.conferido.push_back(base::decimal_br(l.livre_mb / 1024.0) + " GB de memória livre");
  }

  if (l.modo_jogo_automatico) p.conferido.emplace_back("modo jogo ligado");
  else p.itens.push_back(ModoJogoDesligado{});

  p.pronto = std::all_of(p.itens.begin(), p.itens.end(),
                         [](const ItemDeProntidao& i) { return std::holds_alternative<ModoJogoDesligado>(i); });
  return p;
}

LeiturasDaProntidao ler_prontidao(const std::function<bool()>& modo_jogo) {
  LeiturasDaProntidao l;
  for (auto& m : acesso::listar_monitores(true))
    l.monitores.push_back(MonitorLido{std::move(m.descricao), m.hz_atual, std::move(m.hz_disponiveis)});
  l.tetos = driver::procurar_tetos_escondidos().tetos.size();

  const auto tabela = medicao::tabela_nova(std::chrono::seconds(1));
  const so::Memoria memoria = so::sistema().memoria();
  double logicos = so::sistema().processador().logicos;
  if (logicos == 0) logicos = 1;
  const std::uint32_t proprio = so::processos().pid_proprio();
  const auto jogo = partida::jogo_vigiado();
  std::map<std::string, std::pair<double, double>> por_nome;
  std::vector<std::string> ordem;
  for (const auto& linha : tabela.linhas) {
    const auto& pr = linha.processo;
    if (pr.pid < 5 || pr.pid == proprio) continue;
    const std::string nome = base::utf8_com_substituicao(pr.nome);
    if (jogo && jogo->pid == pr.pid) l.jogo_em_jogo = nome;
    auto [it, novo] = por_nome.try_emplace(nome, 0.0, 0.0);
    if (novo) ordem.push_back(nome);
    it->second.first += linha.cpu_de_um_pct / 100.0 / logicos;
    it->second.second += static_cast<double>(pr.memoria_bytes) / MIB;
  }
  for (const auto& nome : ordem) {
    l.cpu.emplace_back(nome, por_nome[nome].first);
    l.memoria_mb.emplace_back(nome, por_nome[nome].second);
  }
  l.memoria_total_bytes = memoria.total_bytes;
  l.livre_mb = static_cast<double>(memoria.disponivel_bytes) / MIB;
  l.commit_pct = ler_commit();
  l.modo_jogo_automatico = modo_jogo();
  return l;
}

json::JsonOrdenado prontidao_para_json(const Prontidao& p) {
  using J = json::JsonOrdenado;
  auto pares = [](const std::vector<ParDaProntidao>& v) {
    J a = J::array();
    for (const auto& [nome, n] : v) a.push_back(J::array({J(nome), std::isfinite(n) ? J(n) : J(nullptr)}));
    return a;
  };
  J itens = J::array();
  for (const auto& i : p.itens) {
    J x = J::object();
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, MonitorAbaixo>) {
            x["tipo"] = "MonitorAbaixo";
            x["hz_atual"] = v.hz_atual;
            x["hz_maximo"] = v.hz_maximo;
            x["monitor"] = v.monitor;
          } else if constexpr (std::is_same_v<T, LimitesEscondidos>) {
            x["tipo"] = "LimitesEscondidos";
            x["quantos"] = v.quantos;
          } else if constexpr (std::is_same_v<T, SegundoPlanoPesado>) {
            x["tipo"] = "SegundoPlanoPesado";
            x["programas"] = pares(v.programas);
          } else if constexpr (std::is_same_v<T, MemoriaApertada>) {
            x["tipo"] = "MemoriaApertada";
            x["livre_mb"] = v.livre_mb;
            x["commit_pct"] = v.commit_pct ? J(*v.commit_pct) : J(nullptr);
            x["maiores"] = pares(v.maiores);
          } else {
            x["tipo"] = "ModoJogoDesligado";
          }
        },
        i);
    itens.push_back(std::move(x));
  }
  J j = J::object();
  j["pronto"] = p.pronto;
  j["itens"] = std::move(itens);
  j["conferido"] = p.conferido;
  return j;
}

}  // namespace quelmo::prova
