#pragma once
// The frame generator's output window over the simulated PC: no window appears; what the generator
// does with it is kept in order (open, show, hide, each present with its kind and t, close), and the
// presented pictures can be read back. The machine sees it too: its presents are the program's own
// frames to PresentMon, its showing and hiding go into the state (the games lose their set share of
// rate while it shows), and while the state asks for pictures (`quadros_a_gravar`) each present is
// written as "quadros/NNNNNN.png" with an entry in "quadros/indice.json" of the machine folder.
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
  // `pid`: the program's own process, whose windows these are.
  JanelasDoGeradorSimuladas(std::shared_ptr<Maquina> maquina, std::uint32_t pid)
      : maquina_(std::move(maquina)), pid_(pid) {}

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

  // For the window: the event, stamped now (a present also reaches the machine's present events, a
  // show or hide its state).
  void anotar(EventoDaJanelaDoGerador e);
  // Whether the next present's picture is wanted, here or in the machine folder.
  bool quer_quadro();
  void guardar(QuadroGuardado q, bool hdr);

 private:
  void gravar_no_disco(const QuadroGuardado& q, bool hdr);

  std::shared_ptr<Maquina> maquina_;
  std::uint32_t pid_;
  bool mostrada_ = false;
  double conferido_ = -1;       // the machine's clock when `quadros_a_gravar` was read last
  std::uint32_t a_gravar_ = 0;  // as it was read then
  mutable std::mutex trava_;
  std::vector<EventoDaJanelaDoGerador> eventos_;
  std::size_t a_guardar_ = 0;
  std::vector<QuadroGuardado> guardados_;
};

}  // namespace quelmo::so::simulado
