/*
 * Changes two keys of fivem.cfg on request, the field of view and the game's own FPS counter, and
 * gives their earlier values back. A request is first saved as a pending note in the data folder;
 * a pass that finds FiveM closed then edits the file and clears the mark. Before the edit, the
 * key's earlier value goes into the same note, and a later give-back reads it from there. The
 * functions that request, apply or give back hold one lock throughout, and the helpers ending in
 * com_trava expect it to be held.
 */
#include "jogos/fivem.hpp"
#include "jogos/aparar.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "acesso/programas.hpp"
#include "base/json.hpp"
#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"

namespace quelmo::jogos {

using namespace std::chrono_literals;

namespace {

constexpr std::string_view TEXTO_FOV_VOLTA = "FOV do FiveM volta ao de antes quando o FiveM fechar.";
constexpr std::string_view TEXTO_FOV_VOLTOU = "FOV do FiveM voltou ao de antes.";

// Over the run's notes of the game's field of view and counter, read, changed and written as one.
struct TravaDoFivem {
  std::mutex m;
};

// std::mutex is not recursive: code that holds it calls the com_trava helpers, since calling
// pedir_fov_fivem or another function that locks would block the thread on itself.
std::mutex& trava_do_fivem() {
  return so::plataforma().pertences.obter<TravaDoFivem>([] { return std::make_shared<TravaDoFivem>(); }).m;
}

// With APPDATA unset, the paths of fivem.cfg and of both notes become relative to the current
// folder.
std::string base_do_appdata() { return so::sistema().ambiente("APPDATA").value_or("."); }

std::string na_pasta_de_dados(std::string_view nome) {
  return base::juntar_caminho(base::juntar_caminho(base_do_appdata(), base::NOME_DA_PASTA_DE_DADOS), nome);
}

// fivem.cfg is a console script: a value with a quote or a line break would end the line and start a
// command of its own.
bool valor_seguro(std::string_view v) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    // Compared as unsigned: where char is signed, a UTF-8 byte such as 0xC3 would be negative,
    // fall below 0x20 and get accented values refused.
    const auto c = static_cast<unsigned char>(v[i]);
    if (c == '"' || c < 0x20 || c == 0x7f) return false;
    if (c == 0xc2 && i + 1 < v.size() && static_cast<unsigned char>(v[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(v[i + 1]) <= 0x9f)
      return false;  // U+0080..U+009F
  }
  return true;
}

// ---- the notes ----

// What a recorded value may be: none when it would add console commands.
ValorDeAntes valor_de_antes(const std::optional<std::string>& antes, const std::optional<bool>& ausente) {
  // A kept value wins over the absent mark, so the two are never set together.
  ValorDeAntes v;
  if (antes && valor_seguro(*antes)) v.antes = antes;
  v.ausente = ausente.value_or(false) && !v.antes;
  return v;
}

// A note that does not read is set aside: it may hold the player's own value to give back.
template <class N>
N ler_nota(const std::string& caminho) {
  return base::carregar_estado_como<N>(caminho, [](std::string_view texto) { return json::ler_texto<N>(texto); })
      .valor.value_or(N{});
}

// The note is saved before fivem.cfg is touched: a failed save leaves both as they were, and says so.
template <class N>
Resultado<void> gravar_nota(const std::string& caminho, const N& nota, std::string_view pedido) {
  if (auto r = base::salvar_estado(caminho, json::escrever_json_indentado(json::escrever(nota))); !r) {
    std::string motivo = base::descricao_do_erro_do_so(r.error());
    // The sentence below puts its own full stop after the reason.
    if (motivo.ends_with('.')) motivo.pop_back();
    return falha(fmt::format("Não consegui gravar o pedido {} em {}: {}. Nada mudou: o fivem.cfg continua como estava.",
                             pedido, base::nome_de(caminho), motivo));
  }
  return {};
}

// ---- fivem.cfg ----

std::vector<std::string_view> dividir(std::string_view texto, std::string_view sep) {
  // Empty parts are kept, so juntar with the same separator rebuilds the text exactly: "a\nb\n"
  // gives "a", "b" and "". At least one part comes back even for empty text, which
  // definir_chave_no_cfg needs for its call to back(). The parts are views into texto and must not
  // outlive it.
  std::vector<std::string_view> partes;
  while (true) {
    const auto p = texto.find(sep);
    partes.push_back(texto.substr(0, p));
    if (p == std::string_view::npos) break;
    texto.remove_prefix(p + sep.size());
  }
  return partes;
}

std::string juntar(const std::vector<std::string_view>& partes, std::string_view sep) {
  std::string r;
  for (std::size_t i = 0; i < partes.size(); ++i) {
    if (i) r += sep;
    r += partes[i];
  }
  return r;
}

// Text without a CRLF, empty text included, is handled with LF.
std::string_view separador_de(std::string_view texto) {
  return texto.find("\r\n") != std::string_view::npos ? std::string_view("\r\n") : std::string_view("\n");
}

// Turns the file's value into a menu position: " +12 " reads as 12 when FOV_MAXIMO allows it,
// while "-1", "1.5" and an empty value give none.
std::optional<std::uint32_t> posicao_do_texto(std::string_view v) {
  v = aparar(v);
  if (v.starts_with('+')) v.remove_prefix(1);
  // Nine digits at most keep n below 1,000,000,000, so the 32-bit arithmetic cannot overflow.
  if (v.empty() || v.size() > 9) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : v) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (n > FOV_MAXIMO) return std::nullopt;
  return n;
}

// The key's value as the program may record it: the key with no value, or with one it must not write
// back, is recorded as absent or as nothing.
ValorDeAntes valor_atual(std::string_view texto, std::string_view chave) {
  ValorDeAntes a;
  const auto v = ler_chave_do_cfg(texto, chave);
  if (!v)
    a.ausente = true;
  else if (valor_seguro(*v))
    a.antes = *v;
  return a;
}

// Writes the recorded value back, or removes the line when the key was absent. With neither
// recorded, the text returns unchanged.
std::string devolver_chave(std::string_view texto, std::string_view chave, const ValorDeAntes& antes) {
  if (antes.antes) return definir_chave_no_cfg(texto, chave, *antes.antes);
  if (antes.ausente) return remover_chave_do_cfg(texto, chave);
  return std::string(texto);
}

// ---- carrying requests out, with the lock held ----

void aplicar_fov_com_trava() {
  // One attempt at the pending request. With FiveM open it returns at once and the note stays
  // pending for a later call.
  EstadoDoFov nota = ler_fov_fivem();
  if (!nota.pendente || fivem_esta_aberto()) return;
  const std::string caminho = caminho_do_fivem_cfg();
  auto lido = so::arquivos().ler(caminho);
  if (!lido) {
    // The request is dropped but what was recorded stays: the file may only be away for a moment.
    nota.pendente = false;
    (void)gravar_fov_fivem(nota);
    return;
  }
  const std::string& texto = *lido;
  std::string novo;
  if (nota.pedido) {
    // Recorded only while the note holds nothing. After a request for 5, a second one for 8 would
    // otherwise record the program's own 5 as the value to give back.
    if (!nota.antes.gravado()) {
      nota.antes = valor_atual(texto, CHAVE_DO_FOV);
      // The value to give back is on disk before the file changes: a kill in between cannot lose it.
      if (nota.antes.gravado() && !gravar_fov_fivem(nota)) return;
    }
    novo = definir_chave_no_cfg(texto, CHAVE_DO_FOV, std::to_string(*nota.pedido));
  } else {
    novo = devolver_chave(texto, CHAVE_DO_FOV, nota.antes);
    // Emptied in memory only: the save at the end puts this on disk after the file is written, so
    // a failed write does not lose the recorded value.
    nota.antes = {};
  }
  // When the file already says what is wanted, it is neither written nor logged, and the request
  // is still closed below.
  if (novo != texto) {
    if (!gravar_fivem_cfg(caminho, novo)) {
      base::anotar_no_log(base::NivelDoLog::Warn, "FOV do FiveM: não consegui gravar o fivem.cfg");
      // The note on disk still says pending, so a later pass repeats the work.
      return;
    }
    base::anotar_no_log(base::NivelDoLog::Info, nota.pedido ? fmt::format("FOV do FiveM: {} no fivem.cfg", *nota.pedido)
                                                            : std::string("FOV do FiveM: devolvido ao de antes"));
  }
  // Cleared last: if the program stops before this save, the next pass runs again and, on an
  // unchanged file, arrives at the same text.
  nota.pendente = false;
  (void)gravar_fov_fivem(nota);
}

void aplicar_contador_com_trava() {
  // Follows the order of the FOV pass: record the earlier value, edit the file, clear the mark.
  EstadoDoContador nota = ler_contador_fivem();
  if (!nota.pendente || fivem_esta_aberto()) return;
  const std::string caminho = caminho_do_fivem_cfg();
  auto lido = so::arquivos().ler(caminho);
  // An unreadable file keeps the wish pending: clearing it would answer "applied" while the game
  // still shows its own counter. The next pass tries again.
  if (!lido) return;
  const std::string& texto = *lido;
  std::string novo;
  if (nota.ligado) {
    if (!nota.antes.gravado()) {
      nota.antes = valor_atual(texto, CHAVE_DO_CONTADOR);
      // If the earlier value cannot be saved, the pass stops with the file untouched and the wish
      // still pending.
      if (nota.antes.gravado() && !gravar_contador_fivem(nota)) return;
    }
    // The wish being on turns the game's own counter off, hence "false".
    novo = definir_chave_no_cfg(texto, CHAVE_DO_CONTADOR, "false");
  } else {
    novo = devolver_chave(texto, CHAVE_DO_CONTADOR, nota.antes);
    nota.antes = {};
  }
  if (novo != texto) {
    if (!gravar_fivem_cfg(caminho, novo)) {
      base::anotar_no_log(base::NivelDoLog::Warn, "contador do FiveM: não consegui gravar o fivem.cfg");
      return;
    }
    base::anotar_no_log(base::NivelDoLog::Info,
                        fmt::format("contador do FiveM: cl_drawFPS {} no fivem.cfg",
                                    nota.ligado ? "desligado (vale o do QUELMO)" : "devolvido"));
  }
  nota.pendente = false;
  (void)gravar_contador_fivem(nota);
}

// atual is read from fivem.cfg and the request from the note, so the two can differ while a
// request waits. atual is set only when the file, the key and its number can all be read.
SituacaoDoFovFivem situacao_com(const EstadoDoFov& nota) {
  SituacaoDoFovFivem s;
  if (auto texto = so::arquivos().ler(caminho_do_fivem_cfg()))
    if (auto v = ler_chave_do_cfg(*texto, CHAVE_DO_FOV)) s.atual = posicao_do_texto(*v);
  s.pedido = nota.pedido;
  s.pendente = nota.pendente;
  s.fivem_aberto = fivem_esta_aberto();
  s.alterado = nota.antes.gravado();
  return s;
}

}  // namespace

