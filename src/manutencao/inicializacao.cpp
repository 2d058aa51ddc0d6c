/*
 * Lists the programs in the Run key of both hives, sorts them into classes by keyword and switches
 * them on or off. Switching never touches the Run entry: it writes a value of the same name under
 * the StartupApproved key. Switching off goes through the history with the earlier value, and
 * switching on undoes that record when there is one. Both directions find each other through the
 * text of id_de_inicio, so its format must stay stable.
 */
#include "manutencao/inicializacao.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "acesso/brancos.hpp"
#include "acesso/registro.hpp"
#include "ajustes/acoes.hpp"
#include "base/textos.hpp"
#include "jogos/instalados.hpp"
#include "manutencao/mudanca_anotada.hpp"
#include "mudancas/desfazer.hpp"
#include "mudancas/validacao.hpp"
#include "so/plataforma.hpp"

namespace quelmo::manutencao {
namespace {

// The order shows in the list: when both hives hold the same name, the stable sort keeps the HKCU
// entry first.
constexpr std::array<std::string_view, 2> HIVES_DE_INICIO = {"HKCU", "HKLM"};

// Words are searched as plain substrings of a lower-cased text, so each must be written in lower
// case or it can never match. A short one also matches inside a longer word.
constexpr std::string_view PALAVRAS_ESSENCIAIS[] = {
    "securityhealthsystray", "msmpeng", "rtkaud",    "rtkngui", "ravcpl",         "realtek",   "waves",
    "nahimic",               "igfx",    "nvcplui",   "nvidia",  "radeonsoftware", "amdrsserv", "synaptics",
    "syntp",                 "etdctrl", "elan",      "bthudtask", "bluetooth",    "sgrmbroker"};
constexpr std::string_view PALAVRAS_UTEIS[] = {"onedrive", "googledrivefs", "dropbox",     "megasync",   "icloud",
                                               "lghub",    "logioptions",   "razer",       "icue",       "steelseries",
                                               "hyperx",   "corsair",       "armoury",     "msi center", "dragon center"};
constexpr std::string_view PALAVRAS_OPCIONAIS[] = {
    "steam",   "epicgameslauncher", "riotclient", "battle.net", "eadesktop", "origin",   "ubisoftconnect", "upc",
    "galaxyclient", "rockstar",     "spotify",    "discord",    "teams",     "skype",    "zoom",           "whatsapp",
    "telegram", "msedge",           "chrome",     "opera",      "brave",     "firefox",  "utorrent",       "qbittorrent",
    "adobe",   "ccleaner",          "cortana",    "yourphone",  "phonelink", "roblox"};

// Pieces between runs of white space (Unicode White_Space), empty ones dropped.
std::vector<std::string_view> pedacos(std::string_view t) {
  std::vector<std::string_view> r;
  std::size_t i = 0, inicio = 0;
  bool dentro = false;
  while (i < t.size()) {
    // The helper gives the length in bytes of the white space at i, or 0, so a space that takes
    // several bytes in UTF-8 is stepped over whole.
    if (const std::size_t b = acesso::detalhe::branco_em(t, i)) {
      if (dentro) r.push_back(t.substr(inicio, i - inicio));
      dentro = false;
      i += b;
      continue;
    }
    if (!dentro) inicio = i;
    dentro = true;
    ++i;
  }
  // The last piece has no white space after it to close it.
  if (dentro) r.push_back(t.substr(inicio));
  return r;
}

std::string_view sem_aspas_nas_pontas(std::string_view t) {
  while (t.starts_with('"')) t.remove_prefix(1);
  while (t.ends_with('"')) t.remove_suffix(1);
  return t;
}

// Position of ".exe" in `t` without regard to ASCII case.
std::size_t achar_exe(std::string_view t) {
  // Written as i + 4 <= size because size - 4 would wrap around for a text shorter than four
  // bytes.
  for (std::size_t i = 0; i + 4 <= t.size(); ++i)
    if (base::iguais_sem_caixa_ascii(t.substr(i, 4), ".exe")) return i;
  return std::string_view::npos;
}

template <std::size_t N>
bool tem_palavra(std::string_view palheiro, const std::string_view (&palavras)[N]) {
  return std::any_of(std::begin(palavras), std::end(palavras),
                     [&](std::string_view p) { return palheiro.find(p) != std::string_view::npos; });
}

}  // namespace

std::string_view nome_da_classe(ClasseDeInicio c) { return json::nome_da_variante(c); }

// Tries four readings in turn: the program named after a launcher's marker, a quoted path,
// everything up to the first ".exe", and the first word. The result is a bare file name in lower
// case, or none when nothing is left.
std::optional<std::string> executavel_do_comando(std::string_view comando) {
  const std::string_view aparado = acesso::aparar_brancos(comando);
  const std::string minusculo = base::minusculas(aparado);

  // A launcher that starts the real program named after its marker ("Update.exe --processStart X.exe").
  std::size_t marca = minusculo.find("--processstart");
  // Searching the lower-cased copy finds any casing. "Update.exe --processStart X.exe" splits into
  // "--processstart" and "x.exe", and the second is the answer.
  if (marca == std::string::npos) marca = minusculo.find("--process-start");
  if (marca != std::string::npos) {
    const auto partes = pedacos(std::string_view(minusculo).substr(marca));
    if (partes.size() >= 2) {
      const std::string_view alvo = sem_aspas_nas_pontas(partes[1]);
      // A target without ".exe" is not taken; the command is then read as usual, which yields the
      // launcher's own name.
      if (alvo.ends_with(".exe")) return std::string(alvo);
    }
  }

  std::string_view caminho;
  if (aparado.starts_with('"')) {
    const std::string_view resto = aparado.substr(1);
    // Without a closing quote, find gives npos and substr takes all the rest.
    caminho = resto.substr(0, resto.find('"'));
  } else if (const std::size_t exe = achar_exe(aparado); exe != std::string_view::npos) {
    // Unquoted paths may hold spaces, so they are cut at the extension: "C:\Program Files\A\a.exe
    // -min" becomes "C:\Program Files\A\a.exe", and later "a.exe".
    caminho = aparado.substr(0, exe + 4);
  } else {
    const auto partes = pedacos(aparado);
    if (partes.empty()) return std::nullopt;
    caminho = partes.front();
  }
  const std::size_t barra = caminho.find_last_of("\\/");
  const std::string_view ultimo = barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
  std::string nome = base::minusculas(acesso::aparar_brancos(ultimo));
  // A path that ends in a separator, such as "C:\x\", leaves no file name.
  if (nome.empty()) return std::nullopt;
  return nome;
}

// The order of the tests is the rule: a text with both "realtek" and "zoom" is Essencial, so a
// needed program is not shown as optional because of a second word.
ClasseDeInicio classe_de_inicio(std::string_view executavel, std::string_view comando) {
  const std::string palheiro = base::minusculas(std::string(executavel) + " " + std::string(comando));
  if (tem_palavra(palheiro, PALAVRAS_ESSENCIAIS)) return ClasseDeInicio::Essencial;
  if (tem_palavra(palheiro, PALAVRAS_UTEIS)) return ClasseDeInicio::Util;
  if (tem_palavra(palheiro, PALAVRAS_OPCIONAIS)) return ClasseDeInicio::Opcional;
  return ClasseDeInicio::Desconhecido;
}

// Off takes a binary value whose first byte is 3. An empty value, another type or another first
// byte counts as on.
bool aprovacao_ligada(const mudancas::PreviousValue& valor) {
  return !(valor.kind == mudancas::TipoDeValorAnterior::Binary && !valor.bytes.empty() && valor.bytes[0] == 3);
}

// A Run key or value that cannot be read fails the whole list, while an unreadable approval only
// makes its entry count as enabled.
Resultado<std::vector<StartupEntry>> read_startup_entries() {
  std::vector<StartupEntry> lista;
  for (std::string_view hive : HIVES_DE_INICIO) {
    auto nomes = jogos::listar_valores_do_registro(hive, CHAVE_RUN);
    if (!nomes) return falha(std::move(nomes.error()));
    for (const std::string& nome : *nomes) {
      auto v = acesso::ler_valor_do_registro(hive, CHAVE_RUN, nome);
      if (!v) return falha(std::move(v.error()));
      if (v->kind != mudancas::TipoDeValorAnterior::Text) continue;
      StartupEntry e;
      e.name = nome;
      e.command = v->texto;
      // An entry with no recognisable executable stays in the list with an empty name.
      e.executable = executavel_do_comando(e.command).value_or("");
      e.hive = std::string(hive);
      e.classe = classe_de_inicio(e.executable, e.command);
      auto aprovacao = acesso::ler_valor_do_registro(hive, CHAVE_STARTUP_APPROVED, nome);
      e.enabled = !aprovacao || aprovacao_ligada(*aprovacao);
      lista.push_back(std::move(e));
    }
  }
  std::vector<std::pair<std::string, StartupEntry>> chaves;
  chaves.reserve(lista.size());
  // The lower-cased name is made once per entry and not at each comparison. std::move is only a
  // cast until the pair is built, so e.name is still intact when it is read.
  for (auto& e : lista) chaves.emplace_back(base::minusculas(e.name), std::move(e));
  std::stable_sort(chaves.begin(), chaves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<StartupEntry> r;
  r.reserve(chaves.size());
  for (auto& [_, e] : chaves) r.push_back(std::move(e));
  return r;
}

// Unlike read_startup_entries, it skips what it cannot read and returns the rest. Approval is not
// looked at, so a program that was switched off still belongs to the set.
ConjuntoDeInicio collect_startup_executables() {
  ConjuntoDeInicio r;
  for (std::string_view hive : HIVES_DE_INICIO) {
    auto nomes = jogos::listar_valores_do_registro(hive, CHAVE_RUN);
    if (!nomes) continue;
    for (const std::string& nome : *nomes) {
      auto v = acesso::ler_valor_do_registro(hive, CHAVE_RUN, nome);
      if (!v || v->kind != mudancas::TipoDeValorAnterior::Text) continue;
      if (auto exe = executavel_do_comando(v->texto)) r.insert(std::move(*exe));
    }
  }
  return r;
}

Resultado<mudancas::ChangeRecord> gravar_aprovacao_de_inicio(std::string_view hive, std::string_view nome,
                                                             bool ligado) {
  // Twelve bytes, all zero but the first: 2 for on, 3 for off, the same byte aprovacao_ligada
  // tests.
  std::vector<std::uint8_t> valor(12, 0);
  valor[0] = ligado ? 2 : 3;
  // The write returns what was there before, and that becomes the record's way back.
  auto antes = acesso::gravar_binario_no_registro(hive, CHAVE_STARTUP_APPROVED, nome, valor);
  if (!antes) return falha(std::move(antes.error()));
  // Upper case: the record check admits only "HKCU" and "HKLM", and an undo must pass it.
  return mudancas::ChangeRecord{mudancas::RegistryValue{base::maiusculas_ascii(hive),
                                                        std::string(CHAVE_STARTUP_APPROVED), std::string(nome),
                                                        std::move(*antes)}};
}

// Reads the earlier value without writing, so that a change can be described before it is made.
Resultado<mudancas::PreviousValue> valor_antes_da_aprovacao(std::string_view hive, std::string_view nome) {
  return ajustes::acoes::valor_antes_da_gravacao(hive, CHAVE_STARTUP_APPROVED, nome);
}

namespace {

// Only what the start-up list shows can be switched: a text value of that hive's Run key.
Resultado<void> exigir_entrada_de_inicio(std::string_view raiz, std::string_view nome) {
  // Without this check, an approval value could be written for a name that has no start-up
  // command.
  auto v = acesso::ler_valor_do_registro(raiz, CHAVE_RUN, nome);
  if (!v) return falha(std::move(v.error()));
  if (v->kind != mudancas::TipoDeValorAnterior::Text)
    return falha(fmt::format("{} não está entre os programas que iniciam com o Windows em {}.",
                             base::citavel(nome), raiz));
  return {};
}

}  // namespace

// The hive is put in upper case so that "hkcu" and "HKCU" lead to one record; the name is kept as
// given. Example: "startup:HKCU:Foo".
std::string id_de_inicio(std::string_view hive, std::string_view nome) {
  return fmt::format("startup:{}:{}", base::maiusculas_ascii(hive), nome);
}

Resultado<mudancas::OptimizationResult> set_startup_enabled(mudancas::HistoricoCarregado& historico,
                                                            std::string_view hive, std::string_view nome,
                                                            bool ligado) {
  const std::string raiz = base::maiusculas_ascii(hive);
  // When elevation cannot be determined it counts as absent, so HKLM is refused before any write.
  // HKCU needs no elevation.
  if (raiz == "HKLM" && !so::sistema().elevado().value_or(false))
    return falha(fmt::format("{} vale para todos os usuários do PC e exige executar como administrador.",
                             base::citavel(nome)));
  if (auto h = acesso::separar_hive(hive); !h) return falha(std::move(h.error()));
  const std::string id = id_de_inicio(raiz, nome);

  // Here aplicado means the program was switched off: true gives the message that it no longer
  // starts, false that it starts again.
  auto resposta = [&](const mudancas::ChangeRecord& registro, bool aplicado) {
    std::string mensagem =
        aplicado ? fmt::format("{} não sobe mais com o Windows.", nome)
                 : fmt::format("{} volta a iniciar com o Windows.", nome);
    return mudancas::resultado_de_uma_mudanca(id, std::string(nome), std::move(mensagem), registro, aplicado);
  };

  if (ligado) {
    // The undo puts back the exact earlier value and not a fresh 2. It comes before the Run check,
    // so a record can be undone even after the program's entry has gone.
    if (no_historico(historico, id)) return mudancas::desfazer_do_historico(id, historico);
    if (auto e = exigir_entrada_de_inicio(raiz, nome); !e) return falha(std::move(e.error()));
    // With no record, for instance when the program was switched off elsewhere, the approval is
    // written directly and nothing is added to the history here.
    auto g = gravar_aprovacao_de_inicio(raiz, nome, true);
    if (!g) return falha(std::move(g.error()));
    return resposta(*g, false);
  }

  auto antes = valor_antes_da_aprovacao(raiz, nome);
  if (!antes) return falha(std::move(antes.error()));
  MudancaAnotada m{id, fmt::format("{} (inicialização)", nome),
                   mudancas::RegistryValue{raiz, std::string(CHAVE_STARTUP_APPROVED), std::string(nome), *antes}};
  // Checked before the write: a record that fails validation could not be undone later, so the
  // change is refused while nothing has been touched.
  if (!mudancas::validar_registro(m.registro)) return falha(texto_de_nome_sem_volta(nome));
  if (auto e = exigir_entrada_de_inicio(raiz, nome); !e) return falha(std::move(e.error()));
  // The lambda takes m by reference, so the record it replaces after the write is also the one the
  // final answer reports.
  auto feito = mudar_e_registrar(historico, m, [&]() -> Resultado<void> {
    auto g = gravar_aprovacao_de_inicio(raiz, nome, false);
    if (!g) return falha(std::move(g.error()));
    m.registro = std::move(*g);  // with the keys the write had to create
    return {};
  });
  if (!feito) return falha(std::move(feito.error()));
  return resposta(m.registro, true);
}

}  // namespace quelmo::manutencao
