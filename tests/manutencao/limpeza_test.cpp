// The quick cleanup over the simulated PC's disk: which folders pass, what is old, and the deletes
// that never leave the folders (links, junctions and other reparse points not followed, files in use
// kept, each file checked again just before its delete, folders kept).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/textos.hpp"
#include "manutencao/limpeza.hpp"
#include "pc_de_manutencao.hpp"
#include "so/posix/arquivos_posix.hpp"
#include "so/posix/erros_posix.hpp"
#include "simulado/maquina/disco_simulado.hpp"
#include "so/sistema.hpp"

namespace quelmo::teste {
namespace {

namespace fs = std::filesystem;

// The simulated user's own folders: the first may be cleaned, the second stands for files that
// must survive, and links in the tests point at it.
constexpr std::string_view TEMP = R"(C:\Users\jogador\AppData\Local\Temp)";
constexpr std::string_view DOCUMENTOS = R"(C:\Users\jogador\Documents)";

// Reduces a result of whatever type to its code, so one comparison serves for folders, lists and
// deletes; success becomes ERRO_OK.
template <class T>
so::CodigoDoSo codigo(const so::ResultadoDoSo<T>& r) {
  return r ? so::ERRO_OK : r.error();
}

TEST(RegraDaPastaDaLimpeza, SoTempEWerForaDasPastasDoUsuario) {
  // The rule works on the text of the path. It ignores case and accepts forward slashes, but the
  // path must end exactly in an accepted folder: a final backslash, a subfolder "2" or "TÉMP" is
  // refused. The words for personal folders count even inside a longer name, so the user
  // DESKTOP-01 is refused although the rest of the path is the normal one. The rule errs on the
  // side of not cleaning.
  const std::pair<std::string_view, bool> casos[] = {
      {R"(C:\Users\Ana\AppData\Local\Temp)", true},
      {R"(C:\Windows\Temp)", true},
      {R"(c:/windows/TEMP)", true},
      {R"(C:\ProgramData\Microsoft\Windows\WER\ReportArchive)", true},
      {R"(C:\ProgramData\Microsoft\Windows\WER\ReportQueue)", true},
      {R"(C:\Users\Ana\AppData\Local\Temp\)", false},
      {R"(C:\Users\Ana\AppData\Local\Temp\2)", false},
      {R"(C:\Users\Ana\OneDrive\Temp)", false},
      {R"(C:\Users\DESKTOP-01\AppData\Local\Temp)", false},
      {R"(C:\Users\Ana\Documents\Temp)", false},
      {R"(D:\$Recycle.Bin\Temp)", false},
      {R"(C:\Users\Ana\Imagens\TÉMP)", false},
      {R"(C:\Users\Ana\DOWNLOADS\temp)", false},
      {R"(C:\)", false},
      {"", false},
  };
  for (const auto& [caminho, aceita] : casos) EXPECT_EQ(manutencao::pode_limpar_a_pasta(caminho), aceita) << caminho;
}

TEST(IdadeDoArquivo, QuarentaEOitoHorasAntesDoMomento) {
  // Nanoseconds, as is the age limit. The limit itself is included: exactly 48 hours counts as old
  // and one nanosecond less does not. A time in the future gives a negative age and is never old.
  constexpr std::int64_t MOMENTO = 1'700'000'000'000'000'000;
  constexpr std::int64_t MINUTO = 60'000'000'000;
  EXPECT_TRUE(manutencao::arquivo_velho(MOMENTO - manutencao::IDADE_MINIMA_NS, MOMENTO));
  EXPECT_FALSE(manutencao::arquivo_velho(MOMENTO - manutencao::IDADE_MINIMA_NS + 1, MOMENTO));
  EXPECT_FALSE(manutencao::arquivo_velho(MOMENTO - manutencao::IDADE_MINIMA_NS + MINUTO, MOMENTO));
  EXPECT_FALSE(manutencao::arquivo_velho(MOMENTO + manutencao::IDADE_MINIMA_NS * 2, MOMENTO));
}

// Files are prepared through the host's file system, while the cleanup and `existe` go through the
// simulated system, where faults and permissions apply.
class LimpezaNoPc : public PcDeManutencao {
 protected:
  // The base is built before `disco_`, which needs the folder that holds the machine's disk.
  explicit LimpezaNoPc(bool elevado = false)
      : PcDeManutencao(MaquinaDeTeste("windows11-de-fabrica").elevado(elevado)),
        disco_(pc_.maquina->pasta_do_disco(), so::posix::OpcoesDeArquivos{.sem_caixa = true}) {}