// ---- paths ----

std::string caminho_do_fivem_cfg() {
  return base::juntar_caminho(base::juntar_caminho(base_do_appdata(), "CitizenFX"), "fivem.cfg");
}
std::string caminho_do_fov_fivem() { return na_pasta_de_dados("fov-fivem.json"); }
std::string caminho_do_contador_fivem() { return na_pasta_de_dados("contador-fivem.json"); }

// ---- notes ----

EstadoDoFov ler_fov_fivem() {
  const auto n = ler_nota<NotaDoFov>(caminho_do_fov_fivem());
  // A position the game's menu cannot show is no request.
  const auto pedido = n.pedido && *n.pedido <= FOV_MAXIMO ? n.pedido : std::nullopt;
  return {pedido, valor_de_antes(n.antes, n.antes_ausente), n.pendente.value_or(false)};
}

// A field missing from the note reads as off or as not pending, so an empty note asks for nothing.
EstadoDoContador ler_contador_fivem() {
  const auto n = ler_nota<NotaDoContador>(caminho_do_contador_fivem());
  return {n.ligado.value_or(false), valor_de_antes(n.antes, n.antes_ausente), n.pendente.value_or(false)};
}

Resultado<void> gravar_fov_fivem(const EstadoDoFov& e) {
  // The absent mark is saved only when there is no value, the same rule valor_de_antes applies on
  // reading.
  return gravar_nota(caminho_do_fov_fivem(), NotaDoFov{e.pedido, e.antes.antes, e.pendente, e.antes.ausente && !e.antes.antes},
                     "do FOV do FiveM");
}

