/*
 * Resolves a process name, path or key to a display title by trying one source after another and
 * returning at the first match. The one-argument overload only loads the list of seen games and
 * hands it to the other, which does all the matching.
 */
#include "jogos/titulo_do_jogo.hpp"

#include "base/textos.hpp"
#include "jogos/catalogo.hpp"

namespace quelmo::jogos {
namespace {

std::string_view sem_pasta(std::string_view caminho) {
  const auto barra = caminho.find_last_of("\\/");
  return barra == std::string_view::npos ? caminho : caminho.substr(barra + 1);
}

// The size test leaves a bare ".exe" whole, and the loop takes off repeats: "a.exe.exe" gives "a".
std::string_view sem_exe(std::string_view nome) {
  while (nome.size() > 4 && base::iguais_sem_caixa_ascii(nome.substr(nome.size() - 4), ".exe")) nome.remove_suffix(4);
  return nome;
}

}  // namespace

std::string titulo_do_jogo(std::string_view executavel, std::span<const JogoVisto> vistos) {
  const std::string_view nome = aparar_espacos(sem_pasta(aparar_espacos(executavel)));
  if (const auto* j = jogo_do_catalogo_pelo_executavel(nome)) return std::string(j->nome);
  if (auto n = buscar_nome_de_jogo_conhecido(nome)) return std::string(*n);
  // A key ("cs2") names the same game as its executable.
  const std::string chave = obter_chave_do_jogo(nome);
  // An empty key would equal that of any entry without one, so the key searches are skipped and
  // the file name answers.
  if (!chave.empty()) {
    for (const auto& j : CATALOGO_DE_JOGOS) {
      if (j.id == chave) return std::string(j.nome);
      for (std::string_view e : j.executaveis)
        if (obter_chave_do_jogo(e) == chave) return std::string(j.nome);
    }
    for (const auto& j : JOGOS_CONHECIDOS)
      if (obter_chave_do_jogo(j.executavel) == chave) return std::string(j.nome);
    // A seen game whose stored name is blank is passed over, so the title never comes from it.
    for (const auto& v : vistos)
      if (!aparar_espacos(v.nome).empty() && obter_chave_do_jogo(sem_pasta(v.executavel)) == chave)
        return std::string(aparar_espacos(v.nome));
  }
  return std::string(sem_exe(nome));
}

std::string titulo_do_jogo(std::string_view executavel) {
  std::vector<JogoVisto> vistos;
  if (const auto caminho = caminho_de_jogos_vistos())
    if (auto lidos = ler_jogos_vistos(*caminho)) vistos = std::move(*lidos);
  return titulo_do_jogo(executavel, vistos);
}

}  // namespace quelmo::jogos
