#include "app/ganchos.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "base/pastas.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::app {

using namespace std::chrono_literals;

void trazer_para_frente_a_janela(std::string_view) {}

void parar_o_gerador() {}

// ---- Counter-Strike 2 ----

namespace {
std::mutex trava_do_token;
std::optional<std::string> token_do_cs2;
}  // namespace

std::optional<std::string> achar_pasta_do_cs2() { return std::nullopt; }

std::string montar_caminho_do_cfg_do_cs2(std::string_view pasta) {
  std::string c(pasta);
  for (std::string_view parte : {"game", "csgo", "cfg", "gamestate_integration_quelmo.cfg"})
    c = base::juntar_caminho(c, parte);
  return c;
}

void guardar_token_do_cs2(std::string token) {
  std::lock_guard g(trava_do_token);
  token_do_cs2 = std::move(token);
}

std::optional<std::string> ler_token_do_cs2() {
  std::lock_guard g(trava_do_token);
  return token_do_cs2;
}

// ---- Tweaks switched off remotely ----

namespace {
std::shared_mutex trava_dos_ajustes;
std::vector<std::string> ajustes_desligados;

bool e_ajuste_do_catalogo(std::string_view) { return false; }

std::string_view aparar(std::string_view t) {
  constexpr std::string_view brancos = " \t\r\n\v\f";
  const auto a = t.find_first_not_of(brancos);
  if (a == std::string_view::npos) return {};
  return t.substr(a, t.find_last_not_of(brancos) - a + 1);
}
}  // namespace

std::optional<std::string> obter_caminho_dos_ajustes_desligados() {
  auto pasta = base::obter_pasta_de_dados_appdata();
  if (!pasta) return std::nullopt;
  return base::juntar_caminho(*pasta, "ajustes-desligados.json");
}

std::vector<std::string> filtrar_ajustes_desligados(const std::vector<std::string>& ids) {
  std::vector<std::string> mantidos;
  for (const auto& id : ids) {
    if (mantidos.size() >= 50) break;
    const std::string aparado(aparar(id));
    if (!e_ajuste_do_catalogo(aparado)) continue;
    if (std::find(mantidos.begin(), mantidos.end(), aparado) == mantidos.end()) mantidos.push_back(aparado);
  }
  return mantidos;
}

void substituir_ajustes_desligados(std::vector<std::string> ids) {
  std::unique_lock g(trava_dos_ajustes);
  ajustes_desligados = std::move(ids);
}

std::vector<std::string> ler_ajustes_desligados() {
  std::shared_lock g(trava_dos_ajustes);
  return ajustes_desligados;
}

// ---- Power plans ----

namespace {

std::string juntar_argumentos(const std::vector<std::string>& args) {
  std::string r;
  for (const auto& a : args) {
    if (!r.empty()) r += ' ';
    r += a;
  }
  return r;
}

std::string ler_tudo(so::Filho& filho, bool erro) {
  std::string tudo;
  for (;;) {
    std::string parte = erro ? filho.ler_erro() : filho.ler_saida();
    if (parte.empty()) return tudo;
    tudo += parte;
  }
}

// powercfg with a 60 s limit: its standard output, or what went wrong.
Resultado<std::string> rodar_powercfg(const std::vector<std::string>& argumentos) {
  const std::string rotulo = "powercfg " + juntar_argumentos(argumentos);
  so::PedidoDeProcesso pedido;
  pedido.programa = base::juntar_caminho(so::processos().pasta_do_sistema(), "powercfg.exe");
  pedido.argumentos = argumentos;
  auto filho = so::processos().iniciar(pedido);
  if (!filho) return falha(fmt::format("`{}` não abriu: {}", rotulo, so::sistema().texto_do_erro(filho.error())));
  std::string saida, erro;
  // Both pipes are drained while the tool runs: a full pipe would hold it.
  std::thread leitor_da_saida([&] { saida = ler_tudo(**filho, false); });
  std::thread leitor_do_erro([&] { erro = ler_tudo(**filho, true); });
  const auto codigo = (*filho)->esperar(60s);
  if (!codigo) (*filho)->matar_arvore();
  leitor_da_saida.join();
  leitor_do_erro.join();
  if (!codigo) return falha(fmt::format("`{}` não terminou em 60 s e foi encerrado", rotulo));
  if (*codigo != 0) {
    const std::string_view motivo = aparar(erro.empty() ? saida : erro);
    return falha(fmt::format("`{}` terminou com o código {}: {}", rotulo, *codigo, motivo));
  }
  return saida;
}

std::optional<std::string> primeiro_guid(std::string_view texto) {
  for (std::size_t i = 0; i + 36 <= texto.size(); ++i)
    if (e_guid(texto.substr(i, 36))) return base::minusculas_ascii(texto.substr(i, 36));
  return std::nullopt;
}

Resultado<std::string> ler_plano_ativo() {
  auto saida = rodar_powercfg({"/getactivescheme"});
  if (!saida) return falha(saida.error());
  auto guid = primeiro_guid(*saida);
  if (!guid) return falha("Could not parse active power scheme from: " + *saida);
  return *guid;
}

}  // namespace

Resultado<void> ativar_plano_e_conferir(std::string_view guid) {
  if (auto r = rodar_powercfg({"/setactive", std::string(guid)}); !r) return falha(r.error());
  auto ativo = ler_plano_ativo();
  if (!ativo) return falha(ativo.error());
  if (!base::iguais_sem_caixa_ascii(*ativo, guid))
    return falha("O Windows aceitou trocar o plano, mas o ativo continua " + *ativo + ".");
  return {};
}

// ---- Undo operations ----

DesfechoDaEtapa desfazer_teste_interrompido() { return DesfechoDaEtapa::nada(); }
DesfechoDaEtapa devolver_janela_da_escala() { return DesfechoDaEtapa::nada(); }
DesfechoDaEtapa desfazer_prova_do_turbo_interrompida() { return DesfechoDaEtapa::nada(); }
DesfechoDaEtapa devolver_anotacao_da_travada() { return DesfechoDaEtapa::nada(); }
void mostrar_cursor_do_sistema() {}

}  // namespace quelmo::app
