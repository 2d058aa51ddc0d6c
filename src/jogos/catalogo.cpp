#include "jogos/catalogo.hpp"

#include <array>

#include "acesso/jogos_e_anticheats.hpp"
#include "base/textos.hpp"

namespace quelmo::jogos {
namespace {

using S = Sobreposicao::Tipo;
using A = Anticheat;
using G = ApiGrafica;
using F = FovNoJogo;

constexpr std::string_view RP_PROIBE =
    "Alguns servidores de RP proíbem janela por cima do jogo (mira, FPS na tela, Frame Boost): confira as regras do "
    "seu.";

constexpr std::string_view EXE_FIVEM[] = {"fivem_"};
constexpr std::string_view EXE_REDM[] = {"redm_"};
constexpr std::string_view EXE_GTA5[] = {"gta5.exe"};
constexpr std::string_view EXE_GTA5E[] = {"gta5_enhanced.exe"};
constexpr std::string_view EXE_CS2[] = {"cs2.exe"};
constexpr std::string_view EXE_VALORANT[] = {"valorant-win64-shipping.exe"};
constexpr std::string_view EXE_FORTNITE[] = {"fortniteclient-win64-shipping.exe"};
constexpr std::string_view EXE_COD[] = {"cod.exe", "cod24-cod.exe", "blackops6.exe"};
constexpr std::string_view EXE_APEX[] = {"r5apex.exe", "r5apex_dx12.exe"};
constexpr std::string_view EXE_ROBLOX[] = {"robloxplayerbeta.exe"};
constexpr std::string_view EXE_MINECRAFT[] = {"minecraft.windows.exe"};
constexpr std::string_view EXE_ROCKET[] = {"rocketleague.exe"};
constexpr std::string_view EXE_CYBERPUNK[] = {"cyberpunk2077.exe"};
constexpr std::string_view EXE_RDR2[] = {"rdr2.exe"};
constexpr std::string_view EXE_FORZA5[] = {"forzahorizon5.exe"};

constexpr Sobreposicao SEGURA{S::Segura, {}};

constexpr JogoDoCatalogo LINHAS[] = {
    {{S::Desaconselhada, RP_PROIBE},
     std::nullopt,
     "fivem",
     "FiveM",
     EXE_FIVEM,
     "Sem DLSS nem FSR com geração de quadros: o Frame Boost vem do driver ou do QUELMO.",
     false,
     F::NoArquivo,
     G::DirectX11,
     A::CfxRe},
    {{S::Desaconselhada, RP_PROIBE},
     std::nullopt,
     "redm",
     "RedM",
     EXE_REDM,
     std::nullopt,
     false,
     F::AindaNaoMapeado,
     G::Vulkan,
     A::CfxRe},
    {SEGURA, 271590, "gta5", "GTA V", EXE_GTA5, std::nullopt, false, F::AindaNaoMapeado, G::DirectX11, A::BattlEye},
    {SEGURA, 3240220, "gta5-enhanced", "GTA V Enhanced", EXE_GTA5E, std::nullopt, false, F::AindaNaoMapeado,
     G::DirectX12, A::BattlEye},
    {SEGURA, 730, "cs2", "Counter-Strike 2", EXE_CS2,
     "A mira vai para a configuração do próprio jogo, sem sobreposição.", true, F::NaoTem, G::DirectX11, A::Vac},
    {{S::Barrada, "O Vanguard vigia qualquer janela por cima do Valorant. Use a mira do próprio jogo."},
     std::nullopt,
     "valorant",
     "Valorant",
     EXE_VALORANT,
     "Com o Vanguard, o QUELMO só mede e ajusta o Windows e o driver.",
     false,
     F::NaoTem,
     G::DirectX11,
     A::Vanguard},
    {SEGURA, std::nullopt, "fortnite", "Fortnite", EXE_FORTNITE, std::nullopt, false, F::NaoTem, G::DirectX12,
     A::EasyAntiCheat},
    {{S::Barrada, "O Ricochet é de núcleo e trata sobreposições como suspeitas."},
     1938090,
     "cod",
     "Call of Duty",
     EXE_COD,
     std::nullopt,
     false,
     F::NaoTem,
     G::DirectX12,
     A::Ricochet},
    {SEGURA, 1172470, "apex", "Apex Legends", EXE_APEX, std::nullopt, false, F::NaoTem, G::DirectX12, A::EasyAntiCheat},
    {{S::Desaconselhada, "O Hyperion do Roblox não documenta o que pensa de sobreposições."},
     std::nullopt,
     "roblox",
     "Roblox",
     EXE_ROBLOX,
     std::nullopt,
     false,
     F::NaoTem,
     G::DirectX11,
     A::Hyperion},
    {SEGURA, std::nullopt, "minecraft", "Minecraft", EXE_MINECRAFT, std::nullopt, false, F::NaoTem, G::DirectX12,
     A::Nenhum},
    {SEGURA, std::nullopt, "rocketleague", "Rocket League", EXE_ROCKET, std::nullopt, false, F::NaoTem, G::DirectX11,
     A::EasyAntiCheat},
    {SEGURA, 1091500, "cyberpunk", "Cyberpunk 2077", EXE_CYBERPUNK, std::nullopt, false, F::NaoTem, G::DirectX12,
     A::Nenhum},
    {SEGURA, 1174180, "rdr2", "Red Dead Redemption 2", EXE_RDR2, std::nullopt, false, F::NaoTem, G::Vulkan, A::Nenhum},
    {SEGURA, 1551360, "forza5", "Forza Horizon 5", EXE_FORZA5, std::nullopt, false, F::NaoTem, G::DirectX12, A::Nenhum},
};

constexpr JogoConhecido CONHECIDOS[] = {
    {"fivem_", "FiveM", true},
    {"redm_", "RedM", true},
    {"gta5.exe", "GTA V", false},
    {"cs2.exe", "Counter-Strike 2", false},
    {"valorant-win64-shipping.exe", "Valorant", false},
    {"fortniteclient-win64-shipping.exe", "Fortnite", false},
    {"robloxplayerbeta.exe", "Roblox", false},
    {"minecraft.windows.exe", "Minecraft", false},
    {"league of legends.exe", "League of Legends", false},
    {"rocketleague.exe", "Rocket League", false},
    {"r5apex.exe", "Apex Legends", false},
    {"rainbowsix.exe", "Rainbow Six Siege", false},
    {"tslgame.exe", "PUBG", false},
    {"dota2.exe", "Dota 2", false},
    {"csgo.exe", "CS:GO", false},
};

// One code point decoded from UTF-8; an ill-formed byte counts as one unit that is not white space.
char32_t ponto_em(std::string_view t, std::size_t i, std::size_t& tamanho) {
  const auto b = static_cast<unsigned char>(t[i]);
  std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > t.size()) {
    tamanho = 1;
    return 0xFFFD;
  }
  char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < n; ++k) {
    const auto x = static_cast<unsigned char>(t[i + k]);
    if ((x & 0xC0) != 0x80) {
      tamanho = 1;
      return 0xFFFD;
    }
    c = (c << 6) | (x & 0x3F);
  }
  tamanho = n;
  return c;
}

