#include "rede/varredura_do_wifi.hpp"

#include <memory>
#include <mutex>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "rede/jogo_da_rede.hpp"
#include "rede/pings.hpp"
#include "rede/placa_da_internet.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::rede {
namespace {

constexpr so::CodigoDoSo ESTADO_INVALIDO_DO_WLAN = 5023;  // ERROR_INVALID_STATE: nothing to do

struct VarreduraSegurada {
  std::string jogo;
  std::unique_ptr<so::ClienteWlan> cliente;
  so::Guid interface;
};

struct VagaDaVarredura {
  std::mutex trava;
  std::optional<VarreduraSegurada> segura;
};

// The run's hold: the open client goes with the run's platform.
VagaDaVarredura& vaga_da_varredura() {
  return so::plataforma().pertences.obter<VagaDaVarredura>([] { return std::make_shared<VagaDaVarredura>(); });
}

std::string sem_resposta_do_wlan(so::CodigoDoSo c) {
  return "o serviço do Wi-Fi não respondeu (erro " + std::to_string(c) + ")";
}

so::ResultadoDoSo<std::unique_ptr<so::ClienteWlan>> abrir_cliente_wlan() {
  so::Rede* rede = so::rede();
  if (!rede) return so::erro(so::ERRO_NAO_SUPORTADO);
  return rede->abrir_wlan();
}

}  // namespace

std::optional<std::string> caminho_da_escolha_do_wifi() {
  auto pasta = pasta_da_rede();
  if (!pasta) return std::nullopt;
  return base::juntar_caminho(*pasta, ARQUIVO_DA_ESCOLHA_DO_WIFI);
}

std::optional<bool> interpretar_escolha_do_wifi(std::string_view texto) {
  auto r = json::ler_texto<EscolhaDoWifi>(texto);
  if (!r) return std::nullopt;
  return r->ligado;
}

std::string escrever_escolha_do_wifi(bool ligado) { return json::escrever_json_indentado(json::escrever(EscolhaDoWifi{ligado})); }

bool ler_escolha_do_wifi() {
  const auto caminho = caminho_da_escolha_do_wifi();
  if (!caminho) return false;
  const auto lido = base::carregar_estado_como<bool>(
      *caminho,
      [](std::string_view texto) -> Resultado<bool> {
        if (auto e = interpretar_escolha_do_wifi(texto)) return *e;
        return falha("não é {\"ligado\": true ou false}");
      },
      como_ler_arquivo_da_rede());
  return lido.valor.value_or(false);
}

bool varredura_do_wifi_segura() {
  auto& v = vaga_da_varredura();
  std::lock_guard g(v.trava);
  return v.segura.has_value();
}

std::variant<so::Guid, std::string> achar_wifi_da_internet() {
  const auto placa = achar_placa_da_internet(alvo_do_ping());
  if (!placa) return std::string("sem rota para a internet agora");
  if (placa->tipo != TipoDePlaca::WiFi) return std::string("você não está no Wi-Fi: a varredura não pesa no cabo");
  auto cliente = abrir_cliente_wlan();
  if (!cliente) return sem_resposta_do_wlan(cliente.error());
  auto guid = achar_interface_wifi(**cliente, placa->nome_do_adaptador);
  if (!guid) return std::string("a placa não aparece na lista de placas Wi-Fi do Windows");
  return *guid;
}

Resultado<std::optional<std::string>> segurar_varredura_do_wifi(std::string_view jogo) {
  auto& v = vaga_da_varredura();
  std::lock_guard g(v.trava);
  if (!ler_escolha_do_wifi() || v.segura) return std::nullopt;
  auto achado = achar_wifi_da_internet();
  if (!std::holds_alternative<so::Guid>(achado)) return std::nullopt;
  const so::Guid interface = std::get<so::Guid>(achado);
  auto cliente = abrir_cliente_wlan();
  if (!cliente) return falha(sem_resposta_do_wlan(cliente.error()));
  auto r = (*cliente)->varredura_de_fundo(interface, false);
  if (!r) {
    if (r.error() == ESTADO_INVALIDO_DO_WLAN) return std::nullopt;
    return falha("o Windows recusou desligar a varredura do Wi-Fi (erro " + std::to_string(r.error()) + ")");
  }
  v.segura = VarreduraSegurada{std::string(jogo), std::move(*cliente), interface};
  return std::optional<std::string>(
      "a placa Wi-Fi não sai mais do canal para procurar redes enquanto o jogo está aberto.");
}

Resultado<bool> devolver_varredura_do_wifi() {
  std::optional<VarreduraSegurada> segura;
  {
    auto& v = vaga_da_varredura();
    std::lock_guard g(v.trava);
    segura = std::exchange(v.segura, std::nullopt);
  }
  if (!segura) return false;
  auto r = segura->cliente->varredura_de_fundo(segura->interface, true);
  segura.reset();  // closes the client: scanning comes back whatever the answer
  if (!r && r.error() != ESTADO_INVALIDO_DO_WLAN)
    return falha("o Windows respondeu " + std::to_string(r.error()) +
                 " ao religar, mas o cliente foi fechado e a varredura volta");
  return true;
}

PainelDaVarredura painel_da_varredura_do_wifi() {
  PainelDaVarredura p;
  p.ligado = ler_escolha_do_wifi();
  {
    auto& v = vaga_da_varredura();
    std::lock_guard g(v.trava);
    if (v.segura) p.agindo_em = v.segura->jogo;
  }
  if (!p.agindo_em) {
    auto achado = achar_wifi_da_internet();
    if (auto* motivo = std::get_if<std::string>(&achado)) p.observacao = *motivo;
  }
  return p;
}

Resultado<PainelDaVarredura> gravar_escolha_do_wifi(bool ligado) {
  const auto caminho = caminho_da_escolha_do_wifi();
  if (!caminho) return falha(std::string(SEM_PASTA_DA_REDE));
  (void)ler_escolha_do_wifi();  // an unreadable choice is set aside, not replaced
  if (auto pasta = base::pasta_de(*caminho))
    if (auto r = so::arquivos().criar_pastas(*pasta); !r) return falha(acesso::texto_do_erro_do_so(r.error()));
  if (auto r = base::salvar_estado(*caminho, escrever_escolha_do_wifi(ligado)); !r)
    return falha("Não foi possível gravar a escolha do Wi-Fi: " + acesso::texto_do_erro_do_so(r.error()));
  if (ligado) {
    if (const auto jogo = jogo_da_rede_agora())
      if (auto r = segurar_varredura_do_wifi(jogo->nome); !r) return std::unexpected(std::move(r.error()));
  } else {
    if (auto r = devolver_varredura_do_wifi(); !r) return std::unexpected(std::move(r.error()));
  }
  return painel_da_varredura_do_wifi();
}

}  // namespace quelmo::rede