  // Turns a Windows path into the host's path. On failure it reports and returns an empty string,
  // so the test goes on and fails without an exception.
  std::string host(std::string_view caminho) {
    auto h = disco_.caminho_no_host(caminho);
    EXPECT_TRUE(h) << caminho;
    return h ? *h : std::string();
  }
  std::string em(std::string_view pasta, std::string_view nome) { return base::juntar_caminho(pasta, nome); }

  // A file of `bytes` bytes written `horas` before the machine's clock.
  // Written on the host: Windows' own folders are closed to an unelevated program.
  void arquivo(const std::string& caminho, std::size_t bytes, double horas) {
    const std::string h = host(caminho);
    fs::create_directories(fs::path(h).parent_path());
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the file is dated.
    std::ofstream(h, std::ios::binary) << std::string(bytes, 'x');
    // Dated last, because writing sets the time to now. A negative `horas` puts the file in the
    // future: -72 is three days ahead of the clock.
    ASSERT_TRUE(sim::datar_arquivo(*pc_.maquina, caminho, horas)) << caminho;
  }
  bool existe(std::string_view caminho) { return so::arquivos().metadados(caminho).has_value(); }
  // A junction: a folder link on the simulated disk.
  void juncao(std::string_view caminho, std::string_view alvo) {
    // The target is created before the link, so the junction leads to a folder that exists.
    fs::create_directories(host(alvo));
    fs::create_directories(fs::path(host(caminho)).parent_path());
    // Clears the name for the link. remove_all deletes a link itself and does not enter its
    // target, so running this over an earlier junction leaves the target's files alone.
    fs::remove_all(host(caminho));
    fs::create_directory_symlink(host(alvo), host(caminho));
  }
  void anotar(std::function<void(sim::EstadoDaMaquina&)> f) {
    ASSERT_TRUE(pc_.maquina->anotar([&](sim::EstadoDaMaquina& e) -> so::ResultadoDoSo<void> {
      f(e);
      return {};
    }));
  }
  // The command measures every cleanup item in one call and this picks one by its id. Going
  // through text gives a plain json, whose comparison ignores key order.
  nlohmann::json medida(std::string_view id) {
    auto r = chamar("limpeza_medir");
    EXPECT_TRUE(r) << (r ? "" : r.error());
    if (r)
      for (const auto& m : *r)
        if (m["id"] == id) return nlohmann::json::parse(m.dump());
    return {};
  }
  Resultado<nlohmann::json> executar(std::string id) {
    auto r = chamar("limpeza_executar", {{"id", id}});
    if (!r) return std::unexpected(r.error());
    return nlohmann::json::parse(r->dump());
  }
  // Keeps the cleanup's own lines from the log, in the order written, so back() is the latest run.
  std::vector<std::string> linhas_da_limpeza() {
    std::vector<std::string> r;
    for (auto& l : log())
      if (l.find("remoção de lixo") != std::string::npos) r.push_back(l);
    return r;
  }

  // The log's list of one folder: ["C:\\..."].
  static std::string lista_json(const std::string& pasta) {
    // Backslashes are doubled as in JSON: C:\Temp becomes ["C:\\Temp"].
    std::string r = "[\"";
    for (char c : pasta) {
      if (c == '\\') r += '\\';
      r += c;
    }
    return r + "\"]";
  }