bool e_espaco(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view depois_da_ultima_barra(std::string_view caminho) {
  const auto barra = caminho.find_last_of("\\/");
  return barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
}

}  // namespace

constinit const std::span<const JogoDoCatalogo> CATALOGO_DE_JOGOS{LINHAS};
constinit const std::span<const JogoConhecido> JOGOS_CONHECIDOS{CONHECIDOS};

constinit const JogoDoCatalogo PERFIL_DE_JOGO_DESCONHECIDO{
    {S::Desaconselhada,
     "Não conheço o anticheat deste jogo. Se ele tiver um de núcleo, uma janela por cima pode ser mal vista."},
    std::nullopt,
    "outro",
    "Jogo",
    {},
    std::nullopt,
    false,
    F::NaoTem,
    G::Desconhecida,
    A::Desconhecido};

std::string_view nome_de(Anticheat a) {
  static constexpr std::array<std::string_view, 9> N = {"Nenhum",   "CfxRe",    "Vac",      "EasyAntiCheat", "BattlEye",
                                                        "Vanguard", "Ricochet", "Hyperion", "Desconhecido"};
  return N[static_cast<std::size_t>(a)];
}

std::string_view nome_de(ApiGrafica a) {
  static constexpr std::array<std::string_view, 6> N = {"DirectX12", "DirectX11", "DirectX9",
                                                        "Vulkan",    "OpenGl",    "Desconhecida"};
  return N[static_cast<std::size_t>(a)];
}

