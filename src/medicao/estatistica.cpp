#include "medicao/estatistica.hpp"
#include "base/json_opcional.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

namespace quelmo::medicao {

namespace {

// ceil/floor results as an index: negative, NaN and zero give 0; huge values saturate.
std::size_t indice_saturado(double x) {
  if (!(x > 0)) return 0;
  if (x >= static_cast<double>(std::numeric_limits<std::size_t>::max())) return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(x);
}


// Total order is the unsigned order of these keys. Equal keys are equal bits, so any sort of them
// gives the one sequence the comparison sort gives.
inline std::uint64_t chave_sem_sinal(double x) {
  return static_cast<std::uint64_t>(chave_da_ordem_total(x)) ^ (std::uint64_t{1} << 63);
}
inline double da_chave(std::uint64_t k) {
  const auto c = static_cast<std::int64_t>(k ^ (std::uint64_t{1} << 63));
  return std::bit_cast<double>(c ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(c >> 63) >> 1));
}

// Least-significant-digit radix sort on the keys, 11 bits a pass from digit `primeiro_digito` up; a pass
// whose digit is the same in every key is skipped (frame times share their sign and most of their
// exponent). The keys start in the list and move between it and `outro` as bytes, never as doubles;
// returns whether they end in `outro`.
constexpr int BITS_DO_DIGITO = 11;
constexpr std::size_t BALDES = std::size_t{1} << BITS_DO_DIGITO;
constexpr int DIGITOS = (64 + BITS_DO_DIGITO - 1) / BITS_DO_DIGITO;

std::uint64_t ler_chave(const double* lista, std::size_t i) {
  std::uint64_t k;
  std::memcpy(&k, lista + i, sizeof k);
  return k;
}
void gravar_chave(double* lista, std::size_t i, std::uint64_t k) { std::memcpy(lista + i, &k, sizeof k); }

bool ordenar_chaves(double* lista, std::size_t n, int primeiro_digito, std::uint64_t* outro) {
  std::vector<std::size_t> contagem(DIGITOS * BALDES, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t k = ler_chave(lista, i);
    for (int d = primeiro_digito; d < DIGITOS; ++d) ++contagem[d * BALDES + ((k >> (d * BITS_DO_DIGITO)) & (BALDES - 1))];
  }
  bool na_lista = true;
  for (int d = primeiro_digito; d < DIGITOS; ++d) {
    std::size_t* c = contagem.data() + d * BALDES;
    const auto digito = [d](std::uint64_t k) { return (k >> (d * BITS_DO_DIGITO)) & (BALDES - 1); };
    if (c[digito(na_lista ? ler_chave(lista, 0) : outro[0])] == n) continue;
    std::size_t soma = 0;
    for (std::size_t j = 0; j < BALDES; ++j) soma += std::exchange(c[j], soma);
    if (na_lista) {
      for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t k = ler_chave(lista, i);
        outro[c[digito(k)]++] = k;
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) gravar_chave(lista, c[digito(outro[i])]++, outro[i]);
    }
    na_lista = !na_lista;
  }
  return !na_lista;
}

// Insertion sort of keys nearly in order, giving up once it has moved more than `n` of them.
template <class Ler, class Gravar>
bool acabar_por_insercao(std::size_t n, Ler ler, Gravar gravar) {
  std::size_t movidos = 0;
  for (std::size_t i = 1; i < n; ++i) {
    const std::uint64_t k = ler(i);
    if (!(k < ler(i - 1))) continue;
    std::size_t j = i;
    for (; j > 0 && k < ler(j - 1); --j) gravar(j, ler(j - 1));
    gravar(j, k);
    movidos += i - j;
    if (movidos > n) return false;
  }
  return true;
}

// Times written with a few decimals (a frame time's 4) differ in the high bits of their keys: ordered by
// the digits above the lowest DIGITOS_PULADOS, the list is in order or needs a few neighbours swapped.
// A list that needs more (values closer together than those digits resolve) is sorted on every digit.
constexpr int DIGITOS_PULADOS = 2;

