// The background bandwidth limiter: its state file, the policy names and plan, the selection of
// programs, the hold and give-back over the simulated PC's QoS store and registry, the switch, the
// play-time task's polls, and a switch-off racing a hold.
#include <gtest/gtest.h>

#include <thread>

#include <nlohmann/json.hpp>

#include "acesso/registro.hpp"
#include "base/json.hpp"
#include "base/textos.hpp"
#include "comum/erro_de.hpp"
#include "comum/esperar_no_relogio.hpp"
#include "rede/banda_de_fundo.hpp"
#include "hardware/jogo_aberto.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "so/log.hpp"
#include "so/plataforma.hpp"

namespace quelmo::testes {
namespace {

using rede::AplicadoDaBanda;
using rede::EstadoDaBanda;
using rede::PoliticaExistente;
using rede::ResultadoDaBanda;
using so::simulado::EstadoDaMaquina;
using so::simulado::MaquinaDeTeste;
using so::simulado::MaquinaPronta;
using Tipo = ResultadoDaBanda::Tipo;

// Written without a final backslash, so that cases can append either a file inside the folder or
// characters that turn it into a neighbouring folder.
constexpr const char* PASTA_DO_CS2 = R"(D:\SteamLibrary\steamapps\common\Counter-Strike Global Offensive\game\bin\win64)";
constexpr const char* CHAVE_DO = R"(SOFTWARE\Policies\Microsoft\Windows\DeliveryOptimization)";

// "ligado" is required and must be a boolean, and a hold record must have its "politicas" list.
// Unknown keys and white space at the end are accepted. Other trailing text is refused, and so is
// a repeated key, which a plain JSON parse would let through by keeping one of the two values.
TEST(EstadoDaBanda, LeituraDoArquivo) {
  // What a record without "update_antes" has to read as: no policies and no earlier Windows Update
  // value kept.
  const AplicadoDaBanda x{"x", {}, std::nullopt};
  struct Caso {
    const char* texto;
    std::optional<EstadoDaBanda> esperado;  // none: invalid
  } casos[] = {
      {R"({"ligado": true})", EstadoDaBanda{true, std::nullopt}},
      {R"({"ligado": true, "aplicado": {"jogo": "x", "politicas": []}})", EstadoDaBanda{true, x}},
      {R"({"ligado": false, "aplicado": {"jogo": "x", "politicas": [], "update_antes": {"kind": "Dword", "value": 300}}})",
       EstadoDaBanda{false, AplicadoDaBanda{"x", {}, mudancas::PreviousValue::de_dword(300)}}},
      {"{\"ligado\": true}\r\n \t\n", EstadoDaBanda{true, std::nullopt}},
      {R"({"ligado": true, "versao": 2})", EstadoDaBanda{true, std::nullopt}},
      {R"({"ligado": true}x)", std::nullopt},
      {R"({"aplicado": null})", std::nullopt},
      {R"({"ligado": "sim"})", std::nullopt},
      {R"({"ligado": true, "ligado": false})", std::nullopt},
      {R"({"ligado": true, "aplicado": {"jogo": "x"}})", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : casos) {
    auto r = rede::interpretar_estado_da_banda(c.texto);
    if (c.esperado) {
      // An ASSERT, because the next line dereferences the result.
      ASSERT_TRUE(r) << c.texto << ": " << r.error();
      EXPECT_EQ(*r, *c.esperado) << c.texto;
    } else {
      EXPECT_FALSE(r) << c.texto;
    }
  }
}

TEST(EstadoDaBanda, FormaEscrita) {
  EXPECT_EQ(rede::escrever_estado_da_banda({}), "{\n  \"ligado\": false,\n  \"aplicado\": null\n}");
  // An absent earlier value is written as kind "Absent" and is not the same as a missing
  // "update_antes": the first records that the registry value did not exist, so giving back means
  // removing it.
  const EstadoDaBanda segurando{true, AplicadoDaBanda{"Counter-Strike 2", {}, mudancas::PreviousValue::absent()}};
  EXPECT_EQ(rede::escrever_estado_da_banda(segurando),
            "{\n  \"ligado\": true,\n  \"aplicado\": {\n    \"jogo\": \"Counter-Strike 2\",\n    \"politicas\": [],\n"
            "    \"update_antes\": {\n      \"kind\": \"Absent\"\n    }\n  }\n}");
  // What is written must read back equal, since the give-back, possibly in a later run, has only
  // this file to tell it what the hold changed.
  auto de_volta = rede::interpretar_estado_da_banda(rede::escrever_estado_da_banda(segurando));
  ASSERT_TRUE(de_volta);
  EXPECT_EQ(*de_volta, segurando);
}

TEST(PoliticasDaBanda, NomesPrefixoEPlano) {
  struct Nome {
    const char* programa;
    const char* politica;
  } nomes[] = {
      {"OneDrive.exe", "QUELMO-onedrive"},   {"ONEDRIVE.EXE", "QUELMO-onedrive"},
      {"Battle.net.exe", "QUELMO-battle.net"}, {"transmission-qt.exe", "QUELMO-transmission-qt"},
      {"Steam Web_Helper.exe", "QUELMO-steam-web-helper"}, {"a.exe.exe", "QUELMO-a"},
      {"ação.exe", "QUELMO-a--o"},
  };
  // The name goes to lower case and every ".exe" at the end is dropped, so "a.exe.exe" gives "a".
  // Dots and hyphens inside stay, and other characters become hyphens one for one by character,
  // not by byte: the two accented letters of "ação" take four bytes in UTF-8 but give two hyphens.
  for (const auto& n : nomes) EXPECT_EQ(rede::nome_da_politica_de_banda(n.programa), n.politica) << n.programa;

  // The prefix is matched in any letter case, but the game's own mark does not match it. This
  // keeps the limiter's give-back from removing the game's priority policy, which lives in the
  // same store.
  for (const char* sim : {"quelmo-steam", "QUELMO-steam"}) EXPECT_TRUE(rede::e_politica_da_banda(sim)) << sim;
  for (const char* nao : {"QuelmoJogo-cs2", "Steam"}) EXPECT_FALSE(rede::e_politica_da_banda(nao)) << nao;

  // A program gets no policy when a foreign one already names it exactly, in any letter case, or
  // when the wanted policy name is taken, even by a policy without a program. A foreign policy
  // given by full path does not block the plan.
  struct Plano {
    std::vector<PoliticaExistente> existentes;
    bool planejado;
  } planos[] = {
      {{{"minha", "OneDrive.exe"}}, false},
      {{{"quelmo-onedrive", std::nullopt}}, false},
      {{{"minha", R"(C:\Program Files\Microsoft OneDrive\onedrive.exe)"}}, true},
      {{{"QUELMO-velha", "onedrive.exe"}}, true},  // the limiter's own policy for it governs nothing
  };
  for (const auto& p : planos) {
    const auto plano = rede::escolher_politicas_a_criar({"onedrive.exe"}, p.existentes);
    EXPECT_EQ(!plano.empty(), p.planejado) << p.existentes.front().nome;
    if (!plano.empty()) {
      // The inner parentheses keep the macro from splitting the braces at their comma.
      EXPECT_EQ(plano.front(), (rede::PoliticaPlanejada{"QUELMO-onedrive", "onedrive.exe"}));
    }
  }
}

TEST(PoliticasDaBanda, RespostaDoWindows) {
  using acesso::SaidaDoComando;
  // A refused command reports its error text, or its output when the error text is blank, or a
  // fixed sentence when both are. A command that succeeds must still print valid JSON: "True"
  // fails because JSON literals are lower case, and blank output is an error of its own.
  struct Caso {
    Resultado<SaidaDoComando> saida;
    std::string erro;  // "" : read
  } casos[] = {
      {SaidaDoComando{"true\r\n", "", std::nullopt, true}, ""},
      {SaidaDoComando{"True\r\n", "", std::nullopt, true},
       "Não consegui ler o assunto: a resposta veio num formato inesperado (expected value at line 1 column 1)"},
      {SaidaDoComando{"", "", std::nullopt, false}, "Não consegui ler o assunto: o Windows recusou a consulta"},
      {SaidaDoComando{"saída", "  ", std::nullopt, false}, "Não consegui ler o assunto: saída"},
      {SaidaDoComando{" \r\n", "", std::nullopt, true}, "Não consegui ler o assunto: a consulta não devolveu resposta"},
      {std::unexpected(std::string("tempo esgotado")), "Não consegui ler o assunto: tempo esgotado"},
  };
  for (const auto& c : casos) EXPECT_EQ(teste::erro_de(rede::ler_resposta_do_windows(c.saida, "o assunto")), c.erro);
}

// Without a path the process can be judged only by its name and pid.
so::InformacaoDeProcesso processo(std::uint32_t pid, std::string nome, std::string caminho = {}) {
  so::InformacaoDeProcesso p;
  p.pid = pid;
  p.nome = std::move(nome);
  p.caminho = std::move(caminho);
  return p;
}

TEST(SelecaoDaBanda, QuemRecebePolitica) {
  // The prefix comes from the start of the executable's name. "cs2.exe" gives "cs2", while
  // "ab-jogo.exe", whose first part has two letters, gives none.
  const auto cs2 = rede::identidade_do_jogo(100, std::string(PASTA_DO_CS2) + R"(\cs2.exe)");
  ASSERT_EQ(cs2.prefixo, "cs2");
  EXPECT_FALSE(rede::identidade_do_jogo(5, R"(C:\j\ab-jogo.exe)").prefixo);

  // Each candidate is a known uploader, returned once in lower case, in the order the processes
  // appear. In the folder case the path continues "win64" as "win6464", so comparing only the
  // start of the text would wrongly take it as inside the game's folder.
  struct Caso {
    const char* sobre;
    std::vector<so::InformacaoDeProcesso> processos;
    std::vector<std::string> esperado;
  } casos[] = {
      {"only Steam and browsers: nothing", {processo(1, "steam.exe"), processo(2, "chrome.exe"), processo(3, "msedge.exe")}, {}},
      {"one per name, table order of the snapshot",
       {processo(1, "qBittorrent.exe"), processo(2, "OneDrive.exe"), processo(3, "onedrive.exe")},
       {"qbittorrent.exe", "onedrive.exe"}},
      {"an instance inside the game's folder protects every instance of the name",
       {processo(1, "onedrive.exe", R"(C:\Users\j\OneDrive\onedrive.exe)"),
        processo(2, "OneDrive.exe", std::string(PASTA_DO_CS2) + R"(\tools\OneDrive.exe)"), processo(3, "dropbox.exe")},
       {"dropbox.exe"}},
      {"a folder that only starts like the game's is not inside it",
       {processo(1, "dropbox.exe", std::string(PASTA_DO_CS2) + R"(64\dropbox.exe)")},
       {"dropbox.exe"}},
      {"the game's pid and the program's own", {processo(100, "upc.exe"), processo(7, "megasync.exe")}, {}},
  };
  // The 7 is the program's own pid and the game has pid 100, which is why the two uploader names
  // in the last case are both left out.
  for (const auto& c : casos) EXPECT_EQ(rede::escolher_candidatos(c.processos, cs2, 7), c.esperado) << c.sobre;

  // The prefix protects table names starting with it, in any case.
  auto jogo = rede::identidade_do_jogo(100, R"(C:\Jogos\Upc.Launcher.exe)");
  // The game's prefix here is "upc", so "UPC.exe" counts as part of the game though it has another
  // pid and no path, and only deluge.exe is left.
  EXPECT_EQ(rede::escolher_candidatos({processo(1, "UPC.exe"), processo(2, "deluge.exe")}, jogo, 7),
            (std::vector<std::string>{"deluge.exe"}));
}

// A limit is needed when there is none, when the DWORD is 0 and when it is above 256, the value
// the hold writes. A stricter DWORD such as 200 stays, and 256 itself needs no change. A value of
// another type is left alone, whatever it holds.
TEST(SelecaoDaBanda, LimiteDoWindowsUpdate) {
  using mudancas::PreviousValue;
  struct Caso {
    PreviousValue atual;
    bool precisa;
  } casos[] = {
      {PreviousValue::absent(), true},          {PreviousValue::absent_key(), true},
      {PreviousValue::de_dword(300), true},     {PreviousValue::de_dword(0), true},
      {PreviousValue::de_dword(200), false},    {PreviousValue::de_dword(256), false},
      {PreviousValue::de_texto("300"), false},  {PreviousValue::de_binario({1}), false},
  };
  for (const auto& c : casos) EXPECT_EQ(rede::update_precisa_de_limite(c.atual), c.precisa) << c.atual.dword;
}

// ---- Over the simulated PC ----

struct PcDaBanda {
  MaquinaPronta pc;
  std::unique_ptr<so::GuardaDePlataforma> guarda;
  // Stays 0 when the PC is made without the game.
  std::uint32_t pid_do_jogo = 0;

  // Adds three processes: one onedrive.exe in the user's folder, one in the game's folder, and
  // qbittorrent.exe. While the game is known, the copy in its folder protects both instances, so a
  // hold creates a single policy, for qbittorrent.exe.
  explicit PcDaBanda(MaquinaDeTeste m = MaquinaDeTeste(), bool com_jogo = true) {
    m.processo("OneDrive.exe", R"(C:\Users\jogador\AppData\Local\Microsoft\OneDrive\OneDrive.exe)")
        .processo("qbittorrent.exe", R"(C:\Program Files\qBittorrent\qbittorrent.exe)")
        .processo("OneDrive.exe", std::string(PASTA_DO_CS2) + R"(\OneDrive.exe)");
    if (com_jogo) m.processo("cs2.exe", std::string(PASTA_DO_CS2) + R"(\cs2.exe)");
    pc = m.criar();
    guarda = std::make_unique<so::GuardaDePlataforma>(pc.plataforma);
    // The simulated PC gives out the pids, so the game's is looked up after the machine is
    // created. It has to match the one in the open-game record, or the game's own process would
    // not be recognised.
    for (const auto& p : estado().processos)
      if (p.nome == "cs2.exe") pid_do_jogo = p.pid;
    // The switch and the panel take the game from this record, while segurar_banda_de_fundo gets
    // its name and pid as arguments.
    if (com_jogo) {
      hardware::JogoAberto j;
      j.pid = pid_do_jogo;
      j.executavel = "cs2.exe";
      j.nome = "Counter-Strike 2";
      hardware::guardar_jogo_aberto(j);
    }
  }

  EstadoDaMaquina estado() { return pc.maquina->copia(); }
  std::vector<so::simulado::PoliticaDeQosSimulada> politicas() { return estado().rede.politicas_qos; }
  std::optional<std::uint32_t> valor_do_update() {
    // The copy is kept in a local because v points into it; reading from a temporary would leave
    // the pointer dangling.
    const auto e = estado();
    const auto* v = so::simulado::ler_valor(e.registro, so::Raiz::HKLM, CHAVE_DO, rede::VALOR_DO_UPDATE);
    if (!v) return std::nullopt;
    return so::simulado::dword_do_valor(*v);
  }
  // Writes the state file directly. Unlike definir_banda_de_fundo it starts no hold, so the test
  // chooses when that happens.
  void ligar() { ASSERT_TRUE(rede::gravar_estado_da_banda({true, std::nullopt})); }
  std::string log() {
    auto c = base::caminho_do_log();
    if (!c) return {};
    auto t = so::arquivos().ler(*c);
    return t ? *t : std::string();
  }
};

std::vector<std::string> nomes(const std::vector<so::simulado::PoliticaDeQosSimulada>& ps) {
  std::vector<std::string> r;
  for (const auto& p : ps) r.push_back(p.nome);
  return r;
}

TEST(SegurarBanda, SeguraEDevolveOQueMudou) {
  PcDaBanda pc;
  pc.ligar();
  // The hold creates the policies, lowers the Windows Update value and records both in the state
  // file. The give-back further down undoes exactly what that record lists.
  auto r = rede::segurar_banda_de_fundo("Counter-Strike 2", pc.pid_do_jogo);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(json::escrever_json_compacto(rede::resultado_da_banda_para_json(*r)),
            R"({"tipo":"Aplicado","politicas":["QUELMO-qbittorrent"],"update_limitado":true,)"
            R"("update_confirmado":"Confirmado","avisos":[],"ressalva":null})");
  const auto ps = pc.politicas();
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0].app, "qbittorrent.exe");
  EXPECT_EQ(ps[0].limite_bps, 2'000'000u);
  EXPECT_EQ(pc.valor_do_update(), 256u);
  const auto estado = rede::ler_estado_da_banda();
  ASSERT_TRUE(estado.aplicado);
  EXPECT_EQ(estado.aplicado->politicas, (std::vector<std::string>{"QUELMO-qbittorrent"}));
  // The value did not exist before the hold, and the record still has to say so; otherwise the
  // give-back could not know that it must delete the 256.
  ASSERT_TRUE(estado.aplicado->update_antes);

