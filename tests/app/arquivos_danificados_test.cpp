// Every stored file in every damaged form it is found in: its owner's next load and save sets the
// damaged thing aside (nothing of the user's is overwritten or deleted), warns, never touches the
// file a link points to, and never holds a huge file in memory. The records of what must still be
// given back stay where they are instead, and their owners stop; and no reader takes a link to
// another program's file for its own.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "estado/flags.hpp"
#include "estado/preferencias.hpp"
#include "app/recuperacao.hpp"
#include "app/sessao.hpp"
#include "app/suspensos.hpp"
#include "comum/danos_de_estado.hpp"
#include "comum/pico_de_memoria.hpp"
#include "diagnostico/pressao.hpp"
#include "driver/aplicacao_das_cores.hpp"
#include "driver/dados_das_cores.hpp"
#include "energia/backup.hpp"
#include "energia/energia_de_jogo.hpp"
#include "energia/pasta_de_energia.hpp"
#include "frame_boost/escolhas.hpp"
#include "gerador/controlador.hpp"
#include "gerador/devolucao_da_escala.hpp"
#include "hardware/perfil.hpp"
#include "jogos/primeiro_plano.hpp"
#include "monitor/historico_de_desempenho.hpp"
#include "monitor/linha_de_base.hpp"
#include "monitor/retratos.hpp"
#include "motor_de_energia/modo_dinamico.hpp"
#include "mudancas/espera_do_jogo.hpp"
#include "mudancas/pendencia.hpp"
#include "overlay/config_do_overlay.hpp"
#include "partida/governador.hpp"
#include "prova/lab.hpp"
#include "prova/medicao_da_prova.hpp"
#include "prova/prova_alternada.hpp"
#include "prova/prova_do_plano.hpp"
#include "rede/operadora.hpp"
#include "simulado/maquina/maquina_de_teste.hpp"
#include "travadas/memoria.hpp"
#include "turbo/prova_do_turbo.hpp"
#include "turbo/receita.hpp"

