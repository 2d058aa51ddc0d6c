/*
 * Decides whether the window in front is a game and keeps a file of the games seen. Detection goes
 * from cheap tests to expensive ones: window, monitor coverage, process, exclusion table and age,
 * then a 3D usage reading that can block for a second. A detected game gets a name and, when its
 * path is known, is recorded in jogos_vistos.json at most about once an hour. The usage cache and
 * the list of recent recordings belong to the platform object, are shared between callers and are
 * guarded by their own mutexes.
 */
#include "jogos/primeiro_plano.hpp"

#include <fmt/format.h>
#include <utf8proc.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "acesso/programas.hpp"
#include "base/json.hpp"
#include "base/textos.hpp"
#include "jogos/catalogo.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::jogos {
namespace {

// The names must be lower case: `motivo_de_nao_ser_jogo` lowers the name it is given and compares
// for equality. The second text is the reason handed back with the row.
constexpr NaoJogo LINHAS_NAO_JOGOS[] = {
    {"obs64.exe", "grava a tela: usa o motor 3D em tela cheia igual a um jogo"},
    {"obs32.exe", "grava a tela"},
    {"streamlabs obs.exe", "grava a tela"},
    {"xsplit.core.exe", "grava a tela"},
    {"adobe premiere pro.exe", "a prévia em tela cheia usa o motor 3D"},
    {"afterfx.exe", "a prévia em tela cheia usa o motor 3D"},
    {"resolve.exe", "a prévia em tela cheia usa o motor 3D"},
    {"vegas180.exe", "a prévia em tela cheia usa o motor 3D"},
    {"blender.exe", "a janela de trabalho em 3D ocupa a tela inteira"},
    {"unity.exe", "editor de jogo não é jogo"},
    {"unityhub.exe", "editor de jogo não é jogo"},
    {"unrealeditor.exe", "editor de jogo não é jogo"},
    {"ue4editor.exe", "editor de jogo não é jogo"},
    {"godot.exe", "editor de jogo não é jogo"},
    {"dwm.exe", "é o próprio compositor de janelas do Windows"},
    {"explorer.exe", "é a área de trabalho"},
};

// Characters whose upper case is more than one character (SpecialCasing, unconditional mappings).
struct MaiusculaLonga {
  char32_t de;
  // Unused places at the end are zero, and `maiuscula` skips them.
  char32_t para[3];
};
constexpr MaiusculaLonga MAIUSCULAS_LONGAS[] = {
    {0x00DF, {0x0053, 0x0053, 0x0000}}, {0x0149, {0x02BC, 0x004E, 0x0000}}, {0x01F0, {0x004A, 0x030C, 0x0000}},
    {0x0390, {0x0399, 0x0308, 0x0301}}, {0x03B0, {0x03A5, 0x0308, 0x0301}}, {0x0587, {0x0535, 0x0552, 0x0000}},
    {0x1E96, {0x0048, 0x0331, 0x0000}}, {0x1E97, {0x0054, 0x0308, 0x0000}}, {0x1E98, {0x0057, 0x030A, 0x0000}},
    {0x1E99, {0x0059, 0x030A, 0x0000}}, {0x1E9A, {0x0041, 0x02BE, 0x0000}}, {0x1F50, {0x03A5, 0x0313, 0x0000}},
    {0x1F52, {0x03A5, 0x0313, 0x0300}}, {0x1F54, {0x03A5, 0x0313, 0x0301}}, {0x1F56, {0x03A5, 0x0313, 0x0342}},
    {0x1F80, {0x1F08, 0x0399, 0x0000}}, {0x1F81, {0x1F09, 0x0399, 0x0000}}, {0x1F82, {0x1F0A, 0x0399, 0x0000}},
    {0x1F83, {0x1F0B, 0x0399, 0x0000}}, {0x1F84, {0x1F0C, 0x0399, 0x0000}}, {0x1F85, {0x1F0D, 0x0399, 0x0000}},
    {0x1F86, {0x1F0E, 0x0399, 0x0000}}, {0x1F87, {0x1F0F, 0x0399, 0x0000}}, {0x1F88, {0x1F08, 0x0399, 0x0000}},
    {0x1F89, {0x1F09, 0x0399, 0x0000}}, {0x1F8A, {0x1F0A, 0x0399, 0x0000}}, {0x1F8B, {0x1F0B, 0x0399, 0x0000}},
    {0x1F8C, {0x1F0C, 0x0399, 0x0000}}, {0x1F8D, {0x1F0D, 0x0399, 0x0000}}, {0x1F8E, {0x1F0E, 0x0399, 0x0000}},
    {0x1F8F, {0x1F0F, 0x0399, 0x0000}}, {0x1F90, {0x1F28, 0x0399, 0x0000}}, {0x1F91, {0x1F29, 0x0399, 0x0000}},
    {0x1F92, {0x1F2A, 0x0399, 0x0000}}, {0x1F93, {0x1F2B, 0x0399, 0x0000}}, {0x1F94, {0x1F2C, 0x0399, 0x0000}},
    {0x1F95, {0x1F2D, 0x0399, 0x0000}}, {0x1F96, {0x1F2E, 0x0399, 0x0000}}, {0x1F97, {0x1F2F, 0x0399, 0x0000}},
    {0x1F98, {0x1F28, 0x0399, 0x0000}}, {0x1F99, {0x1F29, 0x0399, 0x0000}}, {0x1F9A, {0x1F2A, 0x0399, 0x0000}},
    {0x1F9B, {0x1F2B, 0x0399, 0x0000}}, {0x1F9C, {0x1F2C, 0x0399, 0x0000}}, {0x1F9D, {0x1F2D, 0x0399, 0x0000}},
    {0x1F9E, {0x1F2E, 0x0399, 0x0000}}, {0x1F9F, {0x1F2F, 0x0399, 0x0000}}, {0x1FA0, {0x1F68, 0x0399, 0x0000}},
    {0x1FA1, {0x1F69, 0x0399, 0x0000}}, {0x1FA2, {0x1F6A, 0x0399, 0x0000}}, {0x1FA3, {0x1F6B, 0x0399, 0x0000}},
    {0x1FA4, {0x1F6C, 0x0399, 0x0000}}, {0x1FA5, {0x1F6D, 0x0399, 0x0000}}, {0x1FA6, {0x1F6E, 0x0399, 0x0000}},
    {0x1FA7, {0x1F6F, 0x0399, 0x0000}}, {0x1FA8, {0x1F68, 0x0399, 0x0000}}, {0x1FA9, {0x1F69, 0x0399, 0x0000}},
    {0x1FAA, {0x1F6A, 0x0399, 0x0000}}, {0x1FAB, {0x1F6B, 0x0399, 0x0000}}, {0x1FAC, {0x1F6C, 0x0399, 0x0000}},
    {0x1FAD, {0x1F6D, 0x0399, 0x0000}}, {0x1FAE, {0x1F6E, 0x0399, 0x0000}}, {0x1FAF, {0x1F6F, 0x0399, 0x0000}},
    {0x1FB2, {0x1FBA, 0x0399, 0x0000}}, {0x1FB3, {0x0391, 0x0399, 0x0000}}, {0x1FB4, {0x0386, 0x0399, 0x0000}},
    {0x1FB6, {0x0391, 0x0342, 0x0000}}, {0x1FB7, {0x0391, 0x0342, 0x0399}}, {0x1FBC, {0x0391, 0x0399, 0x0000}},
    {0x1FC2, {0x1FCA, 0x0399, 0x0000}}, {0x1FC3, {0x0397, 0x0399, 0x0000}}, {0x1FC4, {0x0389, 0x0399, 0x0000}},
    {0x1FC6, {0x0397, 0x0342, 0x0000}}, {0x1FC7, {0x0397, 0x0342, 0x0399}}, {0x1FCC, {0x0397, 0x0399, 0x0000}},
    {0x1FD2, {0x0399, 0x0308, 0x0300}}, {0x1FD3, {0x0399, 0x0308, 0x0301}}, {0x1FD6, {0x0399, 0x0342, 0x0000}},
    {0x1FD7, {0x0399, 0x0308, 0x0342}}, {0x1FE2, {0x03A5, 0x0308, 0x0300}}, {0x1FE3, {0x03A5, 0x0308, 0x0301}},
    {0x1FE4, {0x03A1, 0x0313, 0x0000}}, {0x1FE6, {0x03A5, 0x0342, 0x0000}}, {0x1FE7, {0x03A5, 0x0308, 0x0342}},
    {0x1FF2, {0x1FFA, 0x0399, 0x0000}}, {0x1FF3, {0x03A9, 0x0399, 0x0000}}, {0x1FF4, {0x038F, 0x0399, 0x0000}},
    {0x1FF6, {0x03A9, 0x0342, 0x0000}}, {0x1FF7, {0x03A9, 0x0342, 0x0399}}, {0x1FFC, {0x03A9, 0x0399, 0x0000}},
    {0xFB00, {0x0046, 0x0046, 0x0000}}, {0xFB01, {0x0046, 0x0049, 0x0000}}, {0xFB02, {0x0046, 0x004C, 0x0000}},
    {0xFB03, {0x0046, 0x0046, 0x0049}}, {0xFB04, {0x0046, 0x0046, 0x004C}}, {0xFB05, {0x0053, 0x0054, 0x0000}},
    {0xFB06, {0x0053, 0x0054, 0x0000}}, {0xFB13, {0x0544, 0x0546, 0x0000}}, {0xFB14, {0x0544, 0x0535, 0x0000}},
    {0xFB15, {0x0544, 0x053B, 0x0000}}, {0xFB16, {0x054E, 0x0546, 0x0000}}, {0xFB17, {0x0544, 0x053D, 0x0000}},
};

// Writes one code point as one to four UTF-8 bytes. U+00C9 takes the second branch: 0xC0 | 3 =
// 0xC3, then 0x80 | 9 = 0x89. The value itself is not checked, so it has to be a valid code point.
void acrescentar_utf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s.push_back(static_cast<char>(0xC0 | (c >> 6)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | (c >> 12)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | (c >> 18)));
    s.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string maiuscula(char32_t c) {
  std::string r;
  // The table comes first because `utf8proc_toupper` maps one code point to exactly one and cannot
  // lengthen the text; U+00DF has to become "SS".
  for (const auto& m : MAIUSCULAS_LONGAS) {
    if (m.de != c) continue;
    for (char32_t p : m.para)
      if (p) acrescentar_utf8(r, p);
    return r;
  }
  acrescentar_utf8(r, static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(c))));
  return r;
}

