// powercfg.exe on the simulated PC. The schemes live where Windows keeps them, under
// HKLM\SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes (ActivePowerScheme, one key per
// scheme with its FriendlyName and <subgroup>\<setting> values); hibernation is
// HKLM\SYSTEM\CurrentControlSet\Control\Power\HibernateEnabled. A machine whose registry has no
// schemes yet has Windows' three, Balanced active; the first change writes them down.
#include <fmt/format.h>

#include <random>

#include "base/textos.hpp"
#include "simulado/hardware/carga_simulada.hpp"
#include "simulado/hardware/cpu_simulada.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/substitutos/planos_de_energia.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/substitutos/substituto_comum.hpp"

namespace quelmo::so::simulado {
namespace {

// Runs powercfg commands against the registry tree held in the machine's state. The dispatcher
// strips the switch mark and hands the whole argument list, or just a GUID, to one handler, which
// reads through m.consultar, writes through m.mudar and returns the exit code. Scheme reads start
// from esquemas(), which answers with built-in schemes while the key is absent. Scheme writes
// therefore call garantir_esquemas() first, or the first key written would hide the built-in ones.
// The functions after the anonymous namespace offer the same reads and writes to callers that
// already hold the state.
constexpr std::string_view ESQUEMAS = R"(SYSTEM\CurrentControlSet\Control\Power\User\PowerSchemes)";
constexpr std::string_view ENERGIA = R"(SYSTEM\CurrentControlSet\Control\Power)";

// The GUIDs are kept in lower case, the form esquemas() returns, because several callers compare
// them with plain ==.
struct Padrao {
  std::string_view guid, en, pt;
};
// The order matters: esquemas() and garantir_esquemas() both take entry 0 as the active scheme of
// a machine that has none stored.
constexpr Padrao PADROES[] = {
    {"381b4222-f694-41f0-9685-ff5bb260df2e", "Balanced", "Equilibrado"},
    {"8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", "High performance", "Alto desempenho"},
    {"a1841308-3541-4fab-bc81-f71556f20b4a", "Power saver", "Economia de energia"},
};
// The Ultimate Performance template: it can be duplicated, not made active itself.
constexpr std::string_view ULTIMATE = "e9a42b02-d5df-448d-aa00-03f14749eb61";

// When it comes from esquemas() the guid is in lower case, so a lower-cased argument can be
// matched with ==.
struct Esquema {
  std::string guid, nome;
};

// Any language but en-US gives Portuguese names and labels. The error messages go by
// em_portugues() on the output instead.
bool pt(const EstadoDaMaquina& e) { return e.windows.idioma != "en-US"; }

// Lists the schemes and, when ativo is not null, also fills in the active GUID. Callers that only
// need the list pass nullptr.
std::vector<Esquema> esquemas(const EstadoDaMaquina& e, std::string* ativo) {
  std::vector<Esquema> r;
  const ChaveGuardada* k = achar_chave(e.registro, Raiz::HKLM, ESQUEMAS);
  // The built-in list stands in only while the whole key is absent. A key that exists without
  // subkeys gives an empty list.
  if (!k) {
    for (const auto& p : PADROES) r.push_back({std::string(p.guid), std::string(pt(e) ? p.pt : p.en)});
    if (ativo) *ativo = std::string(PADROES[0].guid);
    return r;
  }
  for (const auto& s : k->subchaves) {
    // A scheme without a readable FriendlyName stays in the list with an empty name, so it can
    // still be found by GUID.
    const ValorDoRegistro* n = achar_valor(s, "FriendlyName");
    r.push_back({base::minusculas_ascii(s.nome), n ? texto_do_valor(*n).value_or("") : ""});
  }
  // The active GUID is not checked against the list. It is empty when the value is missing and may
  // name a scheme that has no key, so callers must cope with finding no match.
  if (ativo) {
    const ValorDoRegistro* a = achar_valor(*k, "ActivePowerScheme");
    *ativo = a ? base::minusculas_ascii(texto_do_valor(*a).value_or("")) : "";
  }
  return r;
}

// Writes the built-in schemes down once and leaves an existing key untouched. Call it before any
// write below ESQUEMAS: storing a setting under Balanced alone would create the parent key, and
// esquemas() would then list one scheme instead of three.
ChaveGuardada& garantir_esquemas(EstadoDaMaquina& e) {
  if (ChaveGuardada* k = achar_chave(e.registro, Raiz::HKLM, ESQUEMAS)) return *k;
  ChaveGuardada& k = *criar_chave(e.registro, Raiz::HKLM, ESQUEMAS).chave;
  gravar_valor(k, "ActivePowerScheme", valor_sz(PADROES[0].guid));
  for (const auto& p : PADROES) {
    ChaveGuardada& s = *criar_chave(e.registro, Raiz::HKLM, std::string(ESQUEMAS) + "\\" + std::string(p.guid)).chave;
    // The name is fixed in the language the machine has at this moment. From here on esquemas()
    // reads it from the registry, so a later change of language does not translate it.
    gravar_valor(s, "FriendlyName", valor_sz(pt(e) ? p.pt : p.en));
  }
  return *achar_chave(e.registro, Raiz::HKLM, ESQUEMAS);
}

// Ends without a line break, so that listar() can put the active mark after it.
std::string linha(const EstadoDaMaquina& e, const Esquema& s) {
  return fmt::format("{}: {}  ({})", pt(e) ? "GUID do Esquema de Energia" : "Power Scheme GUID", s.guid, s.nome);
}

// Handlers also use this answer when the change itself fails after the scheme was found.
std::uint32_t nao_existe(SaidaDoSubstituto& s) {
  escrever_linhas(s, em_portugues(s) ? "O esquema de energia, o subgrupo ou a configuração especificada não existe.\n"
                                     : "The power scheme, subgroup or setting specified does not exist.\n");
  return 1;
}

std::uint32_t parametros_invalidos(SaidaDoSubstituto& s) {
  escrever_linhas(s, em_portugues(s) ? "Parâmetros inválidos -- tente \"/?\" para obter ajuda\n"
                                     : "Invalid Parameters -- try \"/?\" for help\n");
  return 1;
}

// Goes through esquemas(), so the built-in schemes count as existing even before anything is
// stored. Case is ignored, as the GUID may be just as it was typed.
bool existe(const EstadoDaMaquina& e, std::string_view guid) {
  for (const auto& s : esquemas(e, nullptr))
    if (base::iguais_sem_caixa_ascii(s.guid, guid)) return true;
  return false;
}

// From the machine's seed and its count of writes, not the host's entropy: the same steps on the same
// machine make the same GUIDs. One the machine already lists is passed over.
std::string novo_guid(const EstadoDaMaquina& e) {
  // An unchanged state gives the same GUID again, so one must be written before the next is asked
  // for.
  std::mt19937_64 g(e.rede.semente ^ (e.geracao * 0x9E3779B97F4A7C15ull));
  for (;;) {
    // The declarators are evaluated left to right, so a always gets the first draw and b the
    // second. Swapping them would change the GUIDs a given machine produces.
    const std::uint64_t a = g(), b = g();
    // Lays the bits out as a version 4 UUID: a literal 4 opens the third group, and the fourth
    // keeps 14 random bits under 0x8000. With b >> 48 equal to 0xffff, the mask leaves 0x3fff and
    // the group reads bfff; with 0 it reads 8000.
    std::string guid = fmt::format("{:08x}-{:04x}-4{:03x}-{:04x}-{:012x}", a >> 32, (a >> 16) & 0xFFFF, a & 0xFFF,
                                   0x8000 | ((b >> 48) & 0x3FFF), b & 0xFFFFFFFFFFFFull);
    if (!existe(e, guid)) return guid;
  }
}

std::uint32_t listar(Maquina& m, SaidaDoSubstituto& s) {
  std::string texto = m.consultar([](const EstadoDaMaquina& e) {
    std::string ativo;
    const auto lista = esquemas(e, &ativo);
    std::string t = pt(e) ? "\nEsquemas de Energia Existentes (* Ativo)\n-----------------------------------\n"
                          : "\nExisting Power Schemes (* Active)\n-----------------------------------\n";
    // Both sides are in lower case, so == is enough. If the active GUID names no listed scheme, no
    // line gets the mark.
    for (const auto& x : lista) t += linha(e, x) + (x.guid == ativo ? " *" : "") + "\n";
    return t;
  });
  escrever_linhas(s, texto);
  return 0;
}

std::uint32_t ativo(Maquina& m, SaidaDoSubstituto& s) {
  auto texto = m.consultar([](const EstadoDaMaquina& e) -> std::optional<std::string> {
    std::string guid;
    // The call in the loop header fills guid before the first comparison. An active GUID without a
    // listed scheme falls through to nullopt and the "does not exist" answer.
    for (const auto& x : esquemas(e, &guid))
      if (x.guid == guid) return linha(e, x) + "\n";
    return std::nullopt;
  });
  if (!texto) return nao_existe(s);
  escrever_linhas(s, *texto);
  return 0;
}

std::uint32_t ativar(std::string_view guid, Maquina& m, SaidaDoSubstituto& s) {
  // Tested before existence, so this GUID is refused even if a scheme is stored under it.
  if (base::iguais_sem_caixa_ascii(guid, ULTIMATE)) {
    escrever_linhas(s, em_portugues(s) ? "Não há suporte para esta configuração.\n"
                                       : "The requested power scheme, subgroup or setting is not supported.\n");
    return 1;
  }
  if (!m.consultar([&](const EstadoDaMaquina& e) { return existe(e, guid); })) return nao_existe(s);
  // A fault rule "powercfg.setactive <guid>": Windows answers success and keeps the old scheme (as a
  // vendor service that switches it straight back does).
  const bool mantida = !m.falha_para("powercfg.setactive", base::minusculas_ascii(guid));
  // A rule of any effect type clears mantida here; only its presence counts.
  const auto agora = m.agora_utc_ns();
  auto r = m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    // With mantida false the registry is left as it was, and the built-in schemes are not written
    // down either.
    if (mantida) gravar_valor(garantir_esquemas(e), "ActivePowerScheme", valor_sz(base::minusculas_ascii(guid)));
    // The attempt is recorded whether or not the switch held, with mantida telling the two apart.
    // The processor settings are those of the scheme asked for, not of the one that stayed active.
    e.quadros.ativacoes_de_plano.push_back(
        {base::minusculas_ascii(guid), agora, mantida, ajustes_do_processador_no_esquema(e, guid)});
    return {};
  });
  return r ? 0 : nao_existe(s);
}