  so::posix::ArquivosPosix disco_;
};

// Six files lie in the folder and a seventh behind the junction. Four are old enough: the one at
// 48 hours, the read-only one, the open one and the one in `sub`, 400 bytes in total. The run
// deletes three, 300 bytes, and the open one is left.
TEST_F(LimpezaNoPc, ApagaOsVelhosDoTempSemSairDaPastaNemApagarPastas) {
  const std::string t(TEMP);
  arquivo(em(t, "exato-48h.tmp"), 100, 48);
  arquivo(em(t, "quase.tmp"), 100, 47 + 59.0 / 60);
  arquivo(em(t, "futuro.tmp"), 100, -72);
  arquivo(em(t, "somente-leitura.tmp"), 100, 50);
  // Read-only does not protect an old file: it is measured and deleted like the others.
  ASSERT_EQ(::chmod(host(em(t, "somente-leitura.tmp")).c_str(), 0444), 0);
  arquivo(em(t, "aberto.tmp"), 100, 60);
  // Open in the simulated machine's eyes; the host would happily delete it. Measuring cannot tell,
  // so the file counts there and is refused at the delete.
  anotar([&](sim::EstadoDaMaquina& e) { sim::segurar_arquivo_aberto(e, em(t, "aberto.tmp")); });
  arquivo(em(t, R"(sub\velho.log)"), 100, 100);
  const std::string alvo = em(DOCUMENTOS, "trabalho");
  arquivo(em(alvo, "relatorio.docx"), 100, 500);
  // What lies behind this link is 500 hours old, so age would not save it: it survives because the
  // link is not followed.
  juncao(em(t, "Documentos"), alvo);

  const auto m = medida("temp_usuario");
  EXPECT_EQ(m["arquivos"], 4);
  EXPECT_EQ(m["bytes"], 400);
  EXPECT_EQ(m["precisa_admin"], false);

  auto r = executar("temp_usuario");
  ASSERT_TRUE(r) << r.error();
  // `ficaram` counts old files whose delete did not happen. The two that were too recent are in
  // neither number.
  EXPECT_EQ(*r, nlohmann::json::parse(R"({"bytes_liberados":300,"apagados":3,"ficaram":1,"sem_acesso":[]})"));
  for (const char* fica : {"quase.tmp", "futuro.tmp", "aberto.tmp", "sub", "Documentos"})
    EXPECT_TRUE(existe(em(t, fica))) << fica;
  for (const char* vai : {"exato-48h.tmp", "somente-leitura.tmp", R"(sub\velho.log)"})
    EXPECT_FALSE(existe(em(t, vai))) << vai;
  EXPECT_TRUE(existe(em(alvo, "relatorio.docx")));
  EXPECT_TRUE(existe(t));
  // 300 bytes are logged as 0 MB, since the size is cut down to whole megabytes.
  EXPECT_EQ(linhas_da_limpeza(),
            std::vector<std::string>{"INFO remoção de lixo: Temporários do seu usuário — 3 arquivo(s), 0 MB liberados, 1 "
                                     "ficaram (em uso ou protegidos), pastas [\"C:\\\\Users\\\\jogador\\\\AppData\\\\"
                                     "Local\\\\Temp\"]"});
}

// Two kinds of refusal: a path the rule rejects by its text, and one whose text passes but whose
// real place is elsewhere. Old files wait in each place, so a wrong acceptance would show as a
// count or a missing file.
TEST_F(LimpezaNoPc, TempRecusadoNaoMedeNemApaga) {
  const std::string t(TEMP);
  arquivo(em(DOCUMENTOS, "velho.txt"), 10, 100);
  arquivo(em(t, "velho.tmp"), 10, 100);
  arquivo(em(t, R"(2\velho.tmp)"), 10, 100);
  arquivo(em(R"(C:\Users\jogador\Desktop\Temp)", "velho.tmp"), 10, 100);
  arquivo(em(R"(C:\Users\jogador\Documents\Temp)", "velho.tmp"), 10, 100);
  juncao(R"(C:\Users\jogador\Atalhos)", DOCUMENTOS);
  juncao(R"(C:\Users\jogador\TempLink\Temp)", DOCUMENTOS);
  // The first three fail on the text alone and the answer lists nothing as unreachable. The last
  // two read as ordinary Temp folders, and their links are found when the folder is opened.
  const std::string casos[] = {
      t + "\\",
      t + "\\2",
      R"(C:\Users\jogador\Desktop\Temp)",
      R"(C:\Users\jogador\TempLink\Temp)",  // the folder itself is a link to Documents
      R"(C:\Users\jogador\Atalhos\Temp)",   // a link on the way: its real place is under Documents
  };
  for (const auto& temp : casos) {
    // TEMP is changed between calls on the same machine, so both commands have to read the
    // variable anew each time.
    so::sistema().definir_ambiente("TEMP", temp);
    // A folder the rule passes but that leads elsewhere was not looked at: it shows, never as clean.
    const auto sem_acesso = temp.ends_with(R"(jogador\TempLink\Temp)") || temp.ends_with(R"(Atalhos\Temp)")
                                ? nlohmann::json::array({temp})
                                : nlohmann::json::array();
    const auto m = medida("temp_usuario");
    EXPECT_EQ(m["arquivos"], 0) << temp;
    EXPECT_EQ(m["sem_acesso"], sem_acesso) << temp;
    auto r = executar("temp_usuario");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["apagados"], 0) << temp;
    EXPECT_EQ((*r)["sem_acesso"], sem_acesso) << temp;
  }
  for (const auto& fica : {em(DOCUMENTOS, "velho.txt"), em(t, R"(2\velho.tmp)"), em(DOCUMENTOS, R"(Temp\velho.tmp)"),
                           em(R"(C:\Users\jogador\Desktop\Temp)", "velho.tmp")})
    EXPECT_TRUE(existe(fica)) << fica;
  // The last line belongs to the final case. The folder appears both among the folders and among
  // those without access, so zero deleted files cannot be read as an empty folder.
  EXPECT_EQ(linhas_da_limpeza().back(),
            "INFO remoção de lixo: Temporários do seu usuário — 0 arquivo(s), 0 MB liberados, 0 ficaram (em uso ou "
            "protegidos), pastas [\"C:\\\\Users\\\\jogador\\\\Atalhos\\\\Temp\"], sem acesso a "
            "[\"C:\\\\Users\\\\jogador\\\\Atalhos\\\\Temp\"]");