// ---- the 3D reading's cache ----

struct CacheDeGpu {
  // Guards every field below. It is not held while measuring, which sleeps for a second;
  // `em_curso` marks that time instead.
  std::mutex trava;
  // False until the first measurement is stored; before that, `pid` and `leitura` mean nothing.
  bool cheio = false;
  // Monotonic instant, so changing the system clock does not alter the age of the reading.
  so::Duracao quando{0};
  std::uint32_t pid = 0;
  LeituraDeGpu leitura;
  bool em_curso = false;
};

CacheDeGpu& cache_de_gpu() {
  return so::plataforma().pertences.obter<CacheDeGpu>([] { return std::make_shared<CacheDeGpu>(); });
}

// ---- games recorded this run, and the file ----

struct Gravado {
  std::string caminho;
  // Unix seconds of the last time this path went through `registrar_jogo_visto`, whether or not
  // the file was written.
  std::uint64_t quando = 0;
};

struct Gravados {
  // Guards `lista` alone; `ultimo_erro` is used under `trava_do_arquivo`. Where both are needed,
  // the file lock is taken first, and another order could deadlock.
  std::mutex trava;
  std::vector<Gravado> lista;
  // Held across the read-change-write of the file, so two detections never interleave their writes.
  std::mutex trava_do_arquivo;
  // The last failure logged, so that one that does not go away is logged once, not at every detection.
  std::string ultimo_erro;
};

