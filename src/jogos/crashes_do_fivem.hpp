#pragma once
// FiveM's crash files (crashes\*.dmp.gamelog) read against its logs and against the program's own
// changes: one record per crash, and the readings that point at a likely cause. Read only.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/registro.hpp"

namespace quelmo::jogos {

struct MudancaDatada {
  std::uint64_t timestamp = 0;
  std::string optimization_id;
};

struct LogDoFivem {
  std::uint64_t quando = 0;
  std::string caminho;
};

struct CrashDoFivem {
  std::uint64_t quando = 0;
  std::optional<std::string> erro;
  std::optional<std::string> hash;
  std::optional<std::uint32_t> memoria_pct;
  std::optional<std::uint64_t> paginacao_livre_mb;
  std::optional<std::string> veiculo;
  std::optional<std::uint64_t> minutos_de_jogo;
  std::vector<std::string> mudancas_antes;
  bool operator==(const CrashDoFivem&) const = default;
};

enum class PistaDoCrash : std::uint8_t { MesmoDefeito, PoolCheio, MemoriaNoLimite, MesmoVeiculo, JaAcontecia };

struct LeituraDosCrashes {
  PistaDoCrash pista;
  std::string frase;
  bool operator==(const LeituraDosCrashes&) const = default;
};

struct CrashesDoFivem {
  std::vector<CrashDoFivem> crashes;
  std::vector<LeituraDosCrashes> leituras;
  std::optional<std::uint64_t> primeira_mudanca;
  std::uint64_t antes_do_quelmo = 0;
  std::uint64_t depois_do_quelmo = 0;
  bool sem_fivem = false;
};

inline constexpr std::uint64_t JANELA_DO_LOG_S = 30;
inline constexpr std::uint64_t JANELA_DAS_MUDANCAS_S = 172800;
inline constexpr std::size_t LINHAS_DEPOIS_DO_MARCADOR = 15;

CrashesDoFivem ler_crashes_do_fivem_na_pasta(std::vector<MudancaDatada> mudancas);

// ---- Pieces ----

// The number inside the line's first parentheses ("(92%)", "(812 Mb)"); none when it does not read.
std::optional<std::uint64_t> ler_valor_entre_parenteses(std::string_view linha);
// "1h 5m 30s" inside the parentheses → 65.
std::uint64_t ler_minutos_de_jogo(std::string_view linha);
// The crash file's markers into the record.
void ler_marcadores_do_crash(std::string_view texto, CrashDoFivem& c);
// The 15 lines after "Process crash captured" into `erro` and `hash`.
void ler_log_do_crash(std::string_view texto, CrashDoFivem& c);
// The readings of a sorted list of records, given the first change.
std::vector<LeituraDosCrashes> ler_pistas(const std::vector<CrashDoFivem>& crashes, std::uint64_t antes_do_quelmo,
                                          bool ha_primeira_mudanca);

}  // namespace quelmo::jogos

QUELMO_VARIANTES(quelmo::jogos::PistaDoCrash,
    "MesmoDefeito", "PoolCheio", "MemoriaNoLimite", "MesmoVeiculo", "JaAcontecia");
QUELMO_DESCRICAO(quelmo::jogos::CrashDoFivem) {
  static inline const auto campos = std::tuple{
      campo("quando", &R::quando),
      campo("erro", &R::erro),
      campo("hash", &R::hash),
      campo("memoria_pct", &R::memoria_pct),
      campo("paginacao_livre_mb", &R::paginacao_livre_mb),
      campo("veiculo", &R::veiculo),
      campo("minutos_de_jogo", &R::minutos_de_jogo),
      campo("mudancas_antes", &R::mudancas_antes),
  };
};
QUELMO_DESCRICAO(quelmo::jogos::LeituraDosCrashes) {
  static inline const auto campos = std::tuple{campo("pista", &R::pista), campo("frase", &R::frase)};
};
QUELMO_DESCRICAO(quelmo::jogos::CrashesDoFivem) {
  static inline const auto campos = std::tuple{
      campo("crashes", &R::crashes),
      campo("leituras", &R::leituras),
      campo("primeira_mudanca", &R::primeira_mudanca),
      campo("antes_do_quelmo", &R::antes_do_quelmo),
      campo("depois_do_quelmo", &R::depois_do_quelmo),
      campo("sem_fivem", &R::sem_fivem),
  };
};