  // Without the variable there is no folder to clean: the run succeeds with an empty list and does
  // not fall back to a guessed path.
  so::sistema().definir_ambiente("TEMP", std::nullopt);
  EXPECT_EQ(medida("temp_usuario")["arquivos"], 0);
  ASSERT_TRUE(executar("temp_usuario"));
  EXPECT_TRUE(linhas_da_limpeza().back().ends_with("pastas []"));
}

// A root that is there but cannot be opened is told in both answers and the log line; one that does
// not exist holds nothing to clean.
TEST_F(LimpezaNoPc, RaizQueNaoAbreApareceComoSemAcesso) {
  const std::string t(TEMP);
  arquivo(em(t, "velho.tmp"), 10, 100);
  struct Caso {
    const char* nome;
    // The two real codes must give the same answer, so the reason a folder fails to open does not
    // matter, apart from its not existing.
    so::CodigoDoSo codigo;  // ERRO_OK: no fault, the folder is missing
    bool sem_acesso;
  };
  const Caso casos[] = {
      {"acesso negado", so::ERRO_ACESSO_NEGADO, true},
      {"não suportado (um back end sem a chamada)", so::ERRO_NAO_SUPORTADO, true},
      {"pasta que não existe", so::ERRO_OK, false},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    std::string temp = t;
    // A path the rule accepts, so the zero comes from the folder's absence and not from a refusal.
    if (c.codigo == so::ERRO_OK) temp = R"(C:\Users\jogador\AppData\Local\Nada\Temp)";
    else falhar(sim::RegraDeFalha{"arquivos.abrir_pasta", t, sim::EfeitoDeFalha{.codigo = c.codigo}, 2});
    // Set for the fault cases too, because the previous round may have left another value.
    so::sistema().definir_ambiente("TEMP", temp);
    const auto esperado = c.sem_acesso ? nlohmann::json::array({temp}) : nlohmann::json::array();
    const auto m = medida("temp_usuario");
    EXPECT_EQ(m["bytes"], 0);
    EXPECT_EQ(m["sem_acesso"], esperado);
    auto r = executar("temp_usuario");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(*r, (nlohmann::json{{"bytes_liberados", 0}, {"apagados", 0}, {"ficaram", 0}, {"sem_acesso", esperado}}));
    // ends_with tells the two apart: for a missing folder the line stops after the folder list,
    // with no mention of access.
    const std::string fim = c.sem_acesso ? ", sem acesso a " + lista_json(temp) : "pastas " + lista_json(temp);
    EXPECT_TRUE(linhas_da_limpeza().back().ends_with(fim)) << linhas_da_limpeza().back();
  }
  EXPECT_TRUE(existe(em(t, "velho.tmp")));
  // The fault rules allow two openings, one for the measure and one for the run, so by now they
  // are spent and the same folder opens again. The earlier failure must not have been remembered.
  so::sistema().definir_ambiente("TEMP", t);
  EXPECT_EQ(medida("temp_usuario")["sem_acesso"], nlohmann::json::array());
}

TEST_F(LimpezaNoPc, IdDesconhecidoEFaltaDeAdministradorNaoListamNada) {
  arquivo(R"(C:\Windows\Temp\velho.tmp)", 10, 100);
  // The id is compared with its case. This call comes before the fault rule is set, and the empty
  // log at the end shows that it left no line either.
  EXPECT_EQ(executar("TEMP_USUARIO"), falha("Item de limpeza desconhecido."));
  // A rule that would be used up by any folder opened: still there afterwards.
  falhar(sim::RegraDeFalha{"arquivos.abrir_pasta", "*", sim::EfeitoDeFalha{}, 1});
  for (const char* id : {"temp_windows", "relatorios_de_erro"})
    EXPECT_EQ(executar(id), falha("Esta limpeza exige abrir o QUELMO como administrador.")) << id;
  // The rule is still unspent, which proves that the lack of administrator rights was noticed
  // before a single folder was opened.
  EXPECT_EQ(ler([](const sim::EstadoDaMaquina& e) { return e.falhas.size(); }), 1u);
  EXPECT_TRUE(existe(R"(C:\Windows\Temp\velho.tmp)"));
  EXPECT_TRUE(linhas_da_limpeza().empty());
}

TEST_F(LimpezaNoPc, MedidaSemAdministradorContaOQueDeuParaLer) {
  arquivo(R"(C:\Windows\Temp\velho.tmp)", 10, 100);
  // Measuring needs no elevation, unlike the run: the file that could be read is counted, and
  // `precisa_admin` tells that cleaning it will.
  const auto m = medida("temp_windows");
  EXPECT_EQ(m["arquivos"], 1);
  EXPECT_EQ(m["precisa_admin"], true);
}

class LimpezaElevada : public LimpezaNoPc {
 protected:
  LimpezaElevada() : LimpezaNoPc(true) {}
};

// The Windows folders must not come from environment variables, which the user can change: an
// elevated delete would then go wherever they point. Old files wait on D: in the places the
// changed variables would lead to.
TEST_F(LimpezaElevada, PastasDoWindowsNaoSeguemOAmbiente) {
  arquivo(R"(C:\Windows\Temp\velho.tmp)", 10, 100);
  arquivo(R"(D:\Outro\Temp\velho.tmp)", 10, 100);
  arquivo(R"(C:\ProgramData\Microsoft\Windows\WER\ReportQueue\r1\Report.wer)", 2'000'000, 100);
  arquivo(R"(C:\ProgramData\Microsoft\Windows\WER\ReportArchive\nuvem.wer)", 10, 100);
  anotar([](sim::EstadoDaMaquina& e) {
    // Marked as a reparse point, this old file is neither measured nor deleted, which is why the
    // count for the reports is 1 and not 2.
    sim::marcar_ponto_de_reparse(e, R"(C:\ProgramData\Microsoft\Windows\WER\ReportArchive\nuvem.wer)", 0x9000601A);
  });
  arquivo(R"(D:\PD\Microsoft\Windows\WER\ReportQueue\velho.wer)", 10, 100);
  so::sistema().definir_ambiente("SystemRoot", R"(D:\Outro)");
  so::sistema().definir_ambiente("ProgramData", R"(D:\PD)");

  EXPECT_EQ(medida("relatorios_de_erro")["arquivos"], 1);
  auto w = executar("temp_windows");
  ASSERT_TRUE(w) << w.error();
  EXPECT_EQ((*w)["apagados"], 1);
  auto r = executar("relatorios_de_erro");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, nlohmann::json::parse(R"({"bytes_liberados":2000000,"apagados":1,"ficaram":0,"sem_acesso":[]})"));
  EXPECT_FALSE(existe(R"(C:\Windows\Temp\velho.tmp)"));
  for (const char* fica : {R"(D:\Outro\Temp\velho.tmp)", R"(D:\PD\Microsoft\Windows\WER\ReportQueue\velho.wer)",
                           R"(C:\ProgramData\Microsoft\Windows\WER\ReportArchive\nuvem.wer)",
                           R"(C:\ProgramData\Microsoft\Windows\WER\ReportQueue\r1)"})
    EXPECT_TRUE(existe(fica)) << fica;
  // Two lines for two runs: the measure in between writes nothing to the log.
  const auto linhas = linhas_da_limpeza();
  ASSERT_EQ(linhas.size(), 2u);
  EXPECT_TRUE(linhas[0].ends_with(R"(pastas ["C:\\Windows\\Temp"])")) << linhas[0];
  // 2,000,000 bytes divided by 1,048,576 is about 1.9, logged as 1 MB. Both report folders are
  // listed, even the one where nothing was deleted.
  EXPECT_EQ(linhas[1],
            "INFO remoção de lixo: Relatórios de erro — 1 arquivo(s), 1 MB liberados, 0 ficaram (em uso ou protegidos), "
            R"(pastas ["C:\\ProgramData\\Microsoft\\Windows\\WER\\ReportArchive", )"
            R"("C:\\ProgramData\\Microsoft\\Windows\\WER\\ReportQueue"])");
}