Gravados& gravados() {
  return so::plataforma().pertences.obter<Gravados>([] { return std::make_shared<Gravados>(); });
}

// Component by component, case-sensitive: "C:\a\b" and "C:/a//b" are one path.
bool mesmo_caminho(std::string_view a, std::string_view b) {
  if (a == b) return true;
  const auto na = base::normalizar_caminho(a);
  const auto nb = base::normalizar_caminho(b);
  // A path that cannot be normalized equals only its own exact text, which was tested above.
  return na && nb && *na == *nb;
}

// A difference of UNIX seconds that may run backwards (the clock was set back).
bool menos_de_uma_hora(std::uint64_t agora, std::uint64_t antes) {
  // Signed on purpose: with agora = 1000 and antes = 5000 the difference is -4000, which counts as
  // recent. Unsigned, it would wrap to a huge age.
  return static_cast<std::int64_t>(agora) - static_cast<std::int64_t>(antes) < 3600;
}

// The kind decides what happens to the file: after `Leitura` it is left alone, since its content
// is unknown; after `Conteudo` it is moved aside.
enum class TipoDeFalhaDaLeitura : std::uint8_t { Nenhuma, Leitura, Conteudo };

struct LeituraDoArquivo {
  std::vector<JogoVisto> jogos;
  TipoDeFalhaDaLeitura falha = TipoDeFalhaDaLeitura::Nenhuma;
  std::string erro;
};

