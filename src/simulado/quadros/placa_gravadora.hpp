#pragma once
// A graphics card that keeps a record instead of drawing: every texture by role, every pass with its
// entry, target, inputs, the 80 bytes, viewport and group counts. Timestamps are synthetic.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "so/gpu.hpp"

namespace quelmo::so::simulado {

struct OperacaoGravada {
  enum class Tipo { Copia, CopiaDeMip, Pixel, Computacao, Mips, Limpeza, Leitura };
  Tipo tipo = Tipo::Pixel;
  // Names live in the card as long as it does, so a record outlives the texture it names.
  std::string_view entrada;                // the pass's entry name
  std::string_view alvo;                   // role of the written texture
  std::vector<std::string_view> origens;   // roles bound t0.., "" for an empty slot (trailing empties dropped)
  std::array<std::byte, 80> parametros{};
  Janela2d viewport;
  std::uint32_t grupos_x = 0, grupos_y = 0;
  MisturaDaPlaca mistura = MisturaDaPlaca::Nenhuma;
  Caixa caixa;
  std::uint32_t mip = 0;
};

struct TexturaGravada {
  DescricaoDeTextura descricao;
  std::string papel;
  std::vector<std::byte> conteudo;  // what a read-back returns
};

class PlacaGravadora final : public DispositivoDaPlaca {
 public:
  std::expected<IdDaPlaca, FalhaDoShader> criar_shader(std::string_view programa, std::string_view entrada,
                                                       EstagioDoShader estagio) override;
  ResultadoDaPlaca<IdDaPlaca> criar_textura(const DescricaoDeTextura& d, std::span<const std::byte> inicial,
                                            std::string_view papel) override;
  void liberar(IdDaPlaca id) override;
  void copiar(IdDaPlaca origem, Caixa caixa, IdDaPlaca destino) override;
  void copiar_mip(IdDaPlaca origem, std::uint32_t mip, IdDaPlaca destino) override;
  void desenhar(const PasseDePixel& p) override;
  void despachar(const PasseDeComputacao& p) override;
  void gerar_mips(IdDaPlaca textura) override;
  void limpar(IdDaPlaca alvo, std::array<float, 4> cor) override;
  ResultadoDaPlaca<std::vector<std::byte>> ler(IdDaPlaca textura) override;
  ResultadoDaPlaca<IdDaPlaca> criar_consulta(TipoDeConsulta tipo) override;
  void comecar(IdDaPlaca consulta) override;
  void terminar(IdDaPlaca consulta) override;
  LeituraDisjunta ler_disjunta(IdDaPlaca consulta) override;
  LeituraDeCarimbo ler_carimbo(IdDaPlaca consulta) override;

  // Faults and answers a test sets up.
  std::optional<std::string> entrada_que_nao_compila;
  std::optional<std::size_t> textura_que_falha;   // the n-th creation from now (0 = the next)
  std::optional<std::size_t> consulta_que_falha;  // likewise
  bool consultas_prontas = true;
  bool proxima_disjunta = false;  // the next disjoint query ended reads as disjoint
  std::uint64_t passo_do_carimbo = 1000;  // ticks between two timestamps, at 1 MHz

  std::vector<OperacaoGravada> operacoes;
  // None: every operation is kept; else the older half goes once the record reaches this many.
  std::optional<std::size_t> limite_de_operacoes;
  std::map<IdDaPlaca, TexturaGravada> texturas;
  std::size_t texturas_criadas = 0;
  std::size_t consultas_vivas() const;
  std::string papel_de(IdDaPlaca id) const;
  TexturaGravada* textura_com_papel(std::string_view papel);
  std::string entrada_de(IdDaPlaca shader) const;

 private:
  // A record to fill: once the record is trimmed, an old one with its buffers, so a running loop
  // allocates nothing.
  OperacaoGravada& novo_registro(OperacaoGravada::Tipo tipo);
  std::string_view guardado(std::string_view nome);
  std::string_view papel_guardado(IdDaPlaca id) const;
  std::string_view entrada_guardada(IdDaPlaca shader) const;
  // A pixel or compute pass: its entry, the texture it writes, its inputs and parameters.
  template <class Passe>
  OperacaoGravada& registrar_passe(OperacaoGravada::Tipo tipo, const Passe& p, IdDaPlaca alvo);
  std::vector<OperacaoGravada> reserva_;
  std::set<std::string, std::less<>> nomes_;
  std::map<IdDaPlaca, std::string_view> papeis_;
  struct Consulta {
    TipoDeConsulta tipo;
    bool disjunta = false;
    bool terminada = false;
    std::uint64_t carimbo = 0;
  };
  IdDaPlaca proximo_ = 1;
  std::map<IdDaPlaca, std::string_view> shaders_;
  std::map<IdDaPlaca, Consulta> consultas_;
  std::uint64_t relogio_ = 0;
};

}  // namespace quelmo::so::simulado
