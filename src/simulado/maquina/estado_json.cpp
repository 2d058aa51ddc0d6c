/*
 * Writes the whole machine state as JSON text, reads it back, and builds a state from a chain of
 * template files. Reading starts from a default-constructed state and fills it section by section,
 * so an optional key that is absent keeps its default. The helpers throw with the path of the
 * offending field, and estado_de_texto turns what is thrown into a failed result. ler_modelo
 * merges templates as JSON and hands the merged text to that same reader. The field tables serve
 * both directions; keys written outside them are spelled once in the writer and once in the reader
 * and must stay in step.
 */
#include "simulado/maquina/estado_json.hpp"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

#include "base/textos.hpp"
#include "simulado/maquina/campos_do_estado.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"
#include "simulado/hardware/contadores_simulados.hpp"
#include "simulado/rede/rede_simulada.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {
namespace {

using Json = nlohmann::ordered_json;

// Holds a finished message that already names the field, so estado_de_texto can return it
// unchanged while it puts a prefix before the texts of other exceptions.
struct ErroDeCampo : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Being noreturn, it lets callers use a checked value on the next line, and lets a function that
// returns a value end in it.
[[noreturn]] void errar(std::string_view onde, std::string_view o_que) {
  throw ErroDeCampo(fmt::format("campo {}: {}", onde, o_que));
}

// ---- environment values that are not valid Unicode ----
// The machine keeps such a value as generalised UTF-8 (a lone surrogate as its three bytes); the
// file writes it as {"utf16": [units]}, which a template can name too.

Json unidades_utf16(std::string_view v) {
  // A strict decoder would refuse a lone surrogate, so the sequences are decoded by hand from the
  // lead byte: ED A0 80 gives 0xD800, which goes out as one unit. The size tests keep the reads
  // inside the view.
  Json r = Json::array();
  for (std::size_t i = 0; i < v.size();) {
    const auto b = static_cast<unsigned char>(v[i]);
    std::uint32_t c = b;
    std::size_t n = 1;
    if (b >= 0xF0 && i + 3 < v.size()) {
      c = ((b & 0x07u) << 18) | ((static_cast<unsigned char>(v[i + 1]) & 0x3Fu) << 12) |
          ((static_cast<unsigned char>(v[i + 2]) & 0x3Fu) << 6) | (static_cast<unsigned char>(v[i + 3]) & 0x3Fu);
      n = 4;
    } else if (b >= 0xE0 && i + 2 < v.size()) {
      c = ((b & 0x0Fu) << 12) | ((static_cast<unsigned char>(v[i + 1]) & 0x3Fu) << 6) |
          (static_cast<unsigned char>(v[i + 2]) & 0x3Fu);
      n = 3;
    } else if (b >= 0xC0 && i + 1 < v.size()) {
      c = ((b & 0x1Fu) << 6) | (static_cast<unsigned char>(v[i + 1]) & 0x3Fu);
      n = 2;
    }
    // A code point above 0xFFFF needs a surrogate pair. U+1F600 less 0x10000 is 0xF600: its upper
    // bits, 0x3D, give 0xD83D and its lower ten, 0x200, give 0xDE00.
    if (c >= 0x10000) {
      r.push_back(0xD800 + ((c - 0x10000) >> 10));
      r.push_back(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      r.push_back(c);
    }
    i += n;
  }
  return r;
}

// Inverse of unidades_utf16: joins surrogate pairs and encodes the units as generalised UTF-8.
// `onde` is the path of the field, used in the error texts.
std::string de_unidades_utf16(const Json& unidades, const std::string& onde) {
  std::string r;
  // Surrogates are not turned away here: 0xD800 takes the three-byte branch and becomes ED A0 80,
  // the form in which the machine keeps it.
  auto por = [&r](std::uint32_t c) {
    if (c < 0x80) {
      r.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      r.push_back(static_cast<char>(0xC0 | (c >> 6)));
      r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      r.push_back(static_cast<char>(0xE0 | (c >> 12)));
      r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      r.push_back(static_cast<char>(0xF0 | (c >> 18)));
      r.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  };
  if (!unidades.is_array()) errar(onde, "esperado um texto ou {\"utf16\": [...]}");
  for (std::size_t i = 0; i < unidades.size(); ++i) {
    // The unsigned test refuses negative numbers, fractions and texts before any conversion. The
    // limit is compared in 64 bits, so 65536 is an error and is not cut down to 0.
    if (!unidades[i].is_number_unsigned() || unidades[i].get<std::uint64_t>() > 0xFFFF) errar(onde, "unidade UTF-16 fora de 0..65535");
    const auto u = unidades[i].get<std::uint32_t>();
    // A high surrogate joins the next unit when that one is a low surrogate: 0xD83D and 0xDE00
    // give U+1F600, and the extra step of `i` skips the second. In any other case it is kept
    // alone, and the next unit gets its own range check on its own turn.
    if (u >= 0xD800 && u < 0xDC00 && i + 1 < unidades.size() && unidades[i + 1].is_number_unsigned()) {
      const auto w = unidades[i + 1].get<std::uint64_t>();
      if (w >= 0xDC00 && w < 0xE000) {
        por(0x10000 + ((u - 0xD800) << 10) + static_cast<std::uint32_t>(w - 0xDC00));
        ++i;
        continue;
      }
    }
    por(u);
  }
  return r;
}

// ---- bytes ----

std::string hex_de(const std::vector<std::uint8_t>& b) {
  // Two lowercase digits per byte, high half first: 0x0F becomes "0f". bytes_de_hex reads this
  // form back.
  static constexpr char D[] = "0123456789abcdef";
  std::string s;
  s.reserve(b.size() * 2);
  for (auto x : b) {
    s.push_back(D[x >> 4]);
    s.push_back(D[x & 15]);
  }
  return s;
}

// Reads pairs of hex digits in either case, after dropping blanks and commas wherever they stand:
// "0a, FF" gives the bytes 10 and 255. An empty text gives no bytes, which is how a value without
// data comes back.
std::vector<std::uint8_t> bytes_de_hex(std::string_view s, std::string_view onde) {
  auto digito = [&](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    errar(onde, "hexadecimal inválido");
  };
  std::vector<std::uint8_t> b;
  std::string limpo;
  for (char c : s)
    if (c != ' ' && c != ',') limpo.push_back(c);
  // Counted after the separators are gone, since the loop below takes two digits at a time and
  // would read past the last one if the count were odd.
  if (limpo.size() % 2) errar(onde, "hexadecimal com número ímpar de dígitos");
  for (std::size_t i = 0; i < limpo.size(); i += 2)
    b.push_back(static_cast<std::uint8_t>(digito(limpo[i]) * 16 + digito(limpo[i + 1])));
  return b;
}

// ---- reading helpers ----

template <class T>
void ler_campo(const Json& j, const char* nome, T& destino, const std::string& onde) {
  auto it = j.find(nome);
  // An absent or null key leaves `destino` as the caller set it. This is how the records keep the
  // defaults of their declarations.
  if (it == j.end() || it->is_null()) return;
  try {
    // The library's get converts between kinds, so 1.5 read into an integer would quietly become 1
    // and true would become 1 as well. The kind is therefore checked first. The ErroDeCampo thrown
    // here passes the catch below, which takes the library's exceptions alone and adds the path to
    // them.
    if constexpr (std::is_same_v<T, bool>) {
      if (!it->is_boolean()) errar(onde + "." + nome, "esperado verdadeiro ou falso");
    } else if constexpr (std::is_integral_v<T>) {
      if (!it->is_number_integer()) errar(onde + "." + nome, "esperado um inteiro");
    } else if constexpr (std::is_floating_point_v<T>) {
      if (!it->is_number()) errar(onde + "." + nome, "esperado um número");
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (!it->is_string()) errar(onde + "." + nome, "esperado um texto");
    }
    destino = it->get<T>();
  } catch (const nlohmann::json::exception& e) {
    errar(onde + "." + nome, e.what());
  }
}

// Null means that the key is absent or null and the section can be skipped; any other kind than an
// object is an error. The pointer leads into `j` and is valid as long as `j` is.
const Json* objeto(const Json& j, const char* nome, const std::string& onde) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return nullptr;
  if (!it->is_object()) errar(onde + "." + nome, "esperado um objeto");
  return &*it;
}

// The same contract as objeto, for arrays.
const Json* lista(const Json& j, const char* nome, const std::string& onde) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return nullptr;
  if (!it->is_array()) errar(onde + "." + nome, "esperada uma lista");
  return &*it;
}

template <class R, class Campos>
void ler_campos(const Json& j, R& registro, const Campos& campos, const std::string& onde) {
  // The generic lambda receives each member with its own type, so ler_campo picks the matching
  // check and the table needs no more than a name and a member pointer.
  para_cada_campo(registro, campos, [&](const char* nome, auto& v) { ler_campo(j, nome, v, onde); });
}

// A missing list leaves `destino` as it is; its items' texts name the list ("$.volumes.ssd").
template <class R, class Campos>
void ler_lista(const Json& j, const char* nome, std::vector<R>& destino, const Campos& campos,
               const std::string& onde) {
  // Items are appended to what `destino` already holds, so the callers pass lists that start out
  // empty. Each item begins as a default record, and keys it lacks keep those defaults.
  if (const Json* l = lista(j, nome, onde)) {
    for (const auto& v : *l) {
      R r;
      ler_campos(v, r, campos, onde + "." + nome);
      destino.push_back(std::move(r));
    }
  }
}

// ---- the records' fields ----

const auto CAMPOS_DO_PROCESSADOR = std::tuple{
    Campo{"marca", &Processador::marca},
    Campo{"fabricante", &Processador::fabricante},
    Campo{"logicos", &Processador::logicos},
    Campo{"fisicos", &Processador::fisicos},
    Campo{"hibrido", &Processador::hibrido},
    Campo{"mascara_desempenho", &Processador::mascara_desempenho},
};
// The strings are the keys in the file. Renaming one makes states already stored fall back to the
// default for that member without an error, because keys that the reader does not look up are
// ignored.
const auto CAMPOS_DO_VOLUME = std::tuple{
    Campo{"raiz", &Volume::raiz},
    Campo{"rotulo", &Volume::rotulo},
    Campo{"sistema_de_arquivos", &Volume::sistema_de_arquivos},
    Campo{"total_bytes", &Volume::total_bytes},
    Campo{"livre_bytes", &Volume::livre_bytes},
    Campo{"sistema", &Volume::sistema},
    Campo{"ssd", &Volume::ssd},
    Campo{"removivel", &Volume::removivel},
    Campo{"somente_leitura", &Volume::somente_leitura},
};
// These are rates per second; the totals are not part of the record.
const auto CAMPOS_DA_INTERFACE = std::tuple{
    Campo{"nome", &InterfaceSimulada::nome},
    Campo{"recebidos_por_s", &InterfaceSimulada::recebidos_por_s},
    Campo{"enviados_por_s", &InterfaceSimulada::enviados_por_s},
};
const auto CAMPOS_DO_SERVICO = std::tuple{
    Campo{"nome", &ServicoSimulado::nome},
    Campo{"em_execucao", &ServicoSimulado::em_execucao},
    Campo{"pid", &ServicoSimulado::pid},
};
const auto CAMPOS_DA_THREAD = std::tuple{
    Campo{"tid", &ThreadSimulada::tid},
    Campo{"suspensoes", &ThreadSimulada::suspensoes},
};
const auto CAMPOS_DA_JANELA = std::tuple{
    Campo{"hwnd", &JanelaSimulada::hwnd},
    Campo{"titulo", &JanelaSimulada::titulo},
    Campo{"classe", &JanelaSimulada::classe},
    Campo{"visivel", &JanelaSimulada::visivel},
};
const auto CAMPOS_DA_CAIXA = std::tuple{
    Campo{"titulo", &CaixaMostrada::titulo},
    Campo{"texto", &CaixaMostrada::texto},
    Campo{"estilo", &CaixaMostrada::estilo},
    Campo{"resposta", &CaixaMostrada::resposta},
    Campo{"utc_ns", &CaixaMostrada::utc_ns},
};

// ---- registry values ----

Json valor_para_json(const ValorDoRegistro& v) {
  // Chooses a readable form when it gives back exactly the same value, and hex when it does not,
  // so that odd registry data survives a save and a load.
  Json j;
  j["tipo"] = nome_do_tipo(v.tipo);
  if (v.tipo == REG_SZ || v.tipo == REG_EXPAND_SZ) {
    auto t = texto_do_valor(v);
    if (t) {
      // The value is rebuilt from its text as the reader would do it and compared with the
      // original. The type is copied first, otherwise a REG_EXPAND_SZ would differ from what
      // valor_sz makes by its type alone. Data that the text cannot reproduce falls through to
      // hex.
      ValorDoRegistro de_volta = valor_sz(*t);
      de_volta.tipo = v.tipo;
      if (de_volta == v) {
        j["texto"] = *t;
        return j;
      }
    }
  } else if (v.tipo == REG_MULTI_SZ) {
    // The same round-trip test for a list of texts: a block that valor_multi_sz would lay out
    // differently is kept as hex.
    auto t = textos_do_valor(v);
    if (t && valor_multi_sz(*t) == v) {
      j["textos"] = *t;
      return j;
    }
  } else if (v.tipo == REG_DWORD || v.tipo == REG_DWORD_BIG_ENDIAN) {
    // When the data does not yield a number, the optional is empty and the value goes on to the
    // hex form.
    if (auto n = dword_do_valor(v)) {
      j["numero"] = *n;
      return j;
    }
  } else if (v.tipo == REG_QWORD) {
    if (auto n = qword_do_valor(v)) {
      j["numero"] = *n;
      return j;
    }
  }
  // The form for every remaining type and for data that failed a test above. It needs no
  // interpretation, since the reader takes the bytes as they stand.
  j["hex"] = hex_de(v.dados);
  return j;
}

// Reads one registry value: the type first, then the data from the first key found among "hex",
// "texto", "textos" and "numero". If several are given, the later ones are ignored.
ValorDoRegistro valor_de_json(const Json& j, const std::string& onde) {
  if (!j.is_object()) errar(onde, "esperado um objeto com \"tipo\"");
  std::uint32_t tipo = REG_NONE;
  auto t = j.find("tipo");
  if (t == j.end()) errar(onde, "falta \"tipo\"");
  if (t->is_string()) {
    auto n = tipo_de_nome(t->get<std::string>());
    if (!n) errar(onde + ".tipo", "tipo desconhecido: " + t->get<std::string>());
    tipo = *n;
  } else if (t->is_number_unsigned()) {
    // A type may also be given as its number, which is then kept without looking for a name.
    tipo = t->get<std::uint32_t>();
  } else {
    errar(onde + ".tipo", "esperado um nome REG_* ou um número");
  }
  if (auto h = j.find("hex"); h != j.end()) {
    if (!h->is_string()) errar(onde + ".hex", "esperado um texto");
    return {tipo, bytes_de_hex(h->get<std::string>(), onde + ".hex")};
  }
  if (auto x = j.find("texto"); x != j.end()) {
    if (!x->is_string()) errar(onde + ".texto", "esperado um texto");
    ValorDoRegistro v = valor_sz(x->get<std::string>());
    // The type stated in the file replaces the one that valor_sz sets; this is what keeps a
    // REG_EXPAND_SZ from coming back as a REG_SZ.
    v.tipo = tipo;
    return v;
  }
  if (auto x = j.find("textos"); x != j.end()) {
    if (!x->is_array()) errar(onde + ".textos", "esperada uma lista de textos");
    std::vector<std::string> textos;
    for (const auto& e : *x) {
      if (!e.is_string()) errar(onde + ".textos", "esperada uma lista de textos");
      textos.push_back(e.get<std::string>());
    }
    ValorDoRegistro v = valor_multi_sz(textos);
    v.tipo = tipo;
    return v;
  }
  if (auto x = j.find("numero"); x != j.end()) {
    if (!x->is_number_unsigned()) errar(onde + ".numero", "esperado um inteiro sem sinal");
    const std::uint64_t n = x->get<std::uint64_t>();
    // REG_QWORD leaves before the 32-bit limit is tested: 4294967296 is accepted for it and
    // refused for the other types.
    if (tipo == REG_QWORD) return valor_qword(n);
    if (n > 0xFFFFFFFFull) errar(onde + ".numero", "não cabe em 32 bits");
    // The big-endian type has its own builder because its bytes are in another order. The other
    // types take the bytes of valor_dword and put their own type on them.
    if (tipo == REG_DWORD_BIG_ENDIAN) return valor_dword_big_endian(static_cast<std::uint32_t>(n));
    ValorDoRegistro v = valor_dword(static_cast<std::uint32_t>(n));
    v.tipo = tipo;
    return v;
  }
  // A value that states a type and nothing else is legitimate: it has zero bytes of data.
  return {tipo, {}};
}

// Flattens a key and its descendants into `chaves`, one entry per full path, and collects in
// `volateis` the paths that disappear at a reboot.
void registro_para_json(const ChaveGuardada& k, const std::string& caminho, bool pai_volatil, Json& chaves,
                        Json& volateis) {
  // Just the top of a volatile branch is listed: if A\B is volatile and holds C, the list gets
  // A\B. marcar_volatil spreads the mark to C on reading, so this relies on a volatile key having
  // volatile subkeys.
  if (k.volatil && !pai_volatil) volateis.push_back(caminho);
  // A key that holds subkeys but no values gets no entry, because creating the paths below it
  // brings it back. A key with neither is written as an empty object; without that it would be
  // lost.
  if (!k.valores.empty() || k.subchaves.empty()) {
    Json valores = Json::object();
    for (const auto& v : k.valores) valores[v.nome] = valor_para_json(v.valor);
    chaves[caminho] = std::move(valores);
  }
  for (const auto& s : k.subchaves) registro_para_json(s, caminho + "\\" + s.nome, k.volatil, chaves, volateis);
}

struct CaminhoDeChave {
  Raiz raiz;
  std::string chave;
};

// Splits at the first backslash: "HKLM\SOFTWARE\X" gives HKLM and "SOFTWARE\X". Without a
// backslash the whole text is the root's name and the key is empty, which stands for the root
// itself.
CaminhoDeChave separar_raiz(const std::string& caminho, const std::string& onde) {
  const auto barra = caminho.find('\\');
  auto raiz = raiz_de_nome(caminho.substr(0, barra));
  if (!raiz) errar(onde, "raiz do registro desconhecida: " + caminho);
  return {*raiz, barra == std::string::npos ? std::string() : caminho.substr(barra + 1)};
}

// Marks the whole branch, since the file names its top alone. Subkeys created after this call
// would miss the mark, so it has to run once the keys exist.
void marcar_volatil(ChaveGuardada& k) {
  k.volatil = true;
  for (auto& s : k.subchaves) marcar_volatil(s);
}

// ---- records ----

Json efeito_para_json(const EfeitoDeFalha& e) {
  // Effects without data are plain words, the others objects whose keys tell them apart. A new
  // Tipo needs a case here and a branch in efeito_de_json; without the case it would be written as
  // a code.
  switch (e.tipo) {
    case EfeitoDeFalha::Tipo::Travar: return "travar";
    case EfeitoDeFalha::Tipo::AceitoSemGuardar: return "aceito_sem_guardar";
    case EfeitoDeFalha::Tipo::Lancar: return "lancar";
    case EfeitoDeFalha::Tipo::Saida: return Json{{"saida", e.saida}, {"codigo_de_saida", e.codigo_de_saida}};
    // `saida` carries the file's name for this effect, so it gets a key of its own and is not
    // mistaken for the output of a tool.
    case EfeitoDeFalha::Tipo::Segurar: return Json{{"segurar_enquanto_existir", e.saida}};
    case EfeitoDeFalha::Tipo::Codigo: break;
  }
  return Json{{"codigo", e.codigo}};
}

// Mirrors efeito_para_json: a word selects an effect without data, and in an object the first
// known key selects the type.
EfeitoDeFalha efeito_de_json(const Json& j, const std::string& onde) {
  EfeitoDeFalha e;
  if (j.is_string()) {
    if (j.get<std::string>() == "aceito_sem_guardar") {
      e.tipo = EfeitoDeFalha::Tipo::AceitoSemGuardar;
      return e;
    }
    if (j.get<std::string>() == "lancar") {
      e.tipo = EfeitoDeFalha::Tipo::Lancar;
      return e;
    }
    if (j.get<std::string>() != "travar") errar(onde, "efeito desconhecido: " + j.get<std::string>());
    e.tipo = EfeitoDeFalha::Tipo::Travar;
    return e;
  }
  if (!j.is_object()) errar(onde, "esperado \"travar\", {\"codigo\": N} ou {\"saida\": texto}");
  // The keys are tried in a fixed order, "segurar_enquanto_existir", "saida", "codigo", and the
  // first one present decides; the data of the others is not read.
  if (j.contains("segurar_enquanto_existir")) {
    e.tipo = EfeitoDeFalha::Tipo::Segurar;
    ler_campo(j, "segurar_enquanto_existir", e.saida, onde);
    return e;
  }
  if (j.contains("saida")) {
    e.tipo = EfeitoDeFalha::Tipo::Saida;
    ler_campo(j, "saida", e.saida, onde);
    ler_campo(j, "codigo_de_saida", e.codigo_de_saida, onde);
    return e;
  }
  // The code is required here. Otherwise an empty or misspelt object would quietly turn into the
  // default, ERRO_ACESSO_NEGADO.
  if (!j.contains("codigo")) errar(onde, "esperado \"travar\", {\"codigo\": N} ou {\"saida\": texto}");
  ler_campo(j, "codigo", e.codigo, onde);
  return e;
}

// The keys are spelled by hand here and again in processo_de_json, so a new member has to be added
// to both or it is lost at the next load.
Json processo_para_json(const ProcessoSimulado& p) {
  Json j{{"pid", p.pid},
         {"pai", p.pai},
         {"nome", p.nome},
         {"caminho", p.caminho},
         {"usuario", p.usuario},
         {"inicio_utc_ns", p.inicio_utc_ns},
         {"prioridade", p.prioridade},
         {"ecoqos", {{"controle", p.ecoqos.controle}, {"estado", p.ecoqos.estado}}},
         {"afinidade", p.afinidade},
         {"memoria_bytes", p.memoria_bytes},
         {"sessao", p.sessao},
         {"protegido", p.protegido},
         {"ignora_fechar", p.ignora_fechar},
         {"na_inicializacao", p.na_inicializacao},
         {"cpu_pct", p.cpu_pct},
         {"cpu_acumulado_100ns", p.cpu_acumulado_100ns},
         {"cpu_desde_utc_ns", p.cpu_desde_utc_ns}};
  j["threads"] = lista_para_json<Json>(p.threads, CAMPOS_DA_THREAD);
  j["janelas"] = lista_para_json<Json>(p.janelas, CAMPOS_DA_JANELA);
  // Most entries have no host process behind them, and for those both keys are left out; on
  // reading, the members then stay 0, which means none.
  if (p.pid_hospedeiro) {
    j["pid_hospedeiro"] = p.pid_hospedeiro;
    j["inicio_hospedeiro"] = p.inicio_hospedeiro;
  }
  return j;
}

// Reads one process; `onde` holds its index in the list, so an error points at the exact entry.
ProcessoSimulado processo_de_json(const Json& j, const std::string& onde) {
  if (!j.is_object()) errar(onde, "esperado um objeto");
  ProcessoSimulado p;
  ler_campo(j, "pid", p.pid, onde);
  ler_campo(j, "pai", p.pai, onde);
  ler_campo(j, "nome", p.nome, onde);
  ler_campo(j, "caminho", p.caminho, onde);
  ler_campo(j, "usuario", p.usuario, onde);
  ler_campo(j, "inicio_utc_ns", p.inicio_utc_ns, onde);
  ler_campo(j, "prioridade", p.prioridade, onde);
  if (const Json* e = objeto(j, "ecoqos", onde)) {
    ler_campo(*e, "controle", p.ecoqos.controle, onde + ".ecoqos");
    ler_campo(*e, "estado", p.ecoqos.estado, onde + ".ecoqos");
  }
  ler_campo(j, "afinidade", p.afinidade, onde);
  ler_campo(j, "memoria_bytes", p.memoria_bytes, onde);
  ler_campo(j, "sessao", p.sessao, onde);
  ler_campo(j, "protegido", p.protegido, onde);
  ler_campo(j, "ignora_fechar", p.ignora_fechar, onde);
  ler_campo(j, "na_inicializacao", p.na_inicializacao, onde);
  ler_campo(j, "cpu_pct", p.cpu_pct, onde);
  ler_campo(j, "cpu_acumulado_100ns", p.cpu_acumulado_100ns, onde);
  ler_campo(j, "cpu_desde_utc_ns", p.cpu_desde_utc_ns, onde);
  ler_campo(j, "pid_hospedeiro", p.pid_hospedeiro, onde);
  ler_campo(j, "inicio_hospedeiro", p.inicio_hospedeiro, onde);
  // Looked up with find and not with lista, because two shapes are valid: a number or a list of
  // records. A null is an error here, unlike in the fields read by ler_campo.
  if (auto it = j.find("threads"); it != j.end()) {
    if (it->is_number_unsigned()) {  // templates give a count; the tids come when the machine is made
      p.threads.resize(it->get<std::size_t>());
    } else if (it->is_array()) {
      for (const auto& t : *it) {
        ThreadSimulada th;
        ler_campos(t, th, CAMPOS_DA_THREAD, onde + ".threads");
        p.threads.push_back(th);
      }
    } else {
      errar(onde + ".threads", "esperada uma lista ou um número");
    }
  }
  ler_lista(j, "janelas", p.janelas, CAMPOS_DA_JANELA, onde);
  return p;
}

}  // namespace

