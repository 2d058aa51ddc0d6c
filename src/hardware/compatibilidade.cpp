#include "hardware/compatibilidade.hpp"

#include <fmt/format.h>

#include <array>
#include <nlohmann/json.hpp>
#include <variant>

#include "hardware/sonda.hpp"

namespace quelmo::hardware {
namespace {

using jogos::ApiGrafica;
using E = Suporte::Estado;

constexpr std::array<std::string_view, 9> NOMES_DOS_RECURSOS{
    "FrameBoostDoJogo",      "FrameBoostSmoothMotion", "FrameBoostAfmf",
    "FrameBoostQuelmo",      "BaixaLatenciaDoDriver",  "LimitadorDoDriver",
    "MiraNaTela",            "MiraNaConfiguracaoDoJogo", "CoresDoMonitor"};
constexpr std::array<std::string_view, 4> NOMES_DOS_ESTADOS{"Suportado", "Parcial", "NaoSuportado",
                                                            "PrecisaAtualizar"};

// The overlay sentence keeps its run of 18 blanks: pages and stored answers compare it byte for byte.
constexpr std::string_view SOBREPOSICAO_BARRADA =
    "Não abri a janela por cima do jogo: o {} está aberto e trata sobreposições como                  suspeitas. "
    "Feche-o ou use a mira e a geração de quadros do próprio jogo.";
constexpr std::string_view SMOOTH_MOTION_PELO_DRIVER =
    "Experimental: o QUELMO liga no perfil do jogo no driver, com um ajuste que a NVIDIA não                      "
    "documenta. Vale quando o jogo abrir de novo, e se desfaz em um clique.";
constexpr std::string_view PLACA_NAO_IDENTIFICADA = "Não identifiquei a placa de vídeo.";

Suporte smooth_motion(const ContextoDeCompatibilidade& c) {
  if (c.fabricante != FabricanteDaPlaca::Nvidia) return Suporte::nao_suportado("Smooth Motion é das placas NVIDIA.");
  if (c.familia != FamiliaDaPlaca::Rtx50 && c.familia != FamiliaDaPlaca::Rtx40)
    return Suporte::nao_suportado("Smooth Motion só existe nas RTX 40 e RTX 50.");
  if (auto s = exigir_api_moderna("O Smooth Motion", c.api)) return *s;
  if (c.smooth_motion_pelo_driver) return Suporte::parcial(std::string(SMOOTH_MOTION_PELO_DRIVER));
  return Suporte::parcial("Liga no NVIDIA App, no perfil do jogo. O QUELMO mostra onde e mede o resultado.");
}

Suporte afmf(const ContextoDeCompatibilidade& c) {
  if (c.fabricante != FabricanteDaPlaca::Amd) return Suporte::nao_suportado("Fluid Motion Frames é das placas AMD.");
  if (c.familia != FamiliaDaPlaca::Rx9000 && c.familia != FamiliaDaPlaca::Rx7000 && c.familia != FamiliaDaPlaca::Rx6000)
    return Suporte::nao_suportado("Fluid Motion Frames só existe a partir das RX 6000.");
  if (auto s = exigir_api_moderna("O Fluid Motion Frames", c.api)) return *s;
  return Suporte::suportado();
}

Suporte gerador(const ContextoDeCompatibilidade& c) {
  if (c.sobreposicao_barrada) return Suporte::nao_suportado(*c.sobreposicao_barrada);
  if (c.sobreposicao_desaconselhada) return Suporte::parcial(*c.sobreposicao_desaconselhada);
  return Suporte::suportado();
}

Suporte baixa_latencia(const ContextoDeCompatibilidade& c) {
  switch (c.fabricante) {
    case FabricanteDaPlaca::Nvidia:
      if (c.api == ApiGrafica::DirectX12 || c.api == ApiGrafica::Vulkan)
        return Suporte::parcial(
            "Neste jogo quem controla o atraso é o próprio jogo. Se ele tiver NVIDIA Reflex, ligue no menu.");
      return Suporte::suportado();
    case FabricanteDaPlaca::Amd: return Suporte::suportado();
    case FabricanteDaPlaca::Intel: return Suporte::parcial("Ainda sem prova numa placa Intel.");
    case FabricanteDaPlaca::Desconhecido: break;
  }
  return Suporte::nao_suportado(std::string(PLACA_NAO_IDENTIFICADA));
}

Suporte mira_na_tela(const ContextoDeCompatibilidade& c) {
  if (c.sobreposicao_barrada) return Suporte::nao_suportado(*c.sobreposicao_barrada);
  if (c.mira_no_jogo)
    return Suporte::parcial("Este jogo tem mira própria configurável: o QUELMO grava nela, sem sobreposição.");
  if (c.sobreposicao_desaconselhada) return Suporte::parcial(*c.sobreposicao_desaconselhada);
  return Suporte::suportado();
}

Suporte cores(const ContextoDeCompatibilidade& c) {
  switch (c.fabricante) {
    case FabricanteDaPlaca::Nvidia:
    case FabricanteDaPlaca::Amd: return Suporte::suportado();
    case FabricanteDaPlaca::Intel:
      return Suporte::parcial("Saturação nas placas Intel em teste: por enquanto, brilho, contraste e gama do Windows.");
    case FabricanteDaPlaca::Desconhecido: break;
  }
  return Suporte::parcial("Sem o driver da placa, só brilho, contraste e gama do Windows.");
}

}  // namespace

std::string_view nome_de(Recurso r) { return NOMES_DOS_RECURSOS[static_cast<std::size_t>(r)]; }

std::string nome_do_recurso(Recurso r, FabricanteDaPlaca f) {
  switch (r) {
    case Recurso::FrameBoostDoJogo: return "Geração de quadros do jogo";
    case Recurso::FrameBoostSmoothMotion: return "NVIDIA Smooth Motion";
    case Recurso::FrameBoostAfmf: return "AMD Fluid Motion Frames";
    case Recurso::FrameBoostQuelmo: return "Gerador do QUELMO";
    case Recurso::BaixaLatenciaDoDriver:
      if (f == FabricanteDaPlaca::Nvidia) return "Modo de baixa latência";
      if (f == FabricanteDaPlaca::Amd) return "Radeon Anti-Lag";
      return "Baixa latência";
    case Recurso::LimitadorDoDriver:
      return f == FabricanteDaPlaca::Amd ? "Frame Rate Target Control" : "Limitador de FPS do driver";
    case Recurso::MiraNaTela: return "Mira na tela";
    case Recurso::MiraNaConfiguracaoDoJogo: return "Mira do próprio jogo";
    case Recurso::CoresDoMonitor: return f == FabricanteDaPlaca::Nvidia ? "Vibração digital" : "Saturação";
  }
  return {};
}

std::optional<Suporte> exigir_api_moderna(std::string_view nome, ApiGrafica api) {
  if (api != ApiGrafica::DirectX9 && api != ApiGrafica::OpenGl) return std::nullopt;
  return Suporte::nao_suportado(fmt::format("{} só funciona em jogos DirectX 11, DirectX 12 ou Vulkan.", nome));
}

Suporte avaliar_recurso(Recurso r, const ContextoDeCompatibilidade& c) {
  switch (r) {
    case Recurso::FrameBoostDoJogo:
      return c.geracao_propria ? Suporte::suportado()
                               : Suporte::nao_suportado("Este jogo não tem geração de quadros própria.");
    case Recurso::FrameBoostSmoothMotion: return smooth_motion(c);
    case Recurso::FrameBoostAfmf: return afmf(c);
    case Recurso::FrameBoostQuelmo: return gerador(c);
    case Recurso::BaixaLatenciaDoDriver: return baixa_latencia(c);
    case Recurso::LimitadorDoDriver:
      return c.fabricante == FabricanteDaPlaca::Desconhecido ? Suporte::nao_suportado(std::string(PLACA_NAO_IDENTIFICADA))
                                                             : Suporte::suportado();
    case Recurso::MiraNaTela: return mira_na_tela(c);
    case Recurso::MiraNaConfiguracaoDoJogo:
      return c.mira_no_jogo ? Suporte::suportado()
                            : Suporte::nao_suportado("Este jogo não deixa configurar a mira por arquivo.");
    case Recurso::CoresDoMonitor: return cores(c);
  }
  return Suporte::suportado();
}

std::optional<std::pair<Recurso, Suporte>> escolher_frame_boost_auto(const ContextoDeCompatibilidade& c) {
  if (c.geracao_propria) return std::pair{Recurso::FrameBoostDoJogo, Suporte::suportado()};
  constexpr Recurso ORDEM[] = {Recurso::FrameBoostSmoothMotion, Recurso::FrameBoostAfmf, Recurso::FrameBoostQuelmo};
  std::vector<std::pair<Recurso, Suporte>> vereditos;
  for (Recurso r : ORDEM) vereditos.emplace_back(r, avaliar_recurso(r, c));
  for (E procurado : {E::Suportado, E::Parcial})
    for (const auto& v : vereditos)
      if (v.second.estado == procurado) return v;
  return std::nullopt;
}

std::optional<std::string> sobreposicao_barrada_pelos_anticheats(const std::vector<acesso::AntiCheatDetectado>& achados) {
  for (const auto& a : achados) {
    if (!std::holds_alternative<acesso::AntiCheatDetectado::Processo>(a.origem)) continue;
    if (a.tipo != acesso::AntiCheat::Vanguard && a.tipo != acesso::AntiCheat::Faceit) continue;
    return fmt::format(fmt::runtime(SOBREPOSICAO_BARRADA), acesso::nome_do_anticheat(a.tipo));
  }
  return std::nullopt;
}

ItemDeCompatibilidade item_de(Recurso r, Suporte s, FabricanteDaPlaca f) {
  return ItemDeCompatibilidade{r, nome_do_recurso(r, f), std::move(s)};
}

std::vector<ItemDeCompatibilidade> avaliar_recursos(const std::vector<Recurso>& recursos,
                                                    const ContextoDeCompatibilidade& c) {
  std::vector<ItemDeCompatibilidade> itens;
  for (Recurso r : recursos) itens.push_back(item_de(r, avaliar_recurso(r, c), c.fabricante));
  return itens;
}

std::optional<ItemDeCompatibilidade> item_do_frame_boost_auto(const ContextoDeCompatibilidade& c) {
  auto escolha = escolher_frame_boost_auto(c);
  if (!escolha) return std::nullopt;
  return item_de(escolha->first, std::move(escolha->second), c.fabricante);
}

json::JsonOrdenado recurso_para_json(Recurso r) { return json::JsonOrdenado(nome_de(r)); }

json::JsonOrdenado suporte_para_json(const Suporte& s) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["estado"] = NOMES_DOS_ESTADOS[static_cast<std::size_t>(s.estado)];
  if (s.estado != E::Suportado) j["motivo"] = s.motivo;
  return j;
}

