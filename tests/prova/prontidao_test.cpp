// The ready-to-play judging over hand-built readings, and the games on a spinning disk.
#include <gtest/gtest.h>

#include "prova/itens_marcados.hpp"
#include "prova/midia_dos_discos.hpp"
#include "prova/prontidao.hpp"

namespace quelmo::prova {
namespace {

LeiturasDaProntidao folgado() {
  LeiturasDaProntidao l;
  l.monitores = {{"VG27A", 144, {60, 120, 144}}};
  l.memoria_total_bytes = 16ull << 30;
  l.livre_mb = 12.3 * 1024;
  l.commit_pct = 40;
  l.modo_jogo_automatico = true;
  return l;
}

TEST(Prontidao, PcEmOrdem) {
  auto p = julgar_prontidao(folgado());
  EXPECT_EQ(prontidao_para_json(p).dump(),
            R"({"pronto":true,"itens":[],"conferido":["VG27A a 144 Hz","nenhum limite de FPS escondido",)"
            R"("nada pesando em segundo plano","12,3 GB de memória livre","modo jogo ligado"]})");
  auto l = folgado();
  l.monitores.clear();
  l.modo_jogo_automatico = false;
  p = julgar_prontidao(l);
  EXPECT_EQ(prontidao_para_json(p).dump(),
            R"({"pronto":true,"itens":[{"tipo":"ModoJogoDesligado"}],"conferido":["nenhum limite de FPS escondido",)"
            R"("nada pesando em segundo plano","12,3 GB de memória livre"]})");
}

TEST(Prontidao, CadaJulgamentoNoSeuLimite) {
  struct Caso {
    std::string nome;
    std::function<void(LeiturasDaProntidao&)> mudar;
    std::string itens;  // JSON of `itens`
  };
  const std::vector<Caso> casos{
      {"0.05 pesa", [](auto& l) { l.cpu = {{"obs64.exe", 0.2}, {"chrome.exe", 0.05}}; },
       R"([{"tipo":"SegundoPlanoPesado","programas":[["chrome.exe",0.05]]}])"},
      {"0.049 não", [](auto& l) { l.cpu = {{"chrome.exe", 0.049}}; }, "[]"},
      {"o sexto pesado aparece, o intocável e o jogo saem antes do corte",
       [](auto& l) {
         l.cpu = {{"svchost.exe", 0.5}, {"csrss.exe", 0.4}, {"dwm.exe", 0.3}, {"MsMpEng.exe", 0.3}, {"cs2.exe", 0.9},
                  {"System", 0.3}, {"audiodg.exe", 0.3}, {"chrome.exe", 0.2}};
         l.jogo_em_jogo = "cs2.exe";
       },
       R"([{"tipo":"SegundoPlanoPesado","programas":[["chrome.exe",0.2]]}])"},
      {"1500 MiB não aperta", [](auto& l) { l.livre_mb = 1500; }, "[]"},
      {"1499.9 aperta",
       [](auto& l) {
         l.livre_mb = 1499.9;
         l.memoria_mb = {{"a.exe", 10}, {"svchost.exe", 9000}, {"b.exe", 30}, {"c.exe", 20}, {"d.exe", 5}};
       },
       R"([{"tipo":"MemoriaApertada","livre_mb":1499.9,"commit_pct":40.0,"maiores":[["b.exe",30.0],["c.exe",20.0],["a.exe",10.0]]}])"},
      {"commit 85 aperta", [](auto& l) { l.commit_pct = 85; },
       R"([{"tipo":"MemoriaApertada","livre_mb":12595.2,"commit_pct":85.0,"maiores":[]}])"},
      {"total não lido e commit alto", [](auto& l) { l.memoria_total_bytes = 0; l.commit_pct = 90; },
       R"([{"tipo":"MemoriaApertada","livre_mb":0.0,"commit_pct":90.0,"maiores":[]}])"},
      {"monitor sem lista oferecida", [](auto& l) { l.monitores = {{"X", 60, {}}}; }, "[]"},
      {"monitor abaixo", [](auto& l) { l.monitores = {{"X", 60, {60, 165}}}; },
       R"([{"tipo":"MonitorAbaixo","hz_atual":60,"hz_maximo":165,"monitor":"X"}])"},
      {"tetos", [](auto& l) { l.tetos = 2; }, R"([{"tipo":"LimitesEscondidos","quantos":2}])"},
  };
  for (const auto& c : casos) {
    auto l = folgado();
    c.mudar(l);
    const auto p = julgar_prontidao(l);
    EXPECT_EQ(prontidao_para_json(p)["itens"].dump(), c.itens) << c.nome;
    EXPECT_EQ(p.pronto, c.itens == "[]") << c.nome;
  }
  auto l = folgado();
  l.memoria_total_bytes = 0;
  l.commit_pct = std::nullopt;
  EXPECT_EQ(julgar_prontidao(l).conferido, (std::vector<std::string>{"VG27A a 144 Hz", "nenhum limite de FPS escondido",
                                                                    "nada pesando em segundo plano", "modo jogo ligado"}));
}

TEST(MidiaDoJogo, RegistroESelecaoDosMecanicos) {
  const std::vector<jogos::JogoInstalado> instalados = [] {
    std::vector<jogos::JogoInstalado> v(4);
    v[0].nome = "A";
    v[0].pasta = R"(d:\Jogos\A)";
    v[1].nome = "B";
    v[1].pasta = R"(\\nas\jogos\B)";
    v[2].nome = "C";
    v[2].pasta = R"(C:\Jogos\C)";
    v[3].nome = "D";
    v[3].pasta = R"(D:\Jogos\D)";
    return v;
  }();
  const MapaDeUnidades mapa{{'C', {TipoDeMidia::Ssd, std::nullopt}}, {'D', {TipoDeMidia::Mecanico, "ST2000"}}};
  const auto jogos = situar_jogos(instalados, mapa);
  ASSERT_EQ(jogos.size(), 4u);
  EXPECT_EQ(serializar_midia_do_jogo(jogos[0]).dump(),
            R"({"jogo":"A","caminho":"d:\\Jogos\\A","unidade":"D","midia":"Mecanico","modelo":"ST2000"})");
  EXPECT_EQ(serializar_midia_do_jogo(jogos[1]).dump(),
            R"({"jogo":"B","caminho":"\\\\nas\\jogos\\B","unidade":null,"midia":"NaoDeuParaLer","modelo":null})");
  const auto marcados = selecionar_itens_marcados(jogos);
  ASSERT_EQ(marcados.size(), 2u);
  EXPECT_EQ(&marcados[0].get(), &jogos[0]);
  EXPECT_EQ(&marcados[1].get(), &jogos[3]);
  EXPECT_TRUE(selecionar_itens_marcados({}).empty());
  EXPECT_TRUE(selecionar_itens_marcados(std::span(jogos).subspan(1, 2)).empty());
}

}  // namespace
}  // namespace quelmo::prova