void ordenar_por_digitos(std::span<double> valores) {
  const std::size_t n = valores.size();
  double* const lista = valores.data();
  std::unique_ptr<std::uint64_t[]> outro(new std::uint64_t[n]);
  for (std::size_t i = 0; i < n; ++i) gravar_chave(lista, i, chave_sem_sinal(lista[i]));
  std::uint64_t* const o = outro.get();
  const auto ler_da_lista = [lista](std::size_t i) { return ler_chave(lista, i); };
  const auto gravar_na_lista = [lista](std::size_t i, std::uint64_t k) { gravar_chave(lista, i, k); };
  const auto ler_do_outro = [o](std::size_t i) { return o[i]; };
  const auto gravar_no_outro = [o](std::size_t i, std::uint64_t k) { o[i] = k; };
  bool no_outro = ordenar_chaves(lista, n, DIGITOS_PULADOS, o);
  const bool em_ordem = no_outro ? acabar_por_insercao(n, ler_do_outro, gravar_no_outro)
                                 : acabar_por_insercao(n, ler_da_lista, gravar_na_lista);
  if (!em_ordem) {
    if (no_outro) std::memcpy(lista, o, n * sizeof(std::uint64_t));
    no_outro = ordenar_chaves(lista, n, 0, o);
  }
  if (no_outro) {
    for (std::size_t i = 0; i < n; ++i) lista[i] = da_chave(o[i]);
  } else {
    for (std::size_t i = 0; i < n; ++i) lista[i] = da_chave(ler_chave(lista, i));
  }
}

// Times written with at most four decimals, as PresentMon writes them, are each the double nearest to
// m / 10000 for a whole m: ordering those m orders the times (distinct m give distinct, ordered doubles
// below 400000), and the m fit in 32 bits, two or three digits of them. Each time is checked to be its
// m's double; false, with the list untouched, when one is not.
bool ordenar_decimais(std::span<double> valores) {
  constexpr double ESCALA = 10000;
  const std::size_t n = valores.size();
  std::unique_ptr<std::uint32_t[]> a(new std::uint32_t[n]);
  std::unique_ptr<std::uint32_t[]> b(new std::uint32_t[n]);
  std::vector<std::size_t> contagem(2 * BALDES, 0);
  std::size_t* const c0 = contagem.data();
  std::size_t* const c1 = c0 + BALDES;
  std::uint32_t maior = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = valores[i];
    if (!(x >= 0 && x <= 400000)) return false;
    const auto m = static_cast<std::uint32_t>(x * ESCALA + 0.5);
    if (std::bit_cast<std::uint64_t>(static_cast<double>(m) / ESCALA) != std::bit_cast<std::uint64_t>(x)) return false;
    a[i] = m;
    maior = std::max(maior, m);
    ++c0[m & (BALDES - 1)];
    ++c1[(m >> BITS_DO_DIGITO) & (BALDES - 1)];
  }
  const auto espalhar = [n](const std::uint32_t* de, std::uint32_t* para, std::size_t* c, int digito) {
    std::size_t soma = 0;
    for (std::size_t j = 0; j < BALDES; ++j) soma += std::exchange(c[j], soma);
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint32_t m = de[i];
      para[c[(m >> (digito * BITS_DO_DIGITO)) & (BALDES - 1)]++] = m;
    }
  };
  espalhar(a.get(), b.get(), c0, 0);
  espalhar(b.get(), a.get(), c1, 1);
  const std::uint32_t* ordem = a.get();
  if (maior >> (2 * BITS_DO_DIGITO)) {
    std::fill(c0, c0 + BALDES, 0);
    for (std::size_t i = 0; i < n; ++i) ++c0[a[i] >> (2 * BITS_DO_DIGITO)];
    espalhar(a.get(), b.get(), c0, 2);
    ordem = b.get();
  }
  // Runs of one value are common in frame times: its double is worked out once a run.
  std::uint32_t anterior = ordem[0];
  double x = static_cast<double>(anterior) / ESCALA;
  for (std::size_t i = 0; i < n; ++i) {
    if (ordem[i] != anterior) {
      anterior = ordem[i];
      x = static_cast<double>(anterior) / ESCALA;
    }
    valores[i] = x;
  }
  return true;
}

}  // namespace

