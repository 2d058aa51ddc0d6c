/*
 * Lists the monitors on the desktop with their current mode, available modes, name and EDID. Each
 * adapter output leads to its first active monitor, whose interface path is turned into the
 * registry key that holds the EDID. An EDID that cannot be read is recorded in the monitor's entry
 * and does not remove it from the list.
 */
#include "hardware/monitores.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "acesso/brancos.hpp"
#include "acesso/programas.hpp"
#include "base/textos.hpp"
#include "so/plataforma.hpp"

namespace quelmo::hardware {
namespace {

// The three limits only bound the loops below, which normally end at the first index Windows does
// not answer.
constexpr std::uint32_t MAX_ADAPTADORES = 16;
constexpr std::uint32_t MAX_MONITORES = 8;
constexpr std::int32_t MAX_MODOS = 4096;

bool em_branco(std::string_view s) { return acesso::aparar_brancos(s).empty(); }

mudancas::ModoDeVideo para_modo_de_video(const so::ModoDeTela& m) {
  // Filled by position, so this order has to follow the field order of `mudancas::ModoDeVideo`.
  return {m.largura, m.altura, m.bits, m.hz, m.flags, m.orientacao, m.x, m.y};
}

std::vector<ModoListado> modos_listados(std::string_view dispositivo) {
  std::vector<ModoListado> r;
  for (std::int32_t i = 0; i < MAX_MODOS; ++i) {
    auto m = so::telas().modo(dispositivo, i);
    if (!m) break;
    const ModoListado l{m->largura, m->altura, m->bits, m->hz, (m->flags & so::DM_INTERLACED) != 0};
    // Modes that differ only in something `ModoListado` leaves out, such as orientation, would
    // appear as repeats; the first is kept, in the order listed.
    if (std::find(r.begin(), r.end(), l) == r.end()) r.push_back(l);
  }
  return r;
}

}  // namespace

LeituraDaEdid ler_edid_dos_bytes(edid::Bytes valor) {
  if (!edid::tem_cabecalho(valor))
    return {LeituraDaEdid::Ilegivel{fmt::format("o valor EDID ({} bytes) não é uma EDID", valor.size())}};
  return {edid::ler_temporizacoes(valor)};
}

// `\\?\DISPLAY#ABC1234#5&1a&0&UID1#{...}` leads to `ABC1234\5&1a&0&UID1\Device Parameters`. A path
// of another shape, a missing key and a missing value give the default result; other registry
// errors give Ilegivel with their text.
LeituraDaEdid ler_edid_da_interface(std::string_view caminho) {
  if (caminho.starts_with(R"(\\?\)")) caminho.remove_prefix(4);
  constexpr std::string_view PREFIXO = "display#";
  if (caminho.size() < PREFIXO.size() || !base::iguais_sem_caixa_ascii(caminho.substr(0, PREFIXO.size()), PREFIXO))
    return {};
  caminho.remove_prefix(PREFIXO.size());
  const auto fim_do_modelo = caminho.find('#');
  if (fim_do_modelo == std::string_view::npos) return {};
  const std::string_view modelo = caminho.substr(0, fim_do_modelo);
  std::string_view instancia = caminho.substr(fim_do_modelo + 1);
  // Cuts off the interface class after the next '#'; without one, the whole rest is the instance.
  instancia = instancia.substr(0, instancia.find('#'));
  if (modelo.empty() || instancia.empty()) return {};
  // Each part names one registry key: a backslash would reach some other key.
  if (modelo.find('\\') != std::string_view::npos || instancia.find('\\') != std::string_view::npos) return {};

  const std::string subchave = fmt::format(R"({}\{}\Device Parameters)", modelo, instancia);
  auto chave = abrir_subchave_para_leitura(CHAVE_DISPLAY, subchave);
  if (!chave) {
    if (chave.error() == so::ERRO_ARQUIVO_NAO_ENCONTRADO) return {};
    return {LeituraDaEdid::Ilegivel{fmt::format("não abri {}\\{}: {}", CHAVE_DISPLAY, subchave,
                                                acesso::texto_do_erro_do_so(chave.error()))}};
  }
  auto valor = so::registro().ler(so::Raiz::HKLM, *chave, "EDID");
  if (!valor) {
    if (valor.error() == so::ERRO_ARQUIVO_NAO_ENCONTRADO) return {};
    return {LeituraDaEdid::Ilegivel{fmt::format("não li o EDID: {}", acesso::texto_do_erro_do_so(valor.error()))}};
  }
  return ler_edid_dos_bytes(valor->dados);
}

// The EDID's own name wins unless it is blank; otherwise the name Windows gave stays.
std::string nome_do_monitor(const MonitorComModos& m) {
  if (const auto* l = m.edid.lida(); l && l->nome && !em_branco(*l->nome)) return *l->nome;
  return m.nome;
}

std::vector<MonitorComModos> listar_monitores_com_modos() {
  std::vector<MonitorComModos> r;
  for (std::uint32_t i = 0; i < MAX_ADAPTADORES; ++i) {
    auto adaptador = so::telas().dispositivo(std::nullopt, i, 0);
    if (!adaptador) break;
    // Passes only with the desktop bit set and the mirror bit clear. Others are skipped without
    // ending the loop, as later indices may still be on the desktop.
    if ((adaptador->estado & (so::TELA_NA_AREA_DE_TRABALHO | so::TELA_ESPELHO)) != so::TELA_NA_AREA_DE_TRABALHO)
      continue;
    MonitorComModos m;
    m.dispositivo = adaptador->nome;
    m.nome = adaptador->descricao;
    m.principal = (adaptador->estado & so::TELA_PRINCIPAL) != 0;
    for (std::uint32_t j = 0; j < MAX_MONITORES; ++j) {
      auto monitor = so::telas().dispositivo(adaptador->nome, j, so::TELA_NOME_DA_INTERFACE);
      if (!monitor) break;
      if (!(monitor->estado & so::TELA_NA_AREA_DE_TRABALHO)) continue;  // DISPLAY_DEVICE_ACTIVE for a monitor
      // A blank description leaves the adapter's, set above, as the name.
      if (!em_branco(monitor->descricao)) m.nome = monitor->descricao;
      m.edid = ler_edid_da_interface(monitor->id);
      // Only the first active monitor of an output is described.
      break;
    }
    if (auto atual = so::telas().modo(adaptador->nome, so::MODO_ATUAL)) m.atual = para_modo_de_video(*atual);
    m.modos = modos_listados(adaptador->nome);
    r.push_back(std::move(m));
  }
  return r;
}

}  // namespace quelmo::hardware
