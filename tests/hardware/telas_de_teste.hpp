#pragma once
// One simulated monitor whose modes the display tests reason about: \\.\DISPLAY1 at 2560x1440,
// 32 bits, 60 Hz, offering 60, 120 and 144 Hz there; 165 Hz only at 16 bits, 200 Hz only interlaced
// and 240 Hz only at 1920x1080. The clock runs at real speed, so a change on probation never
// expires by itself while a test looks at it; the test moves the monotonic clock instead.
#include <gtest/gtest.h>

#include <chrono>
#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "app/registro_de_comandos.hpp"
#include "comandos/argumentos.hpp"
#include "comandos/comandos.hpp"
#include "comum/esperar_no_relogio.hpp"
#include "estado/estado.hpp"
#include "hardware/troca_de_hz.hpp"
#include "maquina_de_hardware.hpp"
#include "mudancas/historico.hpp"
#include "mudancas/pendencia.hpp"
#include "simulado/maquina/estado.hpp"
#include "so/log.hpp"

namespace quelmo::hardware::teste {

inline constexpr std::string_view TELA = R"(\\.\DISPLAY1)";

inline so::ModoDeTela modo(std::uint32_t l, std::uint32_t a, std::uint32_t bits, std::uint32_t hz,
                           std::uint32_t flags = 0) {
  so::ModoDeTela m;
  m.largura = l;
  m.altura = a;
  m.bits = bits;
  m.hz = hz;
  m.flags = flags;
  return m;
}

inline const app::TabelaDeComandos& tabela_da_troca() {
  static const app::TabelaDeComandos t = [] {
    app::TabelaDeComandos x;
    app::registrar_comandos_de_troca_de_hz(x);
    return x;
  }();
  return t;
}

class ComTela : public ComMaquinaDeHardware {
 protected:
  void SetUp() override {
    usar(so::simulado::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(1));
    auto h = hardware();
    h.telas.resize(1);
    auto& t = h.telas[0];
    t.atual = modo(2560, 1440, 32, 60);
    t.guardado = t.atual;
    t.modos = {modo(2560, 1440, 32, 60),  modo(2560, 1440, 32, 120), modo(2560, 1440, 32, 144),
               modo(2560, 1440, 32, 120), modo(2560, 1440, 16, 165), modo(2560, 1440, 32, 200, so::DM_INTERLACED),
               modo(1920, 1080, 32, 60),  modo(1920, 1080, 32, 240)};
    definir(h);
    estado_.historico.valor = mudancas::ler_historico_de_mudancas();
  }
  void TearDown() override {
    esquecer_troca_para_testes();
    if (auto lote = mudancas::lote_em_andamento()) mudancas::largar_diario(lote->caminho);
    ComMaquinaDeHardware::TearDown();
  }

 public:
  // Public: the rows of the case tables call them on the fixture.
  // A fresh machine and process state, for the rows of a case table.
  void recomecar() {
    TearDown();
    SetUp();
  }

  Resultado<nlohmann::ordered_json> chamar(const std::string& comando, nlohmann::json argumentos = nlohmann::json::object()) {
    const app::LinhaDeComando* linha = tabela_da_troca().achar(comando);
    if (!linha) return falha("sem a linha " + comando);
    app::ArgumentosDoComando a(comando, argumentos);
    app::ContextoDoComando c{estado_, nullptr, a, *estado_.execucao};
    return linha->tratador(c);
  }
  // The token of a change started at `hz`.
  std::uint64_t trocar(std::uint32_t hz) {
    auto r = chamar("tela_trocar_hz", {{"dispositivo", TELA}, {"hz", hz}});
    EXPECT_TRUE(r) << r.error();
    return r ? (*r)["token"].get<std::uint64_t>() : 0;
  }

  so::simulado::TelaSimulada tela() { return hardware().telas.at(0); }
  std::uint32_t hz_na_tela() { return tela().atual.value().hz; }
  std::uint32_t hz_guardado() { return tela().guardado.value().hz; }
  bool ha_diario() {
    auto d = mudancas::ler_diario();
    return !d || d->has_value();
  }
  std::vector<std::string> ids() {
    std::vector<std::string> r;
    for (const auto& e : estado_.historico.valor.entradas) r.push_back(e.optimization_id);
    return r;
  }
  void regra(std::string operacao, std::string alvo, so::CodigoDoSo codigo) {
    ASSERT_TRUE(pc_.maquina->mudar([&](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      e.falhas.push_back({operacao, alvo, {so::simulado::EfeitoDeFalha::Tipo::Codigo, codigo, "", 0}, 0});
      return {};
    }));
  }
  void notificacao(std::uint32_t estado) {
    auto h = hardware();
    h.notificacao = estado;
    definir(h);
  }
  std::string log() {
    const auto caminho = base::caminho_do_log();
    return caminho ? lido(*caminho).value_or("") : "";
  }
  template <class F>
  bool ate(F condicao) {
    return quelmo::teste::ate_no_relogio(std::move(condicao));
  }

  app::AppState estado_;
};

}  // namespace quelmo::hardware::teste