TEST_F(LimpezaNoPc, PastaTrocadaPorLinkDepoisDaVarreduraNaoLevaAoAlvo) {
  const std::string t(TEMP);
  arquivo(em(t, R"(sub\velho.tmp)"), 10, 100);
  arquivo(em(t, "solto.tmp"), 10, 100);
  // The bait has the same name, size and age as the scanned file, so a check on those alone would
  // accept it. What must stop the delete is the refusal to go through the link.
  const std::string alvo = em(DOCUMENTOS, "isca");
  arquivo(em(alvo, "velho.tmp"), 10, 100);
  // The hook runs after the scan and before the first delete, the moment at which a folder can
  // change under the cleanup.
  estado_.execucao->de<manutencao::GanchosDaLimpeza>().antes_de_apagar = [&] {
    // Moved away first, since the link needs the name to be free. The original file remains in the
    // moved folder and must survive there too.
    fs::rename(host(em(t, "sub")), host(em(t, "sub-movida")));
    fs::create_directory_symlink(host(alvo), host(t) + "/sub");
  };
  auto r = executar("temp_usuario");
  ASSERT_TRUE(r) << r.error();
  // solto.tmp is still deleted: a folder that changed costs its own files and does not stop the
  // run.
  EXPECT_EQ(*r, nlohmann::json::parse(R"({"bytes_liberados":10,"apagados":1,"ficaram":1,"sem_acesso":[]})"));
  EXPECT_TRUE(existe(em(alvo, "velho.tmp")));
  EXPECT_TRUE(existe(em(t, R"(sub-movida\velho.tmp)")));
}

