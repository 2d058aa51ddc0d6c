/*
 * Limits the upload of known background programs through Windows QoS policies, and the background
 * download of Windows Update through a registry value, while a game runs. A state file keeps the
 * switch and a record of what was applied, and that record is what lets a later run undo a hold.
 * Control starts in the polling loop or the switch, takes one process-wide lock, and goes into the
 * hold or the give-back. The hold writes its record before it touches Windows, and the give-back
 * clears the record only after everything was undone. The rest parses script replies, chooses
 * programs and builds JSON for the panel.
 */
#include "rede/banda_de_fundo.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "acesso/powershell.hpp"
#include "acesso/registro.hpp"
#include "base/textos.hpp"
#include "rede/intocaveis.hpp"
#include "rede/pings.hpp"
#include "scripts/banda_ps.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "scripts/trechos.hpp"

namespace quelmo::rede {
namespace {

using json::JsonOrdenado;

// Passed to the query scripts only; creating and removing policies goes through
// rodar_script_powershell, which gets no limit from here.
constexpr std::uint64_t LIMITE_DOS_SCRIPTS_S = 120;

// Every hold, give-back and switch, from its state read to its last write.
struct TravaDaBanda {
  // Not recursive: code that already holds it must call the _sem_trava functions, since
  // segurar_banda_de_fundo or devolver_banda_de_fundo would lock it again on the same thread.
  std::mutex m;
};

// The mutex belongs to the platform object, not to a static here. The exclusion rests on obter
// returning the same TravaDaBanda on every call.
std::mutex& trava_da_banda() {
  return so::plataforma().pertences.obter<TravaDaBanda>([] { return std::make_shared<TravaDaBanda>(); }).m;
}

// For texts of the program's own (table names, a parsed address): they hold no control character.
std::string literal(std::string_view texto) {
  // A text that cannot be quoted becomes the empty literal and the error is lost. Names that come
  // from Windows therefore go straight to aspas_powershell, as in devolver_sem_trava, where a
  // refusal is reported.
  auto q = acesso::aspas_powershell(texto);
  return q ? *q : std::string("''");
}

// A failed query counts as not elevated, so callers refuse early instead of failing halfway
// through a change.
bool elevado() {
  auto r = so::sistema().elevado();
  return r && *r;
}

// For queries whose reply converts straight to T; the policy list and the route pass their own
// reader to ler_consulta_do_windows instead.
template <class T>
Resultado<T> consultar_o_windows(std::string_view script, std::string_view assunto) {
  return ler_consulta_do_windows<T>(acesso::rodar_powershell(script, LIMITE_DOS_SCRIPTS_S), assunto);
}

Resultado<RotaPadrao> ler_rota(const json::Valor& v) {
  json::LeitorDeObjeto l(v, "struct Rota");
  RotaPadrao r;
  r.interface = l.campo<std::string>("interface");
  r.descricao = l.campo<std::string>("descricao");
  // False means segurar_sem_trava creates no program policy on this connection and limits only
  // Windows Update.
  r.pacer = l.campo<bool>("pacer");
  return l.concluir(std::move(r));
}

Resultado<PoliticaExistente> ler_politica(const json::Valor& v) {
  json::LeitorDeObjeto l(v, "struct PoliticaExistente");
  PoliticaExistente p;
  p.nome = l.campo<std::string>("nome");
  // Optional because a policy need not name a program. One without it can block a planned policy
  // only by having the same name, never by its program.
  p.app = l.campo<std::optional<std::string>>("app");
  return l.concluir(std::move(p));
}

// Removes repeated endings too: "a.exe.exe" becomes "a". Expects lower case, which
// nome_de_politica supplies.
std::string sem_exe_no_fim(std::string n) {
  while (n.size() >= 4 && n.ends_with(".exe")) n.resize(n.size() - 4);
  return n;
}

// Whether `caminho` lies inside `pasta`, by whole components, without regard to case.
bool dentro_da_pasta(std::string_view caminho, std::string_view pasta) {
  auto c = base::normalizar_caminho(caminho), p = base::normalizar_caminho(pasta);
  if (!c || !p || p->empty()) return false;
  const std::string cm = base::minusculas(*c), pm = base::minusculas(*p);
  // The closing backslash keeps sibling folders apart: "c:\games\foo\" is no prefix of
  // "c:\games\foobar\x.exe". The folder itself does not count as inside.
  const std::string base_da_pasta = pm.ends_with('\\') ? pm : pm + "\\";
  return cm.starts_with(base_da_pasta);
}

// Names must stay in lower case, because categoria_de_fundo compares them exactly with a
// lowercased process name.
constexpr std::pair<std::string_view, CategoriaDeFundo> PROGRAMAS_DE_FUNDO[] = {
    {"onedrive.exe", CategoriaDeFundo::Nuvem},          {"googledrivefs.exe", CategoriaDeFundo::Nuvem},
    {"dropbox.exe", CategoriaDeFundo::Nuvem},           {"megasync.exe", CategoriaDeFundo::Nuvem},
    {"icloudservices.exe", CategoriaDeFundo::Nuvem},    {"icloudreminders.exe", CategoriaDeFundo::Nuvem},
    {"qbittorrent.exe", CategoriaDeFundo::Torrent},     {"utorrent.exe", CategoriaDeFundo::Torrent},
    {"utweb.exe", CategoriaDeFundo::Torrent},           {"bittorrent.exe", CategoriaDeFundo::Torrent},
    {"transmission-qt.exe", CategoriaDeFundo::Torrent}, {"deluge.exe", CategoriaDeFundo::Torrent},
    {"epicgameslauncher.exe", CategoriaDeFundo::Lancador}, {"epicwebhelper.exe", CategoriaDeFundo::Lancador},
    {"battle.net.exe", CategoriaDeFundo::Lancador},     {"eadesktop.exe", CategoriaDeFundo::Lancador},
    {"eabackgroundservice.exe", CategoriaDeFundo::Lancador}, {"upc.exe", CategoriaDeFundo::Lancador},
    {"ubisoftconnect.exe", CategoriaDeFundo::Lancador}, {"steam.exe", CategoriaDeFundo::Steam},
    {"steamwebhelper.exe", CategoriaDeFundo::Steam},    {"chrome.exe", CategoriaDeFundo::Navegador},
    {"msedge.exe", CategoriaDeFundo::Navegador},        {"firefox.exe", CategoriaDeFundo::Navegador},
    {"opera.exe", CategoriaDeFundo::Navegador},         {"brave.exe", CategoriaDeFundo::Navegador},
};

// ---- Give-back and hold without the lock (the caller holds it) ----

Resultado<bool> devolver_sem_trava() {
  // The recorded names only decide whether a failure to look is worth reporting. With nothing on
  // record, a lack of rights or of QoS is passed over in silence; the removal itself goes by what
  // Windows lists.
  const EstadoDaBanda estado = ler_estado_da_banda();
  const std::vector<std::string> guardadas = estado.aplicado ? estado.aplicado->politicas : std::vector<std::string>{};
  std::vector<std::string> falhas;
  bool devolvido = false;
  // A lambda called on the spot, so that each early return leaves only the policy part and the
  // Windows Update value below is still restored.
  [&] {
    if (!elevado()) {
      if (!guardadas.empty()) falhas.emplace_back(TEXTO_SEM_ADMIN_DA_BANDA);
      return;
    }
    auto tem = windows_tem_qos();
    if (!tem) {
      if (!guardadas.empty()) falhas.push_back(tem.error());
      return;
    }
    if (!*tem) {
      // Policies on record and no way to look for them: the record stays for a later try.
      if (!guardadas.empty()) falhas.emplace_back("não consegui conferir as políticas de QoS");
      return;
    }
    auto lista = listar_politicas_de_qos();
    if (!lista) {
      if (!guardadas.empty()) falhas.push_back(lista.error());
      return;
    }
    for (const auto& p : *lista) {
      // Goes by the prefix rather than by the record, so policies left behind by a lost or
      // unreadable record are removed as well.
      if (!e_politica_da_banda(p.nome)) continue;
      auto nome = acesso::aspas_powershell(p.nome);
      if (!nome) {
        // The raw name may hold control characters, so it is escaped for the message; the loop
        // goes on to the remaining policies.
        falhas.push_back(base::escapar_controles(p.nome) + ": " + nome.error());
        continue;
      }
      auto r = acesso::rodar_script_powershell(trechos::preencher(scripts::REMOVER_POLITICA, {{"nome", *nome}}));
      if (r) devolvido = true;
      else falhas.push_back(p.nome + ": " + r.error());
    }
  }();
  // Present only when the hold planned to change the value, so a setting that was already low
  // enough is not written here.
  if (estado.aplicado && estado.aplicado->update_antes) {
    auto r = acesso::restaurar_valor_do_registro("HKLM", CHAVE_DO_UPDATE, VALOR_DO_UPDATE, *estado.aplicado->update_antes);
    if (r) devolvido = true;
    else falhas.push_back("limite do Windows Update: " + r.error());
  }
  // Any failure leaves the record whole for another attempt. If the second of two policies fails
  // to go, the record still names both, and the next call lists Windows again and finds only the
  // one that remains.
  if (!falhas.empty()) return falha(base::juntar(falhas, "; "));
  if (estado.aplicado) {
    // Only the applied part is dropped; the user's switch keeps its position.
    EstadoDaBanda limpo{estado.ligado, std::nullopt};
    if (auto g = gravar_estado_da_banda(limpo); !g) return std::unexpected(std::move(g.error()));
  }
  // True when at least one policy was removed or the Windows Update value was restored; false when
  // there was nothing to undo.
  return devolvido;
}

// Either rota is set or erro says why it is missing. The hold treats an unknown route as a caveat,
// not as a reason to stop.
struct DesfechoDaRota {
  std::optional<RotaPadrao> rota;
  std::string erro;
};

DesfechoDaRota conferir_rota() {
  // Only the canonical text of a parsed address reaches the script.
  const std::string destino = alvo_do_ping().texto();
  auto rota = ler_rota_padrao(acesso::rodar_powershell(
      trechos::preencher(scripts::ROTA_PADRAO, {{"destino", literal(destino)}}), LIMITE_DOS_SCRIPTS_S));
  if (!rota) return {std::nullopt, rota.error()};
  return {*rota, {}};
}

// Expects the lock to be held. Everything is read and planned first, then the plan is recorded,
// and only then is Windows changed; a failure during the changes runs the give-back before
// returning.
Resultado<ResultadoDaBanda> segurar_sem_trava(std::string_view jogo, std::uint32_t pid) {
  using T = ResultadoDaBanda::Tipo;
  ResultadoDaBanda r;
  EstadoDaBanda estado = ler_estado_da_banda();
  if (!estado.ligado) return ResultadoDaBanda{T::Desligado};
  // One hold at a time. A second one would read the limited Windows Update value as the original
  // and overwrite the record that holds the real one.
  if (estado.aplicado) return ResultadoDaBanda{T::JaAplicado};
  if (!exigir_admin_da_banda()) return ResultadoDaBanda{T::SemAdministrador};

  std::vector<so::InformacaoDeProcesso> processos;
  // If the processes cannot be listed the vector stays empty: no program is limited, but Windows
  // Update still can be.
  if (auto l = so::informacao().processos()) processos = std::move(*l);
  std::string caminho_do_jogo;
  for (const auto& p : processos)
    if (p.pid == pid) caminho_do_jogo = p.caminho;
  const IdentidadeDoJogo id = identidade_do_jogo(pid, caminho_do_jogo);
  const std::vector<std::string> candidatos = escolher_candidatos(processos, id, so::processos().pid_proprio());

  const DesfechoDaRota rota = conferir_rota();
  std::vector<PoliticaPlanejada> plano;
  // Only a route that was read and lacks the pacer skips the policies. An unread route goes on
  // with a caveat. Without candidates QoS is not queried at all, so a Windows without it can still
  // get the Windows Update limit.
  if (rota.rota && !rota.rota->pacer) {
    r.ressalva = "Sua internet sai por \"" + rota.rota->interface + "\" (" + rota.rota->descricao +
                 "), um túnel de VPN: o Windows não limita programa dentro dele. Só o limite do Windows Update vale.";
  } else if (!candidatos.empty()) {
    auto tem = windows_tem_qos();
    if (!tem) return std::unexpected(std::move(tem.error()));
    if (!*tem) {
      ResultadoDaBanda x{T::IndisponivelNesteWindows};
      x.motivo = "Este Windows não tem o módulo de políticas de QoS (NetQos).";
      return x;
    }
    auto existentes = listar_politicas_de_qos();
    if (!existentes) return std::unexpected(std::move(existentes.error()));
    if (!rota.rota)
      r.ressalva = "Não consegui conferir por onde sua internet sai (" + rota.erro + "); se for VPN, o limite não pega.";
    plano = escolher_politicas_a_criar(candidatos, *existentes);
  }

  auto atual = acesso::ler_valor_do_registro("HKLM", CHAVE_DO_UPDATE, VALOR_DO_UPDATE);
  if (!atual) return std::unexpected(std::move(atual.error()));
  const bool precisa = update_precisa_de_limite(*atual);
  // Leaves before the record is written, so a hold with nothing to do leaves no trace to give
  // back.
  if (plano.empty() && !precisa) {
    ResultadoDaBanda x{T::NadaALimitar};
    x.avisos = r.avisos;
    return x;
  }

  AplicadoDaBanda aplicado;
  aplicado.jogo = std::string(jogo);
  for (const auto& p : plano) aplicado.politicas.push_back(p.nome);
  if (precisa) aplicado.update_antes = *atual;
  // Written ahead of the changes: if the program dies between two policies, the next start finds
  // the planned names and the old Windows Update value. Recording afterwards would lose both.
  estado.aplicado = aplicado;
  if (auto g = gravar_estado_da_banda(estado); !g) return std::unexpected(std::move(g.error()));

  for (const auto& p : plano) {
    auto c = acesso::rodar_script_powershell(trechos::preencher(
        scripts::CRIAR_LIMITE,
        {{"nome", literal(p.nome)}, {"exe", literal(p.executavel)}, {"taxa", std::to_string(TAXA_DA_BANDA_BPS)}}));
    // One refused policy undoes the whole hold, including the policies already created, so no
    // half-applied limit stays in force. The reason returned is the refusal, not the outcome of
    // the give-back.
    if (!c) {
      (void)devolver_sem_trava();
      ResultadoDaBanda x{T::IndisponivelNesteWindows};
      x.motivo = "o Windows recusou criar a política para " + p.executavel + ": " + c.error();
      return x;
    }
    r.politicas.push_back(p.nome);
  }
  if (precisa) {
    if (auto w = limitar_update_em_segundo_plano(); !w) {
      (void)devolver_sem_trava();
      return falha("limite do Windows Update: " + w.error());
    }
    r.update_limitado = true;
    // The read-back only informs. A different value or a failed read is reported in confirmacao,
    // and the hold still counts as applied.
    auto lido = ler_limite_do_update();
    if (!lido) {
      r.confirmacao = ResultadoDaBanda::Confirmacao::NaoConsegui;
      r.erro_da_leitura = lido.error();
    } else if (*lido == LIMITE_DO_UPDATE_LIDO) {
      r.confirmacao = ResultadoDaBanda::Confirmacao::Confirmado;
    } else {
      r.confirmacao = ResultadoDaBanda::Confirmacao::Divergente;
      r.lido = *lido;
    }
  }
  r.tipo = T::Aplicado;
  return r;
}

}  // namespace

// ---- State file ----

Resultado<EstadoDaBanda> interpretar_estado_da_banda(std::string_view texto) {
  // Kept apart from the file access so that the text format can be read without a disk.
  return json::ler_texto<EstadoDaBanda>(texto);
}

std::string escrever_estado_da_banda(const EstadoDaBanda& e) { return json::escrever_json_indentado(json::escrever(e)); }

std::optional<std::string> caminho_do_estado_da_banda() {
  auto pasta = pasta_da_rede();
  if (!pasta) return std::nullopt;
  return base::juntar_caminho(*pasta, ARQUIVO_DA_BANDA);
}

// Without a network folder this returns the default state with posto_de_lado false. The flag is
// what tells an unreadable file from one that records no hold; ler_estado_da_banda drops it, so
// VigiaDaBanda::abertura calls this function directly.
LeituraDaBanda ler_leitura_da_banda() {
  LeituraDaBanda l;
  const auto caminho = caminho_do_estado_da_banda();
  if (!caminho) return l;
  auto lido = base::carregar_estado_como<EstadoDaBanda>(
      *caminho, [](std::string_view texto) { return interpretar_estado_da_banda(texto); }, como_ler_arquivo_da_rede());
  l.posto_de_lado = lido.leitura.ilegivel();
  if (lido.valor) l.estado = std::move(*lido.valor);
  return l;
}

EstadoDaBanda ler_estado_da_banda() { return ler_leitura_da_banda().estado; }

Resultado<void> gravar_estado_da_banda(const EstadoDaBanda& e) {
  const auto caminho = caminho_do_estado_da_banda();
  if (!caminho) return falha(std::string(SEM_PASTA_DA_REDE));
  // The folder may not exist before the first save, so it is created here.
  if (auto pasta = base::pasta_de(*caminho))
    if (auto r = so::arquivos().criar_pastas(*pasta); !r) return falha(acesso::texto_do_erro_do_so(r.error()));
  if (auto r = base::salvar_estado(*caminho, escrever_estado_da_banda(e)); !r)
    return falha("Não foi possível gravar o controle de banda: " + acesso::texto_do_erro_do_so(r.error()));
  return {};
}

// The error text is also what the panel shows as the impediment.
Resultado<void> exigir_admin_da_banda() {
  if (!elevado()) return falha(std::string(TEXTO_SEM_ADMIN_DA_BANDA));
  return {};
}

// ---- QoS and Delivery Optimization ----

std::string nome_de_politica(std::string_view prefixo, std::string_view programa) {
  const std::string n = sem_exe_no_fim(base::minusculas(programa));
  std::string r(prefixo);
  for (std::size_t i = 0; i < n.size();) {
    const unsigned char c = static_cast<unsigned char>(n[i]);
    if (c < 0x80) {
      const bool fica = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
      r.push_back(fica ? static_cast<char>(c) : '-');
      ++i;
      continue;
    }
    // One hyphen per character, whatever its length in UTF-8.
    std::size_t k = 1;
    while (i + k < n.size() && (static_cast<unsigned char>(n[i + k]) & 0xC0) == 0x80) ++k;
    r.push_back('-');
    i += k;
  }
  return r;
}

std::string nome_da_politica_de_banda(std::string_view programa) { return nome_de_politica(PREFIXO_DA_BANDA, programa); }

// This is the ownership test: the give-back deletes whatever passes it. If the prefix changes,
// policies created under the former one are no longer found.
bool e_politica_da_banda(std::string_view nome) {
  return base::minusculas(nome).starts_with(base::minusculas(PREFIXO_DA_BANDA));
}

std::vector<PoliticaPlanejada> escolher_politicas_a_criar(const std::vector<std::string>& executaveis,
                                                          const std::vector<PoliticaExistente>& existentes) {
  std::vector<PoliticaPlanejada> plano;
  for (const auto& exe : executaveis) {
    // A policy from elsewhere for the same program wins, and ours is not added. With
    // "OneDrive.exe" in such a policy, "onedrive.exe" is left out of the plan.
    const bool governado = std::any_of(existentes.begin(), existentes.end(), [&](const PoliticaExistente& p) {
      return !e_politica_da_banda(p.nome) && p.app && base::iguais_sem_caixa_ascii(*p.app, exe);
    });
    if (governado) continue;
    std::string nome = nome_da_politica_de_banda(exe);
    // Names are compared without case, against policies of any origin. One of ours left from
    // before is neither created again nor recorded, yet the give-back still removes it by its
    // prefix.
    const bool existe = std::any_of(existentes.begin(), existentes.end(),
                                    [&](const PoliticaExistente& p) { return base::iguais_sem_caixa_ascii(p.nome, nome); });
    if (existe) continue;
    plano.push_back({std::move(nome), exe});
  }
  return plano;
}

// Tells four failures apart: the command did not run, it ran and failed, it printed nothing, or it
// printed something other than JSON. For a failed run the message comes from the error output,
// then the standard output, then a fixed sentence.
Resultado<json::Json> ler_resposta_do_windows(const Resultado<acesso::SaidaDoComando>& saida, std::string_view assunto) {
  const std::string inicio = "Não consegui ler " + std::string(assunto) + ": ";
  if (!saida) return falha(inicio + saida.error());
  if (!saida->sucesso) {
    std::string t(base::aparar_ascii(saida->saida_de_erro));
    if (t.empty()) t = std::string(base::aparar_ascii(saida->saida_padrao));
    if (t.empty()) t = "o Windows recusou a consulta";
    return falha(inicio + acesso::resumir_comando(t));
  }
  const std::string_view t = base::aparar_ascii(saida->saida_padrao);
  if (t.empty()) return falha(inicio + "a consulta não devolveu resposta");
  auto j = json::analisar(t);
  if (!j) return falha(inicio + "a resposta veio num formato inesperado (" + j.error() + ")");
  return j;
}

Resultado<bool> windows_tem_qos() { return consultar_o_windows<bool>(scripts::TEM_QOS, "se o Windows tem políticas de QoS"); }

Resultado<std::vector<PoliticaExistente>> ler_politicas_de_qos(const Resultado<acesso::SaidaDoComando>& saida) {
  return ler_consulta_do_windows<std::vector<PoliticaExistente>>(
      saida, "as políticas de QoS", [](const json::Valor& lista) -> Resultado<std::vector<PoliticaExistente>> {
        // A lone object is refused, so the listing script has to print an array even for a single
        // policy.
        if (!lista.e_array()) return lista.erro_tipo("a sequence");
        std::vector<PoliticaExistente> ps;
        for (std::size_t i = 0; i < lista.tamanho(); ++i) {
          auto p = ler_politica(lista.elemento(i));
          // One malformed entry fails the whole list; planning on a partial list could overlook a
          // policy that already governs a program.
          if (!p) return std::unexpected(std::move(p.error()));
          ps.push_back(std::move(*p));
        }
        return ps;
      });
}

Resultado<std::vector<PoliticaExistente>> listar_politicas_de_qos() {
  return ler_politicas_de_qos(acesso::rodar_powershell(scripts::LISTAR_QOS, LIMITE_DOS_SCRIPTS_S));
}

Resultado<RotaPadrao> ler_rota_padrao(const Resultado<acesso::SaidaDoComando>& saida) {
  return ler_consulta_do_windows<RotaPadrao>(saida, "a rota padrão", [](const json::Valor& v) { return ler_rota(v); });
}

Resultado<std::uint64_t> ler_limite_do_update() {
  return consultar_o_windows<std::uint64_t>(scripts::LIMITE_DO_UPDATE, "o limite do Windows Update");
}

Resultado<void> limitar_update_em_segundo_plano() {
  auto r = acesso::gravar_dword_no_registro("HKLM", CHAVE_DO_UPDATE, VALOR_DO_UPDATE, LIMITE_DO_UPDATE_KBPS);
  if (!r) return std::unexpected(std::move(r.error()));
  return {};
}

// ---- Selection ----

std::optional<CategoriaDeFundo> categoria_de_fundo(std::string_view nome_minusculo) {
  for (const auto& [n, c] : PROGRAMAS_DE_FUNDO)
    if (n == nome_minusculo) return c;
  return std::nullopt;
}

// Without a path only the pid identifies the game; the folder, file and prefix tests are then
// skipped in escolher_candidatos.
IdentidadeDoJogo identidade_do_jogo(std::uint32_t pid, std::string_view caminho) {
  IdentidadeDoJogo id;
  id.pid = pid;
  if (caminho.empty()) return id;
  id.pasta = base::pasta_de(caminho);
  id.arquivo = base::minusculas(base::nome_de(caminho));
  std::string radical = base::minusculas(base::radical_de(*id.arquivo));
  // Keeps the stem up to the first hyphen, dot or underscore: "Foo-Win64.exe" gives "foo". With no
  // separator the whole stem stays.
  radical = radical.substr(0, radical.find_first_of("-._"));
  // A prefix of one or two letters would match, and so protect, unrelated programs.
  if (radical.size() >= 3) id.prefixo = std::move(radical);
  return id;
}

std::vector<std::string> escolher_candidatos(const std::vector<so::InformacaoDeProcesso>& processos,
                                             const IdentidadeDoJogo& jogo, std::uint32_t pid_proprio) {
  std::vector<std::string> candidatos, protegidos;
  auto junta = [](std::vector<std::string>& v, const std::string& n) {
    if (std::find(v.begin(), v.end(), n) == v.end()) v.push_back(n);
  };
  for (const auto& p : processos) {
    const std::string nome = base::minusculas(p.nome);
    const auto categoria = categoria_de_fundo(nome);
    if (!categoria) continue;
    // Protected are the game's process and file name, whatever runs from its folder, this program,
    // names that share the game's prefix, and the untouchable list. Folder comparison needs both
    // paths, so a process with an unknown path is not protected by it.
    const bool protegido = p.pid == jogo.pid || (jogo.arquivo && nome == *jogo.arquivo) ||
                           (jogo.pasta && !p.caminho.empty() && dentro_da_pasta(p.caminho, *jogo.pasta)) ||
                           p.pid == pid_proprio || (jogo.prefixo && nome.starts_with(*jogo.prefixo)) ||
                           e_programa_intocavel(nome);
    if (protegido) junta(protegidos, nome);
    else if (*categoria <= CategoriaDeFundo::Lancador) junta(candidatos, nome);
  }
  // Policies apply by executable name, not by process, so a single protected instance clears the
  // name for all. It is done after the loop because the protected instance may come later in the
  // list than the one already chosen.
  std::erase_if(candidatos, [&](const std::string& n) {
    return std::find(protegidos.begin(), protegidos.end(), n) != protegidos.end();
  });
  return candidatos;
}

// A missing value, zero, or anything above the limit calls for ours. A lower nonzero value is
// already stricter and is kept, and a value that is not a DWORD is left alone.
bool update_precisa_de_limite(const mudancas::PreviousValue& atual) {
  using K = mudancas::TipoDeValorAnterior;
  if (atual.kind == K::Absent || atual.kind == K::AbsentKey) return true;
  if (atual.kind == K::Dword) return atual.dword == 0 || atual.dword > LIMITE_DO_UPDATE_KBPS;
  return false;
}

// Outcomes without data become plain strings, and those with data become an object with one key: a
// read-back of 300 that does not match gives {"Divergente": 300}.
json::JsonOrdenado resultado_da_banda_para_json(const ResultadoDaBanda& r) {
  using T = ResultadoDaBanda::Tipo;
  using C = ResultadoDaBanda::Confirmacao;
  JsonOrdenado j = JsonOrdenado::object();
  switch (r.tipo) {
    case T::Aplicado: {
      j["tipo"] = "Aplicado";
      j["politicas"] = r.politicas;
      j["update_limitado"] = r.update_limitado;
      switch (r.confirmacao) {
        case C::Confirmado: j["update_confirmado"] = "Confirmado"; break;
        case C::Divergente: j["update_confirmado"] = JsonOrdenado{{"Divergente", r.lido}}; break;
        case C::NaoConsegui: j["update_confirmado"] = JsonOrdenado{{"NaoConsegui", r.erro_da_leitura}}; break;
        case C::NaoSeAplica: j["update_confirmado"] = "NaoSeAplica"; break;
      }
      j["avisos"] = r.avisos;
      j["ressalva"] = r.ressalva ? JsonOrdenado(*r.ressalva) : JsonOrdenado(nullptr);
      break;
    }
    case T::NadaALimitar:
      j["tipo"] = "NadaALimitar";
      j["avisos"] = r.avisos;
      break;
    case T::SemAdministrador: j["tipo"] = "SemAdministrador"; break;
    case T::IndisponivelNesteWindows:
      j["tipo"] = "IndisponivelNesteWindows";
      j["motivo"] = r.motivo;
      break;
    case T::Desligado: j["tipo"] = "Desligado"; break;
    case T::JaAplicado: j["tipo"] = "JaAplicado"; break;
  }
  return j;
}

Resultado<ResultadoDaBanda> segurar_banda_de_fundo(std::string_view jogo, std::uint32_t pid) {
  std::lock_guard g(trava_da_banda());
  return segurar_sem_trava(jogo, pid);
}

Resultado<bool> devolver_banda_de_fundo() {
  std::lock_guard g(trava_da_banda());
  return devolver_sem_trava();
}

// ---- Switch and panel ----

Resultado<ResultadoDaBanda> definir_banda_de_fundo(bool ligar) {
  using T = ResultadoDaBanda::Tipo;
  // Only switching on needs administrator rights up front. Switching off always saves the choice,
  // even if the give-back then fails.
  if (ligar && !exigir_admin_da_banda()) return ResultadoDaBanda{T::SemAdministrador};
  std::lock_guard g(trava_da_banda());
  EstadoDaBanda estado = ler_estado_da_banda();
  estado.ligado = ligar;
  // Saved before acting. The state was read whole, so the record of a hold in force survives the
  // change and the give-back below can still use it.
  if (auto s = gravar_estado_da_banda(estado); !s) return std::unexpected(std::move(s.error()));
  if (ligar) {
    const auto jogo = jogo_da_rede_agora();
    // With no game running the switch just stays on, and the polling loop applies the hold when a
    // game appears.
    if (!jogo) return ResultadoDaBanda{T::NadaALimitar};
    return segurar_sem_trava(jogo->nome, jogo->pid);
  }
  auto r = devolver_sem_trava();
  if (!r) return std::unexpected(std::move(r.error()));
  return ResultadoDaBanda{T::Desligado};
}

// Built from the state file without asking Windows, so the policies shown are the recorded ones.
json::JsonOrdenado painel_da_banda() {
  const EstadoDaBanda e = ler_estado_da_banda();
  JsonOrdenado j = JsonOrdenado::object();
  j["ligado"] = e.ligado;
  j["agindo_em"] = e.aplicado ? JsonOrdenado(e.aplicado->jogo) : JsonOrdenado(nullptr);
  j["politicas"] = e.aplicado ? JsonOrdenado(e.aplicado->politicas) : JsonOrdenado::array();
  j["update_limitado"] = e.aplicado && e.aplicado->update_antes.has_value();
  auto admin = exigir_admin_da_banda();
  j["impedimento"] = admin ? JsonOrdenado(nullptr) : JsonOrdenado(admin.error());
  j["o_que_faz"] =
      "Com o jogo aberto, OneDrive, Google Drive, Dropbox, torrents e lançadores (Epic, Battle.net, EA, Ubisoft) enviam "
      "no máximo 2 Mb/s, e o Windows Update baixa em segundo plano a até 2 Mb/s. Envio saturado é o que mais faz o "
      "ping pular em casa. O Windows não limita o DOWNLOAD de outros programas: quem estiver baixando muito aparece "
      "no aviso. Voz, transmissão, navegador, a Steam e o jogo não são tocados. Tudo volta quando o jogo fecha.";
  return j;
}

// Also true when the switch is off but a record remains, as after a failed give-back.
bool banda_de_fundo_em_uso() {
  const EstadoDaBanda e = ler_estado_da_banda();
  return e.ligado || e.aplicado.has_value();
}

// ---- Play-time task ----

std::optional<VigiaDaBanda::Linha> VigiaDaBanda::abertura(const std::optional<JogoDaRede>& jogo) {
  // A game already running at startup keeps any hold left from before; the give-back then waits
  // until the game closes.
  if (jogo) return std::nullopt;
  const LeituraDaBanda l = ler_leitura_da_banda();
  // An unreadable record may have named policies: the give-back looks for every one of them anyway.
  if (!l.estado.aplicado && !l.estado.ligado && !l.posto_de_lado) return std::nullopt;
  auto r = devolver_banda_de_fundo();
  if (!r) return Linha{true, "banda de fundo, na abertura: " + r.error()};
  if (*r) return Linha{false, "banda de fundo, na abertura: devolvida"};
  return std::nullopt;
}

std::optional<VigiaDaBanda::Linha> VigiaDaBanda::rodada(const std::optional<JogoDaRede>& jogo, bool seguro) {
  if (!jogo) {
    ++sem_jogo_;
    // Needs two rounds in a row without a game, so a single missed detection does not lift the
    // limits. The count returns to zero as soon as a game is seen.
    if (!seguindo_ || sem_jogo_ < 2) return std::nullopt;
    seguindo_ = false;
    if (!ler_estado_da_banda().aplicado) return std::nullopt;
    auto r = devolver_banda_de_fundo();
    if (!r) return Linha{false, "Banda de fundo: não consegui devolver (" + r.error() + "). Tento de novo."};
    return Linha{false, "Banda de fundo: os programas voltaram a enviar sem limite."};
  }
  sem_jogo_ = 0;
  // Each game process gets one attempt. The pid is noted before safe mode and the switch are
  // checked, so the rounds that follow for the same pid do nothing.
  if (seguindo_ && jogo->pid == pid_) return std::nullopt;
  seguindo_ = true;
  pid_ = jogo->pid;
  if (seguro) return std::nullopt;
  const EstadoDaBanda e = ler_estado_da_banda();
  // A hold still in force from an earlier process is left as it is, under the name of the game
  // that started it.
  if (!e.ligado || e.aplicado) return std::nullopt;
  auto r = segurar_banda_de_fundo(jogo->nome, jogo->pid);
  if (!r) return Linha{false, "Banda de fundo: " + r.error()};
  using T = ResultadoDaBanda::Tipo;
  if (r->tipo == T::Aplicado)
    return Linha{false, fmt::format("Banda de fundo segurada para {}: {} programa(s){}{}", jogo->nome, r->politicas.size(),
                                    r->update_limitado ? " e o Windows Update" : "",
                                    r->ressalva ? ". " + *r->ressalva : "")};
  if (r->tipo == T::IndisponivelNesteWindows) return Linha{false, "Banda de fundo indisponível neste Windows: " + r->motivo};
  // The remaining outcomes (switched off, already applied, nothing to limit, no administrator
  // rights) write no log line.
  return std::nullopt;
}

// Never returns, so it needs a thread of its own. It handles leftovers of an earlier run once,
// then checks for a game every 4 seconds; closing a game is thus noticed on the second empty
// round.
void vigiar_banda_de_fundo(const std::function<bool()>& modo_seguro) {
  VigiaDaBanda vigia;
  auto anotar = [](const std::optional<VigiaDaBanda::Linha>& l) {
    // The text can carry game titles and error messages, so control characters are escaped before
    // they reach the log.
    if (l) base::anotar_no_log(l->aviso ? base::NivelDoLog::Warn : base::NivelDoLog::Info, base::escapar_controles(l->texto));
  };
  anotar(vigia.abertura(jogo_da_rede_agora()));
  while (true) {
    so::relogio().dormir(std::chrono::seconds(4));
    // An empty modo_seguro counts as safe mode off; calling an empty std::function would throw.
    anotar(vigia.rodada(jogo_da_rede_agora(), modo_seguro && modo_seguro()));
  }
}

}  // namespace quelmo::rede
