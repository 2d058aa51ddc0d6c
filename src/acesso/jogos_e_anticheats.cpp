#include "acesso/jogos_e_anticheats.hpp"

#include "acesso/registro.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::acesso {
namespace {

std::string_view depois_da_ultima_barra(std::string_view caminho) {
  const auto barra = caminho.find_last_of("\\/");
  return barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
}

struct ProcessoDeAntiCheat {
  std::string_view nome;
  AntiCheat tipo;
};

constexpr ProcessoDeAntiCheat PROCESSOS[] = {
    {"vgc.exe", AntiCheat::Vanguard},
    {"vgtray.exe", AntiCheat::Vanguard},
    {"easyanticheat.exe", AntiCheat::EasyAntiCheat},
    {"easyanticheat_eos.exe", AntiCheat::EasyAntiCheat},
    {"beservice.exe", AntiCheat::BattlEye},
    {"bedaisy.exe", AntiCheat::BattlEye},
    {"faceitclient.exe", AntiCheat::Faceit},
    {"faceitservice.exe", AntiCheat::Faceit},
};

constexpr ProcessoDeAntiCheat SERVICOS[] = {
    {"vgc", AntiCheat::Vanguard},
    {"vgk", AntiCheat::Vanguard},
    {"EasyAntiCheat", AntiCheat::EasyAntiCheat},
    {"EasyAntiCheat_EOS", AntiCheat::EasyAntiCheat},
    {"BEService", AntiCheat::BattlEye},
    {"FACEIT", AntiCheat::Faceit},
};

constexpr std::string_view COMPETITIVOS[] = {"cs2", "cod", "apex", "valorant", "fortnite", "rocketleague"};

constexpr std::pair<std::string_view, std::string_view> APELIDOS[] = {
    {"fivemclient", "fivem"},
    {"citizenfxfivem", "fivem"},
    {"robloxplayer", "roblox"},
    {"robloxplayerbeta", "roblox"},
};

}  // namespace

JogoIdentificado identificar_jogo_do_executavel(std::string_view executavel, const ConsultaDoCatalogo& catalogo) {
  if (catalogo)
    if (auto jogo = catalogo(executavel)) return {jogo->id, jogo->nome};
  JogoIdentificado j;
  j.id = base::minusculas(depois_da_ultima_barra(executavel));
  j.nome = j.id;
  while (j.nome.ends_with(".exe")) j.nome.resize(j.nome.size() - 4);
  return j;
}

std::string chave_do_jogo(std::string_view nome) {
  std::string chave;
  for (char c : nome) {
    if (c >= 'A' && c <= 'Z')
      chave.push_back(static_cast<char>(c - 'A' + 'a'));
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      chave.push_back(c);
  }
  for (const auto& [apelido, jogo] : APELIDOS)
    if (chave == apelido) return std::string(jogo);
  return chave;
}

std::string nome_do_arquivo_minusculo(std::string_view caminho) {
  return base::minusculas_ascii(base::utf8_com_substituicao(base::nome_de(caminho)));
}

std::optional<std::string> caminho_do_processo(std::string_view nome) {
  auto processos = so::informacao().processos();
  if (!processos) return std::nullopt;
  const std::string procurado = base::minusculas(nome);
  for (const auto& p : *processos) {
    if (p.caminho.empty() || base::minusculas(p.nome) != procurado) continue;
    return base::utf8_com_substituicao(p.caminho);
  }
  return std::nullopt;
}

bool e_jogo_competitivo(std::string_view chave) {
  for (auto c : COMPETITIVOS)
    if (c == chave) return true;
  return false;
}

std::string_view nome_do_anticheat(AntiCheat tipo) {
  switch (tipo) {
    case AntiCheat::Vanguard:
      return "Riot Vanguard";
    case AntiCheat::EasyAntiCheat:
      return "Easy Anti-Cheat";
    case AntiCheat::BattlEye:
      return "BattlEye";
    case AntiCheat::Vac:
      return "Valve Anti-Cheat";
    case AntiCheat::Faceit:
      return "FACEIT Anti-Cheat";
  }
  return "";
}

std::optional<AntiCheat> anticheat_do_processo(std::string_view nome) {
  const std::string n = base::minusculas(nome);
  for (const auto& linha : PROCESSOS)
    if (linha.nome == n) return linha.tipo;
  return std::nullopt;
}

std::vector<AntiCheatDetectado> detectar_anticheats() {
  std::vector<AntiCheatDetectado> achados;
  if (auto processos = so::informacao().processos()) {
    for (const auto& p : *processos) {
      const std::string nome = base::minusculas(p.nome);
      for (const auto& linha : PROCESSOS) {
        if (linha.nome != nome) continue;
        achados.push_back({AntiCheatDetectado::Processo{p.nome}, true, linha.tipo});
        break;
      }
    }
  }
  for (const auto& linha : SERVICOS) {
    const auto start =
        ler_valor_do_registro("HKLM", "SYSTEM\\CurrentControlSet\\Services\\" + std::string(linha.nome), "Start");
    if (!start || start->kind != mudancas::TipoDeValorAnterior::Dword || start->dword > 2) continue;
    bool ja_ativo = false;
    for (const auto& a : achados) ja_ativo |= a.tipo == linha.tipo && a.ativo;
    if (ja_ativo) continue;
    achados.push_back(
        {AntiCheatDetectado::Servico{std::string(linha.nome), start->dword}, start->dword == 0, linha.tipo});
  }
  return achados;
}

}  // namespace quelmo::acesso
