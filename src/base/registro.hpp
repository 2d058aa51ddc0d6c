#pragma once
// One description per stored record (or read-back answer) gives both its reader and its writer, so
// a field added on one side cannot be silently dropped by the other.
//
//   QUELMO_DESCRICAO(quelmo::area::Amostra) {  // R is the record's type
//     static inline const auto campos = std::tuple{
//         campo("quando", &R::quando),                     // required (an optional may be missing or null)
//         campo("nota", &R::nota).ou(0.0),                 // missing → 0
//         campo("motivo", &R::motivo).omitido_se_vazio(),  // an empty optional is not written
//         campo("causa", &R::causa).obrigatorio(),         // an optional whose key must be there (null → none)
//         campo("modo", &R::modo).com(ler_modo, escrever_modo),
//         escrito<R>("rotulo", [](const R& a) { return JsonOrdenado(rotulo(a)); }),
//         desconhecidos(&R::outros),  // keys no field names, kept for a newer version's sake
//     };
//   };
//
// The macro opens `json::Descricao<Amostra>` (at global scope: it names the specialisation in full).
// With the description visible, `Leitura<Amostra>` reads it field by field (LeitorDeObjeto's serde
// texts: keys in any order, unknown keys skipped, first fault in document order) and
// `json::escrever(a)` writes the fields in description order. The reader's texts name the record as
// serde does, "struct Amostra" from the type's own name, unless the description says otherwise
// (`static constexpr std::string_view nome = "struct variant ChangeRecord::PowerPlan";`). A record may also say
// `static constexpr bool recusar_desconhecidos = true;` (deny_unknown_fields) and/or
// `static constexpr bool recusar_array = true;` (read only from an object). A field whose type has no
// `Leitura`/`Escrita` of its own (one another area writes by hand) is carried by its `.com` alone.
//
// Enums of unit variants: `QUELMO_VARIANTES(quelmo::area::Modo, "Um", "Outro");` names them in the
// enumerators' order; both directions use the same names. With
// `QUELMO_VARIANTES_ESPERADO(quelmo::area::Modo, "a mode name", "Um", "Outro");` a value that is not a
// string fails with "invalid type: <found>, expected a mode name".
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json.hpp"

#define QUELMO_DESCRICAO(...) \
  template <>                 \
  struct quelmo::json::Descricao<__VA_ARGS__> : ::quelmo::json::detalhe::Sobre<__VA_ARGS__>
#define QUELMO_VARIANTES(E, ...)                                                  \
  template <>                                                                     \
  struct quelmo::json::Variantes<E> {                                             \
    static constexpr auto nomes = std::to_array<std::string_view>({__VA_ARGS__}); \
  }
#define QUELMO_VARIANTES_ESPERADO(E, esperado_, ...)                              \
  template <>                                                                     \
  struct quelmo::json::Variantes<E> {                                             \
    static constexpr auto nomes = std::to_array<std::string_view>({__VA_ARGS__}); \
    static constexpr std::string_view esperado = esperado_;                       \
  }

