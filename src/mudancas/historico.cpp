/*
 * Loads and saves the list of applied changes, and words each change for people. Loading fills a
 * `HistoricoCarregado`, which carries the entries, the file's path, and what became of a file that
 * could not be read. Adding and removing entries work on that list in memory and go through
 * `gravar_historico`, which first makes sure a damaged file on disk is kept somewhere before it is
 * replaced. The flag `ilegivel_no_lugar`, set while loading, tells the save that such a file is
 * still in its place. The descriptions come from one visitor, used by the results and by the
 * undo's log lines.
 */
#include "mudancas/historico.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "so/arquivo_de_estado.hpp"
#include "so/log.hpp"
#include "so/pastas.hpp"
#include "so/plataforma.hpp"
#include "so/tempo.hpp"

namespace quelmo::mudancas {
namespace {

using J = json::JsonOrdenado;

constexpr std::string_view NOME_DO_ARQUIVO = "changes.json";

// A missing folder means a missing file just as well, so both codes count.
bool nao_encontrado(so::CodigoDoSo c) {
  return c == so::ERRO_ARQUIVO_NAO_ENCONTRADO || c == so::ERRO_CAMINHO_NAO_ENCONTRADO;
}
// Windows reports a taken name with either code. The callers read it as having found no free name
// for the set-aside file.
bool ja_existe(so::CodigoDoSo c) { return c == so::ERRO_ARQUIVO_EXISTE || c == so::ERRO_JA_EXISTE; }

std::string erro(so::CodigoDoSo c) { return acesso::texto_do_erro_do_so(c); }

// Renames the unreadable file aside; the new path, or nothing when it stayed where it was.
std::optional<std::string> renomear_para_o_lado(const std::string& caminho) {
  // The state lock is held until the function returns, so choosing the name and moving the file
  // both happen under it.
  auto trava = base::trancar_estado(caminho);
  auto destino = base::por_de_lado_como_ilegivel(caminho);
  if (destino) return std::move(*destino);
  // Running out of free names adds no line of its own here; the loader still logs that the history
  // is unreadable.
  if (!ja_existe(destino.error()))
    base::anotar_no_log(base::NivelDoLog::Warn,
                        base::escapar_controles(fmt::format("não consegui pôr {} de lado: {}", caminho, erro(destino.error()))));
  return std::nullopt;
}

// Copies the unreadable file aside before it is replaced; the copy's path or the error text.
Resultado<std::string> copiar_para_o_lado(const std::string& caminho) {
  auto trava = base::trancar_estado(caminho);
  auto destino = base::copiar_de_lado_como_ilegivel(caminho);
  if (destino) return std::move(*destino);
  // Unlike the rename above, this failure needs words: it stops the save, and the text becomes
  // part of the error the caller gets.
  if (ja_existe(destino.error())) return falha("nenhum nome livre para a cópia");
  return falha(erro(destino.error()));
}

// The reader's refusal of a text, as the reason the history and the warnings give.
Resultado<std::vector<AppliedOptimization>> ler_como_historico(std::string_view texto) {
  auto lido = ler_texto_do_historico(texto);
  if (!lido) return falha("o arquivo não é um histórico válido: " + json::em_portugues(lido.error()));
  return lido;
}

// Another program may have written over the file since it was read: one that no longer reads as a
// history is set aside with the keeper's warning, as every owner of a state file does, before the
// list in memory replaces it. One that cannot be set aside is not replaced.
Resultado<void> por_de_lado_se_danificado(const std::string& caminho) {
  // The callback is the test of whether the text on disk still reads as a history. The parsed list
  // is thrown away, since the one in memory is about to be written.
  const auto lido = base::carregar_estado(caminho, [](std::string_view texto) -> Resultado<void> {
    if (auto h = ler_como_historico(texto); !h) return std::unexpected(std::move(h.error()));
    return {};
  });
  // An unreadable file stops the save only when it was not kept. Once `guardado_em` names where it
  // went, replacing the original loses nothing.
  if (lido.ilegivel() && !lido.guardado_em)
    return falha("Failed to write change log: não consegui guardar o histórico danificado antes de substituí-lo: " +
                 erro(lido.codigo));
  return {};
}

// Temporaries of saves that a crash cut short; ours (this process) may be in use.
void varrer_temporarios(const std::string& caminho) {
  // Best effort throughout: no folder in the path, a folder that cannot be listed or a file that
  // cannot be deleted simply ends or skips the work, and loading goes on. What stays behind is
  // tried again at the next load.
  auto& arq = so::arquivos();
  const auto pasta = base::pasta_de(caminho);
  if (!pasta || pasta->empty()) return;
  auto lista = arq.listar(*pasta);
  if (!lista) return;
  const std::string prefixo = base::radical_de(caminho) + ".novo-";
  // The closing dash keeps process numbers apart: for process 412 the own prefix ends in
  // "novo-412-", which does not match a leftover of process 4120.
  const std::string proprio = fmt::format("{}{}-", prefixo, so::processos().pid_proprio());
  for (const auto& e : *lista) {
    // Only plain files are swept; a folder or link whose name happens to fit is left alone.
    if (e.metadados.pasta || e.metadados.link) continue;
    if (!e.nome.starts_with(prefixo) || e.nome.starts_with(proprio)) continue;
    (void)arq.apagar(base::juntar_caminho(*pasta, e.nome));
  }
}

// Keeps what follows the last backslash, so "\\.\DISPLAY1" gives "DISPLAY1". A text without a
// backslash comes back whole, and one that ends in a backslash gives an empty text.
std::string cauda(std::string_view texto) {
  const auto p = texto.rfind('\\');
  return std::string(p == std::string_view::npos ? texto : texto.substr(p + 1));
}

// Accepts one leading minus and then at least one digit: "-12" passes, while "", "-" and "+5" do
// not. The length is not limited, as the text is only shown and not converted to a number.
bool decimal_com_sinal(std::string_view t) {
  if (t.starts_with('-')) t.remove_prefix(1);
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Words the previous state of an AMD option: "1" and "0" are on and off, and "1:60" becomes "60
// FPS, ligado" while "0:144" becomes "144 FPS, desligado". Anything else, such as "1:" with no
// number after it, is shown as stored.
std::string estado_amd(const std::string& v) {
  if (v == "1") return "ligado";
  if (v == "0") return "desligado";
  if (v.size() > 2 && (v[0] == '1' || v[0] == '0') && v[1] == ':' && decimal_com_sinal(std::string_view(v).substr(2)))
    return fmt::format("{} FPS, {}", v.substr(2), v[0] == '1' ? "ligado" : "desligado");
  return v;
}

// One overload per kind of record, so a new kind does not build until it has its wording. Each
// text names what the change did, and where it helps, the value before it in parentheses; nothing
// here reads the machine, so the text describes the record and not the present state.
struct Descricao {
  std::string operator()(const RegistryValue& r) const {
    return fmt::format("registro · {}\\{} (antes: {})", cauda(r.path), r.name, texto_do_valor_anterior(r.previous));
  }
  std::string operator()(const ServiceStartType& r) const {
    // The previous start type tells the direction of the change: from "disabled" the service was
    // switched on, from any other type, such as "auto", it was switched off.
    if (r.previous == "disabled") return fmt::format("serviço · {} religado (antes: desativado)", r.service);
    return fmt::format("serviço · {} desativado (antes: {})", r.service, r.previous);
  }
  std::string operator()(const PowerPlan&) const { return "plano de energia trocado"; }
  std::string operator()(const Hibernation&) const { return "hibernação desligada"; }
  std::string operator()(const PowerSetting& r) const {
    // Eight characters are the first group of a setting's GUID, enough to tell entries apart in a
    // short line.
    return fmt::format("energia · ajuste {} (antes: {})", base::cortar_em_pontos_de_codigo(r.setting, 8),
                       texto_do_valor_anterior(r.previous));
  }
  std::string operator()(const MemoryCompression&) const { return "compressão de memória desligada"; }
  std::string operator()(const BootLimits& r) const {
    // Only the names are listed; the removed values stay in the record, where the undo takes them
    // from.
    std::vector<std::string> nomes;
    for (const auto& [nome, valor] : r.removed) nomes.push_back(nome);
    return "boot · limites removidos: " + base::juntar(nomes);
  }
  std::string operator()(const ReservedStorage&) const { return "armazenamento reservado liberado"; }
  std::string operator()(const RefreshRate& r) const {
    return fmt::format("monitor · {} (antes: {} Hz)", cauda(r.device), r.previous_hz);
  }
  std::string operator()(const ScheduledTask& r) const {
    return fmt::format("tarefa agendada · {} (antes: {})", r.name, r.previously_enabled ? "ligada" : "desligada");
  }
  std::string operator()(const GameConfig& r) const {
    // The text gives the size of the kept copy, not its content. Without a copy it says that the
    // file did not exist, which is the case where undoing deletes it.
    if (r.anterior)
      return fmt::format("{} · configuração alterada (cópia de {} bytes guardada)", r.jogo, r.anterior->size());
    return fmt::format("{} · configuração alterada (o arquivo não existia)", r.jogo);
  }
  std::string operator()(const DriverNvidia& r) const {
    // "padrao" is the stored word for the driver's own default and is spelled out for the reader;
    // other values are shown as they are.
    return fmt::format("driver NVIDIA · {} (antes: {})", r.opcao,
                       r.valor_anterior == "padrao" ? std::string("o padrão do driver") : r.valor_anterior);
  }
  std::string operator()(const DriverAmd& r) const {
    return fmt::format("driver AMD · {} (antes: {})", r.opcao, estado_amd(r.valor_anterior));
  }
  std::string operator()(const DriverIntel& r) const {
    return fmt::format("driver Intel · {} (antes: {})", r.opcao, r.valor_anterior);
  }
  std::string operator()(const PerfilNvidia& r) const {
    return fmt::format("driver NVIDIA · {} no perfil {} ({} ajuste(s){})", r.executavel, r.perfil, r.anteriores.size(),
                       r.perfil_criado ? ", perfil criado pelo QUELMO" : "");
  }
  std::string operator()(const LimiteNvidia& r) const {
    std::string d;
    // A profile created by the change is named first, whatever the stored value says. Otherwise
    // "0" and "padrao" both mean no limit: with `fps` 141 and a previous "0" the line ends in
    // "limitado a 141 FPS (antes: sem limite)".
    if (r.perfil_criado) d = "perfil criado pelo QUELMO";
    else if (r.valor_anterior == "0" || r.valor_anterior == "padrao") d = "antes: sem limite";
    else d = fmt::format("antes: {} FPS", r.valor_anterior);
    return fmt::format("driver NVIDIA · {} limitado a {} FPS ({})", r.executavel, r.fps, d);
  }
  std::string operator()(const SmoothMotionNvidia& r) const {
    return fmt::format("driver NVIDIA · Smooth Motion ligado em {}", r.executavel);
  }
  std::string operator()(const BootValor& r) const {
    return fmt::format("boot · {} (antes: {})", r.nome, r.anterior ? *r.anterior : std::string("padrão do Windows"));
  }
  std::string operator()(const RedeTcp& r) const {
    return fmt::format("rede · TCP {} (antes: {})", r.parametro, r.anterior);
  }
  std::string operator()(const RedeOffload& r) const {
    return fmt::format("rede · {} (antes: {})", r.parametro, r.anterior);
  }
  std::string operator()(const PropriedadeDaPlaca& r) const {
    return fmt::format("placa de rede {} · {} (antes: {})", r.placa, r.palavra, r.anterior);
  }
  std::string operator()(const RedeAdaptador& r) const {
    return fmt::format("rede · {} desligado em {}", r.recurso, base::juntar(r.placas));
  }
  std::string operator()(const ModoDeTela& r) const {
    return fmt::format("monitor · {} (antes: {}x{} a {} Hz)", cauda(r.dispositivo), r.anterior.largura,
                       r.anterior.altura, r.anterior.hz);
  }
};

}  // namespace

// A readable history answers with `estado` alone. An unreadable one adds the reason and
// `guardado_em`, which is null, not left out, when no copy was kept.
json::JsonOrdenado estado_do_historico_para_json(const EstadoDoHistorico& estado) {
  J j = J::object();
  if (estado.tipo == EstadoDoHistorico::Tipo::Ok) {
    j["estado"] = "Ok";
    return j;
  }
  j["estado"] = "Ilegivel";
  j["motivo"] = estado.motivo;
  j["guardado_em"] = estado.guardado_em ? J(*estado.guardado_em) : J(nullptr);
  return j;
}

std::string texto_do_historico(const std::vector<AppliedOptimization>& entradas) {
  return json::escrever_json_indentado(json::escrever(entradas));
}

// The reverse of `texto_do_historico`. Both loading and the check before a save parse through
// here, so they agree on what counts as a valid history.
Resultado<std::vector<AppliedOptimization>> ler_texto_do_historico(std::string_view texto) {
  return json::ler_texto<std::vector<AppliedOptimization>>(texto);
}

HistoricoCarregado ler_historico_de_mudancas() {
  return ler_historico_de_mudancas_em(base::juntar_caminho(base::obter_pasta_de_dados(), NOME_DO_ARQUIVO));
}

// Gives back a usable record in all cases, not an error: a missing file leaves the list empty, and
// an unreadable one leaves it empty with the reason in `estado`. Callers have to look at `estado`
// to tell the two apart.
HistoricoCarregado ler_historico_de_mudancas_em(std::string caminho) {
  HistoricoCarregado h;
  h.caminho = std::move(caminho);
  varrer_temporarios(h.caminho);

  // Fills the unreadable state in one place, so the flag cannot drift from the path: no kept copy
  // means the file still sits at its old place, and the first save has to copy it before replacing
  // it.
  auto ilegivel = [&](std::string motivo, std::optional<std::string> guardado) {
    h.estado.tipo = EstadoDoHistorico::Tipo::Ilegivel;
    h.estado.motivo = std::move(motivo);
    h.estado.guardado_em = std::move(guardado);
    h.ilegivel_no_lugar = !h.estado.guardado_em.has_value();
    base::anotar_no_log(base::NivelDoLog::Warn,
                        base::escapar_controles(fmt::format("histórico de mudanças ilegível: {}", h.estado.motivo)));
  };

  const auto bytes = base::ler_estado(h.caminho);
  switch (bytes.tipo) {
    case base::LeituraDeEstado::Tipo::Ausente: return h;
    case base::LeituraDeEstado::Tipo::FalhaDeLeitura:
      // Nothing is known about the content here; the file may be whole and merely held by another
      // program. It is therefore left where it is, and the first save copies it.
      ilegivel("não consegui abrir o arquivo: " + bytes.motivo, std::nullopt);
      return h;
    case base::LeituraDeEstado::Tipo::Ilegivel:
      // Bytes that do not decode stay where they are and are copied aside before the first save; what
      // is no file of ours (a link, a folder, one far too big) is moved aside now, so saves go on.
      if (bytes.motivo == base::TEXTO_SEM_UTF8) {
        ilegivel("não consegui abrir o arquivo: " + bytes.motivo, std::nullopt);
      } else {
        // A move that fails is not the end: with no new path the flag stays set, and the first
        // save tries a copy instead.
        auto guardado = renomear_para_o_lado(h.caminho);
        ilegivel("não consegui abrir o arquivo: " + bytes.motivo,
                 guardado ? std::optional(base::utf8_com_substituicao(*guardado)) : std::nullopt);
      }
      return h;
    case base::LeituraDeEstado::Tipo::Lido: break;
  }
  auto lido = ler_como_historico(bytes.texto);
  if (lido) {
    h.entradas = std::move(*lido);
    return h;
  }
  // The bytes are readable text but no valid history, so the file is moved away at once and the
  // next save starts a new one.
  auto guardado = renomear_para_o_lado(h.caminho);
  ilegivel(std::move(lido.error()), guardado ? std::optional(base::utf8_com_substituicao(*guardado)) : std::nullopt);
  return h;
}

// Protects the file on disk first, then replaces it with the list in memory. When the load left an
// unreadable file in place it is copied; otherwise the present file is read again, as it may have
// been damaged since. A failure in either step returns before anything is replaced.
Resultado<void> gravar_historico(HistoricoCarregado& historico) {
  auto& arq = so::arquivos();
  if (historico.ilegivel_no_lugar) {
    // The file we could not read may hold the only record of earlier values: keep a copy first.
    auto existe = arq.metadados(historico.caminho);
    // Only a file known to be missing needs no copy. With another error, such as access denied,
    // there may be something to lose, so the save stops.
    if (!existe && !nao_encontrado(existe.error()))
      return falha("Failed to write change log: não consegui guardar o histórico ilegível antes de substituí-lo: " +
                   erro(existe.error()));
    if (existe) {
      auto copia = copiar_para_o_lado(historico.caminho);
      if (!copia)
        return falha("Failed to write change log: não consegui guardar o histórico ilegível antes de substituí-lo: " +
                     copia.error());
      historico.estado.guardado_em = base::utf8_com_substituicao(*copia);
      base::anotar_no_log(base::NivelDoLog::Warn,
                          base::escapar_controles(fmt::format("histórico ilegível guardado em {}", *copia)));
    }
    // Cleared once the copy exists or there was no file to copy, and before the write: if the
    // write then fails, a retry does not make a second copy.
    historico.ilegivel_no_lugar = false;
  } else if (auto r = por_de_lado_se_danificado(historico.caminho); !r) {
    return r;
  }
  base::EtapaDoSalvar etapa{};
  // The step at which saving failed picks the wording: the data folder could not be made, the
  // finished temporary could not take the file's place, or the writing itself failed.
  if (auto r = base::salvar_estado(historico.caminho, texto_do_historico(historico.entradas), &etapa); !r) {
    if (etapa == base::EtapaDoSalvar::Pasta) return falha("Failed to create data dir: " + erro(r.error()));
    if (etapa == base::EtapaDoSalvar::Substituir) return falha("Failed to replace change log: " + erro(r.error()));
    return falha("Failed to write change log: " + erro(r.error()));
  }
  // Told only after the list is on disk, with the number of entries now in it.
  if (historico.depois_de_gravar) historico.depois_de_gravar(historico.entradas.size());
  return {};
}

// The first entry of an id stays: a second one with the same id is dropped without a write. Its
// records hold the values from before the first change, which a later entry would no longer know.
Resultado<void> registrar_no_historico(HistoricoCarregado& historico, AppliedOptimization entrada) {
  for (const auto& e : historico.entradas)
    if (e.optimization_id == entrada.optimization_id) return {};
  historico.entradas.push_back(std::move(entrada));
  return gravar_historico(historico);
}

// An id that is not on record is no error: the answer is an empty optional, and the file is not
// written. When found, the entry is handed to the caller only after the shorter list has been
// saved.
Resultado<std::optional<AppliedOptimization>> tirar_do_historico(HistoricoCarregado& historico, std::string_view id) {
  auto it = std::find_if(historico.entradas.begin(), historico.entradas.end(),
                         [&](const AppliedOptimization& e) { return e.optimization_id == id; });
  if (it == historico.entradas.end()) return std::optional<AppliedOptimization>{};
  // Kept as a number because the erase makes the iterator unusable.
  const auto posicao = it - historico.entradas.begin();
  AppliedOptimization tirada = std::move(*it);
  historico.entradas.erase(it);
  if (auto r = gravar_historico(historico); !r) {
    // The file still lists the entry when the save fails, so it goes back to its old position:
    // taken from index 2, it is again at index 2, and the caller can try once more.
    historico.entradas.insert(historico.entradas.begin() + posicao, std::move(tirada));
    return std::unexpected(r.error());
  }
  return std::optional<AppliedOptimization>(std::move(tirada));
}

std::string texto_do_valor_anterior(const PreviousValue& valor) {
  switch (valor.kind) {
    case TipoDeValorAnterior::Dword: return std::to_string(valor.dword);
    // An empty text is shown as "vazio", so it does not read like a value that did not exist.
    case TipoDeValorAnterior::Text: return valor.texto.empty() ? std::string("vazio") : valor.texto;
    case TipoDeValorAnterior::Binary:
      // Binary values are worded by their first byte alone: 2 is shown as enabled and 3 as
      // disabled. The emptiness check comes first, since a stored value may have no bytes; that
      // one and other first bytes get the general wording.
      if (!valor.bytes.empty() && valor.bytes[0] == 2) return "habilitado";
      if (!valor.bytes.empty() && valor.bytes[0] == 3) return "desabilitado";
      return "valor binário";
    case TipoDeValorAnterior::Absent:
    case TipoDeValorAnterior::AbsentKey: return "não existia";
  }
  // Reached only by a kind outside the enumeration, which is worded as a missing value.
  return "não existia";
}

std::string descrever_mudanca(const ChangeRecord& registro) { return std::visit(Descricao{}, registro); }

// Builds the answer for a feature that records a single change. `success` is always set, so this
// is for work that went through; the caller says through `aplicado` whether the change is now in
// force.
OptimizationResult resultado_de_uma_mudanca(std::string id, std::string nome, std::string mensagem,
                                            const ChangeRecord& registro, bool aplicado) {
  OptimizationResult r = novo_resultado_de_ajuste(std::move(id), std::move(nome), std::move(mensagem));
  r.success = true;
  r.applied = aplicado;
  r.changes_count = 1;
  r.changes.push_back(descrever_mudanca(registro));
  return r;
}

// `inicio` has to be a reading of the same monotonic clock, or the difference means nothing.
// Success is logged at Info with the number of changes, failure at Warn with its error text.
void registrar_duracao_no_log(std::string_view operacao, std::string_view id, so::Duracao inicio,
                              const Resultado<OptimizationResult>& resultado) {
  const auto decorrido = so::relogio().monotonico() - inicio;
  // A negative difference is logged as 0, and fractions are cut: 1999.9 ms is written as 1999.
  const auto ms = decorrido.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(decorrido).count();
  if (resultado) {
    base::anotar_no_log(base::NivelDoLog::Info,
                        base::escapar_controles(fmt::format("{} `{}`: terminou em {} ms ({} mudança(s))", operacao, base::citavel(id),
                                                            ms, resultado->changes_count)));
  } else {
    base::anotar_no_log(base::NivelDoLog::Warn, base::escapar_controles(fmt::format(
                                                    "{} `{}`: falhou em {} ms — {}", operacao, base::citavel(id), ms, resultado.error())));
  }
}

}  // namespace quelmo::mudancas
