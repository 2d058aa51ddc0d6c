#pragma once
// The mascot's free questions to the remote assistant: one question with the PC's facts and the last
// turns of the conversation out, one answer back. Nothing is kept between questions.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/resultado.hpp"

namespace quelmo::comunidade {

inline constexpr std::string_view TEXTO_TAMANHO_DA_PERGUNTA = "A pergunta precisa ter entre 2 e 500 letras.";
inline constexpr std::string_view TEXTO_SEM_IA = "Não consegui falar com a IA agora. Tente de novo daqui a pouco.";

struct TrocaComZeb {
  std::string papel;  // "pessoa" or "zeb", passed on unchecked
  std::string texto;
};

// The question trimmed of Unicode white space, when it has 2 to 500 code points.
Resultado<std::string> pergunta_aparada(std::string_view pergunta);
// The facts' JSON value when the text is at most 8,192 bytes and one JSON document; null otherwise.
nlohmann::ordered_json fatos_para_enviar(std::string_view fatos);
// The refusal's text from its status and the `Erro` body's fields.
std::string erro_da_ia(int status, const std::optional<std::string>& erro, const std::optional<std::uint32_t>& limite);

// `zeb_perguntar`: the `RespostaDoZeb` {resposta, humor, acoes, restantes} or a failure text.
Resultado<nlohmann::ordered_json> zeb_perguntar(std::string_view pergunta, std::string_view fatos,
                                                const std::vector<TrocaComZeb>& historico);

}  // namespace quelmo::comunidade