// Expects the switch, scheme, subgroup, setting and value, in that order. The flag ac picks which
// of the two stored indexes is written; the other keeps its value or its default.
std::uint32_t gravar_indice(const std::vector<std::string>& a, bool ac, Maquina& m, SaidaDoSubstituto& s) {
  if (a.size() != 5) return parametros_invalidos(s);
  std::uint32_t valor = 0;
  try {
    // Base 0 lets the prefix choose the radix: "100" and "0x64" both give 100, while "010" is
    // octal and gives 8. Text that does not start with a number throws and ends in the catch
    // below.
    const unsigned long long v = std::stoull(a[4], nullptr, 0);
    // Keeps the cast below from cutting off high bits: 0x100000000 would otherwise be stored as 0.
    // It also stops "-1", which stoull wraps to its largest value instead of rejecting.
    if (v > 0xFFFFFFFFull) return parametros_invalidos(s);
    valor = static_cast<std::uint32_t>(v);
  } catch (...) {
    return parametros_invalidos(s);
  }
  // Checked before the change, so an unknown scheme leaves the state untouched and does not cause
  // the built-in ones to be written.
  if (!m.consultar([&](const EstadoDaMaquina& e) { return existe(e, a[1]); })) return nao_existe(s);
  auto r = m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    garantir_esquemas(e);
    definir_valor(e.registro, Raiz::HKLM,
                  fmt::format("{}\\{}\\{}\\{}", ESQUEMAS, base::minusculas_ascii(a[1]), base::minusculas_ascii(a[2]),
                              base::minusculas_ascii(a[3])),
                  ac ? "ACSettingIndex" : "DCSettingIndex", valor_dword(valor));
    return {};
  });
  return r ? 0 : nao_existe(s);
}

