#pragma once
// The session record (sessao.json) and safe mode: each run leaves an open record; only a clean end
// closes it, so the next start can count the runs in a row that crashed, hung or lost power.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "base/versao.hpp"

namespace quelmo::app {

inline constexpr std::string_view VERSAO_DO_PROGRAMA = base::VERSAO_DO_QUELMO;

struct Sessao {
  std::string versao;
  std::string aberta_em;  // local "%Y-%m-%d %H:%M:%S"
  std::uint32_t pid = 0;
  bool fechou_normalmente = false;
  std::uint32_t quedas_seguidas = 0;
  std::uint64_t aberta_em_epoch = 0;
  std::string exe;  // assinatura_do_executavel of that run
  bool operator==(const Sessao&) const = default;
};

// The run's; read from any thread without a lock.
std::atomic<bool>& modo_seguro_ligado();
std::atomic<std::uint32_t>& quedas_seguidas_agora();
// Set just before the program restarts itself: the record of that run then stays open.
std::atomic<bool>& reinicio_pedido();

// Strict: one object with versao, aberta_em, pid and fechou_normalmente; a repeated key, a wrong
// type or a null anywhere makes it invalid.
Resultado<Sessao> sessao_do_json(std::string_view texto);
// Compact, fields in order.
std::string sessao_para_json(const Sessao& s);

// "<last write, s since 1970>:<size>" of the running program file, or "" when unknown.
std::string assinatura_do_executavel();
// The moment Windows started, in whole seconds since 1970.
std::uint64_t inicio_do_windows();
// %APPDATA%\brevane\sessao.json, or nothing without APPDATA.
std::optional<std::string> caminho_da_sessao();

// At console start, before any task or window: counts the unclean ends, decides on safe mode and
// writes this run's open record. Never fails.
void abrir_sessao();
// At a clean end; harmless when repeated. Never fails, never logs.
void marcar_sessao_como_fechada();

struct ModoSeguro {
  bool ativo = false;
  std::uint32_t quedas_seguidas = 0;
  bool operator==(const ModoSeguro&) const = default;
};
// modo_seguro_ligado() and quedas_seguidas_agora() now.
ModoSeguro estado_do_modo_seguro();
// The command's answer: the record above.
nlohmann::ordered_json modo_seguro();
void sair_do_modo_seguro();

}  // namespace quelmo::app

// A record of this shape only: an object, never the array form.
QUELMO_DESCRICAO(quelmo::app::Sessao) {
  static constexpr bool recusar_array = true;
  static inline const auto campos = std::tuple{
      campo("versao", &R::versao),
      campo("aberta_em", &R::aberta_em),
      campo("pid", &R::pid),
      campo("fechou_normalmente", &R::fechou_normalmente),
      campo("quedas_seguidas", &R::quedas_seguidas).com_padrao(),
      campo("aberta_em_epoch", &R::aberta_em_epoch).com_padrao(),
      campo("exe", &R::exe).com_padrao(),
  };
};
QUELMO_DESCRICAO(quelmo::app::ModoSeguro) {
  static inline const auto campos = std::tuple{campo("ativo", &R::ativo), campo("quedas_seguidas", &R::quedas_seguidas)};
};
