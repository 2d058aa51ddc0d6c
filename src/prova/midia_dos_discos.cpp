/*
 * Works out the kind of disk behind each installed game by running a PowerShell script, with a
 * second one as fallback, and matching drive letters to the games' folders. ler_midia_dos_discos
 * drives it: script output becomes a map keyed by upper-case letter, and situar_jogos looks each
 * game up in it. The parsers and situar_jogos use only their arguments, so they can be exercised
 * without PowerShell.
 */
#include "prova/midia_dos_discos.hpp"

#include "acesso/brancos.hpp"
#include "acesso/powershell.hpp"
#include "base/textos.hpp"
#include "scripts/midia_dos_discos_ps.hpp"

namespace quelmo::prova {
namespace {

constexpr std::uint64_t LIMITE_DOS_SCRIPTS_S = 120;

// Plain ranges, so the answer does not depend on the locale and bytes above ASCII are simply not
// letters.
bool letra_ascii(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char maiuscula(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Each line of `saida` split at `separador`, with its key's first letter; lines of another shape skipped.
template <typename F>
void por_linha_com_letra(std::string_view saida, char separador, F&& usar) {
  base::cada_linha(saida, [&](std::string_view l) {
    const std::string_view linha = acesso::aparar_brancos(l);
    // Splits at the first separator only; a later one stays in the value.
    const auto sep = linha.find(separador);
    if (sep == std::string_view::npos) return;
    const std::string_view chave = acesso::aparar_brancos(linha.substr(0, sep));
    // Only the first character of the key is looked at, so "C", "c" and "C:" all give 'C'.
    if (chave.empty() || !letra_ascii(chave[0])) return;
    usar(maiuscula(chave[0]), acesso::aparar_brancos(linha.substr(sep + 1)));
  });
}

bool contem(std::string_view texto, std::string_view parte) { return texto.find(parte) != std::string_view::npos; }

// The output of a script that ran and said it succeeded; anything else reads as nothing printed.
std::string saida_util(std::string_view script) {
  auto r = acesso::rodar_powershell(script, LIMITE_DOS_SCRIPTS_S);
  // A script that could not run and one that reported failure both become empty text, which the
  // caller treats as a reason to fall back.
  if (!r || !r->sucesso) return {};
  return r->saida_padrao;
}

}  // namespace

MapaDeUnidades ler_saida_do_armazenamento(std::string_view saida) {
  MapaDeUnidades mapa;
  por_linha_com_letra(saida, '=', [&](char letra, std::string_view valor) {
    const std::string v = base::minusculas_ascii(valor);
    TipoDeMidia m = TipoDeMidia::NaoDeuParaLer;
    // The digits must be the whole value, while the words may appear anywhere in it: "C=4" is Ssd,
    // "D=HDD" is Mecanico, "E=0" is NaoDeuParaLer.
    if (v == "3") m = TipoDeMidia::Mecanico;
    else if (v == "4") m = TipoDeMidia::Ssd;
    else if (contem(v, "ssd")) m = TipoDeMidia::Ssd;
    else if (contem(v, "hdd")) m = TipoDeMidia::Mecanico;
    // A letter with an unknown medium is still stored, so the map is not empty and the fallback
    // script does not run because of it.
    mapa[letra] = MidiaDaUnidade{m, std::nullopt};
  });
  return mapa;
}

MapaDeUnidades ler_saida_dos_modelos(std::string_view saida) {
  MapaDeUnidades mapa;
  por_linha_com_letra(saida, '|', [&](char letra, std::string_view modelo) {
    const std::string v = base::minusculas_ascii(modelo);
    // A model name never proves a spinning disk: many SSDs carry no such word.
    const TipoDeMidia m = contem(v, "ssd") || contem(v, "nvme") ? TipoDeMidia::Ssd : TipoDeMidia::NaoDeuParaLer;
    mapa[letra] = MidiaDaUnidade{m, modelo.empty() ? std::nullopt : std::optional<std::string>(modelo)};
  });
  return mapa;
}

std::vector<MidiaDoJogo> situar_jogos(const std::vector<jogos::JogoInstalado>& jogos, const MapaDeUnidades& mapa) {
  std::vector<MidiaDoJogo> r;
  r.reserve(jogos.size());
  for (const auto& j : jogos) {
    MidiaDoJogo m;
    m.jogo = j.nome;
    m.caminho = j.pasta;
    // A path such as "\\server\games" gets no drive. The letter is raised to upper case because
    // the map's keys are.
    if (m.caminho.size() >= 2 && letra_ascii(m.caminho[0]) && m.caminho[1] == ':') m.unidade = maiuscula(m.caminho[0]);
    if (m.unidade) {
      // A game whose drive is not in the map is still listed, with the medium left as
      // NaoDeuParaLer.
      if (auto it = mapa.find(*m.unidade); it != mapa.end()) {
        m.midia = it->second.midia;
        m.modelo = it->second.modelo;
      }
    }
    r.push_back(std::move(m));
  }
  return r;
}

MidiasDosJogos ler_midia_dos_discos() {
  MidiasDosJogos r;
  MapaDeUnidades mapa = ler_saida_do_armazenamento(saida_util(scripts::MIDIA_PELO_ARMAZENAMENTO));
  if (mapa.empty()) {
    const std::string modelos = saida_util(scripts::MODELO_DOS_DISCOS);
    if (!acesso::aparar_brancos(modelos).empty()) {
      mapa = ler_saida_dos_modelos(modelos);
      r.lacunas.emplace_back(LACUNA_SEM_SERVICO_DE_ARMAZENAMENTO);
    } else {
      r.lacunas.emplace_back(LACUNA_SEM_DISCOS);
    }
  }
  // Done even when both scripts gave nothing: the games are then listed with no medium, beside the
  // lacuna that explains it.
  r.jogos = situar_jogos(jogos::listar_jogos_instalados().jogos, mapa);
  return r;
}

json::JsonOrdenado serializar_midia_do_jogo(const MidiaDoJogo& j) { return json::escrever(j); }

json::JsonOrdenado midias_para_json(const MidiasDosJogos& m) { return json::escrever(m); }

}  // namespace quelmo::prova