// The value a scheme holds for a setting: its own, else the default of the scheme it stands for.
std::uint32_t valor_no_esquema(const EstadoDaMaquina& e, std::string_view esquema, const AjusteDoCatalogo& a, bool ac) {
  const std::string chave = fmt::format("{}\\{}\\{}\\{}", ESQUEMAS, base::minusculas_ascii(esquema), a.subgrupo, a.guid);
  // A missing key, a missing value and one that cannot be read as a DWORD all lead to the default.
  // After setacvalueindex alone on a fresh scheme, AC comes from the registry and DC still comes
  // from the table.
  if (const ChaveGuardada* k = achar_chave(e.registro, Raiz::HKLM, chave))
    if (const ValorDoRegistro* v = achar_valor(*k, ac ? "ACSettingIndex" : "DCSettingIndex"))
      if (auto n = dword_do_valor(*v)) return *n;
  // The row follows from the scheme's GUID; column 0 is AC and column 1 is DC.
  return a.padrao[indice_do_padrao(esquema)][ac ? 0 : 1];
}

// Pads to eight digits, so 5 prints as 0x00000005.
std::string hex(std::uint32_t v) { return fmt::format("0x{:08x}", v); }

// powercfg /qh [scheme [subgroup]]: every setting, hidden ones too, in the layout Windows prints.
std::uint32_t consultar(const std::vector<std::string>& a, Maquina& m, SaidaDoSubstituto& s) {
  // The switch counts as an argument, so three leaves room for a scheme and a subgroup.
  if (a.size() > 3) return parametros_invalidos(s);
  auto texto = m.consultar([&](const EstadoDaMaquina& e) -> std::optional<std::string> {
    std::string ativo;
    const auto lista = esquemas(e, &ativo);
    // Without a scheme argument the active one is shown. Lower-casing the argument makes the ==
    // below work.
    const std::string alvo = a.size() >= 2 ? base::minusculas_ascii(a[1]) : ativo;
    // Points into lista, so lista must stay alive and unchanged until the text is built.
    const Esquema* esquema = nullptr;
    for (const auto& x : lista)
      if (x.guid == alvo) esquema = &x;
    if (!esquema) return std::nullopt;
    const bool p = pt(e);
    std::string t = fmt::format("{}: {}  ({})\n", p ? "GUID do Esquema de Energia" : "Power Scheme GUID", esquema->guid,
                                esquema->nome);
    const auto ajustes = ajustes_de_energia(e);
    for (const auto& sub : subgrupos_de_energia()) {
      // Without a subgroup argument every subgroup is printed. The argument is compared without
      // regard to case because, unlike alvo, it is used as typed.
      if (a.size() == 3 && !base::iguais_sem_caixa_ascii(a[2], sub.guid)) continue;
      t += fmt::format("  {}: {}  ({})\n", p ? "GUID do Subgrupo" : "Subgroup GUID", sub.guid, p ? sub.pt : sub.en);
      if (!sub.alias.empty()) t += fmt::format("    {}: {}\n", p ? "Alias do GUID" : "GUID Alias", sub.alias);
      for (const auto& x : ajustes) {
        if (x.subgrupo != sub.guid) continue;
        t += fmt::format("    {}: {}  ({})\n", p ? "GUID da Configuração de Energia" : "Power Setting GUID", x.guid,
                         p ? x.pt : x.en);
        if (!x.alias.empty()) t += fmt::format("      {}: {}\n", p ? "Alias do GUID" : "GUID Alias", x.alias);
        // A setting is described either by its named choices or, when it has none, by the range
        // below. Indexes take three digits, so 2 prints as 002.
        for (const auto& v : x.possiveis) {
          t += fmt::format("      {}: {:03}\n", p ? "Índice de Configuração Possível" : "Possible Setting Index", v.indice);
          t += fmt::format("      {}: {}\n",
                           p ? "Nome Amigável da Configuração Possível" : "Possible Setting Friendly Name",
                           p ? v.pt : v.en);
        }
        if (x.possiveis.empty()) {
          t += fmt::format("      {}: {}\n", p ? "Configuração Mínima Possível" : "Minimum Possible Setting", hex(x.minimo));
          t += fmt::format("      {}: {}\n", p ? "Configuração Máxima Possível" : "Maximum Possible Setting", hex(x.maximo));
          t += fmt::format("      {}: {}\n", p ? "Incremento de Configurações Possíveis" : "Possible Settings increment",
                           hex(x.incremento));
          t += fmt::format("      {}: {}\n", p ? "Unidades de Configurações Possíveis" : "Possible Settings units",
                           p ? x.unidade_pt : x.unidade_en);
        }
        // Both indexes are printed for each setting, stored or not, as valor_no_esquema() falls
        // back to the default.
        t += fmt::format("    {}: {}\n", p ? "Índice de Configuração de Energia CA Atual" : "Current AC Power Setting Index",
                         hex(valor_no_esquema(e, esquema->guid, x, true)));
        t += fmt::format("    {}: {}\n\n", p ? "Índice de Configuração de Energia CC Atual" : "Current DC Power Setting Index",
                         hex(valor_no_esquema(e, esquema->guid, x, false)));
      }
    }
    return t;
  });
  if (!texto) return nao_existe(s);
  escrever_linhas(s, *texto);
  return 0;
}

