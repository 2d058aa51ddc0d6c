#pragma once
// The background bandwidth limiter: while a game runs, known background uploaders get a 2 Mb/s QoS
// throttle policy ("QUELMO-<programa>") and Windows Update's background download is capped; both are
// given back when the game closes, at the next start after a crash and by undo-everything.
// Its whole memory is banda_de_fundo.json in the network aids' folder, written before the first change
// to Windows. One lock of the run orders every hold, give-back and switch, from its state read to
// its last write, so the play-time task and a command never interleave.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acesso/programas.hpp"
#include "acesso/valor_anterior.hpp"
#include "base/json.hpp"
#include "base/registro.hpp"
#include "base/resultado.hpp"
#include "rede/jogo_da_rede.hpp"
#include "so/informacao.hpp"

namespace quelmo::rede {

// ---- State file ----

struct AplicadoDaBanda {
  std::string jogo;
  std::vector<std::string> politicas;
  std::optional<mudancas::PreviousValue> update_antes;
  bool operator==(const AplicadoDaBanda&) const = default;
};

struct EstadoDaBanda {
  bool ligado = false;
  std::optional<AplicadoDaBanda> aplicado;
  bool operator==(const EstadoDaBanda&) const = default;
};

inline constexpr std::string_view ARQUIVO_DA_BANDA = "banda_de_fundo.json";
inline constexpr std::string_view TEXTO_SEM_ADMIN_DA_BANDA =
    "Segurar a banda dos programas de fundo exige abrir o QUELMO como administrador.";

// Pure: the file's text read strictly (an error text for anything but the state's shape).
Resultado<EstadoDaBanda> interpretar_estado_da_banda(std::string_view texto);
// The written form: two-blank indent, null written out, no final newline.
std::string escrever_estado_da_banda(const EstadoDaBanda& e);

std::optional<std::string> caminho_do_estado_da_banda();
struct LeituraDaBanda {
  EstadoDaBanda estado;
  bool posto_de_lado = false;  // the file was unreadable and has just been set aside
};
// Missing or unreadable: the default state; an unreadable file is set aside once, with a WARN.
LeituraDaBanda ler_leitura_da_banda();
EstadoDaBanda ler_estado_da_banda();
Resultado<void> gravar_estado_da_banda(const EstadoDaBanda& e);
Resultado<void> exigir_admin_da_banda();

// ---- Windows' QoS policies and Delivery Optimization ----

struct PoliticaExistente {
  std::string nome;
  std::optional<std::string> app;
  bool operator==(const PoliticaExistente&) const = default;
};

struct PoliticaPlanejada {
  std::string nome;
  std::string executavel;
  bool operator==(const PoliticaPlanejada&) const = default;
};

inline constexpr std::string_view PREFIXO_DA_BANDA = "QUELMO-";
inline constexpr std::string_view PREFIXO_DO_JOGO = "QuelmoJogo-";
inline constexpr std::uint64_t TAXA_DA_BANDA_BPS = 2'000'000;
inline constexpr std::uint32_t LIMITE_DO_UPDATE_KBPS = 256;
inline constexpr std::uint64_t LIMITE_DO_UPDATE_LIDO = 262'144;
inline constexpr std::string_view CHAVE_DO_UPDATE = "SOFTWARE\\Policies\\Microsoft\\Windows\\DeliveryOptimization";
inline constexpr std::string_view VALOR_DO_UPDATE = "DOMaxBackgroundDownloadBandwidth";

// The prefix, then the name lower-cased, every trailing ".exe" dropped, and every character other
// than ASCII letters, digits, "-" and "." turned into "-".
std::string nome_de_politica(std::string_view prefixo, std::string_view programa);
std::string nome_da_politica_de_banda(std::string_view programa);
bool e_politica_da_banda(std::string_view nome);
std::vector<PoliticaPlanejada> escolher_politicas_a_criar(const std::vector<std::string>& executaveis,
                                                          const std::vector<PoliticaExistente>& existentes);

// Pure: one query's outcome read by the shared rule (its four failure texts).
Resultado<json::Json> ler_resposta_do_windows(const Resultado<acesso::SaidaDoComando>& saida, std::string_view assunto);

// Pure: the same, then read as T by `ler` (T's own reading without it).
template <class T, class F>
Resultado<T> ler_consulta_do_windows(const Resultado<acesso::SaidaDoComando>& saida, std::string_view assunto, F&& ler) {
  auto j = ler_resposta_do_windows(saida, assunto);
  if (!j) return std::unexpected(std::move(j.error()));
  auto v = json::ler_valor<T>(*j, std::forward<F>(ler));
  if (!v) return falha("Não consegui ler " + std::string(assunto) + ": a resposta veio num formato inesperado (" + v.error() + ")");
  return v;
}
template <class T>
Resultado<T> ler_consulta_do_windows(const Resultado<acesso::SaidaDoComando>& saida, std::string_view assunto) {
  return ler_consulta_do_windows<T>(saida, assunto, [](const json::Valor& v) { return json::Leitura<T>::ler(v); });
}

// Pure: the QoS policies' listing as the script prints it.
Resultado<std::vector<PoliticaExistente>> ler_politicas_de_qos(const Resultado<acesso::SaidaDoComando>& saida);

// The default route's adapter, and whether the packet scheduler is bound to it (a VPN tunnel has none).
struct RotaPadrao {
  std::string interface;
  std::string descricao;
  bool pacer = false;
};
// Pure: the route script's answer.
Resultado<RotaPadrao> ler_rota_padrao(const Resultado<acesso::SaidaDoComando>& saida);

Resultado<bool> windows_tem_qos();
Resultado<std::vector<PoliticaExistente>> listar_politicas_de_qos();
Resultado<std::uint64_t> ler_limite_do_update();
Resultado<void> limitar_update_em_segundo_plano();

// ---- Holding and giving back ----

enum class CategoriaDeFundo : std::uint8_t { Nuvem = 0, Torrent = 1, Lancador = 2, Steam = 3, Navegador = 4 };
std::optional<CategoriaDeFundo> categoria_de_fundo(std::string_view nome_minusculo);

struct IdentidadeDoJogo {
  std::uint32_t pid = 0;
  std::optional<std::string> pasta;    // the executable's folder
  std::optional<std::string> arquivo;  // its file name, lower case
  std::optional<std::string> prefixo;  // the stem cut at "-", "." or "_", when 3 bytes or more
};
IdentidadeDoJogo identidade_do_jogo(std::uint32_t pid, std::string_view caminho);
// Pure: the throttled candidates of a snapshot, each name once, every protected name left out.
std::vector<std::string> escolher_candidatos(const std::vector<so::InformacaoDeProcesso>& processos,
                                             const IdentidadeDoJogo& jogo, std::uint32_t pid_proprio);
// Pure: whether the Windows Update cap is to be written over the value found.
bool update_precisa_de_limite(const mudancas::PreviousValue& atual);

struct ResultadoDaBanda {
  enum class Tipo : std::uint8_t { Aplicado, NadaALimitar, SemAdministrador, IndisponivelNesteWindows, Desligado, JaAplicado };
  enum class Confirmacao : std::uint8_t { Confirmado, Divergente, NaoConsegui, NaoSeAplica };
  Tipo tipo = Tipo::Desligado;
  std::vector<std::string> politicas;
  bool update_limitado = false;
  Confirmacao confirmacao = Confirmacao::NaoSeAplica;
  std::uint64_t lido = 0;      // Divergente
  std::string erro_da_leitura;  // NaoConsegui
  std::vector<std::string> avisos;
  std::optional<std::string> ressalva;
  std::string motivo;  // IndisponivelNesteWindows
};
json::JsonOrdenado resultado_da_banda_para_json(const ResultadoDaBanda& r);

// Blocking; each takes the limiter's lock for its whole run.
Resultado<ResultadoDaBanda> segurar_banda_de_fundo(std::string_view jogo, std::uint32_t pid);
// True when a policy was removed or the Windows Update value put back.
Resultado<bool> devolver_banda_de_fundo();

// ---- Switch and panel ----

Resultado<ResultadoDaBanda> definir_banda_de_fundo(bool ligar);
json::JsonOrdenado painel_da_banda();
// Switched on, or a hold recorded: what undo-everything looks at.
bool banda_de_fundo_em_uso();

// ---- Play-time task ----

// The start-up check and the 4 s polls, one step at a time; each step answers its log line, if any.
class VigiaDaBanda {
 public:
  struct Linha {
    bool aviso = false;  // WARN, else INFO
    std::string texto;
  };
  std::optional<Linha> abertura(const std::optional<JogoDaRede>& jogo);
  // `seguro`: safe mode, where no new hold starts; give-backs still run.
  std::optional<Linha> rodada(const std::optional<JogoDaRede>& jogo, bool seguro);

 private:
  bool seguindo_ = false;
  std::uint32_t pid_ = 0;
  unsigned sem_jogo_ = 0;
};

// The roster's thread body: the check, then a poll every 4 s, for the life of the process.
[[noreturn]] void vigiar_banda_de_fundo(const std::function<bool()>& modo_seguro);

}  // namespace quelmo::rede

QUELMO_DESCRICAO(quelmo::rede::AplicadoDaBanda) {
  static constexpr std::string_view nome = "struct Aplicado";
  static inline const auto campos = std::tuple{
      campo("jogo", &R::jogo),
      campo("politicas", &R::politicas),
      campo("update_antes", &R::update_antes),
  };
};
QUELMO_DESCRICAO(quelmo::rede::EstadoDaBanda) {
  static constexpr std::string_view nome = "struct Estado";
  static inline const auto campos = std::tuple{campo("ligado", &R::ligado), campo("aplicado", &R::aplicado)};
};