// Json keeps keys in the order they are inserted, so the layout of the file follows the order of
// the statements below and the same state gives the same text.
std::string estado_para_texto(const EstadoDaMaquina& e) {
  Json j;
  j["schema_version"] = VERSAO_DO_ESQUEMA;
  j["geracao"] = e.geracao;
  j["modelo"] = e.modelo;
  j["computador"] = {{"nome", e.nome_do_computador}, {"usuario", e.usuario}, {"conta", e.conta_do_programa}};
  j["windows"] = {{"maior", e.windows.maior},     {"menor", e.windows.menor},
                  {"build", e.windows.build},     {"revisao", e.windows.revisao},
                  {"edicao", e.windows.edicao},   {"idioma", e.windows.idioma},
                  {"produto", e.nome_do_produto}, {"versao_exibida", e.versao_exibida},
                  {"build_da_consulta_de_throttling", e.build_da_consulta_de_throttling}};
  j["elevado"] = e.elevado;
  j["executavel_proprio"] = e.executavel_proprio;
  Json amb = Json::object();
  // A value with a lone surrogate is not valid UTF-8 and would make the dump at the end throw, so
  // it goes out as a list of units. Valid values stay readable text.
  for (const auto& [n, v] : e.ambiente) amb[n] = base::utf8_valido(v) ? Json(v) : Json{{"utf16", unidades_utf16(v)}};
  j["ambiente"] = std::move(amb);
  Json processador = campos_para_json<Json>(e.processador, CAMPOS_DO_PROCESSADOR);
  // These two belong to the machine's record and not to Processador, so they are added next to the
  // fields of the table; pecas_de_json reads them from the same object.
  processador["mhz_base"] = e.mhz_base;
  processador["carga_base_pct"] = e.carga_base_pct;
  j["processador"] = std::move(processador);
  j["memoria"] = {{"total_bytes", e.memoria_total_bytes}, {"disponivel_bytes", e.memoria_disponivel_bytes}};
  // An unknown charge is written as null, which the reader skips, so it does not come back as 0 %.
  j["energia"] = {{"na_tomada", e.energia.na_tomada},
                  {"tem_bateria", e.energia.tem_bateria},
                  {"bateria_pct", e.energia.bateria_pct ? Json(*e.energia.bateria_pct) : Json(nullptr)}};
  j["volumes"] = lista_para_json<Json>(e.volumes, CAMPOS_DO_VOLUME);
  j["interfaces"] = lista_para_json<Json>(e.interfaces, CAMPOS_DA_INTERFACE);
  j["rede"] = rede_para_json(e.rede);
  // These writers receive the whole object and put their own keys in it, which lets a section
  // leave its key out when there is nothing to say.
  hardware_do_modelo_para_json(e.hardware, j);
  cpu_do_modelo_para_json(e.cpu, j);
  placa_e_memoria_para_json(e.placa_e_memoria, j);
  firmware_para_json(e.firmware, j);
  saude_para_json(e.saude, j);
  latencia_para_json(e.latencia, j);
  diagnostico_para_json(e.diagnostico, j);
  j["contadores"] = contadores_para_json(e.contadores);
  j["relogio"] = {{"fator", e.fator_do_relogio},
                  {"tempo", e.tempo == TempoDaMaquina::virtual_ ? "virtual" : "parede"},
                  {"teto", e.teto_do_virtual},
                  {"deslocamento_utc_s", e.deslocamento_utc_s},
                  {"ultimo_utc_ns", e.ultimo_utc_ns},
                  {"inicializado_utc_ns", e.inicializado_utc_ns},
                  {"inicializacoes", e.inicializacoes},
                  {"agendador",
                   {{"atraso_p99_ms", e.agendador.atraso_p99_ms}, {"parcela_de_engasgos", e.agendador.parcela_de_engasgos}}}};
  j["servicos"] = lista_para_json<Json>(e.servicos, CAMPOS_DO_SERVICO);
  Json procs = Json::array();
  for (const auto& p : e.processos) procs.push_back(processo_para_json(p));
  j["processos"] = std::move(procs);
  j["janelas"] = janelas_para_json(e.janelas);
  j["proximo_id"] = e.proximo_id;
  Json chaves = Json::object();
  Json volateis = Json::array();
  // The roots do not go through registro_para_json themselves, as it would write an entry for an
  // empty one. Their subkeys start with a non-volatile parent.
  for (Raiz r : {Raiz::HKLM, Raiz::HKCU, Raiz::HKCR, Raiz::HKU}) {
    const ChaveGuardada& raiz = e.registro.raiz(r);
    const std::string nome(nome_curto_da_raiz(r));
    for (const auto& s : raiz.subchaves) registro_para_json(s, nome + "\\" + s.nome, false, chaves, volateis);
    // Values that sit directly on a root go under its bare short name, such as "HKLM", which
    // separar_raiz reads back as an empty key.
    if (!raiz.valores.empty()) {
      Json valores = Json::object();
      for (const auto& v : raiz.valores) valores[v.nome] = valor_para_json(v.valor);
      chaves[nome] = std::move(valores);
    }
  }
  j["registro"] = std::move(chaves);
  j["registro_volatil"] = std::move(volateis);
  Json falhas = Json::array();
  for (const auto& f : e.falhas)
    falhas.push_back(
        {{"operacao", f.operacao}, {"alvo", f.alvo}, {"efeito", efeito_para_json(f.efeito)}, {"vezes", f.vezes},
         {"depois", f.depois}});
  j["falhas"] = std::move(falhas);
  // Left out when empty; the reader then keeps the empty list of a new state.
  if (!e.incidentes.empty()) j["incidentes"] = incidentes_para_json(e.incidentes);
  j["queda_apos_mudancas"] = e.queda_apos_mudancas;
  j["respostas_caixa"] = e.respostas_caixa;
  j["caixas"] = lista_para_json<Json>(e.caixas, CAMPOS_DA_CAIXA);
  j["respostas_uac"] = e.respostas_uac;
  Json inicios = Json::array();
  for (const auto& i : e.inicios_proprios)
    inicios.push_back(
        {{"argumentos", i.argumentos}, {"elevado", i.elevado}, {"aceito", i.aceito}, {"utc_ns", i.utc_ns}});
  j["inicios_proprios"] = std::move(inicios);
  if (!e.aberturas_do_explorer.empty()) j["aberturas_do_explorer"] = e.aberturas_do_explorer;
  j["quadros"] = quadros_para_json(e.quadros);
  if (!e.jogos.vazio()) j["jogos"] = jogos_para_json(e.jogos);
  // dump throws on text that is not valid UTF-8. Outside the environment there is no other form
  // for such text, so the strings of the state must be valid before they get here.
  return j.dump(2) + "\n";
}

