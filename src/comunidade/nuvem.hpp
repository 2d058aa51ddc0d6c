#pragma once
// The cloud copy of six files of the data folder: packed and sent by the player's choice, fetched and
// written back with a copy of each replaced file kept beside it (".antes-da-nuvem").
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/resultado.hpp"

namespace quelmo::comunidade {

// The only names ever packed or written back, in the order they are measured against the budget.
inline constexpr std::array<std::string_view, 6> ARQUIVOS_DA_NUVEM = {
    "medicoes.json", "rota-historico.json", "preferences.json", "overlay.json", "cores-perfis.json", "lab.json"};
inline constexpr std::string_view SUFIXO_ANTES_DA_NUVEM = ".antes-da-nuvem";

inline constexpr std::string_view TEXTO_NADA_PARA_GUARDAR = "Ainda não há histórico para guardar.";
inline constexpr std::string_view TEXTO_FORMATO_DESCONHECIDO = "O backup da nuvem veio num formato que não conheço.";

struct ArquivoDaNuvem {
  std::string nome;
  std::string conteudo;
  bool operator==(const ArquivoDaNuvem&) const = default;
};

struct PacoteMontado {
  std::string dados;  // the package as compact JSON; empty when nothing was packed
  std::vector<std::string> empacotados;
  std::vector<std::string> de_fora;  // not JSON, or over the budget, in list order
};

// The files read, in list order: each kept when it is one JSON document and fits the budget.
PacoteMontado montar_pacote(const std::vector<ArquivoDaNuvem>& lidos, std::uint64_t feito_em);
// "Guardado na nuvem: …" for a package sent.
std::string texto_do_guardado(const PacoteMontado& p);

// A read reply's body to the files it brings back, in name order: only the six names, only values
// that are one JSON document, a repeated member by its later value. TEXTO_FORMATO_DESCONHECIDO when
// the reply or its package is not of their shape.
Resultado<std::vector<ArquivoDaNuvem>> ler_pacote_da_resposta(std::string_view corpo);

// Writes one file back: `gravar` copies what is there aside and puts `conteudo` in its place. The
// owner of a file may run it under its own lock and adjust the content first.
using GravarArquivo = std::function<Resultado<void>(std::string_view conteudo)>;
using DonoDosArquivos = std::function<Resultado<void>(const ArquivoDaNuvem& arquivo, const GravarArquivo& gravar)>;

// Creates the folder and writes the files in order, each by temporary file and rename, after its old
// content is safely copied aside (a link is replaced, never copied nor written through); a file that
// already holds its restored content is left as it is, copy included. Stops at the first file that
// fails; answers how many were written.
Resultado<std::size_t> gravar_arquivos_restaurados(const std::string& pasta, const std::vector<ArquivoDaNuvem>& arquivos,
                                                   const DonoDosArquivos& dono = {});

// The commands' work: the answer text, or the failure text.
Resultado<std::string> nuvem_guardar();
Resultado<std::string> nuvem_restaurar(const DonoDosArquivos& dono = {});

}  // namespace quelmo::comunidade