namespace quelmo {
namespace {

namespace sim = so::simulado;

// What stands at the name once the owner is done: its new file, or nothing (a marker of work that is
// over, a record emptied, a file only read).
enum class Depois : std::uint8_t { Novo, Nada };

// One stored file and the way its owner is exercised. The two big tests run the same steps on
// every row, so a new stored file needs only a new row in arquivos_guardados().
struct ArquivoGuardado {
  const char* nome;
  // A function and not a string, because the path has to be worked out under the simulated PC that
  // the running test has installed.
  std::function<std::string()> caminho;
  std::function<void()> carregar_e_salvar;  // what the owner does when the user changes something
  Depois depois = Depois::Novo;
  // Skips only the empty-file damage for this row; the other damages still apply.
  bool vazio_vale = false;          // an empty file is a right one (no key)
  // Changes how the copies are looked for, how the warning is matched and what is cleaned up
  // afterwards.
  bool antes_da_extensao = false;   // copies named "<stem>.ilegivel-<unix>.<ext>"
};

std::string dados(std::string_view nome) { return base::juntar_caminho(base::obter_pasta_de_dados(), nome); }

// A judgement with believable figures: 20 stutters in 2 minutes is 10 a minute, against 5 in 2
// minutes, or 2.5 a minute, which fits the decision to keep.
travadas::JulgamentoDoTeste um_julgamento() {
  travadas::JulgamentoDoTeste j;
  j.decisao = travadas::DecisaoDoTeste::Manter;
  j.travadas_normal = 20;
  j.minutos_normal = 2;
  j.travadas_acalmado = 5;
  j.minutos_acalmado = 2;
  return j;
}

// The owners' results are thrown away, because these tests judge what is left on disk and in the
// log, not what the call answered. Rows marked Nada belong to owners that only read the file or
// finish with it, so no new one is expected.
std::vector<ArquivoGuardado> arquivos_guardados() {
  return {
      {"preferences.json", app::caminho_das_preferencias,
       [] { (void)app::alterar_preferencias([](app::Preferences&) {}); }},
      {"flags.json", app::caminho_das_flags, [] { (void)app::alterar_flags([](app::Flags&) {}); }},
      {"baselines.json", monitor::caminho_dos_baselines,
       [] {
         monitor::Baseline b;
         b.perfil = monitor::PerfilDeCarga::Cpu;
         (void)monitor::guardar_baseline(b);
       }},
      {"historico.json", monitor::caminho_do_historico_de_desempenho,
       [] { (void)monitor::gravar_historico_de_desempenho(monitor::Historico{}); }},
      {"frameboost-jogos.json", [] { return *frame_boost::caminho_das_escolhas(); },
       [] { (void)frame_boost::guardar_escolha_do_frame_boost("cs2", {2, std::nullopt, std::nullopt, 99, 11}); }},
      {"base do jogo", [] { return *frame_boost::caminho_da_base_do_jogo(); },
       [] { (void)frame_boost::guardar_base_medida("cs2.exe", {58.5, medicao::ModoDeApresentacao::Composta, 9}); }},
      {"base-solta.json", [] { return *frame_boost::caminho_da_base_solta(); },
       [] { (void)frame_boost::gravar_base_solta("cs2.exe", true); }},
      {"cores-originais.json", driver::caminho_das_cores_originais,
       [] { (void)driver::gravar_originais_no_arquivo(driver::caminho_das_cores_originais(), driver::Originais{{}, {{0, 40}}, {}}); }},
      {"cores-perfis.json", driver::caminho_dos_perfis_de_cores,
       [] { (void)driver::salvar_perfil_de_cores(driver::caminho_dos_perfis_de_cores(), "cs2", driver::Ajuste{70, 0, 0, 100, 0}, true); }},
      {"overlay.json", overlay::caminho_do_overlay,
       [] {
         (void)overlay::alterar_config_do_overlay([](overlay::Config& c) {
           c.modo = overlay::ModoDoOverlay::Minimo;
           return true;
         });
       }},
      {"jogos_vistos.json", [] { return *jogos::caminho_de_jogos_vistos(); },
       [] {
         jogos::registrar_jogo_visto(R"(C:\Jogos\jogo.exe)", "Jogo");
       }},
      {"hardware.json", hardware::caminho_do_hardware_json, [] { hardware::gravar_hardware_json(hardware::PerfilDeHardware{}); }},
      {"sessao.json", [] { return *app::caminho_da_sessao(); }, [] { app::abrir_sessao(); }},
      {"suspensos.json", app::caminho_dos_suspensos, [] { (void)app::devolver_suspensos(); }, Depois::Nada},
      {"lab.json", prova::caminho_do_lab, [] { (void)prova::salvar_lab({}); }},
      {"backup.json", [] { return energia::na_pasta_de_energia(energia::ARQUIVO_DO_BACKUP); },
       [] { (void)energia::gravar_backup_de_energia({"381b4222-f694-41f0-9685-ff5bb260df2e", std::nullopt, 1, {}}); }},
      {"energia_de_jogo.json", [] { return energia::na_pasta_de_energia(energia::ARQUIVO_DA_ENERGIA_DE_JOGO); },
       [] { (void)energia::gravar_energia_de_jogo(energia::ler_energia_de_jogo()); }},
      {"perfis do modo dinâmico", [] { return energia::na_pasta_de_energia(motor_de_energia::ARQUIVO_DOS_PERFIS); },
       [] { (void)motor_de_energia::guardar_perfil_de_jogo({"cs2.exe", {}, std::nullopt, 1}); }},
      {"baseline.json", monitor::baseline_path, [] { (void)monitor::salvar_linha_de_base({}); }},
      {"prova do Turbo", [] { return turbo::no_turbo(turbo::ARQUIVO_DA_PROVA_DO_TURBO); },
       [] { (void)turbo::gravar_resultado_da_prova_turbo({}); }},
      {"marca da prova do Turbo", [] { return turbo::no_turbo(turbo::MARCA_DA_PROVA_DO_TURBO); },
       [] { (void)turbo::marcar_prova_em_andamento(true); }},
      {"marcador da prova alternada", [] { return dados(prova::MARCADOR_DA_PROVA_DO_PLANO); },
       [] { (void)app::reativar_plano_da_prova_alternada(false); }, Depois::Nada},
      {"escala_janela.json", gerador::caminho_da_escala_janela, [] { (void)gerador::devolver_janela_da_escala(); },
       Depois::Nada},
      {"chave do IPinfo", [] { return dados("rede\\ipinfo_token.txt"); }, [] { (void)rede::ler_chave_do_ipinfo(); },
       Depois::Nada, true},
      {"desfazer-esperando.json", mudancas::caminho_da_espera, [] { (void)mudancas::marcar_desfazer_esperando("x"); }},
      {"travadas_testadas.json", [] { return *travadas::caminho_dos_testes_de_travada(); },
       [] {
         (void)travadas::ler_testes_de_travada();
         (void)travadas::anotar_teste_de_travada(um_julgamento(), "cs2", "updater.exe", std::nullopt, std::nullopt,
                                                 *travadas::caminho_dos_testes_de_travada());
       },
       Depois::Novo, false, true},
  };
}

std::vector<teste::DanoDeEstado> todos_os_danos() {
  // Starts from the damages shared with other tests and adds two about size: nothing at all, and
  // far too much.
  auto danos = teste::danos_de_estado();
  danos.push_back({"vazio", [](sim::Maquina&, const std::string& c) { teste::plantar_bytes(c, ""); }});
  // 40u << 20 is 41,943,040 bytes of opening braces: it begins like JSON, never closes, and is big
  // enough to show in the memory measurement.
  danos.push_back({"40 MB", [](sim::Maquina&, const std::string& c) { teste::plantar_bytes(c, std::string(40u << 20, '{')); }});
  return danos;
}

// Looks for the name inside a warning line only. A name that appears just in an [INFO] line after
// a [WARN] line does not count.
bool ha_aviso_sobre(const std::string& log, const std::string& nome) {
  std::size_t i = 0;
  while ((i = log.find("[WARN]", i)) != std::string::npos) {
    // On a last line without a newline this is npos: substr then takes the rest of the text, and
    // the next find from npos ends the loop.
    const auto fim = log.find('\n', i);
    if (log.substr(i, fim - i).find(nome) != std::string::npos) return true;
    i = fim;
  }
  return false;
}

TEST(ArquivosDanificados, CadaArquivoEmCadaDanoVaiDeLadoComAvisoSemPerderNadaEComMemoriaLimitada) {
  // One PC serves all the cases, so each has to clean up after itself before the next begins.
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  for (const auto& a : arquivos_guardados()) {
    const std::string caminho = a.caminho();
    const std::string nome = base::nome_de(caminho);
    for (const auto& d : todos_os_danos()) {
      if (a.vazio_vale && std::string_view(d.nome) == "vazio") continue;
      SCOPED_TRACE(std::string(a.nome) + ", " + d.nome);
      // Each case is a run of the program that meets the damaged file.
      so::GuardaDePlataforma execucao(std::make_shared<so::Plataforma>(*pc.plataforma));
      // Without this, a warning left by an earlier damage to the same file would satisfy the check
      // below.
      teste::esvaziar_o_log();
      d.plantar(*pc.maquina, caminho);
      // Taken before the owner runs; the copy set aside is compared with it afterwards.
      const auto antes = so::arquivos().metadados(caminho);
      ASSERT_TRUE(antes);
      // The content of the file a link would point to. When the damage involves no link and the
      // file is absent, both readings are empty and still compare equal.
      const auto fora = so::arquivos().ler(teste::ALVO_DO_LINK).value_or("");

      // Created after the damage is planted, so the big string the test itself builds comes before
      // the measurement.
      const teste::PicoDeMemoria pico;
      a.carregar_e_salvar();
      // The limit is 209,715,200 bytes, five times the 40 MB file: room for ordinary work, but not
      // for a parser that grows many times over its input.
      EXPECT_LT(pico.crescimento_em_bytes(), 200u << 20);

      const auto copias = teste::copias_ilegiveis(caminho, a.antes_da_extensao);
      // ASSERT, because copias[0] is read right after. Two copies would mean that the owner set
      // something aside twice.
      ASSERT_EQ(copias.size(), 1u) << "set aside once, never overwritten nor deleted";
      // The copy must sit in the same folder and keep the form of the damaged thing, whatever that
      // was.
      teste::esperar_a_mesma_forma(*antes, base::juntar_caminho(*base::pasta_de(caminho), copias[0]));
      // When the mark goes before the extension, the part before the first dot is searched for:
      // for travadas_testadas.ilegivel-5.json that is travadas_testadas. Otherwise it is the full
      // file name.
      EXPECT_TRUE(ha_aviso_sobre(so::arquivos().ler(*base::caminho_do_log()).value_or(""),
                                 a.antes_da_extensao ? copias[0].substr(0, copias[0].find('.')) : nome));
      // Setting a link aside must move the link itself and leave its target's bytes alone.
      EXPECT_EQ(so::arquivos().ler(teste::ALVO_DO_LINK).value_or(""), fora);
      // Metadata rather than a read, because a folder or a link left at the name must not pass for
      // the owner's new file.
      const auto depois = so::arquivos().metadados(caminho);
      if (a.depois == Depois::Novo)
        EXPECT_TRUE(depois && !depois->pasta && !depois->link) << "the owner's new file is in its place";
      else
        EXPECT_FALSE(depois) << "nothing is left at the name";
      // Removes the new file and the copy. A copy left behind would make the next damage count
      // two.
      teste::limpar_dano(*pc.maquina, caminho, a.antes_da_extensao);
    }
  }
}

// The same change when the damaged file cannot be moved out of the way: it stays as it was, never
// written over nor deleted.
TEST(ArquivosDanificados, OQueNaoPodeIrParaOLadoNaoEGravadoPorCimaNemApagado) {
  // Refuses the rename for both ways of naming copies, since the pattern accepts anything before
  // and after the mark.
  auto pc = sim::MaquinaDeTeste().falha("arquivos.renomear", "*.ilegivel-*", so::ERRO_ACESSO_NEGADO).criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  for (const auto& a : arquivos_guardados()) {
    SCOPED_TRACE(a.nome);
    so::GuardaDePlataforma execucao(std::make_shared<so::Plataforma>(*pc.plataforma));
    const std::string caminho = a.caminho();
    // One brace is enough to be unreadable without being empty, so the row that accepts an empty
    // file needs no exception here.
    teste::plantar_bytes(caminho, "{");
    a.carregar_e_salvar();
    // A missing file reads as "<nada>", so deleting it fails this check just as overwriting it
    // does.
    EXPECT_EQ(so::arquivos().ler(caminho).value_or("<nada>"), "{");
    // No copy may appear either: the rename was refused, and content duplicated by another route
    // would show here.
    EXPECT_TRUE(teste::copias_ilegiveis(caminho, a.antes_da_extensao).empty());
    teste::limpar_dano(*pc.maquina, caminho, a.antes_da_extensao);
  }
}

// A small valid record, used both as the new write that must be refused and as the content a
// reader should accept.
mudancas::Pendencia uma_pendencia() {
  mudancas::Pendencia p;
  p.id = "mouse_precision_off";
  p.nome = "Precisão do mouse";
  p.quando = 5;
  return p;
}

// The records of what must still be given back: the journal of a batch cut short and the governor's
// list. One that cannot be read is still the only copy of the values from before.
struct ArquivoQueFica {
  const char* nome;
  std::function<std::string()> caminho;
  std::function<bool()> recusar;  // the owner's load and save: true when it stopped
};

std::vector<ArquivoQueFica> arquivos_que_ficam() {
  return {
      {"operacao-pendente.json", mudancas::caminho_do_diario,
       [] {
         // Read before the write is tried, so the answer is about the damaged file. It says only
         // whether the reading worked, not whether a record was found.
         const bool lido = mudancas::ler_diario().has_value();
         auto novo = mudancas::gravar_diario(uma_pendencia());
         // Closes a journal that did get written, so a failing case does not leave it open for the
         // next one.
         if (novo) (void)mudancas::fechar_diario(*novo);
         // Both halves have to stop: an owner that fails to read but then writes would destroy the
         // only copy.
         return !lido && !novo;
       }},
      {"governador.json", [] { return *partida::montar_caminho_do_governador(); },
       [] {
         const auto e = partida::carregar_governador(1, std::string("cs2"), 0);
         // Loading still returns a state, with the error kept inside it; saving that state has to
         // refuse, or an empty list would replace the values still to be given back.
         return e.erro_de_leitura.has_value() && !partida::persistir_governador(e);
       }},
  };
}

// The opposite of the first test: the same damages, but no copy is made and the file keeps its own
// name, because recovery looks for it there.
TEST(ArquivosDanificados, ORegistroDoQueFaltaDevolverFicaNoLugarEODonoPara) {
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  for (const auto& a : arquivos_que_ficam()) {
    const std::string caminho = a.caminho();
    for (const auto& d : todos_os_danos()) {
      SCOPED_TRACE(std::string(a.nome) + ", " + d.nome);
      so::GuardaDePlataforma execucao(std::make_shared<so::Plataforma>(*pc.plataforma));
      d.plantar(*pc.maquina, caminho);
      const auto antes = so::arquivos().metadados(caminho);
      ASSERT_TRUE(antes);
      const auto fora = so::arquivos().ler(teste::ALVO_DO_LINK).value_or("");

      const teste::PicoDeMemoria pico;
      // The refusal is measured for memory too, so declining a 40 MB record must not first load it
      // many times over.
      EXPECT_TRUE(a.recusar());
      EXPECT_LT(pico.crescimento_em_bytes(), 200u << 20);

      EXPECT_TRUE(teste::copias_ilegiveis(caminho).empty());
      // Compared at the original path, not at a copy: the record has to be in the same place and
      // of the same form as before the owner ran.
      teste::esperar_a_mesma_forma(*antes, caminho);
      EXPECT_EQ(so::arquivos().ler(teste::ALVO_DO_LINK).value_or(""), fora);
      teste::limpar_dano(*pc.maquina, caminho);
    }
  }
}

// A file its reader would take, saved by its owner; and how the reader answers.
struct ArquivoLido {
  const char* nome;
  std::function<std::string()> caminho;
  // An ASSERT inside one of these functions leaves only that function. The test goes on, and is
  // stopped by its own check that the record was taken.
  std::function<void()> gravar;
  std::function<bool()> tomado;  // the reader took a record
};

// Each row pairs a real save with its reader, so the bytes later placed behind the link are what
// the owner itself would produce.
std::vector<ArquivoLido> arquivos_lidos() {
  return {
      {"prova.json", prova::caminho_da_prova, [] { ASSERT_TRUE(prova::guardar_prova({"cs2.exe", 5, 60, 40, 1, 20, true})); },
       [] { return prova::carregar_prova().has_value(); }},
      {"prova_alternada.json", [] { return dados(prova::ARQUIVO_DA_PROVA_ALTERNADA); },
       [] { ASSERT_TRUE(prova::guardar_prova_alternada({})); }, [] { return prova::ler_prova_alternada().has_value(); }},
      {"prova do Turbo", [] { return turbo::no_turbo(turbo::ARQUIVO_DA_PROVA_DO_TURBO); },
       [] { ASSERT_TRUE(turbo::gravar_resultado_da_prova_turbo({})); },
       [] { return turbo::ler_resultado_da_prova_turbo().has_value(); }},
      {"baseline.json", monitor::baseline_path, [] { ASSERT_TRUE(monitor::salvar_linha_de_base({})); },
       [] { return monitor::load_baseline().has_value(); }},
      {"perfis do modo dinâmico", [] { return energia::na_pasta_de_energia(motor_de_energia::ARQUIVO_DOS_PERFIS); },
       [] { ASSERT_TRUE(motor_de_energia::gravar_perfis_de_jogo({{"cs2.exe", {}, std::nullopt, 1}})); },
       [] { return !motor_de_energia::ler_perfis_de_jogo().empty(); }},
      {"pressao.json", diagnostico::obter_arquivo_de_pressao,
       [] {
         diagnostico::Janela j;
         // One hour is needed because this reader is judged by whether any hours come back; an
         // empty window would look the same as a refusal.
         j.horas.push_back({"2026-12-01T20", 12, 1, 3, 10, {}});
         ASSERT_TRUE(base::salvar_estado(diagnostico::obter_arquivo_de_pressao(), diagnostico::texto_da_janela(j)));
       },
       [] { return !diagnostico::ler_janela_de_pressao().horas.empty(); }},
      {"operacao-pendente.json", mudancas::caminho_do_diario,
       [] { ASSERT_TRUE(base::salvar_estado(mudancas::caminho_do_diario(), *mudancas::serializar_pendencia(uma_pendencia()))); },
       [] {
         const auto d = mudancas::ler_diario();
         // Two levels: the outer one says that the reading worked, the inner one that a record was
         // there. Only both together count as taken.
         return d && d->has_value();
       }},
      {"governador.json", [] { return *partida::montar_caminho_do_governador(); },
       [] { ASSERT_TRUE(partida::gravar_acalmados_em(*partida::montar_caminho_do_governador(), {{1234, "updater.exe", 5, 32, {}}})); },
       [] {
         const auto l = partida::ler_acalmados_de(*partida::montar_caminho_do_governador());
         // A reading that works but gives an empty list does not count as taken, so refusing by
         // error and refusing by emptiness are both accepted later.
         return l && !l->empty();
       }},
  };
}

// A link planted at the name, to another program's file holding exactly what the owner would write:
// taking it would act on that program's data (give back what it lists, compare against it).
TEST(ArquivosDanificados, NenhumLeitorTomaUmLinkPorSeuArquivo) {
  auto pc = sim::MaquinaDeTeste().criar();
  so::GuardaDePlataforma guarda(pc.plataforma);
  for (const auto& a : arquivos_lidos()) {
    SCOPED_TRACE(a.nome);
    so::GuardaDePlataforma execucao(std::make_shared<so::Plataforma>(*pc.plataforma));
    const std::string caminho = a.caminho();
    a.gravar();
    // Shows that these bytes are acceptable in an ordinary file, so the refusal below can only
    // come from the link.
    ASSERT_TRUE(a.tomado()) << "the owner's own file is read";
    // Kept before the clean-up removes the file; the same bytes then go behind the link.
    const std::string bytes = so::arquivos().ler(caminho).value_or("");
    // The name must be free before a link can be planted there.
    teste::limpar_dano(*pc.maquina, caminho);

    teste::plantar_link_para_fora(*pc.maquina, caminho, bytes);
    EXPECT_FALSE(a.tomado());
    // Refusing is not enough: the reader must also leave the other program's file byte for byte as
    // it was.
    EXPECT_EQ(so::arquivos().ler(teste::ALVO_DO_LINK).value_or(""), bytes);
    teste::limpar_dano(*pc.maquina, caminho);
  }
}

}  // namespace
}  // namespace quelmo
