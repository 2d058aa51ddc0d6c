#include "app/ganchos.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "acesso/programas.hpp"
#include "acesso/resumo_do_sistema.hpp"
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

Resultado<void> ativar_plano_e_conferir(std::string_view guid) {
  if (auto r = acesso::rodar_comando("powercfg", {"/setactive", std::string(guid)}, 60); !r) return falha(r.error());
  auto ativo = acesso::ler_plano_ativo();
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