Resultado<void> gravar_contador_fivem(const EstadoDoContador& e) {
  return gravar_nota(caminho_do_contador_fivem(),
                     NotaDoContador{e.ligado, e.antes.antes, e.pendente, e.antes.ausente && !e.antes.antes},
                     "do contador de FPS do FiveM");
}

// ---- requests ----

SituacaoDoFovFivem situacao_do_fov_fivem() { return situacao_com(ler_fov_fivem()); }

// No position asks for the earlier value back. The note is saved before the attempt, so with FiveM
// open the call still succeeds and reports the request as pending.
Resultado<SituacaoDoFovFivem> pedir_fov_fivem(std::optional<std::uint8_t> posicao) {
  if (posicao && *posicao > FOV_MAXIMO)
    return falha(fmt::format("O FOV vai de 0 a {}, como no menu do jogo.", FOV_MAXIMO));
  std::lock_guard g(trava_do_fivem());
  EstadoDoFov nota = ler_fov_fivem();
  // With nothing recorded there is nothing to give back: a request still waiting is cancelled and
  // fivem.cfg is left alone.
  if (!posicao && !nota.antes.gravado()) {
    nota.pedido = std::nullopt;
    nota.pendente = false;
    if (auto r = gravar_fov_fivem(nota); !r) return falha(std::move(r.error()));
    return situacao_com(nota);
  }
  nota.pedido = posicao;
  nota.pendente = true;
  if (auto r = gravar_fov_fivem(nota); !r) return falha(std::move(r.error()));
  aplicar_fov_com_trava();
  // Read again from disk, because the pass may have applied the request, dropped it or left it
  // waiting.
  return situacao_do_fov_fivem();
}