LeituraDoArquivo ler_arquivo(std::string_view caminho) {
  LeituraDoArquivo r;
  // Through the keeper, read only: capped, a link never followed.
  const auto lido = base::ler_estado(std::string(caminho));
  switch (lido.tipo) {
    // No file yet is not a failure: the list is empty and the first recording creates it.
    case base::LeituraDeEstado::Tipo::Ausente: return r;
    case base::LeituraDeEstado::Tipo::FalhaDeLeitura:
      r.falha = TipoDeFalhaDaLeitura::Leitura;
      r.erro = "jogos_vistos.json: " + acesso::texto_do_erro_do_so(lido.codigo);
      return r;
    case base::LeituraDeEstado::Tipo::Ilegivel:
      r.falha = TipoDeFalhaDaLeitura::Conteudo;
      r.erro = lido.motivo == base::TEXTO_SEM_UTF8 ? "jogos_vistos.json: " + lido.motivo : "jogos_vistos.json ilegível: " + lido.motivo;
      return r;
    case base::LeituraDeEstado::Tipo::Lido: break;
  }
  auto lista = json::ler_texto<std::vector<JogoVisto>>(lido.texto);
  if (!lista) {
    // Valid text that does not parse as a list of games counts as damaged content too.
    r.falha = TipoDeFalhaDaLeitura::Conteudo;
    r.erro = "jogos_vistos.json ilegível: " + lista.error();
    return r;
  }
  r.jogos = std::move(*lista);
  return r;
}

void anotar_uma_vez(Gravados& g, const std::string& texto) {
  // Only the latest text is remembered, so two alternating failures are each logged again. The
  // caller must hold `trava_do_arquivo`.
  if (g.ultimo_erro == texto) return;
  g.ultimo_erro = texto;
  base::anotar_no_log(base::NivelDoLog::Info, "biblioteca: " + base::escapar_controles(texto));
}

// A damaged list is moved aside (never overwritten) so that a new one can start; false when the move
// failed. A failed move is told once and not tried again at every detection.
bool por_de_lado(Gravados& g, const std::string& caminho, const std::string& erro) {
  // This text doubles as the memory of the failed move: while `ultimo_erro` holds it, the function
  // returns before touching the file. A different read error gives a different text and so a new
  // try.
  const std::string recusado = erro + "; não consegui pôr o arquivo de lado";
  if (g.ultimo_erro == recusado) return false;
  const auto destino = base::por_de_lado_com_aviso(caminho, erro, [](std::string_view, std::string_view motivo, std::string_view guardado) {
    return fmt::format("biblioteca: {}; guardei o arquivo como {} e comecei uma lista nova", motivo, guardado);
  });
  if (!destino) {
    g.ultimo_erro = recusado;
    return false;
  }
  // Forgets the old failure, so if the same one returns later it is logged again.
  g.ultimo_erro.clear();
  return true;
}

}  // namespace

// Initialized at compile time, so code that runs during static initialization can already use the
// table.
constinit const std::span<const NaoJogo> NAO_JOGOS{LINHAS_NAO_JOGOS};

const NaoJogo* motivo_de_nao_ser_jogo(std::string_view nome) {
  // Trimmed and lowered to meet the lower-case table. The returned pointer aims into a static
  // table and stays valid; null means no row excludes the name.
  const std::string n = base::minusculas(aparar_espacos(nome));
  for (const auto& linha : NAO_JOGOS)
    if (linha.executavel == n) return &linha;
  return nullptr;
}

