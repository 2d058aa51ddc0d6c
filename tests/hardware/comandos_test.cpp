// The hardware commands through the command table's wrapper, over the machine templates.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "comandos/comandos.hpp"
#include "app/despacho.hpp"
#include "app/registro_de_comandos.hpp"
#include "base/json.hpp"
#include "casca/casca.hpp"
#include "hardware/perfil.hpp"
#include "comando_de_teste.hpp"
#include "maquina_de_hardware.hpp"
#include "so/plataforma.hpp"

namespace quelmo::hardware {
namespace {

using teste::ComMaquinaDeHardware;

using teste::Resposta;

// Runs the hardware commands against simulated machines and checks their JSON answers, the saved
// profile file and the profile kept in memory. A probe fills both stores; later calls reuse the
// recent profile, so a test that edits the machine sees the change after the profile ages or after
// a call with atualizar true. The compatibility tests go one step further and check the verdicts
// derived from that profile and from the running processes. The usual order is to choose a machine
// with usar, edit a copy from hardware(), put it back with definir, and then call.
class Comandos : public ComMaquinaDeHardware {
 protected:
  Resposta chamar(std::string_view nome, std::string argumentos = "{}") {
    return teste::chamar_comando(nome, std::move(argumentos));
  }
  std::string arquivo() { return caminho_do_hardware_json(); }
  void reiniciar() { nova_execucao(); }
};

TEST_F(Comandos, LinhasDaTabela) {
  // The strings are the argument names the row declares. Three of the commands take none.
  const std::tuple<const char*, std::vector<std::string>> linhas[] = {
      {"hardware_perfil", {"atualizar"}},
      {"hardware_ultimo", {}},
      {"get_hardware_profile", {}},
      {"compatibilidade", {}},
  };
  for (const auto& [nome, entradas] : linhas) {
    const app::LinhaDeComando* l = app::tabela_de_comandos().achar(nome);
    // Fatal, because the checks below dereference l.
    ASSERT_NE(l, nullptr) << nome;
    EXPECT_EQ(l->subsistema, 6) << nome;
    EXPECT_EQ(l->forma, app::Forma::SincronoValorOuErro) << nome;
    EXPECT_EQ(l->entradas, entradas) << nome;
  }
}

TEST_F(Comandos, HardwarePerfilAtualizadoNoDesktopNvidia) {
  const Resposta r = chamar("hardware_perfil", R"({"atualizar":true})");
  ASSERT_TRUE(r.ok) << r.texto;
  const auto j = r.json();
  // This desktop also has an Intel integrated GPU, as the get_hardware_profile test shows, yet the
  // profile carries the NVIDIA card as its single placa.
  EXPECT_EQ(j["placa"].dump(), R"({"nome":"NVIDIA GeForce RTX 4070","fabricante":"Nvidia","familia":"Rtx40","driver":"560.94"})");
  // Searched in the raw text because a parsed number would no longer show that it was written as
  // 32.0. The exact size is 31.9501953125, so the profile holds a rounded value.
  EXPECT_NE(r.texto.find(R"("memoria_gb":32.0,)"), std::string::npos) << r.texto;
  ASSERT_EQ(j["telas"].size(), 2u);
  EXPECT_EQ(j["telas"][0]["vrr"], "Anunciado");
  EXPECT_EQ(j["telas"][1]["vrr"], "NaoAnunciado");
  std::vector<std::string> chaves;
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  // The order is checked too, since ordered_json keeps the keys as they were written.
  EXPECT_EQ(chaves, (std::vector<std::string>{"processador", "nucleos_logicos", "memoria_gb", "disco_do_sistema", "placa",
                                              "telas", "windows_build", "windows_modificado", "lido_em"}));

  // The file holds the same profile, indented.
  auto lido_do_arquivo = perfil_de_texto(*lido(arquivo()));
  ASSERT_TRUE(lido_do_arquivo);
  // Parsing the file and writing it again must give the same bytes, so no field may be lost or
  // reformatted on the way.
  EXPECT_EQ(lido(arquivo()), perfil_em_texto_indentado(*lido_do_arquivo));
  // The same profile in compact form is the command's answer, which ties the file and the answer
  // to one serializer.
  EXPECT_EQ(json::escrever_json_compacto(json::escrever(*lido_do_arquivo)), r.texto);
}

TEST_F(Comandos, HardwarePerfilSemArgumentoBooleanoNaoSonda) {
  // No value is converted to a boolean: the string "true" and the number 1 are refused just like a
  // missing key, each with its own message.
  const std::pair<const char*, const char*> casos[] = {
      {R"({"atualizar":"true"})",
       "invalid args `atualizar` for command `hardware_perfil`: invalid type: string \"true\", expected a boolean"},
      {R"({})",
       "invalid args `atualizar` for command `hardware_perfil`: command hardware_perfil missing required key atualizar"},
      {R"({"atualizar":1})",
       "invalid args `atualizar` for command `hardware_perfil`: invalid type: integer `1`, expected a boolean"},
  };
  for (const auto& [argumentos, erro] : casos) {
    const Resposta r = chamar("hardware_perfil", argumentos);
    EXPECT_FALSE(r.ok) << argumentos;
    EXPECT_EQ(r.texto, erro);
  }
  // A refused call must leave no trace, neither in the file nor in memory, which shows that the
  // arguments are checked before any probe.
  EXPECT_EQ(lido(arquivo()), std::nullopt);
  EXPECT_EQ(copiar_ultimo_perfil_de_hardware(), std::nullopt);
}

TEST_F(Comandos, DuasChamadasDentroDe600SegundosSondamUmaVez) {
  usar(so::simulado::MaquinaDeTeste("desktop-nvidia").fator_do_relogio(10));
  const Resposta primeira = chamar("hardware_perfil", R"({"atualizar":false})");
  ASSERT_TRUE(primeira.ok) << primeira.texto;
  auto h = hardware();
  // The new name is a marker: an answer that still has the old one came from the stored profile,
  // not from a probe.
  h.placas[1].nome = "NVIDIA GeForce RTX 4070 SUPER";
  definir(h);
  // 450 seconds is inside the 600-second window, so the profile is reused.
  relogio_->adiantar(std::chrono::seconds(450));
  const Resposta segunda = chamar("hardware_perfil", R"({"atualizar":false})");
  // Comparing the whole text also covers lido_em, which a new probe would have changed.
  EXPECT_EQ(segunda.texto, primeira.texto);

  // 450 + 150 reaches 600, and at that age the profile no longer counts as recent.
  relogio_->adiantar(std::chrono::seconds(150));
  const Resposta terceira = chamar("hardware_perfil", R"({"atualizar":false})");
  ASSERT_TRUE(terceira.ok);
  EXPECT_EQ(terceira.json()["placa"]["nome"], "NVIDIA GeForce RTX 4070 SUPER");
  EXPECT_NE(terceira.json()["lido_em"], primeira.json()["lido_em"]);
}

TEST_F(Comandos, AtualizarVerdadeiroSondaMesmoComPerfilRecente) {
  ASSERT_TRUE(chamar("hardware_perfil", R"({"atualizar":false})").ok);
  auto h = hardware();
  // The profile of this desktop has two screens, yet removing two outputs leaves one, so one of
  // the removed outputs was not counted in the profile.
  h.telas.pop_back();
  h.telas.pop_back();
  definir(h);
  // The first call has just stored a profile, so without atualizar true this one would answer from
  // it with two screens.
  const Resposta r = chamar("hardware_perfil", R"({"atualizar":true})");
  EXPECT_EQ(r.json()["telas"].size(), 1u);
  // A forced probe rewrites the file as well as the answer.
  EXPECT_EQ(perfil_de_texto(*lido(arquivo()))->telas.size(), 1u);
}

TEST_F(Comandos, HardwareUltimo) {
  // Before the first probe there is no profile, and the answer is a JSON null, not an error.
  EXPECT_EQ(chamar("hardware_ultimo").texto, "null");

  const Resposta sondado = chamar("hardware_perfil", R"({"atualizar":true})");
  EXPECT_EQ(chamar("hardware_ultimo").texto, sondado.texto);

  reiniciar();
  // After the restart the answer has to match the last probe without a new one being made.
  EXPECT_EQ(chamar("hardware_ultimo").texto, sondado.texto);

  // Files this program did not write as it writes them.
  const std::string bom = *lido(arquivo());
  // Replaces the first match in a copy of the good file. The searched text must exist: if find
  // returned npos, replace would throw out_of_range and the test would fail there.
  auto trocar = [&](std::string_view de, std::string_view para) {
    std::string t = bom;
    t.replace(t.find(de), de.size(), para);
    return t;
  };
  // The reader is strict. Family words are case-sensitive, and a repeated key makes the file
  // unreadable even when both values are equal.
  const std::pair<const char*, std::string> ilegiveis[] = {
      {"palavra errada", trocar("\"Rtx40\"", "\"RTX40\"")},
      {"chave repetida", trocar("\"nucleos_logicos\": 20,", "\"nucleos_logicos\": 20,\n  \"nucleos_logicos\": 20,")},
  };
  for (const auto& [caso, texto] : ilegiveis) {
    ASSERT_TRUE(so::arquivos().escrever(arquivo(), texto));
    // No restart is needed between the cases. The profile read from the file earlier is not kept
    // as the last one, so the command reads the replaced file again.
    const Resposta r = chamar("hardware_ultimo");
    EXPECT_TRUE(r.ok) << caso;
    // An unreadable file gives the same answer as no file at all, and the command still succeeds.
    EXPECT_EQ(r.texto, "null") << caso;
  }
}

TEST_F(Comandos, HardwareUltimoDepoisDaSondaMesmoSemArquivo) {
  ASSERT_TRUE(pc_.maquina->mudar([](so::simulado::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
    // Makes writes fail for paths that match *hardware*, so the probe works but its profile cannot
    // be saved.
    e.falhas = {so::simulado::RegraDeFalha{"arquivos.escrever", "*hardware*", {}, 0}};
    return {};
  }));
  const Resposta sondado = chamar("hardware_perfil", R"({"atualizar":true})");
  // A failed save does not fail the command; the caller still gets the profile.
  ASSERT_TRUE(sondado.ok);
  EXPECT_EQ(lido(arquivo()), std::nullopt);
  // With no file on disk, this answer can come only from memory.
  EXPECT_EQ(chamar("hardware_ultimo").texto, sondado.texto);
}

TEST_F(Comandos, GetHardwareProfile) {
  Resposta r = chamar("get_hardware_profile");
  ASSERT_TRUE(r.ok) << r.texto;
  // Here the memory is not rounded: 32717 / 1024 = 31.9501953125, where hardware_perfil answers
  // 32.0. The names of both cards are joined with " + ", while the profile picks one of them.
  EXPECT_EQ(r.texto, R"({"storage":"SSD","total_ram_gb":31.9501953125,"logical_cores":20,)"
                     R"("cpu_name":"Intel(R) Core(TM) i5-14600K","gpu_name":"Intel(R) UHD Graphics 770 + NVIDIA GeForce RTX 4070"})");

  struct Caso {
    std::uint16_t midia;
    const char* storage;
  };
  // Media type 3 is a hard disk, and 0 is a type the system did not report, which gets its own
  // wording instead of a guess.
  for (const Caso c : {Caso{3, "HD mecânico"}, Caso{0, "não identificado"}}) {
    // A new machine for each case, so the edit of one does not carry over to the next.
    usar(so::simulado::MaquinaDeTeste("desktop-video-basico"));
    auto h = hardware();
    h.discos[0].tipo_de_midia = c.midia;
    definir(h);
    r = chamar("get_hardware_profile");
    EXPECT_EQ(r.json()["storage"], c.storage);
    EXPECT_EQ(r.json()["gpu_name"], "placa de vídeo não identificada");
  }
}

// ---- compatibilidade ----

std::vector<std::string> linhas_de(const nlohmann::ordered_json& recursos) {
  // One string per feature, so a failed comparison prints the rows in full. The order of the list
  // is checked along with the texts.
  std::vector<std::string> r;
  for (const auto& i : recursos) r.push_back(i.dump());
  return r;
}

TEST_F(Comandos, CompatibilidadeNoDesktopNvidia) {
  const Resposta r = chamar("compatibilidade");
  ASSERT_TRUE(r.ok) << r.texto;
  const auto j = r.json();
  EXPECT_EQ(j["hardware"]["placa"]["familia"], "Rtx40");
  EXPECT_EQ(linhas_de(j["recursos"]),
            (std::vector<std::string>{
                R"({"recurso":"FrameBoostSmoothMotion","nome":"NVIDIA Smooth Motion","suporte":{"estado":"Parcial","motivo":"Liga no NVIDIA App, no perfil do jogo. O QUELMO mostra onde e mede o resultado."}})",
                R"({"recurso":"FrameBoostAfmf","nome":"AMD Fluid Motion Frames","suporte":{"estado":"NaoSuportado","motivo":"Fluid Motion Frames é das placas AMD."}})",
                R"({"recurso":"FrameBoostQuelmo","nome":"Gerador do QUELMO","suporte":{"estado":"Suportado"}})",
                R"({"recurso":"BaixaLatenciaDoDriver","nome":"Modo de baixa latência","suporte":{"estado":"Suportado"}})",
                R"({"recurso":"LimitadorDoDriver","nome":"Limitador de FPS do driver","suporte":{"estado":"Suportado"}})",
                R"({"recurso":"MiraNaTela","nome":"Mira na tela","suporte":{"estado":"Suportado"}})",
                R"({"recurso":"CoresDoMonitor","nome":"Vibração digital","suporte":{"estado":"Suportado"}})",
            }));
  // The automatic choice prefers full support to list order: Smooth Motion comes first but is
  // Parcial, AFMF is refused on this card, so the choice falls on the generator.
  EXPECT_EQ(j["frame_boost_auto"].dump(),
            R"({"recurso":"FrameBoostQuelmo","nome":"Gerador do QUELMO","suporte":{"estado":"Suportado"}})");
  std::vector<std::string> chaves;
  for (const auto& [k, v] : j.items()) chaves.push_back(k);
  EXPECT_EQ(chaves, (std::vector<std::string>{"hardware", "recursos", "frame_boost_auto"}));
}

TEST_F(Comandos, CompatibilidadeNoDesktopAmd) {
  usar(so::simulado::MaquinaDeTeste("desktop-amd"));
  const auto j = chamar("compatibilidade").json();
  EXPECT_EQ(linhas_de(j["recursos"]),
            (std::vector<std::string>{
                R"({"recurso":"FrameBoostSmoothMotion","nome":"NVIDIA Smooth Motion","suporte":{"estado":"NaoSuportado","motivo":"Smooth Motion é das placas NVIDIA."}})",
                R"({"recurso":"FrameBoostAfmf","nome":"AMD Fluid Motion Frames","suporte":{"estado":"Suportado"}})",
                R"({"recurso":"FrameBoostQuelmo","nome":"Gerador do QUELMO","suporte":{"estado":"Suportado"}})",
                R"({"recurso":"BaixaLatenciaDoDriver","nome":"Radeon Anti-Lag","suporte":{"estado":"Suportado"}})",
                R"({"recurso":"LimitadorDoDriver","nome":"Frame Rate Target Control","suporte":{"estado":"Suportado"}})",
                R"({"recurso":"MiraNaTela","nome":"Mira na tela","suporte":{"estado":"Suportado"}})",
                R"({"recurso":"CoresDoMonitor","nome":"Saturação","suporte":{"estado":"Suportado"}})",
            }));
  // AFMF and the generator are both Suportado here, and the one that comes earlier in the list
  // wins.
  EXPECT_EQ(j["frame_boost_auto"].dump(),
            R"({"recurso":"FrameBoostAfmf","nome":"AMD Fluid Motion Frames","suporte":{"estado":"Suportado"}})");
}

TEST_F(Comandos, CompatibilidadeSemDriverDeVideo) {
  usar(so::simulado::MaquinaDeTeste("desktop-video-basico"));
  const auto j = chamar("compatibilidade").json();
  // With no identified card the name is empty and the driver is null, but the placa object keeps
  // all its keys.
  EXPECT_EQ(j["hardware"]["placa"].dump(), R"({"nome":"","fabricante":"Desconhecido","familia":"Desconhecida","driver":null})");
  EXPECT_EQ(linhas_de(j["recursos"]),
            (std::vector<std::string>{
                R"({"recurso":"FrameBoostSmoothMotion","nome":"NVIDIA Smooth Motion","suporte":{"estado":"NaoSuportado","motivo":"Smooth Motion é das placas NVIDIA."}})",
                R"({"recurso":"FrameBoostAfmf","nome":"AMD Fluid Motion Frames","suporte":{"estado":"NaoSuportado","motivo":"Fluid Motion Frames é das placas AMD."}})",
                R"({"recurso":"FrameBoostQuelmo","nome":"Gerador do QUELMO","suporte":{"estado":"Suportado"}})",
                R"({"recurso":"BaixaLatenciaDoDriver","nome":"Baixa latência","suporte":{"estado":"NaoSuportado","motivo":"Não identifiquei a placa de vídeo."}})",
                R"({"recurso":"LimitadorDoDriver","nome":"Limitador de FPS do driver","suporte":{"estado":"NaoSuportado","motivo":"Não identifiquei a placa de vídeo."}})",
                R"({"recurso":"MiraNaTela","nome":"Mira na tela","suporte":{"estado":"Suportado"}})",
                R"({"recurso":"CoresDoMonitor","nome":"Saturação","suporte":{"estado":"Parcial","motivo":"Sem o driver da placa, só brilho, contraste e gama do Windows."}})",
            }));
  // The generator does not depend on the maker of the card, so there is still an automatic choice
  // on a machine without a video driver.
  EXPECT_EQ(j["frame_boost_auto"].dump(),
            R"({"recurso":"FrameBoostQuelmo","nome":"Gerador do QUELMO","suporte":{"estado":"Suportado"}})");
}

TEST_F(Comandos, CompatibilidadeComAntiCheatAberto) {
  // The expected message has a run of 18 spaces in the middle. It is built with a count so that it
  // can be read here and is not shortened by accident.
  const std::string barrada = "Não abri a janela por cima do jogo: o Riot Vanguard está aberto e trata sobreposições como" +
                              std::string(18, ' ') +
                              "suspeitas. Feche-o ou use a mira e a geração de quadros do próprio jogo.";
  usar(so::simulado::MaquinaDeTeste("desktop-nvidia").processo("vgc.exe", R"(C:\Program Files\Riot Vanguard\vgc.exe)",
                                                                "SYSTEM"));
  auto j = chamar("compatibilidade").json();
  // Index 2 is the generator and index 5 the crosshair, the two features drawn over the game. Both
  // are barred with the same sentence.
  EXPECT_EQ(j["recursos"][2]["suporte"].dump(), nlohmann::ordered_json({{"estado", "NaoSuportado"}, {"motivo", barrada}}).dump());
  EXPECT_EQ(j["recursos"][5]["suporte"]["motivo"], barrada);
  // The generator is barred: the partial Smooth Motion is what Frame Boost would use.
  EXPECT_EQ(j["frame_boost_auto"]["recurso"], "FrameBoostSmoothMotion");
  // A Parcial feature is taken when no feature is Suportado, and the answer keeps saying that it
  // is partial.
  EXPECT_EQ(j["frame_boost_auto"]["suporte"]["estado"], "Parcial");

  // usar starts another machine, so vgc.exe is gone. An open anti-cheat does not bar the overlays
  // by itself: with EasyAntiCheat both stay supported.
  usar(so::simulado::MaquinaDeTeste("desktop-nvidia").processo("EasyAntiCheat.exe"));
  j = chamar("compatibilidade").json();
  EXPECT_EQ(j["recursos"][2]["suporte"]["estado"], "Suportado");
  EXPECT_EQ(j["recursos"][5]["suporte"]["estado"], "Suportado");
}

TEST_F(Comandos, CompatibilidadeReusaOPerfilRecente) {
  const auto antes = chamar("compatibilidade").json();
  auto h = hardware();
  // Changes just the name, and the maker expected further down becomes Amd, so the maker follows
  // from the name.
  h.placas[1].nome = "AMD Radeon RX 7900 XTX";
  definir(h);
  // The card has already changed, but the profile is recent and the command does not probe again.
  EXPECT_EQ(chamar("compatibilidade").json()["hardware"], antes["hardware"]);
  EXPECT_EQ(chamar("hardware_perfil", R"({"atualizar":true})").json()["placa"]["fabricante"], "Amd");
  // Compatibility follows the newly stored profile: AFMF, at index 1, goes from NaoSuportado on
  // the NVIDIA card to Suportado.
  EXPECT_EQ(chamar("compatibilidade").json()["recursos"][1]["suporte"]["estado"], "Suportado");
}

}  // namespace
}  // namespace quelmo::hardware
