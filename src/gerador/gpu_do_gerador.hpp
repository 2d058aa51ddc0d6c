#pragma once
// The frame generator's graphics-card object: its shader table, the textures of one captured size,
// and the passes per real frame, per frame pair and per presented frame. It speaks only the card seam,
// so the same code runs on any back end.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"
#include "gerador/chaves.hpp"
#include "gerador/comparacao.hpp"
#include "gerador/encaixe.hpp"
#include "gerador/parametros.hpp"
#include "so/gpu.hpp"

namespace quelmo::gerador {

class CronometroDaPlaca;

enum class EntradaDoShader : std::uint8_t {
  VS, Luma, Grossa, Fina, Suave, Escolha, Mascara, Final, FinalSuave, Copia, Entrada, Diferenca, Camera,
  CameraMin, LumaMeia, Busca, Amplia, Gradiente, DisPedaco, DisDenso, FinalDenso, Consistencia,
  FinalBidirecional, Easu, Rcas, Cursor
};
inline constexpr std::size_t ENTRADAS_DO_SHADER = 26;
std::string_view nome_da_entrada(EntradaDoShader e);
so::EstagioDoShader estagio_da_entrada(EntradaDoShader e);

enum class EstadoDaPreparacao : std::uint8_t { NaoPreparado, PreparadoSdr, PreparadoHdr };

struct Textura {
  so::IdDaPlaca id = 0;
  std::uint32_t largura = 0;
  std::uint32_t altura = 0;
  explicit operator bool() const { return id != 0; }
};

// Where presented frames go: the window's back buffer and what the session knows of the window.
struct JanelaDeApresentacao {
  Textura back_buffer;  // id 0: nothing to draw into
  so::FormatoDaPlaca formato = so::FormatoDaPlaca::Bgra8;
  bool escala = false;
  Retangulo encaixe;
  bool cursor_visivel = false;
  Retangulo cursor;
  bool com_espera = false;  // a frame-latency waitable exists
  bool visivel = true;
  std::function<void(std::uint32_t intervalo)> apresentar;
};

class GpuDoGerador {
 public:
  // Compiles every entry of `programa`; the first failure is the error and nothing stays on the card.
  static Resultado<std::unique_ptr<GpuDoGerador>> criar(std::shared_ptr<so::DispositivoDaPlaca> placa,
                                                        std::string_view programa);
  ~GpuDoGerador();
  GpuDoGerador(const GpuDoGerador&) = delete;
  GpuDoGerador& operator=(const GpuDoGerador&) = delete;

  // Cheap when nothing changed; a failure keeps the previous textures.
  Resultado<void> preparar(std::uint32_t largura, std::uint32_t altura, bool hdr, std::uint32_t rotacao);
  Resultado<void> preparar_a_escala(std::uint32_t largura, std::uint32_t altura);
  Resultado<void> subir_forma_do_cursor(std::vector<std::uint8_t> bgra, std::uint32_t largura, std::uint32_t altura);

  void receber_quadro_real(so::IdDaPlaca captura, const Retangulo& area);
  void estimar_movimento();
  // True when the capture repeats the newest real frame (the counter then goes up).
  bool quadro_repetido(so::IdDaPlaca captura, const Retangulo& area, std::uint64_t& iguais);
  void compor_quadro(const Textura& alvo, std::uint32_t largura, std::uint32_t altura, bool gerado, float t);
  void apresentar_quadro(JanelaDeApresentacao& janela, bool gerado, float t, CronometroDaPlaca* cronometro);

  // Waits for the card. Power 1 for encoded colour, 1/2.2 for a linear HDR image. Into `destino`, whose
  // storage is reused when its size fits.
  Resultado<void> ler_textura_para_bgra(const Textura& t, so::FormatoDaPlaca formato, float potencia,
                                        Pixels& destino);

  EstadoDaPreparacao estado() const { return estado_; }
  std::uint32_t atual() const { return atual_; }
  std::uint32_t reais() const { return reais_; }
  std::uint32_t niveis_dis = 3;
  bool so_copia = false;
  FlagsDeVariante flags;
  so::DispositivoDaPlaca& placa() { return *placa_; }
  // Textures the current preparation holds, for the resource accounting.
  std::size_t texturas_preparadas() const;
  // Bytes of every image the generator holds on the card (the size's set, the upscale pair, the cursor,
  // the kept read-back copies), mip chains included: on a CPU device they are this process's memory.
  std::size_t bytes_na_placa() const;

  struct Recursos;

 private:
  GpuDoGerador() = default;
  void desenhar(EntradaDoShader e, const Textura& alvo, so::Janela2d viewport, std::initializer_list<Textura> origens,
                Parametros p, so::MisturaDaPlaca mistura = so::MisturaDaPlaca::Nenhuma);
  void despachar(EntradaDoShader e, const Textura& saida, std::uint32_t gx, std::uint32_t gy,
                 std::initializer_list<Textura> origens, Parametros p);
  void passo_de_entrada(so::IdDaPlaca captura, const Retangulo& area, const Textura& alvo);
  void passo_de_luma(const Textura& imagem, const Textura& quarto, const Textura& dezesseis);
  void fluxo_denso(std::uint32_t direcao, std::uint32_t niveis, const std::array<Textura, 4>& pedacos,
                   const std::array<Textura, 4>& densos);
  void liberar_recursos(Recursos& r);
  void servir_comparacao(const JanelaDeApresentacao& janela);

  std::shared_ptr<so::DispositivoDaPlaca> placa_;
  std::array<so::IdDaPlaca, ENTRADAS_DO_SHADER> shaders_{};
  std::unique_ptr<Recursos> recursos_;
  Textura escala_entrada_, escala_saida_, cursor_;
  std::size_t bytes_da_escala_ = 0, bytes_do_cursor_ = 0;
  // Whole `t` into `bytes`: straight where the card can, else through a kept read-back copy.
  Resultado<void> ler_imagem(const Textura& t, so::FormatoDaPlaca formato, std::span<std::byte> bytes);
  struct LeituraGuardada {
    Textura copia;
    so::FormatoDaPlaca formato;
  };
  std::vector<LeituraGuardada> leituras_;
  std::vector<std::byte> meias_;  // RGBA16F bytes on their way to BGRA
  Pixels jogo_lido_, tela_lida_;
  EstadoDaPreparacao estado_ = EstadoDaPreparacao::NaoPreparado;
  std::uint32_t largura_ = 0, altura_ = 0, rotacao_ = 0, mips_da_diferenca_ = 1, mascara_ = 0;
  std::uint32_t atual_ = 0, reais_ = 0;
  bool saida_codificada_ = false;
};

}  // namespace quelmo::gerador
