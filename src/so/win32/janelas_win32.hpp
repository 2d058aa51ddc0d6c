#pragma once
#include <mutex>

#include "so/janelas.hpp"
#include "so/win32/windows.hpp"

namespace quelmo::so::win32 {

// user32's top-level windows, the cursor and the hotkeys of the calling thread; the Magnification
// API loaded from System32 when it is there.
class JanelasWin32 : public Janelas {
 public:
  ~JanelasWin32() override;
  std::uint64_t em_primeiro_plano() override;
  std::vector<std::uint64_t> de_topo() override;
  bool visivel(std::uint64_t janela) override;
  std::uint32_t pid_da_janela(std::uint64_t janela) override;
  ResultadoDoSo<Retangulo> retangulo(std::uint64_t janela) override;
  ResultadoDoSo<Retangulo> retangulo_do_cliente(std::uint64_t janela) override;
  ResultadoDoSo<Ponto> cliente_para_tela(std::uint64_t janela, Ponto p) override;
  std::optional<Retangulo> monitor_da_janela(std::uint64_t janela) override;
  std::optional<std::string> dispositivo_do_monitor(std::uint64_t janela) override;
  bool sempre_por_cima(std::uint64_t janela) override;
  bool existe(std::uint64_t janela) override;
  bool minimizada(std::uint64_t janela) override;
  bool maximizada(std::uint64_t janela) override;
  ResultadoDoSo<void> posicionar(std::uint64_t janela, Retangulo retangulo) override;
  void mostrar(std::uint64_t janela, Mostrar como) override;
  std::uint64_t achar_por_titulo(std::string_view titulo) override;
  bool trazer_para_frente(std::uint64_t janela) override;
  bool registrar_atalho(std::uint32_t id, std::uint32_t modificadores, std::uint32_t tecla) override;
  void desregistrar_atalho(std::uint32_t id) override;
  bool tratar_mensagens(std::uint32_t id) override;
  ResultadoDoSo<Retangulo> clip_do_cursor() override;
  ResultadoDoSo<void> prender_cursor(Retangulo retangulo) override;
  bool iniciar_lupa() override;
  bool mostrar_cursor_do_sistema(bool mostrar) override;
  void encerrar_lupa() override;
  bool botao_direito_apertado() override;
  std::unique_ptr<EscutaDoFimDaSessao> ouvir_fim_da_sessao(AoFimDaSessao f) override;
  bool subclassificar_para_fim_da_sessao(std::uint64_t janela, AoFimDaSessao f) override;

 private:
  std::mutex trava_;
  HMODULE lupa_ = nullptr;
  bool lupa_iniciada_ = false;
};

}  // namespace quelmo::so::win32