std::string nome_a_partir_do_executavel(std::string_view nome) {
  // Only the last extension goes: "valorant.exe" gives "Valorant" and "jogo.x64.exe" gives
  // "Jogo.x64". For ".exe" nothing would remain, so the whole name is returned.
  const auto ponto = nome.rfind('.');
  const std::string_view radical = ponto == std::string_view::npos ? nome : nome.substr(0, ponto);
  if (radical.empty()) return std::string(nome);
  // The first character, decoded leniently: an ill-formed byte stays as it is.
  utf8proc_int32_t c = 0;
  const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(radical.data()),
                                  static_cast<utf8proc_ssize_t>(radical.size()), &c);
  if (n <= 0) return std::string(radical);
  // `n` is the byte length of the first character, so a multi-byte letter is replaced whole and
  // the rest is copied unchanged.
  return maiuscula(static_cast<char32_t>(c)) + std::string(radical.substr(static_cast<std::size_t>(n)));
}

// Adds up the use of all 3D engine instances of one process and blocks for about a second. Once
// the query is open there is no early return, so that every path reaches the close at the end.
LeituraDeGpu medir_gpu_3d_do_processo(std::uint32_t pid) {
  so::Contadores* c = so::contadores();
  if (!c) return {};
  so::ConsultaPdh consulta = 0;
  if (c->abrir_consulta(consulta) != so::PDH_OK) return {};
  LeituraDeGpu r;
  so::ContadorPdh contador = 0;
  if (c->adicionar_contador(consulta, R"(\GPU Engine(*engtype_3D)\Utilization Percentage)", contador) == so::PDH_OK &&
      c->coletar(consulta) == so::PDH_OK) {
    // A rate: the second collection a second later gives the use over that second.
    so::relogio().dormir(std::chrono::seconds(1));
    std::vector<so::ItemDoContador> itens;
    // NOCAP100 stops each instance from being clipped at 100 on its own; the limit is applied
    // once, to the sum.
    if (c->coletar(consulta) == so::PDH_OK &&
        c->valores(contador, so::PDH_FMT_DOUBLE | so::PDH_FMT_NOCAP100, itens) == so::PDH_OK) {
      // The closing underscore matters: for pid 12 the prefix "pid_12_" does not match an instance
      // of pid 123.
      const std::string prefixo = fmt::format("pid_{}_", pid);
      double soma = 0;
      bool achou = false;
      for (const auto& item : itens) {
        if (item.sem_nome) continue;
        const std::string nome = base::de_utf16(item.nome);
        if (!nome.starts_with(prefixo) || nome.find("engtype_3D") == std::string::npos) continue;
        // Instances without a valid value are left out of the sum instead of counting as zero.
        if (item.status != so::PDH_CSTATUS_VALID_DATA && item.status != so::PDH_CSTATUS_NEW_DATA) continue;
        soma += item.valor;
        achou = true;
      }
      // Without a matching instance the reading stays at its default, so "not found" differs from
      // a measured 0 %.
      if (achou) r = {true, std::min(100.0, soma)};
    }
  }
  (void)c->fechar_consulta(consulta);
  return r;
}

LeituraDeGpu ler_gpu_3d(std::uint32_t pid) {
  auto& c = cache_de_gpu();
  {
    std::lock_guard g(c.trava);
    if (c.cheio && c.pid == pid) {
      const auto idade_s =
          std::chrono::duration_cast<std::chrono::seconds>(so::relogio().monotonico() - c.quando).count();
      const bool jogo = c.leitura.ok && c.leitura.percentual >= LIMIAR_DE_GPU_3D_PCT;
      // A reading at game level serves for 300 seconds, any other or a failed one for 60. At 90
      // seconds old, the first is still returned and the second is measured again, so a game that
      // was still loading is noticed soon.
      if (idade_s < (jogo ? 300 : 60)) return c.leitura;
    }
    // Another caller's query is running: its pid's last reading, if any, rather than a second query.
    if (c.em_curso) return c.cheio && c.pid == pid ? c.leitura : LeituraDeGpu{};
    c.em_curso = true;
  }
  // Clears the flag on every way out, an exception included; left set, it would stop all later
  // measurements.
  struct Fim {
    CacheDeGpu& c;
    ~Fim() {
      std::lock_guard g(c.trava);
      c.em_curso = false;
    }
  } fim{c};
  // Runs without the lock, so other callers get their answer at once instead of waiting for the
  // second to pass.
  const LeituraDeGpu leitura = medir_gpu_3d_do_processo(pid);
  // Declared after `fim`, so it is destroyed first and releases the mutex before the destructor of
  // `Fim` locks it again. In the reverse order the thread would block on itself.
  std::lock_guard g(c.trava);
  c.cheio = true;
  c.quando = so::relogio().monotonico();
  // There is a single slot: a reading for another pid replaces this one.
  c.pid = pid;
  c.leitura = leitura;
  return leitura;
}

