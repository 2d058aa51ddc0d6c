/*
 * Keeps textures, shaders and queries in maps keyed by ids from one counter, and turns copies,
 * passes, mip generation, clears and reads into records at the end of `operacoes`. A record names
 * textures and entries by views into a set of strings that is only ever added to, so it stays
 * readable after `liberar`. Pixel and compute passes share one path that fills the common fields,
 * and their callers add the rest. Queries leave no record: ending one fixes its answer, and
 * timestamps come from a counter that moves only then.
 */
#include "simulado/quadros/placa_gravadora.hpp"

namespace quelmo::so::simulado {

namespace {

// Sizes the zero fill of a texture created without data: 1920 x 1080 in Rgba16f takes 2,073,600 x
// 8 = 16,588,800 bytes.
std::size_t bytes_por_texel(FormatoDaPlaca f) {
  switch (f) {
    case FormatoDaPlaca::Bgra8: return 4;
    case FormatoDaPlaca::Rgba16f: return 8;
    case FormatoDaPlaca::R16f: return 2;
  }
  return 4;
}

// Counts down to a single failure: set to 2, two calls succeed and leave 0, the third fails and
// clears the count, and later calls succeed again.
bool falha_agora(std::optional<std::size_t>& contagem) {
  if (!contagem) return false;
  if (*contagem == 0) {
    contagem.reset();
    return true;
  }
  --*contagem;
  return false;
}

}  // namespace

std::expected<IdDaPlaca, FalhaDoShader> PlacaGravadora::criar_shader(std::string_view, std::string_view entrada,
                                                                     EstagioDoShader) {
  if (entrada_que_nao_compila && *entrada_que_nao_compila == entrada) {
    return std::unexpected(FalhaDoShader{false, "Falha não especificada (0x80004005)",
                                         "geracao.hlsl(1,1): error X3000: syntax error"});
  }
  // Textures, shaders and queries share this counter, which starts at 1, so an id belongs to one
  // map at most and 0 stays free to mean an empty input slot.
  const IdDaPlaca id = proximo_++;
  shaders_[id] = guardado(entrada);
  return id;
}

ResultadoDaPlaca<IdDaPlaca> PlacaGravadora::criar_textura(const DescricaoDeTextura& d, std::span<const std::byte> inicial,
                                                          std::string_view papel) {
  if (falha_agora(textura_que_falha)) return std::unexpected("Memória insuficiente (0x8007000E)");
  // Comes after the fault check, so a failed creation neither counts nor uses up an id. Releasing
  // a texture does not lower it.
  ++texturas_criadas;
  const IdDaPlaca id = proximo_++;
  TexturaGravada t{d, std::string(papel), {}};
  t.conteudo.assign(inicial.begin(), inicial.end());
  if (t.conteudo.empty()) t.conteudo.assign(std::size_t{d.largura} * d.altura * bytes_por_texel(d.formato), std::byte{0});
  texturas[id] = std::move(t);
  papeis_[id] = guardado(papel);
  return id;
}

// The caller need not say what kind of object the id is: erasing a key that a map lacks does
// nothing.
void PlacaGravadora::liberar(IdDaPlaca id) {
  texturas.erase(id);
  papeis_.erase(id);
  shaders_.erase(id);
  consultas_.erase(id);
}

std::string_view PlacaGravadora::guardado(std::string_view nome) {
  // The set compares without building a string, so a known name costs no allocation. Its nodes
  // never move, which keeps earlier views valid as names are added.
  auto it = nomes_.find(nome);
  if (it == nomes_.end()) it = nomes_.emplace(nome).first;
  return *it;
}

// The reference returned holds only until the next record is made, since that may move or trim the
// vector; callers fill it at once.
OperacaoGravada& PlacaGravadora::novo_registro(OperacaoGravada::Tipo tipo) {
  // A long session keeps only its newest stretch: the newer half moves to the front by swaps, and the
  // older records wait, buffers and all, to be filled again.
  if (limite_de_operacoes && operacoes.size() >= *limite_de_operacoes && !operacoes.empty()) {
    // With five records a b c d e, `fora` is 2 and `ficam` is 3: the swaps give c d e b a, so the
    // newest three stay in order and the last two go to the reserve.
    const std::size_t fora = operacoes.size() / 2, ficam = operacoes.size() - fora;
    for (std::size_t i = 0; i < ficam; ++i) std::swap(operacoes[i], operacoes[i + fora]);
    reserva_.reserve(reserva_.size() + fora);
    for (std::size_t i = ficam; i < operacoes.size(); ++i) reserva_.push_back(std::move(operacoes[i]));
    operacoes.resize(ficam);
  }
  if (reserva_.empty()) {
    operacoes.emplace_back();
  } else {
    operacoes.push_back(std::move(reserva_.back()));
    reserva_.pop_back();
  }
  OperacaoGravada& o = operacoes.back();
  // A reused record still holds its old values, so every field is reset here. Clearing `origens`
  // keeps its capacity for the next pass.
  o.tipo = tipo;
  o.entrada = {};
  o.alvo = {};
  o.origens.clear();
  o.parametros = {};
  o.viewport = {};
  o.grupos_x = o.grupos_y = 0;
  o.mistura = MisturaDaPlaca::Nenhuma;
  o.caixa = {};
  o.mip = 0;
  return o;
}

std::string_view PlacaGravadora::papel_guardado(IdDaPlaca id) const {
  const auto it = papeis_.find(id);
  return it == papeis_.end() ? std::string_view() : it->second;
}

std::string_view PlacaGravadora::entrada_guardada(IdDaPlaca shader) const {
  const auto it = shaders_.find(shader);
  return it == shaders_.end() ? std::string_view() : it->second;
}

std::string PlacaGravadora::papel_de(IdDaPlaca id) const { return std::string(papel_guardado(id)); }

std::string PlacaGravadora::entrada_de(IdDaPlaca shader) const { return std::string(entrada_guardada(shader)); }

// Where several textures share a role, the one with the lowest id is found. The pointer stays good
// until that texture is released.
TexturaGravada* PlacaGravadora::textura_com_papel(std::string_view papel) {
  for (auto& [id, t] : texturas) {
    if (t.papel == papel) return &t;
  }
  return nullptr;
}

void PlacaGravadora::copiar(IdDaPlaca origem, Caixa caixa, IdDaPlaca destino) {
  OperacaoGravada& o = novo_registro(OperacaoGravada::Tipo::Copia);
  o.alvo = papel_guardado(destino);
  o.origens.push_back(papel_guardado(origem));
  o.caixa = caixa;
  // A read-back copy of a whole texture carries its contents, so read-backs can be checked.
  const auto de = texturas.find(origem), para = texturas.find(destino);
  // Contents move only into a texture made for reading and of the same byte size; any other copy
  // is just recorded.
  if (de != texturas.end() && para != texturas.end() && para->second.descricao.leitura &&
      de->second.conteudo.size() == para->second.conteudo.size()) {
    para->second.conteudo = de->second.conteudo;
  }
}

void PlacaGravadora::copiar_mip(IdDaPlaca origem, std::uint32_t mip, IdDaPlaca destino) {
  OperacaoGravada& o = novo_registro(OperacaoGravada::Tipo::CopiaDeMip);
  o.alvo = papel_guardado(destino);
  o.origens.push_back(papel_guardado(origem));
  o.mip = mip;
}

template <class Passe>
OperacaoGravada& PlacaGravadora::registrar_passe(OperacaoGravada::Tipo tipo, const Passe& p, IdDaPlaca alvo) {
  OperacaoGravada& o = novo_registro(tipo);
  o.entrada = entrada_guardada(p.shader);
  o.alvo = papel_guardado(alvo);
  // An empty slot keeps its place so that later inputs keep their index: ids 5, 0, 7, 0 give the
  // role of 5, "", the role of 7, and the last is dropped.
  for (auto id : p.origens) o.origens.push_back(id ? papel_guardado(id) : std::string_view());
  while (!o.origens.empty() && o.origens.back().empty()) o.origens.pop_back();
  o.parametros = p.parametros;
  return o;
}

void PlacaGravadora::desenhar(const PasseDePixel& p) {
  OperacaoGravada& o = registrar_passe(OperacaoGravada::Tipo::Pixel, p, p.alvo);
  o.viewport = p.viewport;
  o.mistura = p.mistura;
}

void PlacaGravadora::despachar(const PasseDeComputacao& p) {
  OperacaoGravada& o = registrar_passe(OperacaoGravada::Tipo::Computacao, p, p.saida);
  o.grupos_x = p.grupos_x;
  o.grupos_y = p.grupos_y;
}

void PlacaGravadora::gerar_mips(IdDaPlaca textura) {
  novo_registro(OperacaoGravada::Tipo::Mips).alvo = papel_guardado(textura);
}

void PlacaGravadora::limpar(IdDaPlaca alvo, std::array<float, 4>) {
  novo_registro(OperacaoGravada::Tipo::Limpeza).alvo = papel_guardado(alvo);
}

ResultadoDaPlaca<std::vector<std::byte>> PlacaGravadora::ler(IdDaPlaca textura) {
  // Recorded before the check, so a refused read shows in the record too.
  novo_registro(OperacaoGravada::Tipo::Leitura).alvo = papel_guardado(textura);
  const auto it = texturas.find(textura);
  if (it == texturas.end() || !it->second.descricao.leitura) return std::unexpected("Parâmetro incorreto (0x80070057)");
  return it->second.conteudo;
}

ResultadoDaPlaca<IdDaPlaca> PlacaGravadora::criar_consulta(TipoDeConsulta tipo) {
  if (falha_agora(consulta_que_falha)) return std::unexpected("Memória insuficiente (0x8007000E)");
  const IdDaPlaca id = proximo_++;
  consultas_[id] = Consulta{tipo};
  return id;
}

std::size_t PlacaGravadora::consultas_vivas() const { return consultas_.size(); }

void PlacaGravadora::comecar(IdDaPlaca consulta) {
  // `at` throws std::out_of_range for an id that is not a live query.
  auto& c = consultas_.at(consulta);
  c.terminada = false;
}

void PlacaGravadora::terminar(IdDaPlaca consulta) {
  auto& c = consultas_.at(consulta);
  c.terminada = true;
  if (c.tipo == TipoDeConsulta::Carimbo) {
    // The clock advances before it is read: with the default step the first timestamp is 1000 and
    // the second 2000, which is 1 ms apart at the frequency `ler_disjunta` reports.
    relogio_ += passo_do_carimbo;
    c.carimbo = relogio_;
  } else {
    // The flag is used up by the first disjoint query to end; timestamp queries leave it set.
    c.disjunta = std::exchange(proxima_disjunta, false);
  }
}

LeituraDisjunta PlacaGravadora::ler_disjunta(IdDaPlaca consulta) {
  const auto& c = consultas_.at(consulta);
  if (!consultas_prontas || !c.terminada) return {EstadoDaLeitura::NaoPronta, 0, false};
  return {EstadoDaLeitura::Pronta, 1'000'000, c.disjunta};
}

LeituraDeCarimbo PlacaGravadora::ler_carimbo(IdDaPlaca consulta) {
  const auto& c = consultas_.at(consulta);
  if (!consultas_prontas || !c.terminada) return {EstadoDaLeitura::NaoPronta, 0};
  return {EstadoDaLeitura::Pronta, c.carimbo};
}

}  // namespace quelmo::so::simulado