void ordenar_em_ordem_total(std::span<double> valores) {
  // Below a few thousand values the comparison sort is as fast and needs no buffers.
  if (valores.size() > 4096) {
    if (!ordenar_decimais(valores)) ordenar_por_digitos(valores);
  } else if (valores.size() > 1) {
    std::sort(valores.begin(), valores.end(), antes_na_ordem_total);
  }
}

void ordenar_nos_postos(std::span<double> valores, std::span<const std::size_t> postos, std::size_t cauda) {
  const auto inicio = valores.begin();
  std::size_t limite = std::min(cauda, valores.size());
  if (limite < valores.size()) {
    if (limite > 0) std::nth_element(inicio, inicio + static_cast<std::ptrdiff_t>(limite), valores.end(), antes_na_ordem_total);
    ordenar_em_ordem_total(valores.subspan(limite));
  }
  std::vector<std::size_t> resto;
  for (std::size_t r : postos)
    if (r < limite) resto.push_back(r);
  std::sort(resto.begin(), resto.end(), std::greater<>());
  // From the highest down: each selection leaves below it only values that belong there.
  for (std::size_t r : resto) {
    if (r >= limite) continue;
    const auto fim = inicio + static_cast<std::ptrdiff_t>(limite);
    if (r + 1 == limite) std::iter_swap(std::max_element(inicio, fim, antes_na_ordem_total), fim - 1);
    else std::nth_element(inicio, inicio + static_cast<std::ptrdiff_t>(r), fim, antes_na_ordem_total);
    limite = r;
  }
}

std::size_t posto_do_percentil(std::size_t n, double p) {
  if (p > 100) p = 100;
  const double posto = std::ceil(static_cast<double>(n) * (p / 100));
  const std::size_t r = indice_saturado(posto);
  return r == 0 ? 0 : std::min(r, n) - 1;
}

std::optional<double> calcular_mediana(std::span<const double> valores) {
  if (valores.empty()) return std::nullopt;
  std::vector<double> copia(valores.begin(), valores.end());
  const std::size_t m = copia.size() / 2;
  if (copia.size() % 2 == 1) {
    const std::size_t postos[] = {m};
    ordenar_nos_postos(copia, postos, copia.size());
    return copia[m];
  }
  const std::size_t postos[] = {m - 1, m};
  ordenar_nos_postos(copia, postos, copia.size());
  return (copia[m - 1] + copia[m]) * 0.5;
}

std::optional<double> percentil_dos_ordenados(std::span<const double> ordenados, double p) {
  if (ordenados.empty()) return std::nullopt;
  return ordenados[posto_do_percentil(ordenados.size(), p)];
}

std::optional<double> calcular_percentil(std::span<const double> valores, double p) {
  if (valores.empty()) return std::nullopt;
  std::vector<double> copia(valores.begin(), valores.end());
  const std::size_t postos[] = {posto_do_percentil(copia.size(), p)};
  ordenar_nos_postos(copia, postos, copia.size());
  return copia[postos[0]];
}

// Out of line: a running sum that lives across the callers' calls is kept in memory there, a store and a
// load every step.
[[gnu::noinline]] double somar_em_ordem(std::span<const double> valores) {
  double s = 0;
  for (double x : valores) s += x;
  return s;
}

[[gnu::noinline]] double somar_quadrados_em_ordem(std::span<const double> valores, double media) {
  double s = 0;
  for (double x : valores) s += (x - media) * (x - media);
  return s;
}