namespace {

// The machine's name, Windows and account, elevation and environment.
void identidade_de_json(const Json& j, EstadoDaMaquina& e, const std::string& r) {
  // In this reader and its siblings `r` is the path of the root object, and each section adds its
  // own name to it for the error texts.
  ler_campo(j, "geracao", e.geracao, r);
  ler_campo(j, "modelo", e.modelo, r);
  if (const Json* c = objeto(j, "computador", r)) {
    ler_campo(*c, "nome", e.nome_do_computador, r + ".computador");
    ler_campo(*c, "usuario", e.usuario, r + ".computador");
    ler_campo(*c, "conta", e.conta_do_programa, r + ".computador");
  }
  if (const Json* w = objeto(j, "windows", r)) {
    const std::string o = r + ".windows";
    ler_campo(*w, "maior", e.windows.maior, o);
    ler_campo(*w, "menor", e.windows.menor, o);
    ler_campo(*w, "build", e.windows.build, o);
    ler_campo(*w, "revisao", e.windows.revisao, o);
    ler_campo(*w, "edicao", e.windows.edicao, o);
    ler_campo(*w, "idioma", e.windows.idioma, o);
    ler_campo(*w, "produto", e.nome_do_produto, o);
    ler_campo(*w, "versao_exibida", e.versao_exibida, o);
    ler_campo(*w, "build_da_consulta_de_throttling", e.build_da_consulta_de_throttling, o);
  }
  ler_campo(j, "elevado", e.elevado, r);
  ler_campo(j, "executavel_proprio", e.executavel_proprio, r);
  if (const Json* a = objeto(j, "ambiente", r)) {
    for (const auto& [n, v] : a->items()) {
      // The unit form is recognised by its exact shape, an object with "utf16" as its single key.
      // Any other object falls to the check below and is refused, as is a number: a count must be
      // given as "8", not 8.
      if (v.is_object() && v.size() == 1 && v.contains("utf16")) {
        e.ambiente.emplace_back(n, de_unidades_utf16(v["utf16"], r + ".ambiente." + n));
        continue;
      }
      if (!v.is_string()) errar(r + ".ambiente." + n, "esperado um texto");
      e.ambiente.emplace_back(n, v.get<std::string>());
    }
  }
}

// The hardware, power, volumes and network.
void pecas_de_json(const Json& j, EstadoDaMaquina& e, const std::string& r) {
  // The table fills the Processador, and the two keys after it go to members of the machine
  // itself.
  if (const Json* p = objeto(j, "processador", r)) {
    const std::string o = r + ".processador";
    ler_campos(*p, e.processador, CAMPOS_DO_PROCESSADOR, o);
    ler_campo(*p, "mhz_base", e.mhz_base, o);
    ler_campo(*p, "carga_base_pct", e.carga_base_pct, o);
  }
  if (const Json* m = objeto(j, "memoria", r)) {
    ler_campo(*m, "total_bytes", e.memoria_total_bytes, r + ".memoria");
    ler_campo(*m, "disponivel_bytes", e.memoria_disponivel_bytes, r + ".memoria");
  }
  if (const Json* en = objeto(j, "energia", r)) {
    const std::string o = r + ".energia";
    ler_campo(*en, "na_tomada", e.energia.na_tomada, o);
    ler_campo(*en, "tem_bateria", e.energia.tem_bateria, o);
    if (auto it = en->find("bateria_pct"); it != en->end() && !it->is_null()) {
      // The kind is tested first, so the conversion does not run on a text. The range must be
      // tested before the cast to eight bits, where 300 would turn into 44.
      if (!it->is_number_unsigned() || it->get<unsigned>() > 100) errar(o + ".bateria_pct", "esperado 0 a 100");
      e.energia.bateria_pct = static_cast<std::uint8_t>(it->get<unsigned>());
    }
  }
  ler_lista(j, "volumes", e.volumes, CAMPOS_DO_VOLUME, r);
  ler_lista(j, "interfaces", e.interfaces, CAMPOS_DA_INTERFACE, r);
  if (auto it = j.find("rede"); it != j.end() && !it->is_null()) rede_de_json(*it, e.rede);
  if (const Json* c = objeto(j, "contadores", r)) contadores_de_json(*c, e.contadores);
  // These readers look up their own keys in the whole object, like their writers. A section added
  // to estado_para_texto needs its reader here too, or what was saved is dropped at the next load.
  hardware_do_modelo_de_json(j, e.hardware);
  cpu_do_modelo_de_json(j, e.cpu);
  placa_e_memoria_de_json(j, e.placa_e_memoria);
  firmware_de_json(j, e.firmware);
  saude_de_json(j, e.saude);
  latencia_de_json(j, e.latencia);
  diagnostico_de_json(j, e.diagnostico);
}

void relogio_de_json(const Json& j, EstadoDaMaquina& e, const std::string& r) {
  if (const Json* c = objeto(j, "relogio", r)) {
    const std::string o = r + ".relogio";
    ler_campo(*c, "fator", e.fator_do_relogio, o);
    // Tested even when the key is absent, in which case the default of 10 passes. Later code can
    // thus count on a factor above zero.
    if (!(e.fator_do_relogio > 0)) errar(o + ".fator", "deve ser maior que zero");
    // Starts empty so that an absent key can be told from a wrong word: absent means the wall
    // clock, while an unknown word is an error.
    std::string tempo;
    ler_campo(*c, "tempo", tempo, o);
    if (tempo == "virtual") e.tempo = TempoDaMaquina::virtual_;
    else if (tempo.empty() || tempo == "parede") e.tempo = TempoDaMaquina::parede;
    else errar(o + ".tempo", "esperado \"parede\" ou \"virtual\"");
    ler_campo(*c, "teto", e.teto_do_virtual, o);
    // Zero is allowed, since it stands for no ceiling.
    if (!(e.teto_do_virtual >= 0)) errar(o + ".teto", "não pode ser negativo");
    ler_campo(*c, "deslocamento_utc_s", e.deslocamento_utc_s, o);
    ler_campo(*c, "ultimo_utc_ns", e.ultimo_utc_ns, o);
    ler_campo(*c, "inicializado_utc_ns", e.inicializado_utc_ns, o);
    ler_campo(*c, "inicializacoes", e.inicializacoes, o);
    if (const Json* a = objeto(*c, "agendador", o)) {
      ler_campo(*a, "atraso_p99_ms", e.agendador.atraso_p99_ms, o + ".agendador");
      ler_campo(*a, "parcela_de_engasgos", e.agendador.parcela_de_engasgos, o + ".agendador");
    }
  }
}

// Services, processes, windows and the next id they take.
void programas_de_json(const Json& j, EstadoDaMaquina& e, const std::string& r) {
  ler_lista(j, "servicos", e.servicos, CAMPOS_DO_SERVICO, r);
  if (const Json* l = lista(j, "processos", r)) {
    std::size_t i = 0;
    // The index goes into the path, so a bad field is reported as belonging to "$.processos[3]".
    // ler_lista, by contrast, names the list alone.
    for (const auto& v : *l) e.processos.push_back(processo_de_json(v, fmt::format("{}.processos[{}]", r, i++)));
  }
  // This top-level key holds the window geometry and the foreground window; the windows of each
  // process are inside the entries of "processos".
  if (auto it = j.find("janelas"); it != j.end()) janelas_de_json(*it, e.janelas);
  ler_campo(j, "proximo_id", e.proximo_id, r);
}

// Rebuilds the tree from the flat paths in two passes: first the keys with their values, then the
// volatile marks.
void registro_de_json(const Json& j, EstadoDaMaquina& e, const std::string& r) {
  if (const Json* reg = objeto(j, "registro", r)) {
    for (const auto& [caminho, valores] : reg->items()) {
      const std::string o = r + ".registro." + caminho;
      auto [raiz, chave] = separar_raiz(caminho, o);
      // An empty key means the root, which exists already. The pointer is taken anew for each path
      // because keys are stored in vectors, and adding one can move its neighbours.
      ChaveGuardada* k = chave.empty() ? &e.registro.raiz(raiz) : criar_chave(e.registro, raiz, chave).chave;
      if (!valores.is_object()) errar(o, "esperado um objeto de valores");
      for (const auto& [nome, v] : valores.items()) gravar_valor(*k, nome, valor_de_json(v, o + "." + nome));
    }
  }
  // Comes after the loop above so that the marks reach every subkey created there. A volatile key
  // that holds nothing but subkeys has no entry under "registro", and its path appears just here.
  if (const Json* l = lista(j, "registro_volatil", r)) {
    for (const auto& v : *l) {
      if (!v.is_string()) errar(r + ".registro_volatil", "esperada uma lista de textos");
      auto [raiz, chave] = separar_raiz(v.get<std::string>(), r + ".registro_volatil");
      marcar_volatil(*criar_chave(e.registro, raiz, chave).chave);
    }
  }
}

// Fault rules, incidents and the crash after changes.
void falhas_de_json(const Json& j, EstadoDaMaquina& e, const std::string& r) {
  if (const Json* l = lista(j, "falhas", r)) {
    std::size_t i = 0;
    for (const auto& v : *l) {
      const std::string o = fmt::format("{}.falhas[{}]", r, i++);
      RegraDeFalha f;
      ler_campo(v, "operacao", f.operacao, o);
      ler_campo(v, "alvo", f.alvo, o);
      ler_campo(v, "vezes", f.vezes, o);
      ler_campo(v, "depois", f.depois, o);
      auto ef = v.find("efeito");
      // The effect is the one required key. Without the others the rule keeps its defaults: the
      // target "*", no limit on how often it fires, and no calls let through first.
      if (ef == v.end()) errar(o, "falta \"efeito\"");
      f.efeito = efeito_de_json(*ef, o + ".efeito");
      e.falhas.push_back(std::move(f));
    }
  }
  // The list is replaced as a whole by the result of the incident reader, whose exception
  // estado_de_texto reports as an invalid state.
  if (auto it = j.find("incidentes"); it != j.end() && !it->is_null()) e.incidentes = incidentes_de_json(*it);
  ler_campo(j, "queda_apos_mudancas", e.queda_apos_mudancas, r);
}

// Message boxes, UAC answers and the program's own starts.
void caixas_de_json(const Json& j, EstadoDaMaquina& e, const std::string& r) {
  // The answers keep the order of the file. An item of an unusable kind, such as a text, makes the
  // library throw, and estado_de_texto reports that as invalid JSON.
  if (const Json* l = lista(j, "respostas_caixa", r))
    for (const auto& v : *l) e.respostas_caixa.push_back(v.get<int>());
  ler_lista(j, "caixas", e.caixas, CAMPOS_DA_CAIXA, r);
  if (const Json* l = lista(j, "respostas_uac", r))
    for (const auto& v : *l) e.respostas_uac.push_back(v.get<bool>());
  if (const Json* l = lista(j, "inicios_proprios", r)) {
    for (const auto& v : *l) {
      InicioProprio i;
      // An absent list leaves the start without arguments; a present one is converted in a single
      // step, so one item that is not a text fails the whole state.
      if (auto a = v.find("argumentos"); a != v.end()) i.argumentos = a->get<std::vector<std::string>>();
      ler_campo(v, "elevado", i.elevado, r + ".inicios_proprios");
      ler_campo(v, "aceito", i.aceito, r + ".inicios_proprios");
      ler_campo(v, "utc_ns", i.utc_ns, r + ".inicios_proprios");
      e.inicios_proprios.push_back(std::move(i));
    }
  }
  if (const Json* l = lista(j, "aberturas_do_explorer", r))
    for (const auto& v : *l) e.aberturas_do_explorer.push_back(v.get<std::string>());
}

}  // namespace