// With two arguments the new GUID is generated; a third one names it. The GUID is settled before
// the change, so the write and the line printed at the end use the same one.
std::uint32_t duplicar(const std::vector<std::string>& a, Maquina& m, SaidaDoSubstituto& s) {
  if (a.size() < 2 || a.size() > 3) return parametros_invalidos(s);
  const std::string origem = base::minusculas_ascii(a[1]);
  const std::string novo = a.size() == 3 ? base::minusculas_ascii(a[2])
                                          : m.consultar([](const EstadoDaMaquina& e) { return novo_guid(e); });
  std::string nome;
  // This template needs no stored key, so it skips the lookup that other origins must pass, and
  // its name is the same in both languages.
  if (origem == ULTIMATE) {
    nome = "Ultimate Performance";
  } else {
    auto achado = m.consultar([&](const EstadoDaMaquina& e) -> std::optional<std::string> {
      for (const auto& x : esquemas(e, nullptr))
        if (x.guid == origem) return x.nome;
      return std::nullopt;
    });
    if (!achado) return nao_existe(s);
    nome = *achado;
  }
  auto r = m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    // Must come before the origin is looked up: on a machine with nothing stored, a built-in
    // origin has no key to copy until this call writes it.
    garantir_esquemas(e);
    const std::string base_origem = std::string(ESQUEMAS) + "\\" + origem;
    // Holds the origin by value, so nothing below relies on its key staying in place while a
    // sibling is added. It stays empty when the template has no key of its own.
    ChaveGuardada copia;
    if (const ChaveGuardada* k = achar_chave(e.registro, Raiz::HKLM, base_origem)) copia = *k;
    ChaveGuardada& n = *criar_chave(e.registro, Raiz::HKLM, std::string(ESQUEMAS) + "\\" + novo).chave;
    // Values and subkeys are replaced as a whole, which brings along stored settings that the
    // catalogue loop below does not visit.
    n.valores = copia.valores;
    n.subchaves = copia.subchaves;
    // Written after the copied values so that it prevails, and needed for the template, whose
    // empty copy brings no name.
    gravar_valor(n, "FriendlyName", valor_sz(nome));
    // The copy holds every value of its origin, defaults included, as Windows' copies do.
    for (const auto& x : ajustes_de_energia(e)) {
      const std::string k = fmt::format("{}\\{}\\{}\\{}", ESQUEMAS, novo, x.subgrupo, x.guid);
      // Reads from origem and not from novo, because the fallback row depends on the scheme's
      // GUID. This way the copy gets the defaults of its origin.
      for (bool ac : {true, false})
        definir_valor(e.registro, Raiz::HKLM, k, ac ? "ACSettingIndex" : "DCSettingIndex",
                      valor_dword(valor_no_esquema(e, origem, x, ac)));
    }
    return {};
  });
  if (!r) return nao_existe(s);
  escrever_linhas(s, m.consultar([&](const EstadoDaMaquina& e) { return linha(e, {novo, nome}) + "\n"; }));
  return 0;
}