std::optional<JogoEmPrimeiroPlano> detectar_jogo_em_primeiro_plano() {
  so::Janelas* janelas = so::janelas();
  if (!janelas) return std::nullopt;
  const std::uint64_t janela = janelas->em_primeiro_plano();
  if (janela == 0 || !janelas->visivel(janela)) return std::nullopt;
  const std::uint32_t pid = janelas->pid_da_janela(janela);
  if (pid == 0) return std::nullopt;
  const auto retangulo = janelas->retangulo(janela);
  if (!retangulo) return std::nullopt;
  const auto monitor = janelas->monitor_da_janela(janela);
  if (!monitor) return std::nullopt;
  auto area = [](const so::Retangulo& r) {
    // Widened to 64 bits before subtracting, so extreme coordinates do not overflow; an inverted
    // rectangle gets area 0.
    const double l = std::max<std::int64_t>(0, static_cast<std::int64_t>(r.direita) - r.esquerda);
    const double a = std::max<std::int64_t>(0, static_cast<std::int64_t>(r.baixo) - r.topo);
    return l * a;
  };
  const double area_do_monitor = area(*monitor);
  // Keeps a zero area out of the division below.
  if (!(area_do_monitor > 0)) return std::nullopt;
  // A window larger than its monitor counts as full coverage. One of 1920x1080 on a 2560x1440
  // monitor covers 2073600 / 3686400 = 0.5625.
  if (std::min(1.0, area(*retangulo) / area_do_monitor) < COBERTURA_MINIMA) return std::nullopt;

  auto processos = so::informacao().processos();
  if (!processos) return std::nullopt;
  auto p = std::find_if(processos->begin(), processos->end(),
                        [&](const so::InformacaoDeProcesso& x) { return x.pid == pid; });
  // The process may have ended between the window query and this list.
  if (p == processos->end()) return std::nullopt;
  JogoEmPrimeiroPlano jogo;
  jogo.executavel = base::utf8_com_substituicao(p->nome);
  // An empty path leaves the field unset, and such a game is detected but not recorded in the
  // file.
  if (!p->caminho.empty()) jogo.caminho = p->caminho;
  jogo.pid = pid;
  jogo.inicio_unix = p->inicio_unix;
  const std::uint64_t agora = base::agora_unix();
  // A start time ahead of the clock counts as age 0 instead of wrapping to a huge one.
  const std::uint64_t idade = agora > p->inicio_unix ? agora - p->inicio_unix : 0;
  // These tests stand before the usage reading because that one may sleep for a second.
  if (motivo_de_nao_ser_jogo(jogo.executavel) || idade < IDADE_MINIMA_S) return std::nullopt;
  const LeituraDeGpu gpu = ler_gpu_3d(pid);
  if (!gpu.ok || gpu.percentual < LIMIAR_DE_GPU_3D_PCT) return std::nullopt;

  if (auto conhecido = buscar_nome_de_jogo_conhecido(jogo.executavel)) {
    jogo.nome = std::string(*conhecido);
    jogo.conhecido = true;
  } else {
    jogo.nome = nome_a_partir_do_executavel(jogo.executavel);
  }
  // Detection has a side effect: this call may read and write the file of games seen.
  if (jogo.caminho) registrar_jogo_visto(*jogo.caminho, jogo.nome);
  return jogo;
}

std::optional<JogoRodando> achar_jogo_rodando() {
  // The window in front has priority. The fallback takes the first process in list order with a
  // known name and asks nothing about its window, age or 3D use.
  if (auto j = detectar_jogo_em_primeiro_plano()) return JogoRodando{j->nome, j->pid};
  auto processos = so::informacao().processos();
  if (!processos) return std::nullopt;
  for (const auto& p : *processos)
    if (auto nome = buscar_nome_de_jogo_conhecido(base::utf8_com_substituicao(p.nome)))
      return JogoRodando{std::string(*nome), p.pid};
  return std::nullopt;
}

bool verificar_modo_jogo_ligado(const std::vector<mudancas::AppliedOptimization>& aplicadas,
                                const std::function<bool()>& ha_estado_do_governador) {
  // The function may be empty, and calling an empty one would throw; hence the test before the
  // call.
  if (ha_estado_do_governador && ha_estado_do_governador()) return true;
  return std::any_of(aplicadas.begin(), aplicadas.end(),
                     [](const mudancas::AppliedOptimization& a) { return a.optimization_id == "gamemode:energia"; });
}

