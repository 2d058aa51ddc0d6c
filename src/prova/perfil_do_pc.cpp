#include "prova/perfil_do_pc.hpp"

#include <algorithm>
#include <cmath>

#include "partida/medicoes.hpp"
#include "so/plataforma.hpp"

namespace quelmo::prova {

PerfilDoPc aplicar_regras_do_perfil(const LeiturasDoPc& l) {
  PerfilDoPc p;
  const auto principal = std::find_if(l.monitores.begin(), l.monitores.end(), [](const auto& m) { return m.principal; });
  if (principal == l.monitores.end() || principal->hz_atual <= 1) {
    p.nao_lido.emplace_back("monitor");
  } else {
    const std::uint32_t atual = principal->hz_atual;
    std::uint32_t maximo = atual;
    if (!principal->hz_disponiveis.empty())
      maximo = *std::max_element(principal->hz_disponiveis.begin(), principal->hz_disponiveis.end());
    if (maximo >= atual + 15) p.limitacoes.emplace_back(MonitorAbaixoDoMaximo{atual, maximo});
    else if (atual < 76) p.limitacoes.emplace_back(MonitorLimitaATela{atual});
  }

  if (!(l.memoria_gb > 0)) {
    p.nao_lido.emplace_back("memória");
  } else if (const double gb = std::round(l.memoria_gb); gb < 12) {
    p.limitacoes.emplace_back(PoucaMemoria{gb});
  }

  if (l.processadores_logicos == 0) p.nao_lido.emplace_back("processador");
  else if (l.processadores_logicos < 6) p.limitacoes.emplace_back(PoucosNucleos{l.processadores_logicos});

  if (!l.memoria_de_video_bytes) {
    p.nao_lido.emplace_back("memória de vídeo");
  } else {
    const double gib = static_cast<double>(*l.memoria_de_video_bytes) / static_cast<double>(1ull << 30);
    if (gib < 1) p.limitacoes.emplace_back(VideoIntegrado{});
    else if (const double gb = std::round(gib); gb < 4) p.limitacoes.emplace_back(PoucaMemoriaDeVideo{gb});
  }

  switch (l.disco_do_sistema) {
    case acesso::TipoDeDisco::Hdd: p.limitacoes.emplace_back(SistemaEmHd{}); break;
    case acesso::TipoDeDisco::Desconhecido: p.nao_lido.emplace_back("disco"); break;
    case acesso::TipoDeDisco::Ssd: break;
  }

  if (!l.tampa) p.nao_lido.emplace_back("tipo de computador");
  else if (*l.tampa) p.limitacoes.emplace_back(Notebook{});
  return p;
}

PerfilDoPc ler_limitacoes_do_pc() {
  LeiturasDoPc l;
  l.monitores = acesso::listar_monitores(false);
  const auto basicos = acesso::resumo_de_hardware();
  l.memoria_gb = basicos.memoria_gb;
  l.processadores_logicos = basicos.processadores_logicos;
  l.disco_do_sistema = basicos.disco_do_sistema;
  if (const auto placa = partida::ler_placa_pelo_dxgi()) l.memoria_de_video_bytes = placa->memoria_dedicada;
  if (const auto tampa = so::sistema().tampa_presente()) l.tampa = *tampa;
  return aplicar_regras_do_perfil(l);
}

json::JsonOrdenado perfil_para_json(const PerfilDoPc& p) { return json::escrever(p); }

}  // namespace quelmo::prova