double percentil_interpolado(std::vector<double>& valores, double p) {
  if (valores.empty()) return 0;
  // Plain < is no strict weak order once a NaN is in the list, and std::sort may then run off
  // the end: NaN goes last instead.
  if (valores.size() > 1)
    std::sort(valores.begin(), valores.end(), [](double a, double b) {
      if (std::isnan(a)) return false;
      if (std::isnan(b)) return true;
      return a < b;
    });
  if (p > 100) p = 100;
  const double posicao = static_cast<double>(valores.size() - 1) * (p / 100);
  const std::size_t lo = indice_saturado(std::floor(posicao));
  const std::size_t hi = indice_saturado(std::ceil(posicao));
  if (lo == hi) return valores[lo];
  const double f = posicao - static_cast<double>(lo);
  return f * valores[hi] + (1 - f) * valores[lo];
}

}  // namespace quelmo::medicao

namespace quelmo::medicao::repeticoes {

namespace {

using J = json::JsonOrdenado;

struct Intervalos {
  double sobreposicao;
  double delta;
};

Intervalos medir_intervalos(const Resumo& a, const Resumo& b) {
  const double sup = std::min(a.media + *a.margem, b.media + *b.margem);
  const double inf = std::max(a.media - *a.margem, b.media - *b.margem);
  return {sup - inf, b.media - a.media};
}

constexpr std::array<std::string_view, 3> VARIANTES_DA_DIFERENCA = {"Real", "Indistinguivel", "SemRepeticoes"};

}  // namespace

std::optional<double> valor_t_95(std::size_t n) {
  static constexpr std::array<double, 8> ATE_10 = {4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306, 2.262};
  if (n < 3) return std::nullopt;
  if (n <= 10) return ATE_10[n - 3];
  if (n <= 15) return 2.145;
  if (n <= 20) return 2.093;
  if (n <= 30) return 2.045;
  return 1.96;
}

std::optional<Resumo> resumir_repeticoes(std::string id, std::span<const double> amostras) {
  std::vector<double> uteis;
  uteis.reserve(amostras.size());
  for (double x : amostras)
    if (std::isfinite(x)) uteis.push_back(x);
  if (uteis.empty()) return std::nullopt;

  Resumo r;
  r.id = std::move(id);
  r.n = uteis.size();
  double soma = 0;
  for (double x : uteis) soma += x;
  r.media = soma / static_cast<double>(r.n);
  r.mediana = *calcular_mediana(uteis);
  if (r.n >= 2) {
    double quadrados = 0;
    for (double x : uteis) quadrados += (x - r.media) * (x - r.media);
    r.desvio = std::sqrt(quadrados / static_cast<double>(r.n - 1));
  }
  if (auto t = valor_t_95(r.n)) r.margem = *t * *r.desvio / std::sqrt(static_cast<double>(r.n));
  return r;
}

Diferenca comparar_resumos(const Resumo& antes, const Resumo& depois) {
  if (!antes.margem || !depois.margem) {
    const std::string_view lado = !antes.margem && !depois.margem ? "as duas medições"
                                  : !antes.margem                 ? "a medição de antes"
                                                                  : "a medição de depois";
    return {Diferenca::SemRepeticoes{std::string(lado) + " não tem as " + std::to_string(REPETICOES_MINIMAS) +
                                     " repetições mínimas para haver margem de erro"}};
  }
  const auto [sobreposicao, delta] = medir_intervalos(antes, depois);
  if (sobreposicao >= 0) return {Diferenca::Indistinguivel{delta, sobreposicao}};
  std::optional<double> pct;
  if (antes.media != 0) pct = delta / std::abs(antes.media) * 100;
  return {Diferenca::Real{delta, pct, -sobreposicao}};
}

std::optional<ComparacaoDeAmostras> comparar_amostras(std::string id, std::span<const double> antes,
                                                      std::span<const double> depois) {
  auto a = resumir_repeticoes(id, antes);
  if (!a) return std::nullopt;
  auto b = resumir_repeticoes(std::move(id), depois);
  if (!b) return std::nullopt;
  return ComparacaoDeAmostras{comparar_resumos(*a, *b), a->media, b->media};
}

Resultado<Resumo> resumir_medicao(std::string id, std::span<const double> amostras) {
  auto r = resumir_repeticoes(std::move(id), amostras);
  if (!r) return falha("medição sem quadros");
  return std::move(*r);
}

GanhoMedido comparar_antes_depois_pct(std::span<const double> antes, std::span<const double> depois) {
  const auto a = resumir_repeticoes("antes", antes);
  const auto b = resumir_repeticoes("depois", depois);
  if (!a || !b || !a->margem || !b->margem) return {GanhoMedido::Medindo{antes.size(), depois.size()}};
  const auto [sobreposicao, delta] = medir_intervalos(*a, *b);
  if (sobreposicao >= 0 || a->media == 0) return {GanhoMedido::SemDiferenca{}};
  // Both over |mean|: a gap is never negative, whatever the sign of what was measured.
  const double base = std::abs(a->media);
  return {GanhoMedido::Medido{delta / base * 100, -sobreposicao / base * 100}};
}

J ganho_para_json(const GanhoMedido& g) {
  static constexpr std::array<std::string_view, 3> ESTADOS = {"Medido", "SemDiferenca", "Medindo"};
  J j = J::object();
  j["estado"] = ESTADOS[g.valor.index()];
  if (const auto* m = std::get_if<GanhoMedido::Medido>(&g.valor)) {
    j["pct"] = m->pct;
    j["folga_pct"] = m->folga_pct;
  } else if (const auto* m = std::get_if<GanhoMedido::Medindo>(&g.valor)) {
    j["antes"] = m->antes;
    j["depois"] = m->depois;
  }
  return j;
}

}  // namespace quelmo::medicao::repeticoes

