#pragma once
// The page-side half of an undecorated window's drag regions, the same in every host whose window the
// page moves: a left press on an element that itself carries the attribute moves the window, a double
// press maximises or restores it; controls inside a region keep their clicks. The script it goes into
// defines `pedirAJanela(acao)` first.
#include <string_view>

namespace quelmo::casca {

inline constexpr std::string_view SCRIPT_DAS_REGIOES_DE_ARRASTO = R"(
  const REGIAO = 'data-quelmo-arrastar';
  const CLICAVEL =
    'a,button,input,select,textarea,label,summary,[role=button],[role=link],[role=checkbox],[role=radio],' +
    '[role=switch],[role=tab],[role=menuitem],[role=option],[role=slider],[role=textbox],[tabindex]';
  document.addEventListener('mousedown', (e) => {
    const alvo = e.target;
    if (e.button !== 0 || !(alvo instanceof Element) || !alvo.hasAttribute(REGIAO)) return;
    if (alvo.matches(CLICAVEL)) return;
    e.preventDefault();
    pedirAJanela(e.detail === 2 ? 'alternar_maximizar' : 'arrastar');
  });
)";

}  // namespace quelmo::casca
