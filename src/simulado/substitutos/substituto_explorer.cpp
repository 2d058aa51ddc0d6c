// explorer.exe given one address or program to open, as the play button starts games: a Steam or
// Epic launch address opens that store's game, an absolute .exe opens itself, a web page opens no
// game. Each accepted argument is kept in the machine's state for the tests and the operator tool.
#include <algorithm>
#include <string>

#include "base/textos.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::so::simulado {
namespace {

std::string nome_do_arquivo(std::string_view caminho) {
  const auto barra = caminho.find_last_of("\\/");
  return std::string(barra == std::string_view::npos ? caminho : caminho.substr(barra + 1));
}

// The game's executable for a launch argument; empty for an address that opens no game.
std::string executavel_do_alvo(const EstadoDaMaquina& e, std::string_view alvo) {
  constexpr std::string_view STEAM = "steam://rungameid/";
  constexpr std::string_view EPIC = "com.epicgames.launcher://apps/";
  if (alvo.starts_with(STEAM)) {
    const std::string id(alvo.substr(STEAM.size()));
    for (const auto& a : e.jogos.steam)
      if (std::to_string(a.appid) == id && !a.executavel.empty() && !a.pasta_apagada)
        return a.biblioteca + "\\steamapps\\common\\" + a.installdir + "\\" + a.executavel;
    return {};
  }
  if (alvo.starts_with(EPIC)) {
    std::string_view resto = alvo.substr(EPIC.size());
    resto = resto.substr(0, resto.find('?'));
    for (const auto& x : e.jogos.epic)
      if (x.app_name == resto && !x.executavel.empty()) {
        std::string exe = x.executavel;
        std::replace(exe.begin(), exe.end(), '/', '\\');
        return x.pasta + "\\" + exe;
      }
    return {};
  }
  if (alvo.size() > 3 && alvo[1] == ':' && alvo[2] == '\\' && base::minusculas_ascii(alvo).ends_with(".exe"))
    return std::string(alvo);
  return {};
}

std::uint32_t explorer(const PedidoDeProcesso& pedido, Maquina& m, SaidaDoSubstituto& s) {
  // Explorer opens one thing; anything else is a caller's mistake worth seeing.
  if (pedido.argumentos.size() != 1 || pedido.argumentos[0].empty()) {
    s.escrever_texto("explorer: esperava um argumento\r\n");
    return 1;
  }
  const std::string alvo = pedido.argumentos[0];
  const auto agora = m.agora_utc_ns();
  (void)m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    e.aberturas_do_explorer.push_back(alvo);
    const std::string exe = executavel_do_alvo(e, alvo);
    if (exe.empty()) return {};
    const std::string nome = nome_do_arquivo(exe);
    const bool tem_modelo = std::any_of(e.quadros.jogos.begin(), e.quadros.jogos.end(),
                                        [&](const ModeloDeQuadros& q) { return mesmo_nome(q.processo, nome); });
    if (!tem_modelo) {
      ModeloDeQuadros q;
      q.processo = nome;
      e.quadros.jogos.push_back(std::move(q));
    }
    (void)abrir_programa_com_janela(e, nome, exe, agora, 0, Retangulo{0, 0, 1920, 1080}, true);
    return {};
  });
  return 0;
}

}  // namespace

void registrar_substituto_explorer() { registrar_ferramenta("explorer.exe", explorer); }

}  // namespace quelmo::so::simulado