namespace quelmo::json {

using medicao::repeticoes::Diferenca;

Resultado<Diferenca> Leitura<Diferenca>::ler(const Valor& v) {
  const std::span<const std::string_view> nomes(medicao::repeticoes::VARIANTES_DA_DIFERENCA);
  if (v.e_texto()) {
    const auto& s = v.json().get_ref<const std::string&>();
    for (auto nome : nomes)
      if (nome == s) return v.erro("invalid type: unit variant, expected struct variant Diferenca::" + s);
    return v.erro_variante_desconhecida(s, nomes);
  }
  if (!v.e_objeto()) return v.erro_tipo("string or map");
  const auto membros = v.membros();
  if (membros.size() != 1) return v.erro_valor("map with a single key");
  const auto& [chave, conteudo] = membros.front();
  const auto achado = std::find(nomes.begin(), nomes.end(), chave);
  if (achado == nomes.end()) return v.erro_variante_desconhecida(chave, nomes);
  auto como = [&]<class T>(std::type_identity<T>) -> Resultado<Diferenca> {
    auto x = ler_descrito<T>(conteudo);
    if (!x) return std::unexpected(std::move(x.error()));
    return Diferenca{std::move(*x)};
  };
  switch (achado - nomes.begin()) {
    case 0: return como(std::type_identity<Diferenca::Real>{});
    case 1: return como(std::type_identity<Diferenca::Indistinguivel>{});
    default: return como(std::type_identity<Diferenca::SemRepeticoes>{});
  }
}

JsonOrdenado Escrita<Diferenca>::escrever(const Diferenca& d) {
  JsonOrdenado j = JsonOrdenado::object();
  j[std::string(medicao::repeticoes::VARIANTES_DA_DIFERENCA[d.valor.index()])] =
      std::visit([](const auto& x) { return json::escrever(x); }, d.valor);
  return j;
}

}  // namespace quelmo::json
