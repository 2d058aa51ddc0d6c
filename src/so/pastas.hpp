#pragma once
// Where the program keeps its files. The rules differ on purpose: some files exist only with APPDATA.
#include <optional>
#include <string>
#include <string_view>

#include "base/resultado.hpp"
#include "so/erros.hpp"

namespace quelmo::base {

inline constexpr std::string_view NOME_DA_PASTA_DE_DADOS = "brevane";

// %APPDATA%\brevane, or nothing when APPDATA is unset. Creates nothing.
std::optional<std::string> obter_pasta_de_dados_appdata();
// %APPDATA%\brevane, else %HOME%\brevane, else nothing. Creates nothing.
std::optional<std::string> obter_pasta_de_dados_do_usuario();
// obter_pasta_de_dados_do_usuario, else .\brevane. Creates nothing.
std::string obter_pasta_de_dados();

// A temporary path beside `caminho`: the extension replaced by "novo-<pid>-<ns>", or that text added
// after a dot when there is no extension. Only builds the path.
std::string caminho_temporario_ao_lado(std::string_view caminho);

// The step of a save that failed, for owners whose texts tell them apart.
// Abrir and Confirmar only under a fixed temporary name (salvar_estado_pelo_temporario).
enum class EtapaDoSalvar : std::uint8_t { Pasta, Escrever, Substituir, Abrir, Confirmar };

// Saves a whole file so that a crash leaves the old or the new content, never a mix: temporary
// sibling, flush, rename over the target, folder sync. The temporary is removed on failure.
// Without `substituir` the rename refuses a name already taken.
so::ResultadoDoSo<void> salvar_atomicamente(std::string_view caminho, std::string_view conteudo,
                                            EtapaDoSalvar* falhou_em = nullptr, bool substituir = true);

// Moves an unreadable file out of the way as "<caminho>.ilegivel-<unix>" ("-2", "-3"... when that name
// is taken, so an older copy is never replaced); the new path, or the seam's error. Logs nothing.
// `antes_da_extensao`: "<stem>.ilegivel-<unix>.<ext>", for the files whose copies are named so.
so::ResultadoDoSo<std::string> por_de_lado_como_ilegivel(std::string_view caminho, bool antes_da_extensao = false);
// The same name, for a copy that leaves the file where it is.
so::ResultadoDoSo<std::string> copiar_de_lado_como_ilegivel(std::string_view caminho);

// With administrator rights a write through a link planted on the way would land wherever the link
// points: the path is walked from its last part up to its root, and a link anywhere refuses it.
// Without those rights (or with the question unanswered as no) nothing is checked.
Resultado<void> sem_links_no_caminho(const std::string& caminho);

}  // namespace quelmo::base
