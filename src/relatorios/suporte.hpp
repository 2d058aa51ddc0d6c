#pragma once
// The support text a player hands over: version, Windows, memory, disk and processor health, the
// last opening, crashes, the last match, what could not be read and the log's last warnings, at
// most 1900 bytes, with the profile path, the user name and account ids taken out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/versao.hpp"
#include "jogos/crashes_do_fivem.hpp"
#include "partida/medicoes.hpp"
#include "relatorios/disco_e_bateria.hpp"
#include "diagnostico/limite_do_processador.hpp"

namespace quelmo::relatorios {

inline constexpr std::size_t LIMITE_DO_SUPORTE_BYTES = 1900;

// What the shell holds in process-wide values at the moment of the report.
struct EstadoDaCasca {
  std::optional<std::uint64_t> abertura_ms;
  std::uint32_t quedas_seguidas = 0;
  bool modo_seguro = false;
};

struct DadosDoSuporte {
  std::string versao = std::string(base::VERSAO_DO_QUELMO);
  std::string sistema;
  std::uint32_t ram_gb = 0;
  std::uint64_t monitores = 0;
  std::uint64_t mudancas_aplicadas = 0;
  std::string disco;
  std::string termico;
  std::optional<std::uint64_t> abertura_ms;
  std::uint32_t quedas_seguidas = 0;
  bool modo_seguro = false;
  std::uint64_t falhas_gravadas = 0;
  std::optional<std::string> ultima_falha;
  std::optional<std::string> ultima_partida;
  std::optional<std::string> crashes_do_jogo;
  std::vector<std::string> nao_lidos;
  std::vector<std::string> avisos_do_log;
  std::vector<std::string> aplicadas;
  bool operator==(const DadosDoSuporte&) const = default;
};

// Every "S-1-5-21-…" account id becomes "<SID>".
std::string esconder_sids(std::string_view texto);

// The profile folder (ASCII case ignored; also with "/" and with doubled backslashes), then the user
// name (at least 3 bytes; ASCII case ignored), then account ids.
struct Anonimizador {
  std::string perfil;   // USERPROFILE, empty when unset
  std::string usuario;  // USERNAME, empty when unset
  std::string aplicar(std::string_view texto) const;
};

// The first `n` characters (Unicode scalar values) of a UTF-8 text.
std::string primeiros_caracteres(std::string_view texto, std::size_t n);

// The last 8 warning, error and panic lines of the log, each reformatted, anonymised and then cut to
// 160 characters.
std::vector<std::string> avisos_do_log(std::string_view conteudo, const Anonimizador& a);
// "03-04 21:15 WARN texto" from "[2026-03-04 21:15:09.123] [WARN] texto"; the line itself otherwise.
std::string reformatar_linha_do_log(std::string_view linha);
// The remainder of the first "mensagem: " line, anonymised, cut to 120 characters.
std::optional<std::string> mensagem_da_falha(std::string_view conteudo, const Anonimizador& a);

// The Windows query's answer: "Windows 11 Pro 22631", or none when it is unreadable.
std::optional<std::string> interpretar_versao_do_windows(std::string_view saida);

// "<n> no FiveM", then ", <k>× <hash>" for the most frequent hash (a tie to the one sorting last).
std::optional<std::string> resumir_crashes_do_fivem(const jogos::CrashesDoFivem& c);
// The newest measurement with a PresentMon summary (the later one in the file on equal times).
std::optional<std::string> resumir_ultima_partida(const std::vector<partida::MedicaoAutomatica>& medicoes);

// Steps 6 and 7 of the gathering: the disk and processor words, and what was not read.
void anotar_disco(const ExameDeDiscoEBateria& exame, DadosDoSuporte& d);
void anotar_processador(const diagnostico::LimiteDoProcessador& limite, DadosDoSuporte& d);

// Gathers everything afresh, one source after another (blocking). Never fails.
DadosDoSuporte montar_dados_do_suporte(const EstadoDaCasca& casca);

// The lines joined by line feeds, cut to at most 1900 bytes on a character boundary, ending "…".
std::string texto_do_suporte(const DadosDoSuporte& d);

}  // namespace quelmo::relatorios