// Three changes, each caught by another check: size, time and kind. None of the three may be
// deleted, and each counts as left behind.
TEST_F(LimpezaNoPc, ArquivoQueMudouDepoisDaVarreduraFica) {
  const std::string t(TEMP);
  arquivo(em(t, "cresceu.tmp"), 10, 100);
  arquivo(em(t, "regravado.tmp"), 10, 100);
  arquivo(em(t, "virou-link.tmp"), 10, 100);
  estado_.execucao->de<manutencao::GanchosDaLimpeza>().antes_de_apagar = [&] {
    ASSERT_TRUE(so::arquivos().acrescentar(em(t, "cresceu.tmp"), "mais"));
    // Dated back to 100 hours, so the file is still old and differs in size alone: 14 bytes
    // against the 10 seen in the scan.
    ASSERT_TRUE(sim::datar_arquivo(*pc_.maquina, em(t, "cresceu.tmp"), 100));
    // Ten bytes again, so the size matches the scan and the new time is what gives the change
    // away.
    ASSERT_TRUE(so::arquivos().escrever(em(t, "regravado.tmp"), std::string(10, 'y')));
    fs::remove(host(em(t, "virou-link.tmp")));
    fs::create_symlink(host(em(DOCUMENTOS, "x")), host(em(t, "virou-link.tmp")));
  };
  auto r = executar("temp_usuario");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, nlohmann::json::parse(R"({"bytes_liberados":0,"apagados":0,"ficaram":3,"sem_acesso":[]})"));
}

