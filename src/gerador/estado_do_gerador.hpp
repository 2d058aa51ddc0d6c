#pragma once
// The generator's start request and its one process-wide status record, behind the status lock.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "frame_boost/escala.hpp"
#include "gerador/encaixe.hpp"

namespace quelmo::gerador {

// The scale levels, their names and divisors are Frame Boost's: the generator renders what it chose.
using frame_boost::NivelDeEscala;

struct PedidoDoGerador {
  std::string jogo;
  std::optional<std::uint32_t> fps_alvo;
  bool mostrar_na_captura = false;
  bool automatico = false;
  bool sem_limite = false;
  bool leve = false;
  std::optional<NivelDeEscala> escala;
  std::uint8_t multiplicador = 2;
};

enum class SituacaoDoGerador : std::uint8_t { Parado, ProcurandoJanela, Gerando, SemQuadros, Erro, DesligadoPorPerdaDeFps };
std::string_view nome_da_situacao(SituacaoDoGerador s);

// The status's areas are the fitting's rectangles: one type, so an area passes to the card without a copy.
using AreaDoGerador = Retangulo;

struct ContadoresDoGerador {
  std::uint64_t reais = 0;
  std::uint64_t gerados = 0;
  std::uint64_t descartados = 0;
  std::uint64_t recusados = 0;  // no path counts one: kept for the readers that show it
  double custo_ms = 0;
  std::uint64_t iguais = 0;
  std::uint64_t fora_do_jogo = 0;
  friend bool operator==(const ContadoresDoGerador&, const ContadoresDoGerador&) = default;
};

struct SomasDaSessao {
  double segundos = 0;
  double soma_do_jogo = 0;
  double soma_apresentados = 0;
  double soma_exibidos = 0;
  double segundos_exibidos = 0;
  friend bool operator==(const SomasDaSessao&, const SomasDaSessao&) = default;
};

struct EstadoDoGerador {
  SituacaoDoGerador situacao = SituacaoDoGerador::Parado;
  std::string processo;
  std::uint8_t multiplicador = 2;
  bool automatico = false;
  bool sem_limite = false;
  std::optional<AreaDoGerador> area;
  double fps_reais = 0;
  double fps_apresentados = 0;
  ContadoresDoGerador contadores;
  std::optional<std::string> erro;
  std::optional<double> razao_fps;
  std::optional<double> atraso_ms;
  std::uint32_t pid_do_gerador = 0;
  std::uint32_t hz = 0;
  bool hdr = false;
  std::optional<std::string> placa;
  bool integrada = false;
  std::uint32_t refeitas = 0;
  std::optional<double> placa_ms_por_s;
  std::optional<double> fps_exibidos;
  bool leve = false;
  std::uint32_t comparacoes = 0;
  SomasDaSessao sessao;
  std::optional<NivelDeEscala> escala;
  std::optional<AreaDoGerador> ampliada;
  std::optional<std::string> aviso_da_escala;
};

// Parado, multiplier 2, this process's id, everything else empty.
EstadoDoGerador estado_padrao_do_gerador();
json::JsonOrdenado estado_do_gerador_para_json(const EstadoDoGerador& e);

// A copy taken under the status lock.
EstadoDoGerador estado_do_gerador();

// One short read-modify-write under the status lock. On a session thread that is no longer the current
// session (abandoned by a stop, or replaced by a start) the write is dropped, so a late thread never
// overwrites the next session's status.
void escrever_estado_do_gerador(const std::function<void(EstadoDoGerador&)>& mudar);

// Session numbers: a start opens a new one (the older stop being current); the session thread marks
// itself with its number; a stop that gives up on a thread leaves no session current.
std::uint64_t abrir_sessao_do_gerador(const std::function<void(EstadoDoGerador&)>& estado_inicial);
void marcar_thread_da_sessao(std::uint64_t numero);
void deixar_sem_sessao_corrente();
// The calling thread belongs to the session now current (always true off a session thread).
bool sessao_da_thread_e_a_corrente();

// x × 10 rounded to the nearest integer, divided by 10.
double uma_casa(double x);

}  // namespace quelmo::gerador
