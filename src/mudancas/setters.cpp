/*
 * Reads and changes Windows settings by running sc, powercfg, bcdedit and PowerShell scripts, by
 * reading the registry, and by calling the display and system-parameter interfaces. A typical
 * change checks its words against a fixed list or character set, places them in a command or
 * script template, and returns the tool's error text if it fails. Some changes lean on the
 * matching reader: task and boot removal read first, to know what was there, while a service
 * change reads afterwards, to confirm it. The parsers at the end of the chain turn tool output and
 * registry data into plain values, keeping "not set" apart from "could not be read" where undoing
 * a change depends on it.
 */
#include "mudancas/setters.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "acesso/powershell.hpp"
#include "acesso/programas.hpp"
#include "acesso/registro.hpp"
#include "acesso/sondas.hpp"
#include "base/textos.hpp"
#include "mudancas/modos_de_tela.hpp"
#include "scripts/setters_ps.hpp"
#include "so/plataforma.hpp"
#include "scripts/trechos.hpp"

namespace quelmo::mudancas {
namespace {

constexpr std::uint64_t LIMITE_DE_PROGRAMA_S = 60;
// Ends in a backslash, so the service name is appended directly to form the key.
constexpr std::string_view CHAVE_DOS_SERVICOS = R"(SYSTEM\CurrentControlSet\Services\)";

// Marks where the element name ends in a bcdedit line. The characters are compared one by one, so
// the result does not depend on the locale and bytes of accented letters are not taken for white
// space.
bool branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Unicode white space as well: the NVIDIA previous values may come from pages and exports.
std::string_view aparar_unicode(std::string_view s) {
  // These are strings, not single characters: each takes more than one byte in UTF-8, which is why
  // a match removes e.size() bytes.
  static constexpr std::string_view ESPACOS[] = {"\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003",
                                                 "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009",
                                                 "\u200A", "\u2028", "\u2029", "\u202F", "\u205F", "\u3000",
                                                 "\u0085"};
  // Passes repeat until one removes nothing, because the two kinds of space can alternate. With a
  // space, U+00A0, a space and "5", the first pass drops the outer space and the U+00A0, the
  // second drops the inner space, and "5" is left.
  bool mudou = true;
  while (mudou) {
    mudou = false;
    s = base::aparar_ascii(s);
    for (auto e : ESPACOS) {
      if (s.starts_with(e)) s.remove_prefix(e.size()), mudou = true;
      if (s.ends_with(e)) s.remove_suffix(e.size()), mudou = true;
    }
  }
  return s;
}

// Plain ASCII ranges: a byte of an accented letter falls outside all three, whatever the locale.
bool alfanumerico_ascii(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The gate for values that go into a command or an unquoted script slot: 1 to 32 characters with
// no space, quote, sign or punctuation. "8" and "disabled" pass; "-1", "a b" and the empty text do
// not.
bool valor_simples(std::string_view v) {
  return !v.empty() && v.size() <= 32 && std::all_of(v.begin(), v.end(), alfanumerico_ascii);
}

// The match is exact, case included: "Timestamps" is in the TCP list, "timestamps" is not.
bool na_lista(std::span<const std::string_view> lista, std::string_view nome) {
  return std::find(lista.begin(), lista.end(), nome) != lista.end();
}

// std::from_chars accepts a leading "-" but not "+", so one "+" is removed by hand. "+6" gives 6
// and "-1" gives -1, while "++6" and "+" give none.
std::optional<std::int32_t> inteiro_com_sinal(std::string_view t) {
  if (t.starts_with('+')) t.remove_prefix(1);
  if (t.empty() || t.starts_with('+')) return std::nullopt;
  std::int32_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // Both tests are needed: ec catches text without a number and values beyond 32 bits, and p
  // catches leftovers, as in "6px", where parsing stops after the 6.
  if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
  return v;
}

// Accepts the same number stored as a DWORD or as four little-endian bytes: 2C 01 00 00 is 0x2C +
// (0x01 << 8) = 44 + 256 = 300. Each byte is widened to unsigned before the shift, so a high byte
// of 0x80 or more does not run into the sign bit of an int.
std::optional<std::uint32_t> indice_de(const PreviousValue& v) {
  if (v.kind == TipoDeValorAnterior::Dword) return v.dword;
  if (v.kind == TipoDeValorAnterior::Binary && v.bytes.size() == 4)
    return static_cast<std::uint32_t>(v.bytes[0]) | (static_cast<std::uint32_t>(v.bytes[1]) << 8) |
           (static_cast<std::uint32_t>(v.bytes[2]) << 16) | (static_cast<std::uint32_t>(v.bytes[3]) << 24);
  return std::nullopt;
}

// True/False as PowerShell prints a boolean.
Resultado<bool> booleano_do_script(std::string_view script, std::string_view o_que) {
  auto saida = acesso::rodar_script_powershell(script);
  if (!saida) return falha(saida.error());
  const std::string_view t = base::aparar_ascii(*saida);
  if (base::iguais_sem_caixa_ascii(t, "True")) return true;
  if (base::iguais_sem_caixa_ascii(t, "False")) return false;
  // Any other output, empty included, is an error that quotes what came back, so an unreadable
  // state is not mistaken for "off".
  return falha(fmt::format("Não deu para ler {}: o Windows respondeu \"{}\".", o_que, t));
}

// ---- Boot configuration ----

constexpr std::string_view VALORES_DE_BOOT[] = {"numproc",          "truncatememory",     "removememory",
                                                "hypervisorlaunchtype", "useplatformclock", "disabledynamictick",
                                                "useplatformtick",  "tscsyncpolicy"};

// An absent valor means the element is being removed, and then just the name is checked.
// gravar_valor_de_boot passes the value as well, apagar_valor_de_boot passes nullopt.
Resultado<void> conferir_valor_de_boot(std::string_view nome, std::optional<std::string_view> valor) {
  if (!na_lista(VALORES_DE_BOOT, nome)) return falha(fmt::format("{} não é um valor de boot que o QUELMO muda.", nome));
  if (valor && !valor_simples(*valor)) return falha(fmt::format("O valor de {} no histórico não é válido.", nome));
  return {};
}

// bcdedit prints the booleans in the machine's language; /set takes them in English everywhere.
std::string valor_de_boot_neutro(std::string_view v) {
  // The lower-cased copy serves the comparison alone; text that is not a known boolean comes back
  // with its case intact. "Não" becomes "No", which also lets it pass valor_simples when it is
  // written back, since "ã" would be refused there.
  const std::string m = base::minusculas(v);
  if (m == "sim") return "Yes";
  if (m == "não" || m == "nao") return "No";
  return std::string(v);
}

// Shared by both boot readers. Each call starts bcdedit again, so the answer reflects the entry at
// that moment and nothing is cached.
Resultado<std::string> enumerar_boot_atual() {
  return acesso::rodar_comando("bcdedit", {"/enum", "{current}"}, LIMITE_DE_PROGRAMA_S);
}

// Cuts one line off the front of resto. A blank line is returned as an empty view, which differs
// from nullopt at the end of the text. A "\r" before the line feed stays in the line, so callers
// trim. The views point into the caller's buffer, which must outlive them.
std::optional<std::string_view> proxima_linha(std::string_view& resto) {
  if (resto.empty()) return std::nullopt;
  const auto lf = resto.find('\n');
  // With no line feed left, lf is npos and substr takes the whole remainder, so a last line
  // without a terminator is still returned.
  std::string_view linha = resto.substr(0, lf);
  resto = lf == std::string_view::npos ? std::string_view{} : resto.substr(lf + 1);
  return linha;
}

}  // namespace

// ---- Registry and Control Panel ----

bool e_painel_de_controle_do_usuario(std::string_view hive, std::string_view caminho) {
  // The short form of the hive is the one recognised; "HKEY_CURRENT_USER" answers false.
  if (!base::iguais_sem_caixa_ascii(hive, "HKCU")) return false;
  while (caminho.starts_with('\\')) caminho.remove_prefix(1);
  constexpr std::string_view PAINEL = "control panel";
  return caminho.size() >= PAINEL.size() && base::iguais_sem_caixa_ascii(caminho.substr(0, PAINEL.size()), PAINEL);
}

// A value that cannot be read and one that is missing or malformed all end in padrao, so the
// caller cannot tell them apart. Text is tried because Control Panel keeps many of its numbers as
// strings, such as "400" for MenuShowDelay.
std::int32_t ler_inteiro_do_painel(std::string_view chave, std::string_view nome, std::int32_t padrao) {
  auto v = acesso::ler_valor_do_registro("HKCU", chave, nome);
  if (!v) return padrao;
  if (v->kind == TipoDeValorAnterior::Dword) return static_cast<std::int32_t>(v->dword);
  if (v->kind == TipoDeValorAnterior::Text) return inteiro_com_sinal(base::aparar_ascii(v->texto)).value_or(padrao);
  return padrao;
}

void propagar_painel_de_controle() {
  constexpr std::string_view MOUSE = R"(Control Panel\Mouse)";
  constexpr std::string_view DESKTOP = R"(Control Panel\Desktop)";
  // The last argument of each read is what gets sent to the session when the registry holds no
  // usable number.
  const std::int32_t velocidade = ler_inteiro_do_painel(MOUSE, "MouseSpeed", 1);
  const std::int32_t limite1 = ler_inteiro_do_painel(MOUSE, "MouseThreshold1", 6);
  const std::int32_t limite2 = ler_inteiro_do_painel(MOUSE, "MouseThreshold2", 10);
  const std::int32_t atraso = ler_inteiro_do_painel(DESKTOP, "MenuShowDelay", 400);
  const std::int32_t arrastar = ler_inteiro_do_painel(DESKTOP, "DragFullWindows", 1);

  auto& s = so::sistema();
  // SPI_SETMOUSE takes its three integers in the order threshold 1, threshold 2, speed, which is
  // not the order they are read in above. SPIF_SENDCHANGE announces the change to running windows
  // without writing the user profile, so the registry stays the source of these values.
  s.parametros_do_sistema({so::SPI_SETMOUSE, 0, {limite1, limite2, velocidade}, 0, so::SPIF_SENDCHANGE});
  // The delay is clamped before the cast to unsigned: -1 would otherwise become 4294967295
  // milliseconds.
  s.parametros_do_sistema(
      {so::SPI_SETMENUSHOWDELAY, static_cast<std::uint32_t>(std::max(atraso, 0)), {}, 0, so::SPIF_SENDCHANGE});
  s.parametros_do_sistema({so::SPI_SETDRAGFULLWINDOWS, arrastar != 0 ? 1u : 0u, {}, 0, so::SPIF_SENDCHANGE});
  // The interface-effects switch is the top bit of UserPreferencesMask; without a readable mask the
  // user's switch is left as it is rather than forced off.
  auto mascara = acesso::ler_valor_do_registro("HKCU", DESKTOP, "UserPreferencesMask");
  if (mascara && mascara->kind == TipoDeValorAnterior::Binary && mascara->bytes.size() >= 4) {
    // The mask is stored little-endian, so bit 31 is the top bit of the fourth byte: 9E 3E 07 80
    // reads as on, 9E 3E 07 00 as off. The size test above is what allows index 3.
    const bool efeitos = (mascara->bytes[3] & 0x80) != 0;
    // The switch travels in the fourth field here, not in the second as for
    // SPI_SETDRAGFULLWINDOWS, because SPI_SETUIEFFECTS takes its boolean through pvParam.
    s.parametros_do_sistema({so::SPI_SETUIEFFECTS, 0, {}, efeitos ? 1u : 0u, so::SPIF_SENDCHANGE});
  }
}

// ---- Services ----

Resultado<std::string> ler_tipo_de_inicio_do_servico(std::string_view servico) {
  // Translates the registry numbers into the words of TIPOS_DE_INICIO, so the answer can be
  // compared with, or passed back to, mudar_inicio_do_servico.
  const std::string chave = std::string(CHAVE_DOS_SERVICOS) + std::string(servico);
  auto start = acesso::ler_valor_do_registro("HKLM", chave, "Start");
  if (!start) return falha(start.error());
  if (start->kind != TipoDeValorAnterior::Dword)
    return falha(fmt::format("Service {} has no readable start type", servico));
  switch (start->dword) {
    case 2: {
      // Start is 2 for both automatic kinds, and DelayedAutostart equal to 1 tells them apart. A
      // value of another kind or number means plain "auto", but a failed read is an error, since
      // guessing would record the wrong type.
      auto atrasado = acesso::ler_valor_do_registro("HKLM", chave, "DelayedAutostart");
      if (!atrasado) return falha(atrasado.error());
      return std::string(atrasado->kind == TipoDeValorAnterior::Dword && atrasado->dword == 1 ? "delayed-auto"
                                                                                              : "auto");
    }
    case 3: return std::string("demand");
    case 4: return std::string("disabled");
    // Start types 0 and 1 belong to drivers loaded by the boot loader or the kernel; they have no
    // word in TIPOS_DE_INICIO and end here along with unknown numbers.
    default:
      return falha(fmt::format("Service {} is a kernel driver (start type {}) and must not be modified", servico,
                               start->dword));
  }
}

Resultado<void> mudar_inicio_do_servico(std::string_view servico, std::string_view tipo) {
  // The name becomes part of a command line and of a registry path, so it is limited to letters,
  // digits, "_", "." and "-"; a space or a backslash is refused.
  const bool nome_ok = !servico.empty() && servico.size() <= 256 &&
                       std::all_of(servico.begin(), servico.end(), [](char c) {
                         return alfanumerico_ascii(c) || c == '_' || c == '.' || c == '-';
                       });
  if (!nome_ok) return falha(fmt::format("{} não é um nome de serviço que o QUELMO mude.", servico));
  if (!na_lista(TIPOS_DE_INICIO, tipo)) return falha(fmt::format("{} não é um tipo de início de serviço.", tipo));
  // "start=" and the type are separate arguments because sc expects a space after the equals sign.
  auto sc = acesso::rodar_comando("sc", {"config", std::string(servico), "start=", std::string(tipo)},
                                  LIMITE_DE_PROGRAMA_S);
  if (!sc) return falha(sc.error());
  // Success from sc is not enough: the start type is read back from the registry. Asking for
  // "delayed-auto" and finding Start 2 without DelayedAutostart 1 reads as "auto" and is reported
  // as a failure. When the reading itself fails, the text says that the service was configured,
  // because the change may already be in place.
  auto lido = ler_tipo_de_inicio_do_servico(servico);
  if (!lido)
    return falha(fmt::format(
        "O serviço {} foi configurado, mas não deu para reler o estado dele para confirmar: {}", servico,
        lido.error()));
  if (!base::iguais_sem_caixa_ascii(*lido, tipo))
    return falha(fmt::format("O comando não deu erro, mas o serviço {} continua em \"{}\" e não em \"{}\". "
                             "Costuma ser política do Windows ou permissão negada na chave do serviço.",
                             servico, *lido, tipo));
  return {};
}

// ---- Power ----

Resultado<void> gravar_indice_de_energia(std::string_view esquema, std::string_view subgrupo, std::string_view ajuste,
                                         std::string_view chave, std::uint32_t valor) {
  // powercfg wants the switch first, yet chave is the fourth parameter of this function. All four
  // texts have the same type, so a swapped argument still compiles.
  auto r = acesso::rodar_comando(
      "powercfg",
      {std::string(chave), std::string(esquema), std::string(subgrupo), std::string(ajuste), std::to_string(valor)},
      LIMITE_DE_PROGRAMA_S);
  if (!r) return falha(r.error());
  return {};
}

std::optional<std::uint32_t> ler_indice_de_energia_no_registro(std::string_view esquema, std::string_view subgrupo,
                                                               std::string_view ajuste,
                                                               std::string_view nome_do_valor) {
  // The key nests subgroup, then setting, then scheme, unlike the parameter order, where the
  // scheme comes first.
  const std::string chave =
      fmt::format(R"(SYSTEM\CurrentControlSet\Control\Power\PowerSettings\{}\{}\DefaultPowerSchemeValues\{})",
                  subgrupo, ajuste, esquema);
  auto v = acesso::ler_valor_do_registro("HKLM", chave, nome_do_valor);
  if (!v) return std::nullopt;
  return indice_de(*v);
}

// The answer is a copy of the GUID, so it remains valid after the list is gone. With several plans
// of that name the earliest in the list wins.
std::optional<std::string> achar_plano_quelmo_na_lista(const std::vector<acesso::PlanoDaLista>& planos) {
  for (const auto& p : planos)
    if (base::iguais_sem_caixa_ascii(p.nome, "QUELMO")) return p.guid;
  return std::nullopt;
}

Resultado<void> ativar_plano_de_energia(std::string_view guid) {
  // The check runs before the tool starts, so an empty or malformed identifier from a saved record
  // gives a clear text instead of a powercfg error.
  if (!e_guid(guid)) return falha(fmt::format("{} não é um GUID de plano de energia.", guid));
  auto r = acesso::rodar_comando("powercfg", {"/setactive", std::string(guid)}, LIMITE_DE_PROGRAMA_S);
  if (!r) return falha(r.error());
  return {};
}

// powercfg refuses to delete the active plan, so another one has to be activated first.
Resultado<void> apagar_plano_de_energia(std::string_view guid) {
  if (!e_guid(guid)) return falha(fmt::format("{} não é um GUID de plano de energia.", guid));
  auto r = acesso::rodar_comando("powercfg", {"-delete", std::string(guid)}, LIMITE_DE_PROGRAMA_S);
  if (!r) return falha(r.error());
  return {};
}

// Turning hibernation off also makes Windows remove the hibernation file and lose fast startup,
// which depends on it.
Resultado<void> mudar_hibernacao(bool ligada) {
  auto r = acesso::rodar_comando("powercfg", {"/hibernate", ligada ? "on" : "off"}, LIMITE_DE_PROGRAMA_S);
  if (!r) return falha(r.error());
  return {};
}

Resultado<bool> ler_hibernacao() {
  auto v = acesso::ler_valor_do_registro("HKLM", R"(SYSTEM\CurrentControlSet\Control\Power)", "HibernateEnabled");
  if (!v) return falha(v.error());
  if (v->kind == TipoDeValorAnterior::Dword) return v->dword != 0;
  // Reached when the read succeeded without a DWORD. A failed read has already returned its error,
  // so "on" is not assumed for it.
  return true;
}

Resultado<void> mudar_compressao_de_memoria(bool ligada) {
  auto r = acesso::rodar_script_powershell(ligada ? scripts::LIGAR_COMPRESSAO : scripts::DESLIGAR_COMPRESSAO);
  if (!r) return falha(r.error());
  return {};
}

Resultado<bool> ler_compressao_de_memoria() {
  return booleano_do_script(scripts::LER_COMPRESSAO, "a compressão de memória");
}

// ---- Storage ----

Resultado<void> mudar_armazenamento_reservado(bool ligado) {
  // The slot receives one of two fixed words, the same ones ler_armazenamento_reservado compares
  // its output with.
  auto r = acesso::rodar_script_powershell(
      trechos::preencher(scripts::ARMAZENAMENTO, {{"estado", ligado ? "Enabled" : "Disabled"}}));
  if (!r)
    return falha(fmt::format("O Windows recusou alterar o Armazenamento Reservado. Isso costuma acontecer quando há "
                             "atualização em andamento: {}",
                             r.error()));
  return {};
}

Resultado<bool> ler_armazenamento_reservado() {
  auto r = acesso::rodar_script_powershell(scripts::LER_ARMAZENAMENTO);
  if (!r) return falha(r.error());
  const std::string_view t = base::aparar_ascii(*r);
  if (base::iguais_sem_caixa_ascii(t, "Enabled")) return true;
  if (base::iguais_sem_caixa_ascii(t, "Disabled")) return false;
  return falha(fmt::format("O Armazenamento Reservado está em \"{}\" agora; tente de novo depois da atualização.", t));
}

// ---- Display ----

std::string_view texto_da_recusa_de_tela(std::int32_t codigo) {
  // The answers are lower-case fragments without a full stop, made to sit inside a longer
  // sentence. They are literals, so the returned view stays valid. The default also catches the
  // success code, so this is meant for refusals.
  switch (codigo) {
    case so::DISP_CHANGE_RESTART: return "o modo exige reiniciar o computador";
    case so::DISP_CHANGE_FAILED: return "a placa de vídeo recusou o modo";
    case so::DISP_CHANGE_BADMODE: return "este monitor não aceita esta combinação";
    case so::DISP_CHANGE_NOTUPDATED: return "não foi possível gravar a configuração no registro do Windows";
    case so::DISP_CHANGE_BADFLAGS: return "o driver de vídeo devolveu um erro";
    case so::DISP_CHANGE_BADPARAM: return "o Windows recusou os parâmetros do modo";
    case so::DISP_CHANGE_BADDUALVIEW: return "a configuração de dois monitores não permite este modo";
    default: return "o Windows recusou a mudança";
  }
}

Resultado<std::uint32_t> trocar_modo_de_video(std::string_view dispositivo, std::uint32_t hz) {
  const auto monitores = acesso::listar_monitores(true);
  const auto m = std::find_if(monitores.begin(), monitores.end(),
                              [&](const acesso::MonitorAtivo& x) { return x.dispositivo == dispositivo; });
  if (m == monitores.end())
    return falha(fmt::format(
        "Não encontrei o monitor {}. Ele pode ter sido desconectado depois do diagnóstico.", base::citavel(dispositivo)));
  // Already at the wanted rate: no mode is set, and the answer equals hz, so putting it back later
  // changes nothing.
  if (m->hz_atual == hz) return hz;
  // A rate missing from the monitor's list is refused before the driver is asked, and the text
  // names the rates that would work.
  if (std::find(m->hz_disponiveis.begin(), m->hz_disponiveis.end(), hz) == m->hz_disponiveis.end()) {
    std::string lista;
    for (auto t : m->hz_disponiveis) lista += (lista.empty() ? "" : ", ") + fmt::format("{} Hz", t);
    return falha(fmt::format("{} não aceita {} Hz em {}x{}. As taxas disponíveis agora são: {}.", m->descricao, hz,
                             m->largura, m->altura, lista));
  }
  // The full current mode is the starting point and hz is the one field replaced, which is how
  // resolution and depth are kept.
  const auto atual = so::telas().modo(dispositivo, so::MODO_ATUAL);
  if (!atual) return falha(std::string("Não consegui ler o modo de vídeo atual deste monitor."));
  // Taken before the change, since this is the value needed to undo it. For a monitor at 60 Hz
  // moved to 144 Hz the answer is 60, and calling again with 60 restores it.
  const std::uint32_t anterior = atual->hz;
  ModoDeVideo alvo = para_modo_de_video(*atual);
  alvo.hz = hz;
  // CDS_UPDATEREGISTRY also stores the mode in the user's settings, so it outlasts the session.
  if (auto x = aplicar_modo_testado(dispositivo, alvo, so::CDS_UPDATEREGISTRY); !x) {
    const auto* recusa = std::get_if<ErroDeTaxa::DriverRecusou>(&x.error().valor);
    if (!recusa) return falha(std::string("Não consegui ler o modo de vídeo atual deste monitor."));
    return falha(fmt::format("Não deu para colocar em {} Hz: {}. Nada foi alterado — a tela continua como estava.", hz,
                             recusa->motivo));
  }
  return anterior;
}

// ---- Scheduled tasks ----

Resultado<void> conferir_tarefa_agendada(std::string_view caminho, std::string_view nome) {
  const auto ruim = [](std::string_view t) {
    return std::any_of(t.begin(), t.end(), [](char c) {
      // Without the cast, bytes of accented letters would be negative where char is signed,
      // compare below 0x20 and be refused as control characters. Wildcards are refused because the
      // scheduled-task cmdlets expand them, and one name could then match several tasks.
      const auto u = static_cast<unsigned char>(c);
      return u < 0x20 || u == 0x7F || c == '*' || c == '?' || c == '[' || c == ']' || c == '`';
    });
  };
  // The path must begin and end with a backslash and have no empty part: "\" and "\Pasta\" pass,
  // while "Pasta\", "\Pasta" and "\A\\B\" are refused. The texts below escape control characters,
  // as the refused input may contain them.
  if (!caminho.starts_with('\\') || !caminho.ends_with('\\') || caminho.find("\\\\") != std::string_view::npos ||
      base::tem_ponto_ponto(caminho) || ruim(caminho))
    return falha(fmt::format("O caminho da tarefa agendada {} não é válido.", base::escapar_controles(caminho)));
  if (nome.empty() || nome.find('\\') != std::string_view::npos || ruim(nome))
    return falha(fmt::format("O nome da tarefa agendada {} não é válido.", base::escapar_controles(nome)));
  return {};
}

Resultado<bool> ler_tarefa_agendada(std::string_view caminho, std::string_view nome) {
  if (auto ok = conferir_tarefa_agendada(caminho, nome); !ok) return falha(ok.error());
  auto c = acesso::aspas_powershell(caminho);
  auto n = acesso::aspas_powershell(nome);
  if (!c || !n) return falha(fmt::format("O nome da tarefa agendada {} não é válido.", nome));
  auto r = acesso::rodar_script_powershell(trechos::preencher(scripts::LER_TAREFA, {{"caminho", *c}, {"nome", *n}}));
  if (!r) return falha(fmt::format("Não foi possível ler o estado de {}: {}", nome, r.error()));
  const std::string_view estado = base::aparar_ascii(*r);
  // Empty output means no state was obtained; without this test the comparison below would report
  // the task as enabled.
  if (estado.empty()) return falha(fmt::format("Não foi possível ler o estado de {}.", nome));
  // States such as Ready and Running all count as enabled; Disabled alone does not.
  return !base::iguais_sem_caixa_ascii(estado, "Disabled");
}

Resultado<ScheduledTask> mudar_tarefa_agendada(std::string_view caminho, std::string_view nome, bool ligar) {
  // If elevation cannot be determined it counts as not elevated, and the change stops before any
  // script runs.
  if (!so::sistema().elevado().value_or(false))
    return falha(std::string("Mexer em tarefas agendadas exige executar como administrador."));
  // The comparison ignores case and includes the closing backslash, so "\Microsoft\Windows\" is
  // refused while a folder whose name merely begins with that word is not.
  const std::string minusculo = base::minusculas_ascii(caminho);
  if (minusculo.size() > 10 && minusculo.starts_with("\\microsoft\\"))
    return falha(fmt::format("{} é uma tarefa do próprio Windows e não é mexida pelo QUELMO.", nome));
  auto antes = ler_tarefa_agendada(caminho, nome);
  if (!antes) return falha(antes.error());
  // Built before the change, with the state just read. Disabling an enabled task therefore answers
  // true in the last field, which is the value to pass as ligar to undo it.
  ScheduledTask registro{std::string(caminho), std::string(nome), *antes};
  if (*antes == ligar) return registro;
  auto c = acesso::aspas_powershell(caminho);
  auto n = acesso::aspas_powershell(nome);
  if (!c || !n) return falha(fmt::format("O nome da tarefa agendada {} não é válido.", nome));
  auto r = acesso::rodar_script_powershell(trechos::preencher(
      scripts::TAREFA,
      {{"verbo", ligar ? "Enable-ScheduledTask" : "Disable-ScheduledTask"}, {"caminho", *c}, {"nome", *n}}));
  if (!r) return falha(fmt::format("Não foi possível alterar {}: {}", nome, r.error()));
  return registro;
}

// ---- Network ----

Resultado<void> validar_parametro_de_rede(std::span<const std::string_view> permitidos, std::string_view nome,
                                          std::string_view valor) {
  // The name is checked first, so an unknown setting is reported as such whatever its value.
  if (!na_lista(permitidos, nome)) return falha(fmt::format("{} não é um ajuste que o QUELMO faz.", nome));
  if (!valor_simples(valor)) return falha(fmt::format("O valor de {} no histórico não é válido.", nome));
  return {};
}

Resultado<void> mudar_parametro_tcp(std::string_view parametro, std::string_view valor) {
  if (auto ok = validar_parametro_de_rede(PARAMETROS_TCP, parametro, valor); !ok) return ok;
  // Both texts enter the script without quoting, so the list and the letters-and-digits rule
  // checked above are what keep them a single word each. Widening either rule means adding quoting
  // here.
  auto r = acesso::rodar_script_powershell(trechos::preencher(scripts::TCP, {{"parametro", parametro}, {"valor", valor}}));
  if (!r) return falha(r.error());
  return {};
}

Resultado<void> mudar_offload_global(std::string_view parametro, std::string_view valor) {
  // Same unquoted slots and same checks as for TCP, against the other list. No adapter is named:
  // the setting is global.
  if (auto ok = validar_parametro_de_rede(PARAMETROS_DE_OFFLOAD, parametro, valor); !ok) return ok;
  auto r =
      acesso::rodar_script_powershell(trechos::preencher(scripts::OFFLOAD, {{"parametro", parametro}, {"valor", valor}}));
  if (!r) return falha(r.error());
  return {};
}

Resultado<void> mudar_propriedade_da_placa(std::string_view placa, std::string_view palavra, std::string_view valor) {
  if (!na_lista(PALAVRAS_DA_PLACA, palavra))
    return falha(fmt::format("{} não é uma propriedade que o QUELMO muda.", palavra));
  if (!valor_simples(valor)) return falha(fmt::format("O valor de {} não é válido.", palavra));
  // The adapter name is free text, with spaces and accents, so it is quoted and its quoting result
  // is tested. palavra and valor have already been narrowed by the checks above.
  auto p = acesso::aspas_powershell(placa);
  if (!p) return falha(fmt::format("O nome da placa de rede {} não é válido.", base::escapar_controles(placa)));
  auto w = acesso::aspas_powershell(palavra);
  auto v = acesso::aspas_powershell(valor);
  auto r = acesso::rodar_script_powershell(
      trechos::preencher(scripts::PROPRIEDADE_DA_PLACA, {{"placa", *p}, {"palavra", *w}, {"valor", *v}}));
  if (!r) {
    // The script's marker is searched for anywhere in the error, which may carry other text around
    // it. A match becomes a clear message; other errors pass through unchanged.
    if (r.error().find(scripts::NENHUMA_PLACA) != std::string::npos)
      return falha(fmt::format("Não encontrei a placa de rede {} com a propriedade {}. Nada foi alterado.",
                               placa, palavra));
    return falha(r.error());
  }
  return {};
}

Resultado<void> ligar_desligar_adaptador(std::string_view recurso, std::string_view placa, bool ligar) {
  // recurso and the verb go into the script unquoted, so the exact list match has to come before
  // the template is filled.
  if (!na_lista(RECURSOS_DO_ADAPTADOR, recurso))
    return falha(fmt::format("{} não é um recurso que o QUELMO muda.", recurso));
  auto p = acesso::aspas_powershell(placa);
  if (!p) return falha(fmt::format("O nome da placa de rede {} não é válido.", base::escapar_controles(placa)));
  auto r = acesso::rodar_script_powershell(trechos::preencher(
      scripts::ADAPTADOR, {{"placa", *p}, {"verbo", ligar ? "Enable" : "Disable"}, {"recurso", recurso}}));
  if (!r) {
    // Same marker as in mudar_propriedade_da_placa, but the text begins with TEXTO_PLACA_AUSENTE,
    // so an absent adapter can be recognised by that prefix.
    if (r.error().find(scripts::NENHUMA_PLACA) != std::string::npos)
      return falha(fmt::format("{} {}. Nada foi alterado.", TEXTO_PLACA_AUSENTE, placa));
    return falha(r.error());
  }
  return {};
}

// ---- Boot configuration ----

std::optional<LimiteDeBoot> interpretar_limite_de_boot(std::string_view& resto) {
  // Lines that name no limit are consumed and skipped, so repeated calls on the same resto walk
  // the output once. The line "numproc                 8" gives the name "numproc" and the value
  // "8".
  while (auto linha = proxima_linha(resto)) {
    const std::string l = base::minusculas_ascii(base::aparar_ascii(*linha));
    // None of the three names is a prefix of another, so their order does not matter.
    for (std::string_view nome : {"numproc", "truncatememory", "removememory"}) {
      if (l.starts_with(nome))
        return LimiteDeBoot{std::string(nome), std::string(base::aparar_ascii(std::string_view(l).substr(nome.size())))};
    }
  }
  return std::nullopt;
}

Resultado<std::vector<LimiteDeBoot>> ler_limites_de_boot() {
  auto saida = enumerar_boot_atual();
  if (!saida) return falha(saida.error());
  std::vector<LimiteDeBoot> r;
  // resto is a view into saida, which has to stay alive and unchanged until the loop ends. The
  // parsed limits own their strings and can be moved out.
  std::string_view resto = *saida;
  while (auto l = interpretar_limite_de_boot(resto))
    if (!l->valor.empty()) r.push_back(std::move(*l));
  return r;
}

Resultado<std::optional<std::string>> ler_valor_de_boot(std::string_view nome) {
  auto saida = enumerar_boot_atual();
  if (!saida) return falha(saida.error());
  std::string_view resto = *saida;
  while (auto linha = proxima_linha(resto)) {
    const std::string_view l = base::aparar_ascii(*linha);
    // The first word is compared as a whole, so an element whose name merely begins with nome does
    // not match. "useplatformclock        Sim" splits into the name and "Sim", which is answered
    // as "Yes".
    const auto fim = std::find_if(l.begin(), l.end(), branco);
    const std::string_view elemento = l.substr(0, static_cast<std::size_t>(fim - l.begin()));
    if (!base::iguais_sem_caixa_ascii(elemento, nome)) continue;
    return std::optional<std::string>(valor_de_boot_neutro(base::aparar_ascii(l.substr(elemento.size()))));
  }
  // Success holding an empty optional: bcdedit ran and the element is not set.
  // apagar_valor_de_boot relies on this being distinct from a failure.
  return std::optional<std::string>();
}

Resultado<void> gravar_valor_de_boot(std::string_view nome, std::string_view valor) {
  // Name and value are checked before bcdedit starts, since a wrong boot element could affect the
  // next start of the machine.
  if (auto ok = conferir_valor_de_boot(nome, valor); !ok) return ok;
  auto r = acesso::rodar_comando("bcdedit", {"/set", "{current}", std::string(nome), std::string(valor)},
                                 LIMITE_DE_PROGRAMA_S);
  if (!r) return falha(r.error());
  return {};
}

Resultado<void> apagar_valor_de_boot(std::string_view nome) {
  if (auto ok = conferir_valor_de_boot(nome, std::nullopt); !ok) return ok;
  // bcdedit fails on an element that is not set; a retry after a crash must still converge.
  auto atual = ler_valor_de_boot(nome);
  // If the entry cannot be read, nothing is deleted; absence has to be known, not assumed, before
  // success is reported.
  if (!atual) return falha(atual.error());
  if (!*atual) return {};
  auto r = acesso::rodar_comando("bcdedit", {"/deletevalue", "{current}", std::string(nome)}, LIMITE_DE_PROGRAMA_S);
  if (!r) return falha(r.error());
  return {};
}

// ---- Driver values ----

std::optional<std::uint32_t> ler_numero_anterior(std::string_view texto) {
  std::string_view t = aparar_unicode(texto);
  if (t.starts_with('+')) t.remove_prefix(1);
  // Requiring digits throughout refuses "-1", "++5", "0x10" and "1.5", as well as an empty text or
  // a lone "+".
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint32_t v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The digits are already verified, so what remains to catch is overflow: "4294967295" is
  // accepted and "4294967296" gives none.
  if (ec != std::errc() || p != t.data() + t.size()) return std::nullopt;
  return v;
}

}  // namespace quelmo::mudancas
