/*
 * Times GPU work with a fixed pool of query triples, each a disjoint query around two timestamps.
 * medir moves a triple from the free list to the pending queue, and colher later reads finished
 * ones, adds to the totals and frees them for reuse. With no free triple the work still runs, just
 * unmeasured.
 */
#include "gerador/cronometro.hpp"

namespace quelmo::gerador {

std::unique_ptr<CronometroDaPlaca> CronometroDaPlaca::criar(so::DispositivoDaPlaca& placa) {
  std::unique_ptr<CronometroDaPlaca> c(new CronometroDaPlaca(placa));
  for (std::size_t i = 0; i < TRIOS; ++i) {
    Trio t;
    if (auto d = placa.criar_consulta(so::TipoDeConsulta::Disjunta)) {
      t.disjunta = *d;
      if (auto a = placa.criar_consulta(so::TipoDeConsulta::Carimbo)) {
        t.inicio = *a;
        if (auto b = placa.criar_consulta(so::TipoDeConsulta::Carimbo)) {
          t.fim = *b;
          c->livres_.push_back(t);
          continue;
        }
      }
    }
    // Frees the half-made triple, skipping ids still at 0; the complete ones go with `c` in its
    // destructor.
    c->liberar(t);
    return nullptr;
  }
  return c;
}

CronometroDaPlaca::~CronometroDaPlaca() {
  for (const auto& t : livres_) liberar(t);
  for (const auto& t : pendentes_) liberar(t);
}

void CronometroDaPlaca::liberar(const Trio& t) {
  for (auto id : {t.disjunta, t.inicio, t.fim}) {
    if (id) placa_.liberar(id);
  }
}

void CronometroDaPlaca::medir(const std::function<void()>& trabalho) {
  if (livres_.empty()) {
    ++perdidas;
    trabalho();
    return;
  }
  const Trio t = livres_.back();
  livres_.pop_back();
  placa_.comecar(t.disjunta);
  // A timestamp has no beginning, only an end, which marks the moment.
  placa_.terminar(t.inicio);
  trabalho();
  placa_.terminar(t.fim);
  placa_.terminar(t.disjunta);
  pendentes_.push_back(t);
}

void CronometroDaPlaca::colher() {
  while (!pendentes_.empty()) {
    const Trio t = pendentes_.front();
    const auto d = placa_.ler_disjunta(t.disjunta);
    if (d.estado != so::EstadoDaLeitura::Pronta || d.frequencia == 0) return;
    const auto a = placa_.ler_carimbo(t.inicio);
    if (a.estado != so::EstadoDaLeitura::Pronta) return;
    const auto b = placa_.ler_carimbo(t.fim);
    if (b.estado != so::EstadoDaLeitura::Pronta) return;
    // Unreliable intervals are dropped but their triple is still recycled. At 10 MHz, 20000 ticks
    // add 2 ms.
    if (!d.disjunta && b.valor >= a.valor) {
      total_ms += static_cast<double>(b.valor - a.valor) * 1000.0 / static_cast<double>(d.frequencia);
      ++medidas;
    }
    pendentes_.pop_front();
    livres_.push_back(t);
  }
}

}  // namespace quelmo::gerador