std::uint32_t apagar(std::string_view guid, Maquina& m, SaidaDoSubstituto& s) {
  std::string atual;
  const bool ha = m.consultar([&](const EstadoDaMaquina& e) {
    // Called only to fill atual; the list it returns is not needed.
    esquemas(e, &atual);
    return existe(e, guid);
  });
  if (!ha) return nao_existe(s);
  // The active scheme has to stay, or ActivePowerScheme would name a key that is gone. Another
  // scheme must be made active first.
  if (base::iguais_sem_caixa_ascii(atual, guid)) {
    escrever_linhas(s, em_portugues(s) ? "Não é possível excluir o esquema de energia ativo.\n"
                                       : "Unable to delete the active power scheme.\n");
    return 1;
  }
  auto r = m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    // Needed for a deletion to last on a machine with nothing stored. Deleting Power saver there
    // first writes all three and then removes one, leaving two; without this call no key would
    // exist and esquemas() would go on listing three.
    garantir_esquemas(e);
    apagar_chave(e.registro, Raiz::HKLM, std::string(ESQUEMAS) + "\\" + base::minusculas_ascii(guid));
    return {};
  });
  return r ? 0 : nao_existe(s);
}

std::uint32_t renomear(const std::vector<std::string>& a, Maquina& m, SaidaDoSubstituto& s) {
  // The switch, the scheme and the new name are required; the description is optional.
  if (a.size() < 3) return parametros_invalidos(s);
  if (!m.consultar([&](const EstadoDaMaquina& e) { return existe(e, a[1]); })) return nao_existe(s);
  auto r = m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    // Without this, renaming a built-in scheme on a fresh machine would create its key alone and
    // drop the other two from the list.
    garantir_esquemas(e);
    const std::string k = std::string(ESQUEMAS) + "\\" + base::minusculas_ascii(a[1]);
    definir_valor(e.registro, Raiz::HKLM, k, "FriendlyName", valor_sz(a[2]));
    // Without a description the scheme keeps the one it had.
    if (a.size() >= 4) definir_valor(e.registro, Raiz::HKLM, k, "Description", valor_sz(a[3]));
    return {};
  });
  return r ? 0 : nao_existe(s);
}