// Turning it off takes the same pending route; with no earlier value recorded, the pass leaves the
// text alone and just clears the mark.
Resultado<EstadoDoContador> pedir_contador_fivem(bool ligado) {
  std::lock_guard g(trava_do_fivem());
  EstadoDoContador nota = ler_contador_fivem();
  nota.ligado = ligado;
  nota.pendente = true;
  if (auto r = gravar_contador_fivem(nota); !r) return falha(std::move(r.error()));
  aplicar_contador_com_trava();
  return ler_contador_fivem();
}

void aplicar_fov_pendente() {
  std::lock_guard g(trava_do_fivem());
  aplicar_fov_com_trava();
}

void aplicar_contador_pendente() {
  std::lock_guard g(trava_do_fivem());
  aplicar_contador_com_trava();
}

void aplicar_pendencias_do_fivem() {
  std::lock_guard g(trava_do_fivem());
  // Each pass reads fivem.cfg anew, so the FOV pass builds on what the counter pass has just
  // written.
  aplicar_contador_com_trava();
  aplicar_fov_com_trava();
}

void aplicar_pendencias_do_fivem_ao_sair() {
  // Checks once a second, for about a minute at most, and stops early when nothing is pending or
  // FiveM has closed. The lock is not held meanwhile, so requests can still come in. If the game
  // outlasts the wait, the final pass changes nothing and the notes stay pending on disk.
  for (int i = 0; i < 60; ++i) {
    const bool pendente = ler_contador_fivem().pendente || ler_fov_fivem().pendente;
    if (!pendente || !fivem_esta_aberto()) break;
    so::relogio().dormir(1s);
  }
  aplicar_pendencias_do_fivem();
}

