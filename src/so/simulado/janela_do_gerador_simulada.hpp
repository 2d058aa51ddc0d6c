#pragma once
// The frame generator's output window over the simulated PC: no window appears; what the generator
// does with it is kept in order (open, show, hide, each present with its kind and t, close), and the
// presented pictures can be read back.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "so/janela_do_gerador.hpp"

namespace quelmo::so::simulado {

class Maquina;

struct EventoDaJanelaDoGerador {
  enum class Tipo : std::uint8_t { Abriu, Mostrou, Escondeu, Apresentou, Fechou };
  Tipo tipo = Tipo::Abriu;
  bool gerado = false;
  float t = 0;
  double quando = 0;  // seconds on the machine's monotonic clock
  Retangulo area{};   // Abriu
  friend bool operator==(const EventoDaJanelaDoGerador&, const EventoDaJanelaDoGerador&) = default;
};

class JanelasDoGeradorSimuladas final : public JanelasDoGerador {
 public:
  explicit JanelasDoGeradorSimuladas(std::shared_ptr<Maquina> maquina) : maquina_(std::move(maquina)) {}

  ResultadoDaPlaca<std::unique_ptr<JanelaDoGerador>> abrir(std::shared_ptr<DispositivoDaPlaca> placa,
                                                           const PedidoDaJanelaDoGerador& pedido) override;

  // The newest events (the older half goes past 20,000).
  std::vector<EventoDaJanelaDoGerador> eventos() const;
  // The pictures of the next `n` presents, BGRA8 rows of the window's width, read back from the card.
  void guardar_quadros(std::size_t n);
  struct QuadroGuardado {
    EventoDaJanelaDoGerador evento;
    std::uint32_t largura = 0, altura = 0;
    std::vector<std::uint8_t> bgra;
  };
  std::vector<QuadroGuardado> quadros_guardados() const;

  // For the window: the event, stamped now.
  void anotar(EventoDaJanelaDoGerador e);
  bool quer_quadro();
  void guardar(QuadroGuardado q);

 private:
  std::shared_ptr<Maquina> maquina_;
  mutable std::mutex trava_;
  std::vector<EventoDaJanelaDoGerador> eventos_;
  std::size_t a_guardar_ = 0;
  std::vector<QuadroGuardado> guardados_;
};

}  // namespace quelmo::so::simulado