TEST_F(LimpezaNoPc, SoOsPrimeiros200MilArquivosDaPastaSaoOlhados) {
  const std::string pasta = host(TEMP);
  // The machine's clock in seconds, less 100 hours, well past the 48-hour limit.
  const std::int64_t velho_s = pc_.maquina->agora_utc_ns() / 1'000'000'000 - 100 * 3600;
  // UTIME_OMIT leaves the access time as it is; the second entry sets the modification time, which
  // is the one the age rule reads.
  const struct timespec tempos[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(velho_s), 0}};
  // The `<=` creates one file more than the limit. Numbered from zero, that extra file is f200000.
  for (std::uint64_t i = 0; i <= manutencao::ARQUIVOS_POR_PASTA; ++i) {
    // Six digits with leading zeros make the order by name equal the order by number, so the extra
    // file is also the last by name.
    const std::string nome = fmt::format("{}/f{:06}.tmp", pasta, i);
    const int fd = ::open(nome.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::futimens(fd, tempos);
    ::close(fd);
  }
  EXPECT_EQ(medida("temp_usuario")["arquivos"], manutencao::ARQUIVOS_POR_PASTA);
  auto r = executar("temp_usuario");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ((*r)["apagados"], manutencao::ARQUIVOS_POR_PASTA);
  // The file beyond the limit stays on disk, although it is as old as the others.
  EXPECT_TRUE(existe(em(TEMP, "f200000.tmp")));
}

// The seam itself, as the cleanup relies on it.
TEST_F(LimpezaNoPc, PastaAbertaSemSeguirLinks) {
  const std::string t(TEMP);
  juncao(em(t, "link"), DOCUMENTOS);
  // One hour old, and still deleted below: age is the cleanup's rule, and the opened folder does
  // not apply it.
  arquivo(em(t, "ro.tmp"), 3, 1);
  ASSERT_EQ(::chmod(host(em(t, "ro.tmp")).c_str(), 0444), 0);
  arquivo(em(t, "aberto.tmp"), 3, 1);
  anotar([&](sim::EstadoDaMaquina& e) { sim::segurar_arquivo_aberto(e, em(t, "aberto.tmp")); });

  // A link is told apart from a file that is no folder: each gives its own code, and neither
  // opens.
  EXPECT_EQ(codigo(so::arquivos().abrir_pasta_sem_seguir(em(t, "link"))), so::ERRO_PARADO_NUM_LINK);
  EXPECT_EQ(codigo(so::arquivos().abrir_pasta_sem_seguir(em(t, "ro.tmp"))), so::posix::ERRO_NOME_DE_PASTA_INVALIDO);
  auto p = so::arquivos().abrir_pasta_sem_seguir(t);
  ASSERT_TRUE(p);
  // The real path of the opened folder is what lets the cleanup notice a link higher up on the
  // way.
  EXPECT_EQ((*p)->caminho_real(), std::string(TEMP));
  auto lista = (*p)->listar();
  ASSERT_TRUE(lista);
  ASSERT_EQ(lista->size(), 3u);
  // The entries come by name: aberto.tmp, link, ro.tmp. The indexes 1 and 2 below rest on that
  // order.
  EXPECT_EQ((*lista)[1].nome, "link");
  EXPECT_EQ((*lista)[1].tipo, so::TipoDeEntrada::PontoDeReparse);
  EXPECT_EQ((*lista)[1].etiqueta, so::ETIQUETA_JUNCAO);
  EXPECT_EQ((*lista)[2].atributos & so::ATRIBUTO_SOMENTE_LEITURA, so::ATRIBUTO_SOMENTE_LEITURA);
  // The same refusal holds one level down, when a subfolder is opened by name from a folder
  // already open.
  EXPECT_EQ(codigo((*p)->abrir_pasta("link")), so::ERRO_PARADO_NUM_LINK);
  EXPECT_EQ(codigo((*p)->apagar_arquivo("aberto.tmp")), so::ERRO_VIOLACAO_DE_COMPARTILHAMENTO);
  // The read-only file goes without the caller having to clear the attribute first.
  EXPECT_TRUE((*p)->apagar_arquivo("ro.tmp"));
  // A name that would climb out of the folder is refused as a name, so a delete cannot leave the
  // folder it was opened on.
  EXPECT_EQ(codigo((*p)->apagar_arquivo("..")), so::ERRO_NOME_INVALIDO);
  EXPECT_TRUE(existe(DOCUMENTOS));
}

}  // namespace
}  // namespace quelmo::teste
