/*
 * Acts as a graphics card that draws nothing: it hands out ids, keeps texture bytes in memory and
 * logs each operation for later checks. Creation fills the maps of shaders, textures and queries,
 * and the drawing calls look ids up there to log roles and entry names in place of numbers. Log
 * entries go through gravar, which bounds the log when a limit is set. Public knobs make a chosen
 * shader, texture or query fail, or hold query results back.
 */
#include "so/simulado/placa_gravadora.hpp"

namespace quelmo::so::simulado {

namespace {

std::size_t bytes_por_texel(FormatoDaPlaca f) {
  switch (f) {
    case FormatoDaPlaca::Bgra8: return 4;
    case FormatoDaPlaca::Rgba16f: return 8;
    case FormatoDaPlaca::R16f: return 2;
  }
  // Reached only by a value outside the enumeration.
  return 4;
}

// Counts down to a single failure: with 2, two calls succeed, the third fails, and the reset lets
// later ones succeed. An empty count never fails.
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
  // The source text is not looked at; only the entry name decides whether a shader compiles.
  if (entrada_que_nao_compila && *entrada_que_nao_compila == entrada) {
    return std::unexpected(FalhaDoShader{false, "Falha não especificada (0x80004005)",
                                         "geracao.hlsl(1,1): error X3000: syntax error"});
  }
  // Shaders, textures and queries draw from the same counter, so an id names one object in one
  // map. liberar relies on this when it erases the id from all three.
  const IdDaPlaca id = proximo_++;
  shaders_[id] = std::string(entrada);
  return id;
}

ResultadoDaPlaca<IdDaPlaca> PlacaGravadora::criar_textura(const DescricaoDeTextura& d, std::span<const std::byte> inicial,
                                                          std::string_view papel) {
  // Tested before anything changes, so a failed creation uses no id and is not counted.
  if (falha_agora(textura_que_falha)) return std::unexpected("Memória insuficiente (0x8007000E)");
  ++texturas_criadas;
  const IdDaPlaca id = proximo_++;
  TexturaGravada t{d, std::string(papel), {}};
  t.conteudo.assign(inicial.begin(), inicial.end());
  // Without initial data the texture starts as zeros at its full size: 4 by 2 in Rgba16f gives 64
  // bytes. copiar compares these sizes.
  if (t.conteudo.empty()) t.conteudo.assign(std::size_t{d.largura} * d.altura * bytes_por_texel(d.formato), std::byte{0});
  texturas[id] = std::move(t);
  return id;
}

void PlacaGravadora::liberar(IdDaPlaca id) {
  texturas.erase(id);
  shaders_.erase(id);
  consultas_.erase(id);
}

// At the limit the older half goes before the new entry is added: with a limit of 100, the 101st
// operation leaves 51 in the log.
void PlacaGravadora::gravar(OperacaoGravada o) {
  // A long session keeps only its newest stretch.
  if (limite_de_operacoes && operacoes.size() >= *limite_de_operacoes)
    operacoes.erase(operacoes.begin(), operacoes.begin() + static_cast<std::ptrdiff_t>(operacoes.size() / 2));
  operacoes.push_back(std::move(o));
}

// An unknown or freed id gives an empty string, so logging never fails on one.
std::string PlacaGravadora::papel_de(IdDaPlaca id) const {
  const auto it = texturas.find(id);
  return it == texturas.end() ? std::string() : it->second.papel;
}

std::string PlacaGravadora::entrada_de(IdDaPlaca shader) const {
  const auto it = shaders_.find(shader);
  return it == shaders_.end() ? std::string() : it->second;
}

// When several textures share a role, the first in the map's order is returned.
TexturaGravada* PlacaGravadora::textura_com_papel(std::string_view papel) {
  for (auto& [id, t] : texturas) {
    if (t.papel == papel) return &t;
  }
  return nullptr;
}

void PlacaGravadora::copiar(IdDaPlaca origem, Caixa caixa, IdDaPlaca destino) {
  OperacaoGravada o;
  o.tipo = OperacaoGravada::Tipo::Copia;
  // Roles are copied into the entry as text, so the log stays readable after the textures are
  // freed.
  o.alvo = papel_de(destino);
  o.origens = {papel_de(origem)};
  o.caixa = caixa;
  gravar(std::move(o));
  // A read-back copy of a whole texture carries its contents, so read-backs can be checked.
  const auto de = texturas.find(origem), para = texturas.find(destino);
  // Bytes move only into a read-back texture of equal byte size. Otherwise the copy is just logged
  // and the destination keeps its contents.
  if (de != texturas.end() && para != texturas.end() && para->second.descricao.leitura &&
      de->second.conteudo.size() == para->second.conteudo.size()) {
    para->second.conteudo = de->second.conteudo;
  }
}

// Only logged: no bytes move, even into a read-back texture.
void PlacaGravadora::copiar_mip(IdDaPlaca origem, std::uint32_t mip, IdDaPlaca destino) {
  OperacaoGravada o;
  o.tipo = OperacaoGravada::Tipo::CopiaDeMip;
  o.alvo = papel_de(destino);
  o.origens = {papel_de(origem)};
  o.mip = mip;
  gravar(std::move(o));
}

namespace {
template <std::size_t N>
std::vector<std::string> papeis(const PlacaGravadora& p, const std::array<IdDaPlaca, N>& ids) {
  // Gaps in the middle stay as empty strings so that positions still match the input slots, and
  // only trailing ones are dropped: ids {5, 0, 7, 0} give three entries, the second empty.
  std::vector<std::string> r;
  for (auto id : ids) r.push_back(id ? p.papel_de(id) : std::string());
  while (!r.empty() && r.back().empty()) r.pop_back();
  return r;
}
}  // namespace

void PlacaGravadora::desenhar(const PasseDePixel& p) {
  OperacaoGravada o;
  o.tipo = OperacaoGravada::Tipo::Pixel;
  o.entrada = entrada_de(p.shader);
  o.alvo = papel_de(p.alvo);
  o.origens = papeis(*this, p.origens);
  o.parametros = p.parametros;
  o.viewport = p.viewport;
  o.mistura = p.mistura;
  gravar(std::move(o));
}

void PlacaGravadora::despachar(const PasseDeComputacao& p) {
  OperacaoGravada o;
  o.tipo = OperacaoGravada::Tipo::Computacao;
  o.entrada = entrada_de(p.shader);
  o.alvo = papel_de(p.saida);
  o.origens = papeis(*this, p.origens);
  o.parametros = p.parametros;
  o.grupos_x = p.grupos_x;
  o.grupos_y = p.grupos_y;
  gravar(std::move(o));
}

void PlacaGravadora::gerar_mips(IdDaPlaca textura) {
  OperacaoGravada o;
  o.tipo = OperacaoGravada::Tipo::Mips;
  o.alvo = papel_de(textura);
  gravar(std::move(o));
}

// The log keeps the target but not the colour, and the texture's bytes stay as they were.
void PlacaGravadora::limpar(IdDaPlaca alvo, std::array<float, 4>) {
  OperacaoGravada o;
  o.tipo = OperacaoGravada::Tipo::Limpeza;
  o.alvo = papel_de(alvo);
  gravar(std::move(o));
}

ResultadoDaPlaca<std::vector<std::byte>> PlacaGravadora::ler(IdDaPlaca textura) {
  OperacaoGravada o;
  o.tipo = OperacaoGravada::Tipo::Leitura;
  o.alvo = papel_de(textura);
  // Logged before the check, so a refused read also appears in the log.
  gravar(std::move(o));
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

// Starting a query again makes its old result unreadable until terminar. An id that was never
// created or is already freed makes at() throw.
void PlacaGravadora::comecar(IdDaPlaca consulta) {
  auto& c = consultas_.at(consulta);
  c.terminada = false;
}

void PlacaGravadora::terminar(IdDaPlaca consulta) {
  auto& c = consultas_.at(consulta);
  c.terminada = true;
  if (c.tipo == TipoDeConsulta::Carimbo) {
    // Time here moves only when a timestamp query ends, by a fixed step, so measured intervals are
    // the same on every run.
    relogio_ += passo_do_carimbo;
    c.carimbo = relogio_;
  } else {
    // The exchange uses the flag up: only the next disjoint query to end reports a break, and
    // later ones are normal again.
    c.disjunta = std::exchange(proxima_disjunta, false);
  }
}

LeituraDisjunta PlacaGravadora::ler_disjunta(IdDaPlaca consulta) {
  const auto& c = consultas_.at(consulta);
  // consultas_prontas holds back finished queries too, which lets a caller exercise its not-ready
  // path.
  if (!consultas_prontas || !c.terminada) return {EstadoDaLeitura::NaoPronta, 0, false};
  return {EstadoDaLeitura::Pronta, 1'000'000, c.disjunta};
}

LeituraDeCarimbo PlacaGravadora::ler_carimbo(IdDaPlaca consulta) {
  const auto& c = consultas_.at(consulta);
  if (!consultas_prontas || !c.terminada) return {EstadoDaLeitura::NaoPronta, 0};
  return {EstadoDaLeitura::Pronta, c.carimbo};
}

}  // namespace quelmo::so::simulado