std::string_view nome_de(FovNoJogo f) {
  static constexpr std::array<std::string_view, 3> N = {"NaoTem", "NoArquivo", "AindaNaoMapeado"};
  return N[static_cast<std::size_t>(f)];
}

std::string_view aparar_espacos(std::string_view t) {
  std::size_t inicio = 0;
  while (inicio < t.size()) {
    std::size_t n = 0;
    if (!e_espaco(ponto_em(t, inicio, n))) break;
    inicio += n;
  }
  std::size_t fim = inicio;
  for (std::size_t i = inicio; i < t.size();) {
    std::size_t n = 0;
    const bool espaco = e_espaco(ponto_em(t, i, n));
    i += n;
    if (!espaco) fim = i;
  }
  return t.substr(inicio, fim - inicio);
}

const JogoDoCatalogo* jogo_do_catalogo_pelo_executavel(std::string_view executavel) {
  const std::string nome = base::minusculas(depois_da_ultima_barra(executavel));
  for (const auto& jogo : CATALOGO_DE_JOGOS) {
    for (std::string_view padrao : jogo.executaveis) {
      const bool casa = padrao.ends_with('_') ? nome.starts_with(padrao) : nome == padrao;
      if (casa) return &jogo;
    }
  }
  return nullptr;
}

std::optional<std::string_view> buscar_nome_de_jogo_conhecido(std::string_view executavel) {
  const std::string nome = base::minusculas(aparar_espacos(executavel));
  for (const auto& j : JOGOS_CONHECIDOS) {
    const bool casa = j.e_prefixo ? nome.find(j.executavel) != std::string::npos : nome == j.executavel;
    if (casa) return j.nome;
  }
  return std::nullopt;
}

std::string obter_chave_do_jogo(std::string_view executavel) {
  std::string nome = base::minusculas(aparar_espacos(executavel));
  for (const auto& j : JOGOS_CONHECIDOS)
    if (j.e_prefixo && nome.find(j.executavel) != std::string::npos) return std::string(j.executavel);
  if (nome.size() > 3 && nome.ends_with(".exe")) nome.resize(nome.size() - 4);
  return nome;
}

nlohmann::ordered_json serializar_jogo_do_catalogo(const JogoDoCatalogo& jogo) {
  using J = nlohmann::ordered_json;
  J executaveis = J::array();
  for (auto e : jogo.executaveis) executaveis.push_back(std::string(e));
  J sobreposicao;
  switch (jogo.sobreposicao.tipo) {
    case S::Segura:
      sobreposicao = "Segura";
      break;
    case S::Desaconselhada:
      sobreposicao = J{{"Desaconselhada", std::string(jogo.sobreposicao.motivo)}};
      break;
    case S::Barrada:
      sobreposicao = J{{"Barrada", std::string(jogo.sobreposicao.motivo)}};
      break;
  }
  J j = J::object();
  j["id"] = std::string(jogo.id);
  j["nome"] = std::string(jogo.nome);
  j["executaveis"] = std::move(executaveis);
  j["steam_appid"] = jogo.steam_appid ? J(*jogo.steam_appid) : J(nullptr);
  j["anticheat"] = std::string(nome_de(jogo.anticheat));
  j["api"] = std::string(nome_de(jogo.api));
  j["sobreposicao"] = std::move(sobreposicao);
  j["mira_no_jogo"] = jogo.mira_no_jogo;
  j["fov"] = std::string(nome_de(jogo.fov));
  j["nota"] = jogo.nota ? J(std::string(*jogo.nota)) : J(nullptr);
  return j;
}

acesso::JogoIdentificado identificar_jogo_do_executavel(std::string_view executavel) {
  return acesso::identificar_jogo_do_executavel(
      executavel, [](std::string_view exe) -> std::optional<acesso::JogoDoCatalogo> {
        const JogoDoCatalogo* j = jogo_do_catalogo_pelo_executavel(exe);
        if (!j) return std::nullopt;
        return acesso::JogoDoCatalogo{std::string(j->id), std::string(j->nome)};
      });
}

}  // namespace quelmo::jogos
