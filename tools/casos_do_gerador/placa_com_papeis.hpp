/*
 * Every call goes to the device in `d`, and a texture that is created successfully is also
 * recorded, id and description, under its role. rgba() looks the role up in that record and has
 * ler_em_meias copy the texture, read the copy and widen its 16-bit values to floats. `d` must be
 * set before the first call. A role used again points to the newer texture, and liberar leaves the
 * record as it is, so read a role while its texture is still alive.
 */
#pragma once
// A graphics card that passes everything on and keeps each texture by role, so a test or a tool can
// read the generator's intermediate results.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gerador/comparacao.hpp"
#include "so/gpu.hpp"

namespace quelmo::casos_do_gerador {

// Every half-float channel of a texture, read back through a copy the card can map.
inline std::vector<float> ler_em_meias(so::DispositivoDaPlaca& placa, so::IdDaPlaca id, std::uint32_t largura,
                                       std::uint32_t altura, so::FormatoDaPlaca formato) {
  const auto copia =
      placa.criar_textura({.largura = largura, .altura = altura, .formato = formato, .alvo = false, .leitura = true}, {},
                          "leitura")
          .value();
  placa.copiar(id, {0, 0, largura, altura}, copia);
  const auto bytes = placa.ler(copia).value();
  placa.liberar(copia);
  std::vector<float> r;
  // Takes two bytes per value; an odd last byte is ignored and no bytes give an empty vector.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint16_t h;
    // memcpy because a byte buffer may not be read through a uint16_t pointer.
    std::memcpy(&h, bytes.data() + i, 2);
    r.push_back(gerador::meia_para_float(h));
  }
  return r;
}

struct PlacaComPapeis : so::DispositivoDaPlaca {
  std::shared_ptr<so::DispositivoDaPlaca> d;
  std::map<std::string, std::pair<so::IdDaPlaca, so::DescricaoDeTextura>> papeis;
  std::expected<so::IdDaPlaca, so::FalhaDoShader> criar_shader(std::string_view p, std::string_view e,
                                                              so::EstagioDoShader s) override {
    return d->criar_shader(p, e, s);
  }
  so::ResultadoDaPlaca<so::IdDaPlaca> criar_textura(const so::DescricaoDeTextura& x, std::span<const std::byte> i,
                                                    std::string_view papel) override {
    auto r = d->criar_textura(x, i, papel);
    // A failed creation leaves the role's earlier entry in place.
    if (r) papeis[std::string(papel)] = {*r, x};
    return r;
  }
  void liberar(so::IdDaPlaca id) override { d->liberar(id); }
  void copiar(so::IdDaPlaca o, so::Caixa c, so::IdDaPlaca de) override { d->copiar(o, c, de); }
  void copiar_mip(so::IdDaPlaca o, std::uint32_t m, so::IdDaPlaca de) override { d->copiar_mip(o, m, de); }
  void desenhar(const so::PasseDePixel& p) override { d->desenhar(p); }
  void despachar(const so::PasseDeComputacao& p) override { d->despachar(p); }
  void gerar_mips(so::IdDaPlaca t) override { d->gerar_mips(t); }
  void limpar(so::IdDaPlaca a, std::array<float, 4> c) override { d->limpar(a, c); }
  so::ResultadoDaPlaca<std::vector<std::byte>> ler(so::IdDaPlaca t) override { return d->ler(t); }
  so::ResultadoDaPlaca<so::IdDaPlaca> criar_consulta(so::TipoDeConsulta t) override { return d->criar_consulta(t); }
  void comecar(so::IdDaPlaca c) override { d->comecar(c); }
  void terminar(so::IdDaPlaca c) override { d->terminar(c); }
  so::LeituraDisjunta ler_disjunta(so::IdDaPlaca c) override { return d->ler_disjunta(c); }
  so::LeituraDeCarimbo ler_carimbo(so::IdDaPlaca c) override { return d->ler_carimbo(c); }

  // Every half-float channel of the texture with that role, read back.
  std::vector<float> rgba(const std::string& papel) {
    // at() throws std::out_of_range for a role that was never created.
    const auto& [id, x] = papeis.at(papel);
    // Passes `*d` rather than this wrapper, so the temporary copy does not enter `papeis` as
    // "leitura".
    return ler_em_meias(*d, id, x.largura, x.altura, x.formato);
  }
};

}  // namespace quelmo::casos_do_gerador