// The single way from text to state, for stored files and merged templates alike. No exception
// derived from std::exception gets out, and a failure discards the partly filled state.
Resultado<EstadoDaMaquina> estado_de_texto(std::string_view texto) {
  try {
    const Json j = Json::parse(texto);
    if (!j.is_object()) return falha("o estado da máquina não é um objeto JSON");
    EstadoDaMaquina e;
    const std::string r = "$";
    // A missing version counts as the current one, so a template need not state it. The check
    // comes before the sections are read, so a file of another schema is refused by its version
    // and not by some field that differs.
    int versao = VERSAO_DO_ESQUEMA;
    ler_campo(j, "schema_version", versao, r);
    if (versao != VERSAO_DO_ESQUEMA) return falha(fmt::format("versão de esquema não suportada: {}", versao));
    identidade_de_json(j, e, r);
    pecas_de_json(j, e, r);
    relogio_de_json(j, e, r);
    programas_de_json(j, e, r);
    registro_de_json(j, e, r);
    falhas_de_json(j, e, r);
    caixas_de_json(j, e, r);
    if (auto it = j.find("quadros"); it != j.end() && !it->is_null()) e.quadros = quadros_de_json(*it, r + ".quadros");
    if (const Json* g = objeto(j, "jogos", r)) {
      // This reader returns its error instead of throwing it, so the text is passed to errar to
      // get the field's path and take the same way out as the others.
      auto jogos = jogos_de_json(*g);
      if (!jogos) errar(r + ".jogos", jogos.error());
      e.jogos = std::move(*jogos);
    }
    return e;
  } catch (const ErroDeCampo& x) {
    return falha(x.what());
  } catch (const nlohmann::json::exception& x) {
    return falha(fmt::format("JSON inválido: {}", x.what()));
  } catch (const std::exception& x) {
    return falha(fmt::format("estado inválido: {}", x.what()));
  }
}