namespace quelmo::json {

template <class R>
struct Descricao;
template <class E>
struct Variantes;

template <class R>
concept Descrito = requires { Descricao<R>::campos; };
template <class E>
concept ComVariantes = std::is_enum_v<E> && requires { Variantes<E>::nomes; };

namespace detalhe {
template <class T>
struct Sobre {
  using R = T;
};
}  // namespace detalhe

template <class T>
JsonOrdenado escrever(const T& valor) {
  return Escrita<T>::escrever(valor);
}

// ---------------------------------------------------------------------------------------------
// Writers of the types the readers know.

template <class T>
struct Escrita<T, std::enable_if_t<std::is_arithmetic_v<T> || std::is_same_v<T, std::string>>> {
  static JsonOrdenado escrever(const T& v) { return JsonOrdenado(v); }
};
// Written only: answers built over the program's own tables.
template <>
struct Escrita<std::string_view> {
  static JsonOrdenado escrever(const std::string_view& v) { return JsonOrdenado(std::string(v)); }
};
template <>
struct Escrita<Json> {
  static JsonOrdenado escrever(const Json& v) { return JsonOrdenado(v); }
};
template <>
struct Escrita<JsonOrdenado> {
  static JsonOrdenado escrever(const JsonOrdenado& v) { return v; }
};
template <class T>
struct Escrita<std::optional<T>> {
  static JsonOrdenado escrever(const std::optional<T>& v) {
    return v ? Escrita<T>::escrever(*v) : JsonOrdenado(nullptr);
  }
};
template <class T>
struct Escrita<std::vector<T>> {
  static JsonOrdenado escrever(const std::vector<T>& v) {
    JsonOrdenado a = JsonOrdenado::array();
    for (const auto& e : v) a.push_back(Escrita<T>::escrever(e));
    return a;
  }
};
// An object keyed by the map's keys, in their order.
template <class T>
struct Escrita<std::map<std::string, T>> {
  static JsonOrdenado escrever(const std::map<std::string, T>& m) {
    JsonOrdenado j = JsonOrdenado::object();
    for (const auto& [k, v] : m) j[k] = Escrita<T>::escrever(v);
    return j;
  }
};
template <class A, class B>
struct Escrita<std::pair<A, B>> {
  static JsonOrdenado escrever(const std::pair<A, B>& v) {
    JsonOrdenado a = JsonOrdenado::array();
    a.push_back(Escrita<A>::escrever(v.first));
    a.push_back(Escrita<B>::escrever(v.second));
    return a;
  }
};

// ---------------------------------------------------------------------------------------------
// Enums.

template <ComVariantes E>
struct Leitura<E> {
  static Resultado<E> ler(const Valor& v) {
    constexpr auto& nomes = Variantes<E>::nomes;
    if constexpr (requires { Variantes<E>::esperado; })
      if (!v.e_texto()) return v.erro_tipo(Variantes<E>::esperado);
    auto i = ler_indice_de_variante(v, std::span<const std::string_view>(nomes.data(), nomes.size()));
    if (!i) return std::unexpected(std::move(i.error()));
    return static_cast<E>(*i);
  }
};
template <ComVariantes E>
struct Escrita<E> {
  static JsonOrdenado escrever(const E& v) { return JsonOrdenado(nome_da_variante(v)); }
  static std::string_view nome_da_variante(E v) { return Variantes<E>::nomes[static_cast<std::size_t>(v)]; }
};
// The name an enum is written by.
template <ComVariantes E>
std::string_view nome_da_variante(E v) {
  return Escrita<E>::nome_da_variante(v);
}
// The name, or `fora` for a value no enumerator has (one cast from an unchecked integer).
template <ComVariantes E>
std::string_view nome_da_variante_ou(E v, std::string_view fora) {
  return static_cast<std::size_t>(v) < Variantes<E>::nomes.size() ? nome_da_variante(v) : fora;
}

// ---------------------------------------------------------------------------------------------
// Fields.

namespace detalhe {
template <class T>
struct valor_do_opcional {
  using tipo = T;
};
template <class T>
struct valor_do_opcional<std::optional<T>> {
  using tipo = T;
};
template <class T>
concept Esvaziavel = e_opcional_v<T> || requires(const T& v) { v.empty(); };
template <class T>
bool vazio(const T& v) {
  if constexpr (e_opcional_v<T>) return !v.has_value();
  else return v.empty();
}
}  // namespace detalhe

// A stored field of type T. A custom reader and writer handle the value itself: for an optional
// field, the value inside it (missing or null is still nullopt, and nullopt is still written null).
template <class R, class T>
struct Campo {
  using Registro = R;
  using Tipo = T;
  using Interno = typename detalhe::valor_do_opcional<T>::tipo;

  std::string_view nome;
  T R::*membro;
  std::optional<T> padrao{};
  bool omitir_vazio = false;
  bool exigir_chave = false;
  Resultado<Interno> (*ler)(const Valor&) = nullptr;
  JsonOrdenado (*escrever)(const Interno&) = nullptr;