std::uint32_t hibernar(const std::vector<std::string>& a, Maquina& m, SaidaDoSubstituto& s) {
  if (a.size() != 2) return parametros_invalidos(s);
  const std::string v = base::minusculas_ascii(a[1]);
  // The argument is checked before the rights, so a wrong word gets the invalid parameters answer
  // even in a process that is not elevated.
  if (v != "on" && v != "off") return parametros_invalidos(s);
  if (!substituto_elevado(m)) {
    escrever_linhas(s, em_portugues(s)
                           ? "Você não tem permissão para habilitar ou desabilitar o recurso de hibernação.\n"
                           : "You do not have permission to enable or disable the hibernate feature.\n");
    return 1;
  }
  auto r = m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    definir_valor(e.registro, Raiz::HKLM, ENERGIA, "HibernateEnabled", valor_dword(v == "on" ? 1 : 0));
    return {};
  });
  // A failed write returns 1 without any text, since the message about schemes would not fit here.
  return r ? 0 : 1;
}

// The list goes to the handlers with the switch still at index 0, so their own arguments start at
// a[1].
std::uint32_t powercfg(const PedidoDeProcesso& p, Maquina& m, SaidaDoSubstituto& s) {
  const auto& a = p.argumentos;
  if (a.empty()) return parametros_invalidos(s);
  std::string c = base::minusculas_ascii(a[0]);
  // Removes a single mark and accepts none at all: "/L", "-l" and "l" all reach listar(), while
  // "--list" becomes "-list" and is refused at the end.
  if (c.starts_with('/') || c.starts_with('-')) c.erase(0, 1);
  if (c == "list" || c == "l") return listar(m, s);
  if (c == "getactivescheme") return ativo(m, s);
  // ativar() and apagar() receive only the GUID, so their argument count has to be checked here;
  // the handlers that take the list check it themselves.
  if (c == "setactive" || c == "s") return a.size() == 2 ? ativar(a[1], m, s) : parametros_invalidos(s);
  if (c == "setacvalueindex") return gravar_indice(a, true, m, s);
  if (c == "setdcvalueindex") return gravar_indice(a, false, m, s);
  if (c == "duplicatescheme") return duplicar(a, m, s);
  if (c == "delete" || c == "d") return a.size() == 2 ? apagar(a[1], m, s) : parametros_invalidos(s);
  if (c == "changename") return renomear(a, m, s);
  if (c == "qh" || c == "query" || c == "q") return consultar(a, m, s);
  if (c == "hibernate" || c == "h") return hibernar(a, m, s);
  return recusar(s, "powercfg: comando não modelado: " + a[0]);
}

}  // namespace