  // A record already in the state file makes a second hold answer JaAplicado. Holding again would
  // save the 256 as the earlier value and lose the real one.
  EXPECT_EQ(json::escrever_json_compacto(rede::resultado_da_banda_para_json(
                *rede::segurar_banda_de_fundo("Counter-Strike 2", pc.pid_do_jogo))),
            R"({"tipo":"JaAplicado"})");

  auto d = rede::devolver_banda_de_fundo();
  ASSERT_TRUE(d) << d.error();
  EXPECT_TRUE(*d);
  EXPECT_TRUE(pc.politicas().empty());
  EXPECT_FALSE(pc.valor_do_update());
  // The give-back clears the record but leaves the switch on, so the next game is held again.
  EXPECT_EQ(rede::ler_estado_da_banda(), (EstadoDaBanda{true, std::nullopt}));
}

TEST(SegurarBanda, ValorDoUpdateEncontrado) {
  // 300 becomes 256 and returns to 300. 0 also becomes 256 and must return as 0, not as an absent
  // value. 200 is already under the limit, so nothing is applied and the number never changes.
  struct Caso {
    std::uint32_t antes;
    const char* tipo_sem_programas;
    std::uint32_t durante;
  } casos[] = {{300, "Aplicado", 256}, {0, "Aplicado", 256}, {200, "NadaALimitar", 200}};
  for (const auto& c : casos) {
    PcDaBanda pc(MaquinaDeTeste().valor(so::Raiz::HKLM, CHAVE_DO, std::string(rede::VALOR_DO_UPDATE),
                                        so::simulado::valor_dword(c.antes)));
    pc.ligar();
    // Without uploaders only the Windows Update decision is left.
    (void)pc.pc.maquina->mudar([](EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      // The fixture always adds these programs, so they are taken out after the machine is
      // created.
      std::erase_if(e.processos, [](const auto& p) { return p.nome == "OneDrive.exe" || p.nome == "qbittorrent.exe"; });
      return {};
    });
    auto r = rede::segurar_banda_de_fundo("Counter-Strike 2", pc.pid_do_jogo);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(rede::resultado_da_banda_para_json(*r)["tipo"], c.tipo_sem_programas) << c.antes;
    EXPECT_EQ(pc.valor_do_update(), c.durante) << c.antes;
    // For 200 nothing was held, and giving back must still succeed.
    ASSERT_TRUE(rede::devolver_banda_de_fundo());
    EXPECT_EQ(pc.valor_do_update(), c.antes);
  }
}

TEST(SegurarBanda, SegundaDeTresPoliticasRecusada) {
  // The three programs are added before the fixture's own, so utorrent.exe comes first,
  // dropbox.exe is refused, and megasync.exe and qbittorrent.exe are never tried. That makes two
  // creation scripts and one removal.
  PcDaBanda pc(MaquinaDeTeste().processo("utorrent.exe").processo("dropbox.exe").processo("megasync.exe").falha(
      "qos.criar", "dropbox.exe", 5));
  pc.ligar();
  so::simulado::zerar_contagem_de_execucoes();
  auto r = rede::segurar_banda_de_fundo("Counter-Strike 2", pc.pid_do_jogo);
  // The first policy was made, then taken back with the rest of the hold.
  EXPECT_EQ(so::simulado::contagem_de_execucoes().por_nome["script:rede.criar_limite"], 2u);
  EXPECT_EQ(so::simulado::contagem_de_execucoes().por_nome["script:rede.remover_politica"], 1u);
  ASSERT_TRUE(r) << r.error();
  // A refusal by Windows is a normal result with a reason, not an error. The hold is all or
  // nothing: the policies, the Windows Update value and the record all go back.
  EXPECT_EQ(r->tipo, Tipo::IndisponivelNesteWindows);
  EXPECT_TRUE(r->motivo.starts_with("o Windows recusou criar a política para dropbox.exe: ")) << r->motivo;
  EXPECT_TRUE(pc.politicas().empty());
  EXPECT_FALSE(pc.valor_do_update());
  EXPECT_FALSE(rede::ler_estado_da_banda().aplicado);
}

TEST(SegurarBanda, TunelDeVpnSoLimitaOUpdate) {
  PcDaBanda pc(MaquinaDeTeste().com([](EstadoDaMaquina& e) {
    e.rede.adaptadores.push_back({21, 0, "{E1A3B4C5-0F1E-4D2C-9B8A-7A6B5C4D3E2F}", "WireGuard Tunnel", "trabalho", 53, 0, 0});
    // Sends the route through the tunnel's adapter. The two names in the warning below come from
    // that adapter's entry.
    e.rede.rota = 21;
  }));
  pc.ligar();
  auto r = rede::segurar_banda_de_fundo("Counter-Strike 2", pc.pid_do_jogo);
  ASSERT_TRUE(r) << r.error();
  // The hold still counts as applied with an empty policy list, because the Windows Update limit
  // alone has to be recorded and given back.
  EXPECT_EQ(r->tipo, Tipo::Aplicado);
  EXPECT_TRUE(r->politicas.empty());
  EXPECT_EQ(r->ressalva, "Sua internet sai por \"trabalho\" (WireGuard Tunnel), um túnel de VPN: o Windows não limita "
                         "programa dentro dele. Só o limite do Windows Update vale.");
  EXPECT_TRUE(pc.politicas().empty());
  EXPECT_EQ(pc.valor_do_update(), 256u);
}

// When the give-back cannot do its work, the record must stay exactly as it was. Clearing it would
// lose the only note of what is still to be undone.
TEST(DevolverBanda, FalhasGuardamORegistro) {
  const EstadoDaBanda segurando{true, AplicadoDaBanda{"Counter-Strike 2", {"QUELMO-qbittorrent"}, std::nullopt}};
  struct Caso {
    const char* sobre;
    std::function<void(EstadoDaMaquina&)> mudanca;
    std::string comeco;
  } casos[] = {
      {"no elevation", [](EstadoDaMaquina& e) { e.elevado = false; }, std::string(rede::TEXTO_SEM_ADMIN_DA_BANDA)},
      {"no QoS module", [](EstadoDaMaquina& e) { e.rede.modulo_qos = false; }, "não consegui conferir as políticas de QoS"},
  };
  for (const auto& c : casos) {
    PcDaBanda pc(MaquinaDeTeste().com(c.mudanca), false);
    // The record is written by hand, so the give-back has work to do without a hold having run.
    ASSERT_TRUE(rede::gravar_estado_da_banda(segurando));
    auto r = rede::devolver_banda_de_fundo();
    ASSERT_FALSE(r) << c.sobre;
    EXPECT_TRUE(r.error().starts_with(c.comeco)) << c.sobre << ": " << r.error();
    EXPECT_EQ(rede::ler_estado_da_banda(), segurando) << c.sobre;
  }
}

TEST(DevolverBanda, SobraDeOutraExecucaoSaiSemRegistro) {
  PcDaBanda pc(MaquinaDeTeste().com([](EstadoDaMaquina& e) {
    e.rede.politicas_qos.push_back({"QUELMO-steam", "steam.exe", 2'000'000, std::nullopt});
    // Names the same program as the leftover, which shows that the removal goes by the policy's
    // prefix and not by the program it limits.
    e.rede.politicas_qos.push_back({"minha", "steam.exe", 1'000, std::nullopt});
  }), false);
  auto r = rede::devolver_banda_de_fundo();
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(*r);
  EXPECT_EQ(nomes(pc.politicas()), (std::vector<std::string>{"minha"}));
  // Giving back leftovers without a record must not create a state file. The path is checked first
  // because the second half dereferences it.
  EXPECT_FALSE(rede::caminho_do_estado_da_banda() && so::arquivos().ler(*rede::caminho_do_estado_da_banda()));
}

TEST(DevolverBanda, ArquivoIlegivelPostoDeLadoEAberturaDevolve) {
  PcDaBanda pc(MaquinaDeTeste().com([](EstadoDaMaquina& e) {
    e.rede.politicas_qos.push_back({"QUELMO-onedrive", "onedrive.exe", 2'000'000, std::nullopt});
  }), false);
  const std::string caminho = *rede::caminho_do_estado_da_banda();
  ASSERT_TRUE(so::arquivos().criar_pastas(*base::pasta_de(caminho)));
  // Cut off in the middle of a word, as JSON that cannot be parsed. The folder is created first
  // because nothing has written there yet.
  ASSERT_TRUE(so::arquivos().escrever(caminho, "{\"ligado\": tru", true));
  rede::VigiaDaBanda vigia;
  // With the file unreadable there is no list of policies to follow, so the leftover is found by
  // its prefix in the store.
  auto linha = vigia.abertura(std::nullopt);
  ASSERT_TRUE(linha);
  EXPECT_EQ(linha->texto, "banda de fundo, na abertura: devolvida");
  EXPECT_TRUE(pc.politicas().empty());
  EXPECT_FALSE(so::arquivos().ler(caminho));  // set aside, not overwritten
  EXPECT_NE(pc.log().find("banda_de_fundo.json ilegível"), std::string::npos);
}

TEST(DefinirBanda, ChaveEPainel) {
  {
    PcDaBanda pc(MaquinaDeTeste().elevado(false));
    auto r = rede::definir_banda_de_fundo(true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->tipo, Tipo::SemAdministrador);
    // A switch-on refused for lack of elevation saves nothing, so the switch does not appear on
    // later without ever having worked.
    EXPECT_FALSE(so::arquivos().ler(*rede::caminho_do_estado_da_banda()));
    EXPECT_EQ(rede::painel_da_banda()["impedimento"], rede::TEXTO_SEM_ADMIN_DA_BANDA);
  }
  {
    PcDaBanda pc(MaquinaDeTeste(), false);
    const auto painel = rede::painel_da_banda();
    EXPECT_TRUE(json::escrever_json_compacto(painel).starts_with(
        R"({"ligado":false,"agindo_em":null,"politicas":[],"update_limitado":false,"impedimento":null,"o_que_faz":"Com o jogo aberto, OneDrive, )"));
    // size() counts bytes, so each accented letter of the text adds two in UTF-8; any edit of the
    // text that changes its length has to change this number.
    EXPECT_EQ(painel["o_que_faz"].get<std::string>().size(), 442u);
    // With no game open there is nothing to limit, but the switch is saved all the same, ready for
    // the next game.
    auto r = rede::definir_banda_de_fundo(true);
    ASSERT_TRUE(r);
    EXPECT_EQ(json::escrever_json_compacto(rede::resultado_da_banda_para_json(*r)), R"({"tipo":"NadaALimitar","avisos":[]})");
    EXPECT_TRUE(rede::ler_estado_da_banda().ligado);
    r = rede::definir_banda_de_fundo(false);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->tipo, Tipo::Desligado);
    EXPECT_FALSE(rede::ler_estado_da_banda().ligado);
  }
  {
    PcDaBanda pc;
    // With the game already open, switching on holds at once and switching off gives back in the
    // same call.
    auto r = rede::definir_banda_de_fundo(true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->tipo, Tipo::Aplicado);
    const auto painel = rede::painel_da_banda();
    EXPECT_EQ(painel["agindo_em"], "Counter-Strike 2");
    EXPECT_EQ(painel["politicas"], nlohmann::ordered_json::array({"QUELMO-qbittorrent"}));
    EXPECT_EQ(painel["update_limitado"], true);
    ASSERT_TRUE(rede::definir_banda_de_fundo(false));
    EXPECT_TRUE(pc.politicas().empty());
    EXPECT_FALSE(pc.valor_do_update());
  }
}

// One watcher goes through all the steps, so each depends on the ones before it. A hold ends only
// after two polls in a row without a game: step 3 is a single miss, cancelled by step 4, while
// steps 6 and 7 are two in a row and the give-back comes on the second.
TEST(VigiaDaBanda, RodadasDoJogo) {
  PcDaBanda pc;
  pc.ligar();
  const rede::JogoDaRede cs2{pc.pid_do_jogo, "Counter-Strike 2", "cs2.exe"};
  rede::JogoDaRede outro = cs2;
  // Another pid and name make it a different game to the watcher, though the executable is the
  // same.
  outro.pid += 1000;
  outro.nome = "Outro";
  const std::optional<rede::JogoDaRede> nada;
  struct Passo {
    std::optional<rede::JogoDaRede> jogo;
    const char* linha;  // "" : no line
    bool segurando;
  } passos[] = {
      {nada, "", false},
      {cs2, "Banda de fundo segurada para Counter-Strike 2: 1 programa(s) e o Windows Update", true},
      {cs2, "", true},
      {nada, "", true},  // one poll without the game
      {cs2, "", true},   // the same game back: no give-back
      {outro, "", true},  // a second game straight after: its hold is skipped, the first stays
      {nada, "", true},
      {nada, "Banda de fundo: os programas voltaram a enviar sem limite.", false},
      {nada, "", false},
  };
  rede::VigiaDaBanda vigia;
  int i = 0;
  for (const auto& p : passos) {
    auto l = vigia.rodada(p.jogo, false);
    EXPECT_EQ(l ? l->texto : std::string(), p.linha) << "passo " << i;
    EXPECT_EQ(rede::ler_estado_da_banda().aplicado.has_value(), p.segurando) << "passo " << i;
    ++i;
  }
  // Safe mode starts no hold for a new game.
  rede::VigiaDaBanda segura;
  EXPECT_FALSE(segura.rodada(cs2, true));
  EXPECT_FALSE(rede::ler_estado_da_banda().aplicado);
}

TEST(DefinirBanda, DesligarDuranteUmaSeguradaTravada) {
  so::simulado::RegraDeFalha trava;
  trava.operacao = "powershell.script";
  trava.alvo = "rede.criar_limite";
  trava.efeito.tipo = so::simulado::EfeitoDeFalha::Tipo::Travar;
  // Only the first creation script hangs; later scripts run normally, so the switch-off can do its
  // own work.
  trava.vezes = 1;
  PcDaBanda pc(MaquinaDeTeste().falha(trava));
  pc.ligar();
  // The result is ignored, since the outcome is judged by the final state. The lambda uses pc by
  // reference, so the thread must be joined before pc goes away.
  std::thread segurar([&] { (void)rede::segurar_banda_de_fundo("Counter-Strike 2", pc.pid_do_jogo); });
  // The hold is inside its policy creation when the switch-off comes.
  EXPECT_TRUE(quelmo::teste::ate_no_relogio([] { return rede::ler_estado_da_banda().aplicado; }));
  // The wait above can only end because the hold writes its record before its policies exist. That
  // record tells the switch-off that there is something to undo even while the creation is stuck.
  auto r = rede::definir_banda_de_fundo(false);
  // Joined before the first ASSERT, because a failed one returns from the test and a thread still
  // joinable would end the process. The checks also need the hold finished: it must not bring back
  // a policy, the 256 or the record after the switch-off.
  segurar.join();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->tipo, Tipo::Desligado);
  EXPECT_EQ(rede::ler_estado_da_banda(), EstadoDaBanda{});
  EXPECT_TRUE(pc.politicas().empty());
  EXPECT_FALSE(pc.valor_do_update());
}

}  // namespace
}  // namespace quelmo::testes
