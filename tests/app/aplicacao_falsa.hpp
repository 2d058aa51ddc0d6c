/*
 * Stands in for the shell's application and windows, so that start-up, setup and exit code can run
 * without a screen. The application and each window it opens write to one shared Pedidos list,
 * which keeps the order of requests across all of them. Tests set public fields beforehand to
 * choose which requests fail, then read the list and the remembered state. Most requests are noted
 * before a refusal is decided, so a failed one still appears in the list.
 */
#pragma once
// A shell platform in memory for the start-up, setup, window and exit tests: windows and the tray
// record what they were asked, in order, and each request can be made to fail.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "casca/casca.hpp"

namespace quelmo::teste {

// What sair_direto throws, so a test can see the code without the process ending.
struct SaidaDireta {
  std::int32_t codigo;
};

// Every access goes through the mutex, as requests may come from more than one thread.
struct Pedidos {
  std::mutex trava;
  std::vector<std::string> lista;  // "main:mostrar", "sair:0", "reiniciar", ...
  void anotar(std::string p) {
    std::lock_guard g(trava);
    lista.push_back(std::move(p));
  }
  // Gives a snapshot taken under the lock, so a test can walk it while new requests still arrive.
  std::vector<std::string> copia() {
    std::lock_guard g(trava);
    return lista;
  }
};

class JanelaFalsa : public casca::Janela {
 public:
  JanelaFalsa(std::string rotulo, std::shared_ptr<Pedidos> pedidos) : rotulo_(std::move(rotulo)), p_(std::move(pedidos)) {}

  std::optional<casca::Monitor> monitor;  // none: the request fails
  // Holds the action alone, without the window's label: "focar", not "main:focar".
  std::set<std::string> recusadas;        // actions that answer an error
  bool esta_visivel = true;

  std::string rotulo() const override { return rotulo_; }
  Resultado<void> mostrar() override {
    // Visibility changes only after the request is granted, so a refused mostrar leaves
    // esta_visivel as it was.
    if (auto r = pedir("mostrar"); !r) return r;
    esta_visivel = true;
    return {};
  }
  Resultado<void> esconder() override {
    if (auto r = pedir("esconder"); !r) return r;
    esta_visivel = false;
    return {};
  }
  Resultado<void> desminimizar() override { return pedir("desminimizar"); }
  Resultado<void> focar() override { return pedir("focar"); }
  Resultado<bool> visivel() override { return esta_visivel; }
  Resultado<void> definir_tamanho(double largura, double altura) override {
    // Kept before the request can be refused, so the size asked for can be read even when the
    // answer is an error.
    tamanho = {largura, altura};
    return pedir("tamanho");
  }
  Resultado<void> centralizar() override { return pedir("centralizar"); }
  // Depends only on the monitor field: it is not noted in the list, and recusadas has no effect on
  // it.
  Resultado<casca::Monitor> monitor_atual() override {
    if (!monitor) return falha("sem monitor");
    return *monitor;
  }
  Resultado<void> avaliar_script(std::string_view) override { return pedir("script"); }
  Resultado<void> recarregar() override { return pedir("recarregar"); }
  // A Win32 window's handle (none: the platform's own refusal), and the web view watcher's refusal.
  std::optional<std::uint64_t> nativa;
  std::optional<std::string> vigia_recusado;
  Resultado<std::uint64_t> janela_win32() override {
    // The qualified name calls the base class's version directly; an unqualified call would come
    // back here without end.
    if (!nativa) return casca::Janela::janela_win32();
    return *nativa;
  }
  Resultado<void> vigiar_falhas_da_vista() override {
    if (vigia_recusado) return falha(*vigia_recusado);
    return {};
  }

  std::optional<std::pair<double, double>> tamanho;

 private:
  Resultado<void> pedir(std::string_view acao) {
    // Noted first and refused afterwards. With "focar" in recusadas, a window labelled main adds
    // "main:focar" and then answers "focar recusado".
    p_->anotar(rotulo_ + ":" + std::string(acao));
    if (recusadas.count(std::string(acao))) return falha(std::string(acao) + " recusado");
    return {};
  }
  std::string rotulo_;
  std::shared_ptr<Pedidos> p_;
};

class AplicacaoFalsa : public casca::Aplicacao {
 public:
  AplicacaoFalsa() : pedidos(std::make_shared<Pedidos>()) {}

  // Opening a label again replaces the window in the map; the earlier one lives on only with
  // whoever still holds its pointer.
  std::shared_ptr<JanelaFalsa> abrir_janela(std::string rotulo) {
    auto j = std::make_shared<JanelaFalsa>(rotulo, pedidos);
    janelas[rotulo] = j;
    return j;
  }

  std::shared_ptr<casca::Janela> janela(std::string_view rotulo) override {
    auto it = janelas.find(std::string(rotulo));
    // A label that was never opened gives null, so the code under test meets a missing window as
    // it would in use.
    return it == janelas.end() ? nullptr : it->second;
  }
  void emitir(std::string_view nome, std::string payload_json) override {
    pedidos->anotar("evento:" + std::string(nome) + " " + payload_json);
  }
  Resultado<void> criar_bandeja(const casca::DefinicaoDaBandeja& b) override {
    pedidos->anotar("bandeja:criar");
    // A refused tray is still noted, but bandeja stays empty, so that field tells whether creation
    // succeeded.
    if (falha_da_bandeja) return falha(*falha_da_bandeja);
    bandeja = b;
    return {};
  }
  Resultado<void> bandeja_figura(const std::vector<std::uint8_t>&, std::uint32_t, std::uint32_t) override {
    pedidos->anotar("bandeja:figura");
    return {};
  }
  Resultado<void> bandeja_dica(std::string_view dica) override {
    pedidos->anotar("bandeja:dica " + std::string(dica));
    return {};
  }
  Resultado<void> pedir_saida(std::optional<std::int32_t> codigo) override {
    // A request without a code becomes "sair:nenhum", which keeps it apart from "sair:0".
    pedidos->anotar("sair:" + (codigo ? std::to_string(*codigo) : std::string("nenhum")));
    if (saida_nao_entregue) return falha("o laço já terminou");
    return {};
  }
  [[noreturn]] void sair_direto(std::int32_t codigo) override {
    pedidos->anotar("sair_direto:" + std::to_string(codigo));
    // Throwing honours noreturn, since control never goes back to the caller. The exception has to
    // reach the test: crossing a noexcept function would end the process.
    throw SaidaDireta{codigo};
  }
  Resultado<void> reiniciar() override {
    pedidos->anotar("reiniciar");
    if (reinicio_nao_entregue) return falha("o laço já terminou");
    return {};
  }
  // Runs before postar returns, on the same thread, so a caller holding a non-recursive lock that
  // the function also takes would deadlock.
  void postar(std::function<void()> f) override { f(); }
  Resultado<void> abrir_externo(std::string_view endereco) override {
    pedidos->anotar("abrir:" + std::string(endereco));
    return {};
  }

  // Shared with the windows, so a window that outlives the application can still note its
  // requests.
  std::shared_ptr<Pedidos> pedidos;
  std::map<std::string, std::shared_ptr<JanelaFalsa>> janelas;
  std::optional<casca::DefinicaoDaBandeja> bandeja;
  std::optional<std::string> falha_da_bandeja;
  bool saida_nao_entregue = false;
  bool reinicio_nao_entregue = false;
};

}  // namespace quelmo::teste