// Gives pairs of lower-case GUID and name. The strings can be moved out because esquemas() returns
// a fresh vector, not a view of the registry. The active GUID may be empty or match none of the
// pairs.
std::vector<std::pair<std::string, std::string>> esquemas_de_energia(const EstadoDaMaquina& e, std::string& ativo) {
  std::vector<std::pair<std::string, std::string>> r;
  for (auto& x : esquemas(e, &ativo)) r.emplace_back(std::move(x.guid), std::move(x.nome));
  return r;
}

// Accepts an alias or "subgroup/setting" as two GUIDs split at the first slash, ignoring case
// either way. The result carries the catalogue's own spelling of both GUIDs, whatever was typed.
std::optional<AjusteEscolhido> escolher_ajuste_de_energia(const EstadoDaMaquina& e, std::string_view texto) {
  const auto barra = texto.find('/');
  for (const auto& a : ajustes_de_energia(e)) {
    const bool casa = barra == std::string_view::npos
                          ? !a.alias.empty() && base::iguais_sem_caixa_ascii(a.alias, texto)
                          : base::iguais_sem_caixa_ascii(a.subgrupo, texto.substr(0, barra)) &&
                                base::iguais_sem_caixa_ascii(a.guid, texto.substr(barra + 1));
    if (casa) return AjusteEscolhido{std::string(a.subgrupo), std::string(a.guid)};
  }
  return std::nullopt;
}

// Returns the AC index first and the DC index second. A setting that is not in the catalogue gives
// 0 and 0, the same pair as one whose indexes are both zero.
std::pair<std::uint32_t, std::uint32_t> indices_de_energia(const EstadoDaMaquina& e, std::string_view esquema,
                                                            const AjusteEscolhido& a) {
  const auto c = ajuste_do_catalogo(e, a.subgrupo, a.ajuste);
  if (!c) return {0, 0};
  return {valor_no_esquema(e, esquema, *c, true), valor_no_esquema(e, esquema, *c, false)};
}

// Changes the state it is given, without the fault rule and without the entry in
// ativacoes_de_plano that ativar() adds. False means nothing was written.
bool ativar_esquema_a_mao(EstadoDaMaquina& e, std::string_view esquema) {
  if (!existe(e, esquema) || base::iguais_sem_caixa_ascii(esquema, ULTIMATE)) return false;
  gravar_valor(garantir_esquemas(e), "ActivePowerScheme", valor_sz(base::minusculas_ascii(esquema)));
  return true;
}

// Here tomada selects the AC index. The GUIDs enter the key path as they are, so they should come
// from escolher_ajuste_de_energia(), which yields the catalogue's spelling that valor_no_esquema()
// reads back.
bool gravar_indice_a_mao(EstadoDaMaquina& e, std::string_view esquema, const AjusteEscolhido& a, bool tomada,
                         std::uint32_t valor) {
  if (!existe(e, esquema)) return false;
  garantir_esquemas(e);
  definir_valor(e.registro, Raiz::HKLM, fmt::format("{}\\{}\\{}\\{}", ESQUEMAS, base::minusculas_ascii(esquema), a.subgrupo, a.ajuste),
                tomada ? "ACSettingIndex" : "DCSettingIndex", valor_dword(valor));
  return true;
}

void registrar_substituto_powercfg() { registrar_ferramenta("powercfg.exe", powercfg); }

}  // namespace quelmo::so::simulado