std::optional<std::string> caminho_de_jogos_vistos() {
  const auto appdata = so::sistema().ambiente("APPDATA");
  // A relative value would place the file under the current folder, so it counts as no path at
  // all.
  if (!appdata || !base::e_absoluto_windows(*appdata)) return std::nullopt;
  return base::juntar_caminho(base::juntar_caminho(*appdata, base::NOME_DA_PASTA_DE_DADOS), "jogos_vistos.json");
}

Resultado<std::vector<JogoVisto>> ler_jogos_vistos(std::string_view caminho) {
  auto r = ler_arquivo(caminho);
  // Both kinds of failure reach the caller as text; a missing file is an empty list and a success.
  if (r.falha != TipoDeFalhaDaLeitura::Nenhuma) return falha(std::move(r.erro));
  return std::move(r.jogos);
}

std::string escrever_jogos_vistos(const std::vector<JogoVisto>& jogos) { return json::escrever_json_indentado(json::escrever(jogos)); }

void registrar_jogo_visto(std::string_view caminho_do_jogo, std::string_view nome) {
  auto& g = gravados();
  const std::uint64_t agora = base::agora_unix();
  const std::string caminho_jogo(caminho_do_jogo);
  {
    // Spares the file when this path was handled in the last hour. The lock ends with this block,
    // so two threads may both get through; the second then finds the first one's entry in the file
    // and does not count it again.
    std::lock_guard l(g.trava);
    for (const auto& x : g.lista)
      if (mesmo_caminho(x.caminho, caminho_jogo) && menos_de_uma_hora(agora, x.quando)) return;
  }
  std::lock_guard arquivo(g.trava_do_arquivo);
  const auto caminho = caminho_de_jogos_vistos();
  if (!caminho) return;
  LeituraDoArquivo lido = ler_arquivo(*caminho);
  // Returns before the path enters `g.lista`, so the next detection tries again.
  if (lido.falha == TipoDeFalhaDaLeitura::Leitura) return anotar_uma_vez(g, lido.erro);
  // After a successful move `lido.jogos` is empty, and the code below starts a new list with this
  // game.
  if (lido.falha == TipoDeFalhaDaLeitura::Conteudo && !por_de_lado(g, *caminho, lido.erro)) return;

  std::vector<JogoVisto>& jogos = lido.jogos;
  auto it = std::find_if(jogos.begin(), jogos.end(),
                         [&](const JogoVisto& j) { return base::iguais_sem_caixa_ascii(j.executavel, caminho_jogo); });
  bool gravar = true;
  if (it == jogos.end()) {
    jogos.push_back({std::string(nome), caminho_jogo, agora, agora, 1});
  } else if (menos_de_uma_hora(agora, it->ultima_vez)) {
    // The file remembers across restarts: a game last recorded under an hour ago is not counted as
    // another time played.
    gravar = false;
  } else {
    it->ultima_vez = agora;
    // Stops at the maximum instead of wrapping to 0.
    if (it->vezes < UINT32_MAX) ++it->vezes;
    it->nome = std::string(nome);
  }
  if (gravar) {
    // The file is rewritten whole, so one invalid text in any entry, not just the new one,
    // prevents the write.
    const bool unicode = std::all_of(jogos.begin(), jogos.end(), [](const JogoVisto& j) {
      return base::utf8_valido(j.executavel) && base::utf8_valido(j.nome);
    });
    if (!unicode) {
      anotar_uma_vez(g, "não consegui escrever jogos_vistos.json: um caminho não é texto Unicode válido");
    } else {
      if (base::salvar_estado(*caminho, escrever_jogos_vistos(jogos))) g.ultimo_erro.clear();
    }
  }
  // Reached even when the write was skipped or failed, so this path leaves the file alone for the
  // next hour.
  std::lock_guard l(g.trava);
  // The old entry goes first, so the list holds one per path and does not grow with each
  // detection.
  std::erase_if(g.lista, [&](const Gravado& x) { return mesmo_caminho(x.caminho, caminho_jogo); });
  g.lista.push_back({caminho_jogo, agora});
}

}  // namespace quelmo::jogos