// Loads a template and the ones it builds on, merges them and returns the resulting state, or a
// failure that says which template was at fault.
Resultado<EstadoDaMaquina> ler_modelo(std::string_view pasta_dos_modelos, std::string_view nome) {
  // Each template may name another one it starts from; its own fields are merged over that one.
  Json combinado;
  std::vector<std::string> cadeia;
  std::string atual(nome);
  std::vector<Json> camadas;
  while (true) {
    // If A is based on B and B on A, the third pass finds A in the chain and stops; without this
    // test the loop would not end.
    for (const auto& visto : cadeia)
      if (visto == atual) return falha(fmt::format("modelo {}: \"baseado_em\" forma um ciclo", nome));
    cadeia.push_back(atual);
    // The name becomes part of a file path, so separators and ".." are refused to keep the lookup
    // inside the folder. Running on each pass, the test covers the names in "baseado_em" as well
    // as the one asked for.
    if (atual.empty() || atual.find('/') != std::string::npos || atual.find('\\') != std::string::npos ||
        atual.find("..") != std::string::npos)
      return falha(fmt::format("nome de modelo inválido: {}", atual));
    const std::string caminho = fmt::format("{}/{}.json", pasta_dos_modelos, atual);
    std::ifstream f(caminho, std::ios::binary);
    if (!f) return falha(fmt::format("modelo de PC não encontrado: {} ({})", atual, caminho));
    std::stringstream ss;
    ss << f.rdbuf();
    Json camada;
    try {
      camada = Json::parse(ss.str());
    } catch (const nlohmann::json::exception& x) {
      return falha(fmt::format("modelo {}: JSON inválido: {}", atual, x.what()));
    }
    if (!camada.is_object()) return falha(fmt::format("modelo {}: não é um objeto JSON", atual));
    std::string base;
    // An absent or empty "baseado_em" ends the chain. The key is removed because it directs the
    // merge and is no part of the machine's state.
    if (auto b = camada.find("baseado_em"); b != camada.end()) {
      if (!b->is_string()) return falha(fmt::format("modelo {}: \"baseado_em\" deve ser um texto", atual));
      base = b->get<std::string>();
      camada.erase("baseado_em");
    }
    camadas.push_back(std::move(camada));
    if (base.empty()) break;
    atual = base;
  }
  combinado = Json::object();
  // The layers were collected from the requested template down to its deepest base, so they are
  // applied backwards and the requested one has the last word.
  for (auto it = camadas.rbegin(); it != camadas.rend(); ++it) {
    // Registry keys, the environment and the games merge key by key; every other field replaces.
    for (const auto& [campo, valor] : it->items()) {
      if (campo == "registro" && valor.is_object() && combinado.contains("registro") &&
          combinado["registro"].is_object()) {
        for (const auto& [k, v] : valor.items()) {
          // Merging goes down to single values: a base with x=1 and y=2 under a key and a layer
          // with x=3 there give x=3 and y=2. A key that the base lacks is taken whole.
          if (v.is_object() && combinado["registro"].contains(k) && combinado["registro"][k].is_object()) {
            for (const auto& [n, x] : v.items()) combinado["registro"][k][n] = x;
          } else {
            combinado["registro"][k] = v;
          }
        }
      } else if ((campo == "ambiente" || campo == "jogos") && valor.is_object() && combinado.contains(campo) &&
                 combinado[campo].is_object()) {
        // One level deep: a variable or game entry with the same name is replaced entirely, and
        // the other entries of the base remain.
        for (const auto& [k, v] : valor.items()) combinado[campo][k] = v;
      } else {
        // Nothing is merged inside such a field. A layer whose "processador" states just "logicos"
        // loses the base's "marca" and gets the record's default instead, so a layer has to repeat
        // what it wants to keep.
        combinado[campo] = valor;
      }
    }
  }
  // Going through text puts a template under the same checks as a stored state; the template's
  // name is then placed before the error.
  auto estado = estado_de_texto(combinado.dump());
  if (!estado) return falha(fmt::format("modelo {}: {}", nome, estado.error()));
  // Set last, so the state names the template that was asked for, even if a layer has a "modelo"
  // key of its own.
  estado->modelo = std::string(nome);
  return estado;
}

}  // namespace quelmo::so::simulado