  // Missing → `p` (#[serde(default = ...)]).
  Campo ou(T p) const {
    Campo c = *this;
    c.padrao = std::move(p);
    return c;
  }
  // Missing → T{}.
  Campo com_padrao() const { return ou(T{}); }
  // Not written when empty (an empty optional, list or text).
  Campo omitido_se_vazio() const
    requires detalhe::Esvaziavel<T>
  {
    Campo c = *this;
    c.omitir_vazio = true;
    return c;
  }
  // An optional field whose key is required: missing is "missing field", null is none.
  Campo obrigatorio() const
    requires detalhe::e_opcional_v<T>
  {
    Campo c = *this;
    c.exigir_chave = true;
    return c;
  }
  Campo com(Resultado<Interno> (*l)(const Valor&), JsonOrdenado (*e)(const Interno&)) const {
    Campo c = *this;
    c.ler = l;
    c.escrever = e;
    return c;
  }
};

template <class R, class T>
constexpr Campo<R, T> campo(std::string_view nome, T R::*membro) {
  return Campo<R, T>{nome, membro};
}

// A field only written, computed from the record (a reader skips it as a known key).
template <class R, class F>
struct Escrito {
  using Registro = R;
  std::string_view nome;
  F calcular;
};
template <class R, class F>
Escrito<R, F> escrito(std::string_view nome, F calcular) {
  return Escrito<R, F>{nome, std::move(calcular)};
}

// The keys no field names, read into an object member and written back after the fields.
template <class R>
struct Desconhecidos {
  using Registro = R;
  JsonOrdenado R::*membro;
};
template <class R>
constexpr Desconhecidos<R> desconhecidos(JsonOrdenado R::*membro) {
  return Desconhecidos<R>{membro};
}

namespace detalhe {

// Whether a value of T has its own reader / writer; a field of a type without them is read and
// written only by the functions `.com` gives it (without those it is a programming fault).
// (Looked at in the innermost value of optionals and lists, whose readers only pass it on.)
template <class T>
struct folha {
  using tipo = T;
};
template <class T>
struct folha<std::optional<T>> : folha<T> {};
template <class T>
struct folha<std::vector<T>> : folha<T> {};
template <class T>
concept Legivel = requires(const Valor& v) { Leitura<typename folha<T>::tipo>::ler(v); };
template <class T>
concept Escrevivel = requires(const typename folha<T>::tipo& v) { Escrita<typename folha<T>::tipo>::escrever(v); };
[[noreturn]] inline void sem_leitor_nem_escritor(std::string_view nome) {
  throw std::logic_error("campo " + std::string(nome) + " sem leitor ou escritor: descreva-o com .com(ler, escrever)");
}

template <class R, class T>
void ler_campo(LeitorDeObjeto& l, const Valor&, R& r, const Campo<R, T>& c) {
  using I = typename Campo<R, T>::Interno;
  if constexpr (e_opcional_v<T>) {
    if (c.exigir_chave) {
      auto v = l.localizar(c.nome, LeitorDeObjeto::Presenca::Obrigatoria);
      if (!v || v->e_nulo()) {
        r.*c.membro = std::nullopt;
        return;
      }
      Resultado<I> x = [&]() -> Resultado<I> {
        if (c.ler) return c.ler(*v);
        if constexpr (Legivel<I>) return Leitura<I>::ler(*v);
        else sem_leitor_nem_escritor(c.nome);
      }();
      if (!x) {
        l.anotar(*v, x.error());
        r.*c.membro = std::nullopt;
        return;
      }
      r.*c.membro = std::move(*x);
      return;
    }
  }
  if (c.ler) {
    if (c.padrao) {
      auto v = l.localizar(c.nome, LeitorDeObjeto::Presenca::ComPadrao);
      if (!v) {
        r.*c.membro = *c.padrao;
        return;
      }
      if constexpr (e_opcional_v<T>) {
        if (v->e_nulo()) {
          r.*c.membro = std::nullopt;
          return;
        }
      }
      auto x = c.ler(*v);
      if (!x) {
        l.anotar(*v, x.error());
        r.*c.membro = *c.padrao;
        return;
      }
      r.*c.membro = std::move(*x);
    } else if constexpr (e_opcional_v<T>) {
      r.*c.membro = l.template opcional_com<I>(c.nome, c.ler);
    } else {
      r.*c.membro = l.template campo_com<T>(c.nome, c.ler);
    }
  } else if constexpr (!Legivel<I>) {
    sem_leitor_nem_escritor(c.nome);
  } else if (c.padrao) {
    r.*c.membro = l.template campo_ou<T>(c.nome, *c.padrao);
  } else {
    r.*c.membro = l.template campo<T>(c.nome);
  }
}

template <class R, class F>
void ler_campo(LeitorDeObjeto& l, const Valor&, R&, const Escrito<R, F>& c) {
  (void)l.localizar(c.nome, LeitorDeObjeto::Presenca::Opcional);
}

template <class R>
void ler_campo(LeitorDeObjeto&, const Valor&, R&, const Desconhecidos<R>&) {}

template <class R, class T>
void escrever_campo(JsonOrdenado& j, const R& r, const Campo<R, T>& c) {
  const T& v = r.*c.membro;
  if constexpr (Esvaziavel<T>) {
    if (c.omitir_vazio && vazio(v)) return;
  }
  if (c.escrever) {
    if constexpr (e_opcional_v<T>) j[std::string(c.nome)] = v ? c.escrever(*v) : JsonOrdenado(nullptr);
    else j[std::string(c.nome)] = c.escrever(v);
  } else if constexpr (!Escrevivel<typename Campo<R, T>::Interno>) {
    sem_leitor_nem_escritor(c.nome);
  } else {
    j[std::string(c.nome)] = Escrita<T>::escrever(v);
  }
}

template <class R, class F>
void escrever_campo(JsonOrdenado& j, const R& r, const Escrito<R, F>& c) {
  j[std::string(c.nome)] = c.calcular(r);
}

template <class R>
void escrever_campo(JsonOrdenado& j, const R& r, const Desconhecidos<R>& c) {
  const JsonOrdenado& outros = r.*c.membro;
  if (!outros.is_object()) return;
  for (const auto& [k, v] : outros.items())
    if (!j.contains(k)) j[k] = v;
}

template <class C>
void juntar_nome(std::vector<std::string_view>& nomes, const C& c) {
  if constexpr (requires { c.nome; }) nomes.push_back(c.nome);
}

template <class R, class C>
void guardar_desconhecidos(const Valor& v, R& r, const C& c, const std::vector<std::string_view>& conhecidos) {
  if constexpr (std::is_same_v<C, Desconhecidos<R>>) {
    JsonOrdenado outros = JsonOrdenado::object();
    if (v.e_objeto())
      for (const auto& [k, m] : v.membros())
        if (std::find(conhecidos.begin(), conhecidos.end(), k) == conhecidos.end())
          outros[std::string(k)] = JsonOrdenado(m.json());
    r.*c.membro = std::move(outros);
  }
}

}  // namespace detalhe

// The fields of a description read into a reader the caller set up and concludes itself: the
// variant of an internally tagged enum, whose reader starts after the tag. Unknown keys are not kept.
template <Descrito R>
void ler_campos_descritos(LeitorDeObjeto& l, const Valor& v, R& r) {
  std::apply([&](const auto&... c) { (detalhe::ler_campo(l, v, r, c), ...); }, Descricao<R>::campos);
}

// The reader and the writer a description gives. Types whose description is visible get them as
// `Leitura<R>` and `Escrita<R>`; a record described in its .cpp declares those two and defines them
// with these.
namespace detalhe {
// The type's own name, as the compiler spells it in this function's signature: serde names a record
// by its type ("struct Amostra"), and so does a description that gives no `nome`.
template <class T>
constexpr std::string_view nome_do_tipo() {
  constexpr std::string_view f = __PRETTY_FUNCTION__;
  constexpr std::size_t inicio = f.find("T = ") + 4;
  constexpr std::string_view t = f.substr(inicio, f.find_first_of(";]", inicio) - inicio);
  constexpr std::size_t ultimo = t.rfind("::");
  return ultimo == std::string_view::npos ? t : t.substr(ultimo + 2);
}
template <class R>
std::string nome_do_registro() {
  if constexpr (requires { Descricao<R>::nome; }) return std::string(Descricao<R>::nome);
  else return "struct " + std::string(nome_do_tipo<R>());
}
}  // namespace detalhe

template <Descrito R>
Resultado<R> ler_descrito(const Valor& v) {
  using D = Descricao<R>;
  LeitorDeObjeto l(v, detalhe::nome_do_registro<R>());
  if constexpr (requires { D::recusar_desconhecidos; })
    if (D::recusar_desconhecidos) l.recusar_campos_desconhecidos();
  if constexpr (requires { D::recusar_array; })
    if (D::recusar_array) l.recusar_forma_de_array();
  R r{};
  std::apply([&](const auto&... c) { (detalhe::ler_campo(l, v, r, c), ...); }, D::campos);
  auto feito = l.concluir();
  if (!feito) return std::unexpected(std::move(feito.error()));
  std::apply(
      [&](const auto&... c) {
        if constexpr ((std::is_same_v<std::decay_t<decltype(c)>, Desconhecidos<R>> || ...)) {
          std::vector<std::string_view> conhecidos;
          (detalhe::juntar_nome(conhecidos, c), ...);
          (detalhe::guardar_desconhecidos(v, r, c, conhecidos), ...);
        }
      },
      D::campos);
  return r;
}

template <Descrito R>
JsonOrdenado escrever_descrito(const R& r) {
  JsonOrdenado j = JsonOrdenado::object();
  std::apply([&](const auto&... c) { (detalhe::escrever_campo(j, r, c), ...); }, Descricao<R>::campos);
  return j;
}

template <Descrito R>
struct Leitura<R> {
  static Resultado<R> ler(const Valor& v) { return ler_descrito<R>(v); }
};
template <Descrito R>
struct Escrita<R> {
  static JsonOrdenado escrever(const R& r) { return escrever_descrito(r); }
};

// An internally tagged variant: {"<tag>":"<the alternative's name>", then the alternative's described
// fields}. An alternative without fields has no description.
template <class... A>
JsonOrdenado escrever_etiquetado(std::string_view etiqueta, const std::variant<A...>& v,
                                 const std::array<std::string_view, sizeof...(A)>& nomes) {
  JsonOrdenado j = JsonOrdenado::object();
  j[std::string(etiqueta)] = std::string(nomes[v.index()]);
  std::visit(
      [&](const auto& x) {
        if constexpr (Descrito<std::decay_t<decltype(x)>>) j.update(escrever(x));
      },
      v);
  return j;
}

}  // namespace quelmo::json