json::JsonOrdenado item_para_json(const ItemDeCompatibilidade& i) {
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["recurso"] = recurso_para_json(i.recurso);
  j["nome"] = i.nome;
  j["suporte"] = suporte_para_json(i.suporte);
  return j;
}

json::JsonOrdenado compatibilidade_da_maquina() {
  auto barrada = sobreposicao_barrada_pelos_anticheats(acesso::detectar_anticheats());
  const PerfilDeHardware perfil = perfil_de_hardware_recente();
  ContextoDeCompatibilidade c;
  c.sobreposicao_barrada = std::move(barrada);
  c.fabricante = perfil.placa.fabricante;
  c.familia = perfil.placa.familia;
  c.api = ApiGrafica::Desconhecida;
  const std::vector<Recurso> recursos{Recurso::FrameBoostSmoothMotion, Recurso::FrameBoostAfmf,
                                      Recurso::FrameBoostQuelmo,       Recurso::BaixaLatenciaDoDriver,
                                      Recurso::LimitadorDoDriver,      Recurso::MiraNaTela,
                                      Recurso::CoresDoMonitor};
  json::JsonOrdenado j = json::JsonOrdenado::object();
  j["hardware"] = json::escrever(perfil);
  json::JsonOrdenado itens = json::JsonOrdenado::array();
  for (const auto& i : avaliar_recursos(recursos, c)) itens.push_back(item_para_json(i));
  j["recursos"] = std::move(itens);
  const auto automatico = item_do_frame_boost_auto(c);
  j["frame_boost_auto"] = automatico ? item_para_json(*automatico) : json::JsonOrdenado(nullptr);
  return j;
}

}  // namespace quelmo::hardware