// Undoes both keys, FOV first, and returns the sentences to show joined by spaces. A FOV note that
// cannot be saved ends the call before the counter is looked at.
Resultado<std::optional<std::string>> devolver_fov_do_fivem() {
  std::lock_guard g(trava_do_fivem());
  std::vector<std::string> feito;

  EstadoDoFov fov = ler_fov_fivem();
  if (fov.antes.gravado()) {
    // Pending with no position is how the note asks for a give-back.
    fov.pedido = std::nullopt;
    fov.pendente = true;
    if (auto r = gravar_fov_fivem(fov); !r) return falha(std::move(r.error()));
    aplicar_fov_com_trava();
    feito.emplace_back(ler_fov_fivem().pendente ? TEXTO_FOV_VOLTA : TEXTO_FOV_VOLTOU);
  } else if (fov.pendente) {
    // A request still waiting for the game to close would change the file after everything was undone.
    fov.pedido = std::nullopt;
    fov.pendente = false;
    if (auto r = gravar_fov_fivem(fov); !r) return falha(std::move(r.error()));
    feito.emplace_back("FOV do FiveM: o pedido que esperava o jogo fechar foi cancelado.");
  }

  EstadoDoContador contador = ler_contador_fivem();
  // Taken before the pass, which empties the record once the value is given back; the choice of
  // text below depends on it.
  const bool tinha_antes = contador.antes.gravado();
  if (contador.ligado || contador.pendente || tinha_antes) {
    const bool esperava = contador.pendente && !tinha_antes;
    contador.ligado = false;
    contador.pendente = true;
    // The prefix tells this failure from a FOV one, which is returned as it came.
    if (auto r = gravar_contador_fivem(contador); !r) return falha("contador de FPS: " + r.error());
    aplicar_contador_com_trava();
    if (tinha_antes)
      feito.emplace_back(ler_contador_fivem().pendente ? "Contador de FPS do FiveM volta ao de antes quando o FiveM fechar."
                                                       : "Contador de FPS do FiveM voltou ao de antes.");
    else if (esperava)
      feito.emplace_back("Contador de FPS do FiveM: o pedido que esperava o jogo fechar foi cancelado.");
  }

  // An empty optional means success with nothing to tell, as distinct from a failure.
  if (feito.empty()) return std::optional<std::string>();
  std::string texto;
  for (const auto& f : feito) {
    if (!texto.empty()) texto += ' ';
    texto += f;
  }
  return std::optional<std::string>(std::move(texto));
}

// True under the same conditions that make devolver_fov_do_fivem act, so the two must change
// together.
bool fivem_guardado() {
  const EstadoDoFov fov = ler_fov_fivem();
  const EstadoDoContador contador = ler_contador_fivem();
  return fov.antes.gravado() || fov.pendente || contador.ligado || contador.pendente || contador.antes.gravado();
}

bool fivem_esta_aberto() {
  auto lista = so::informacao().processos();
  // Without a process list the game may well be running: the file then waits rather than being
  // written under it.
  if (!lista) return true;
  // Matching by prefix counts "FiveM.exe" as well as child processes named "FiveM_" and something
  // more.
  return std::any_of(lista->begin(), lista->end(),
                     [](const so::InformacaoDeProcesso& p) { return base::minusculas(p.nome).starts_with("fivem"); });
}

// ---- texts of fivem.cfg ----

bool linha_da_chave(std::string_view linha, std::string_view chave) {
  // The command is what stands before the first quote, and the key what lies between that quote
  // and the next. Case is ignored but the key must match whole: SETA "CL_DRAWFPS" "true" is a line
  // of cl_drawFPS, while a key written without quotes is not recognised.
  const auto aspas = linha.find('"');
  if (aspas == std::string_view::npos) return false;
  if (!base::iguais_sem_caixa_ascii(aparar(linha.substr(0, aspas)), "seta")) return false;
  std::string_view resto = linha.substr(aspas + 1);
  return base::iguais_sem_caixa_ascii(resto.substr(0, resto.find('"')), chave);
}

std::optional<std::string> ler_chave_do_cfg(std::string_view texto, std::string_view chave) {
  for (std::string_view linha : dividir(texto, "\n")) {
    if (linha.ends_with('\r')) linha.remove_suffix(1);
    if (!linha_da_chave(linha, chave)) continue;
    std::size_t p = 0;
    int achadas = 0;
    // Looks for the third quote, the one that opens the value. In seta "a" "12" the quotes sit at
    // 5, 7, 9 and 12; the loop ends with p at 9, and the value runs from 10 up to the next quote.
    for (; achadas < 3; ++achadas) {
      p = linha.find('"', achadas ? p + 1 : 0);
      if (p == std::string_view::npos) break;
    }
    // A line that names the key but has no quoted value is passed over, and the search goes on.
    if (achadas < 3) continue;
    std::string_view valor = linha.substr(p + 1);
    return std::string(valor.substr(0, valor.find('"')));
  }
  return std::nullopt;
}

std::string definir_chave_no_cfg(std::string_view texto, std::string_view chave, std::string_view valor) {
  const std::string_view sep = separador_de(texto);
  auto partes = dividir(texto, sep);
  // valor goes between the quotes as it is, so it must be one valor_seguro accepts. The parts hold
  // views, so this string has to live until juntar has run.
  const std::string linha = fmt::format("seta \"{}\" \"{}\"", chave, valor);
  auto it = std::find_if(partes.begin(), partes.end(), [&](std::string_view l) { return linha_da_chave(l, chave); });
  if (it != partes.end()) {
    *it = linha;
  } else if (!partes.back().empty()) {
    partes.push_back(linha);
  } else {
    // The empty last part stands for the final line break. Inserting before it keeps that break:
    // "a\n" becomes "a", the new line, and a closing "\n".
    partes.insert(partes.end() - 1, linha);
  }
  return juntar(partes, sep);
}

std::string remover_chave_do_cfg(std::string_view texto, std::string_view chave) {
  const std::string_view sep = separador_de(texto);
  auto partes = dividir(texto, sep);
  auto it = std::find_if(partes.begin(), partes.end(), [&](std::string_view l) { return linha_da_chave(l, chave); });
  if (it == partes.end()) return std::string(texto);
  // One line break goes with the line, because juntar puts separators only between the parts left:
  // "a\nb\nc" without b is "a\nc".
  partes.erase(it);
  return juntar(partes, sep);
}

// The text goes to a sibling file, which then takes the place of fivem.cfg by a rename, so a
// failed write leaves the game's file as it was.
Resultado<void> gravar_fivem_cfg(std::string_view caminho, std::string_view texto) {
  const std::string irmao = base::com_extensao(caminho, "cfg.quelmo");
  auto& arq = so::arquivos();
  if (auto r = arq.escrever(irmao, texto, true); !r) {
    (void)arq.apagar(irmao);
    return falha(acesso::texto_do_erro_do_so(r.error()));
  }
  if (auto r = arq.renomear(irmao, caminho, true); !r) {
    (void)arq.apagar(irmao);
    return falha(acesso::texto_do_erro_do_so(r.error()));
  }
  return {};
}

}  // namespace quelmo::jogos
