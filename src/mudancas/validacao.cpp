/*
 * Decides whether a stored change record is one the program could have produced, by holding its
 * fields against fixed lists and narrow text formats. validar_registro dispatches on the variant
 * to the matching overload of Validacao, which returns success or the first refusal it meets,
 * worded through recusa. Registry records go on to chave_de_registro_permitida, which splits the
 * path and compares it piece by piece with CHAVES. The checks keep no state between calls, and the
 * one for game files also asks the file system for metadata.
 */
#include "mudancas/validacao.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>

#include <fmt/core.h>

#include "base/textos.hpp"
#include "mudancas/setters.hpp"
#include "so/plataforma.hpp"

namespace quelmo::mudancas {
namespace {

// Keys the tweak table writes, and the fixed keys of the features that record registry changes.
// "*" stands for exactly one key name (an adapter's four digits, an executable, a device instance).
constexpr ChavePermitida CHAVES[] = {
    // HKCU, tweaks
    {"HKCU", "Control Panel\\Desktop"},
    {"HKCU", "Control Panel\\Desktop\\WindowMetrics"},
    {"HKCU", "Control Panel\\International\\User Profile"},
    {"HKCU", "Control Panel\\Keyboard"},
    {"HKCU", "Control Panel\\Mouse"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\*"},
    {"HKCU", "Software\\Microsoft\\GameBar"},
    {"HKCU", "Software\\Microsoft\\InputPersonalization"},
    {"HKCU", "Software\\Microsoft\\InputPersonalization\\TrainedDataStore"},
    {"HKCU", "Software\\Microsoft\\input\\Settings"},
    {"HKCU", "Software\\Microsoft\\Siuf\\Rules"},
    {"HKCU", "Software\\Microsoft\\Speech_OneCore\\Settings\\VoiceActivation\\UserPreferenceForAllApps"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\BackgroundAccessApplications"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Serialize"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VisualEffects"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Notifications\\Settings\\windows.immersivecontrolpanel_cw5n1h2txyewy!microsoft.windows.immersivecontrolpanel"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Notifications\\Settings\\Windows.SystemToast.CapabilityAccess"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Notifications\\Settings\\Windows.SystemToast.StartupApp"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\PushNotifications"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Search"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\SearchSettings"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\SmartActionPlatform\\SmartClipboard"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\UserProfileEngagement"},
    {"HKCU", "Software\\Microsoft\\Windows\\DWM"},
    {"HKCU", "Software\\Policies\\Microsoft\\Windows\\AppCompat"},
    {"HKCU", "Software\\Policies\\Microsoft\\Windows\\EdgeUI"},
    {"HKCU", "Software\\Policies\\Microsoft\\Windows\\WindowsCopilot"},
    {"HKCU", "System\\GameConfigStore"},
    // HKCU, other features: accessibility keys, windowed games and per-executable GPU, start-up switches
    {"HKCU", "Control Panel\\Accessibility\\Keyboard Response"},
    {"HKCU", "Control Panel\\Accessibility\\StickyKeys"},
    {"HKCU", "Control Panel\\Accessibility\\ToggleKeys"},
    {"HKCU", "SOFTWARE\\Microsoft\\DirectX\\UserGpuPreferences"},
    {"HKCU", "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run"},
    // HKLM, tweaks
    {"HKLM", "SOFTWARE\\Microsoft\\FTH"},
    {"HKLM", "SOFTWARE\\Microsoft\\SQMClient\\Windows"},
    {"HKLM", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Multimedia\\SystemProfile"},
    {"HKLM", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Multimedia\\SystemProfile\\Tasks\\Games"},
    {"HKLM", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Schedule\\Maintenance"},
    {"HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\*"},
    {"HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Device Metadata"},
    {"HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\DriverSearching"},
    {"HKLM", "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer"},
    {"HKLM", "SOFTWARE\\Microsoft\\Windows\\Dwm"},
    {"HKLM", "SOFTWARE\\Microsoft\\Windows\\Windows Error Reporting"},
    {"HKLM", "SOFTWARE\\Policies\\Google\\Chrome"},
    {"HKLM", "SOFTWARE\\Policies\\Microsoft\\Dsh"},
    {"HKLM", "SOFTWARE\\Policies\\Microsoft\\Edge"},
    {"HKLM", "SOFTWARE\\Policies\\Microsoft\\SQMClient\\Windows"},
    {"HKLM", "SOFTWARE\\Policies\\Microsoft\\WindowsStore"},
    {"HKLM", "SOFTWARE\\Policies\\Microsoft\\Windows\\CurrentVersion\\PushNotifications"},
    {"HKLM", "SOFTWARE\\Policies\\Microsoft\\Windows\\DataCollection"},
    {"HKLM", "SOFTWARE\\Policies\\Microsoft\\Windows\\DeliveryOptimization"},
    {"HKLM", "SOFTWARE\\Policies\\Microsoft\\Windows\\DriverSearching"},
    {"HKLM", "SOFTWARE\\Policies\\Microsoft\\Windows\\EdgeUI"},
    {"HKLM", "SOFTWARE\\Policies\\Microsoft\\Windows\\Explorer"},
    {"HKLM", "SOFTWARE\\Policies\\Microsoft\\Windows\\GameDVR"},
    {"HKLM", "SOFTWARE\\Policies\\Microsoft\\Windows\\SettingSync"},
    {"HKLM", "SOFTWARE\\Policies\\Microsoft\\Windows\\StorageSense"},
    {"HKLM", "SOFTWARE\\Policies\\Microsoft\\Windows\\System"},
    {"HKLM", "SOFTWARE\\Policies\\Microsoft\\Windows\\WindowsUpdate"},
    {"HKLM", "SOFTWARE\\Policies\\Mozilla\\Firefox"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Control"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\DeviceGuard"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\DeviceGuard\\Scenarios\\HypervisorEnforcedCodeIntegrity"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Power\\PowerThrottling"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\PriorityControl"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Remote Assistance"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\kernel"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Memory Management\\PrefetchParameters"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Power"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Services\\kbdclass\\Parameters"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Services\\LanmanServer\\Parameters"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Services\\mouclass\\Parameters"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\ServiceProvider"},
    {"HKLM", "SYSTEM\\Maps"},
    // HKLM, per-device tweaks: IP interfaces, network and display adapters, MSI switches
    {"HKLM", "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\*"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e972-e325-11ce-bfc1-08002be10318}\\*"},
    {"HKLM", "SYSTEM\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-08002be10318}\\*"},
    {"HKLM",
     "SYSTEM\\CurrentControlSet\\Enum\\PCI\\*\\*\\Device Parameters\\Interrupt Management\\MessageSignaledInterruptProperties"},
    // HKLM, other features: permanent priority, start-up switches
    {"HKLM", "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Image File Execution Options\\*\\PerfOptions"},
    {"HKLM", "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run"},
};

// Puts the common prefix on a refusal. The result is a std::unexpected, so any function returning
// a Resultado can return it directly.
std::unexpected<std::string> recusa(std::string motivo) { return falha("Registro recusado: " + std::move(motivo)); }

// Splits on backslashes and keeps the empty pieces, so a leading, trailing or doubled backslash
// stays visible to the caller. An empty path gives one empty piece. The views point into the
// caller's text, which must outlive the result.
std::vector<std::string_view> componentes(std::string_view caminho) {
  std::vector<std::string_view> partes;
  std::size_t inicio = 0;
  while (true) {
    const auto p = caminho.find('\\', inicio);
    // substr takes a length, not an end. In AB\CD the first turn has inicio 0 and p 2 and yields
    // AB; the second finds no backslash and takes the rest. The break comes after the push, or the
    // last piece would be lost.
    partes.push_back(caminho.substr(inicio, p == std::string_view::npos ? std::string_view::npos : p - inicio));
    if (p == std::string_view::npos) break;
    inicio = p + 1;
  }
  return partes;
}

bool tem_controle(std::string_view t) {
  // The cast matters where char is signed: the UTF-8 bytes of an accented letter would be negative
  // and count as below 0x20. 0x7f is DEL, the one ASCII control code outside the low range.
  return std::any_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

// The five single quotes PowerShell accepts, and the wildcard characters of task paths.
bool tem_aspas_ou_curinga(std::string_view t) {
  // Each quote is searched as a whole string, not byte by byte: in UTF-8 the typographic ones take
  // three bytes and share the first two with harmless punctuation such as the en dash.
  for (std::string_view s : {"'", "\u2018", "\u2019", "\u201A", "\u201B", "*", "?", "[", "]", "`", "\""})
    if (t.find(s) != std::string_view::npos) return true;
  return false;
}

// Compares ranges by hand instead of calling isalnum, so the locale has no say and non-ASCII bytes
// fail. Both limits are inclusive; a minimo of 1 is what refuses an empty text, since all_of is
// true for an empty range.
bool so_ascii_alnum(std::string_view t, std::size_t minimo, std::size_t maximo) {
  return t.size() >= minimo && t.size() <= maximo && std::all_of(t.begin(), t.end(), [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

// The limit counts digits, leading zeros included, and not the size of the number. Signs, spaces
// and separators fail, and so does an empty text.
bool digitos_ate(std::string_view t, std::size_t maximo = 10) {
  return !t.empty() && t.size() <= maximo && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Exact match, letter case included: callers that accept any case lower the text first. The
// overloads let the same call take a braced list, a std::array or a plain array.
bool um_de(std::string_view t, std::initializer_list<std::string_view> nomes) {
  return std::find(nomes.begin(), nomes.end(), t) != nomes.end();
}

template <std::size_t N>
bool um_de(std::string_view t, const std::array<std::string_view, N>& nomes) {
  return std::find(nomes.begin(), nomes.end(), t) != nomes.end();
}

// Takes the array by reference so that its length is kept; by value it would decay to a pointer
// and std::end would not compile.
template <std::size_t N>
bool um_de(std::string_view t, const std::string_view (&nomes)[N]) {
  return std::find(std::begin(nomes), std::end(nomes), t) != std::end(nomes);
}

// A name that goes to a driver or a PowerShell script as one value: no path, quote or control characters.
bool nome_simples(std::string_view t, std::size_t maximo = 256) {
  // Sizes are in bytes, so a name with accents reaches the limit with fewer letters.
  if (t.empty() || t.size() > maximo || tem_controle(t) || tem_aspas_ou_curinga(t)) return false;
  // Shuts out paths of either slash style, and the colon also stops drive letters: jogo.exe
  // passes, C:\jogo.exe and pasta/jogo.exe do not.
  return t.find_first_of("\\/:<>|") == std::string_view::npos;
}

// Looser than nome_simples: slashes, colons, angle brackets and the bar may appear in an adapter's
// name, while quotes, wildcards and control characters still may not.
bool nome_de_placa(std::string_view t) { return !t.empty() && t.size() <= 256 && !tem_controle(t) && !tem_aspas_ou_curinga(t); }

// Accepts the name Windows gives a display device, such as \\.\DISPLAY1: the prefix in capitals,
// then one to three digits. A prefix with no number fails, and so does \\.\DISPLAY1\Monitor0.
bool dispositivo_de_tela(std::string_view t) {
  constexpr std::string_view PREFIXO = "\\\\.\\DISPLAY";
  // starts_with has to come first: substr throws when its offset lies beyond the end of a shorter
  // text.
  return t.starts_with(PREFIXO) && digitos_ate(t.substr(PREFIXO.size()), 3);
}

// Used for both DriverNvidia and PerfilNvidia records, so an option added here becomes valid in
// the two.
constexpr std::array<std::string_view, 8> OPCOES_NVIDIA = {
    "energia", "latencia", "textura", "vsync", "cache_shader", "cache_shader_tamanho", "taxa_maxima", "escala_nis"};

// Ten digits, the default of digitos_ate, are enough for the largest unsigned 32-bit number,
// 4294967295.
bool valor_nvidia(std::string_view v) { return v == "padrao" || v.empty() || digitos_ate(v); }

// Two forms pass: a lone 0 or 1, or that flag, a colon and a whole number that may be negative.
// 1:-40 leaves -40 after the colon, drops the minus and passes on 40; 1:- leaves nothing and
// fails.
bool valor_amd(std::string_view v) {
  if (v == "0" || v == "1") return true;
  // The size is tested before the indexing so that v[0] and v[1] exist. Three characters make the
  // shortest full form, such as 1:5.
  if (v.size() < 3 || (v[0] != '0' && v[0] != '1') || v[1] != ':') return false;
  auto n = v.substr(2);
  // Removes a single minus, so 1:--5 still has one left and digitos_ate refuses it.
  if (n.starts_with('-')) n.remove_prefix(1);
  return digitos_ate(n);
}

// Two forms pass: e: followed by digits, or l: followed by 0 or 1, a colon and digits. l:1:60
// passes with 60 left to check; l:2:60 fails on the flag.
bool valor_intel(std::string_view v) {
  if (v.starts_with("e:")) return digitos_ate(v.substr(2));
  // Five characters make the shortest form, l:0:0. The size test stands before v[2] and v[3]
  // because && stops there for a shorter text.
  if (v.starts_with("l:") && v.size() >= 5 && (v[2] == '0' || v[2] == '1') && v[3] == ':') return digitos_ate(v.substr(4));
  return false;
}

// The name chooses the format: a decimal or hexadecimal number for the first three, a fixed word
// for the other two. A name outside these five is refused by the last line, so a new limit needs
// its format here as well as its name in the BootLimits check.
bool valor_de_limite_de_boot(std::string_view nome, std::string_view valor) {
  if (nome == "numproc" || nome == "truncatememory" || nome == "removememory") {
    if (valor.starts_with("0x") || valor.starts_with("0X")) {
      auto h = valor.substr(2);
      // Sixteen hexadecimal digits hold any 64-bit number, and the twenty allowed below are the
      // decimal length of the largest one, 18446744073709551615. A bare 0x is refused.
      return !h.empty() && h.size() <= 16 &&
             std::all_of(h.begin(), h.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
    }
    return digitos_ate(valor, 20);
  }
  // The words are compared in lower case, so Auto and AUTO count as auto. The lists hold English
  // and Portuguese forms, with and without accents.
  const std::string v = base::minusculas(valor);
  if (nome == "hypervisorlaunchtype") return um_de(v, {"auto", "off", "desativado", "automático", "automatico"});
  if (nome == "useplatformclock")
    return um_de(v, {"yes", "no", "true", "false", "on", "off", "sim", "não", "nao", "1", "0"});
  return false;
}

// Entries must be in lower case: the file name is lowered before the lookup, and an entry with a
// capital would not match anything.
constexpr std::array<std::string_view, 5> ARQUIVOS_DE_JOGO = {
    "gta5_settings.xml", "settings.xml", "gameusersettings.ini", "videoconfig.txt", "cs2_video.txt"};

// The text is checked first: complete, free of .. and control characters, canonical, and ending in
// a listed file name. The metadata query comes last, so it is made only for a path that passed all
// of that.
Resultado<void> caminho_de_jogo(std::string_view caminho) {
  if (!base::e_absoluto_windows(caminho) || base::tem_ponto_ponto(caminho) || tem_controle(caminho))
    return recusa(fmt::format("o caminho {} não é um caminho completo de arquivo.", caminho));
  // A path that normalising would change is refused, not repaired, so the text that was checked is
  // exactly the text in the record. The test for an empty result must precede the dereference.
  const auto normal = base::normalizar_caminho(caminho);
  if (!normal || *normal != caminho) return recusa(fmt::format("o caminho {} não está na forma canônica.", caminho));
  if (!um_de(base::minusculas_ascii(base::nome_de(caminho)), ARQUIVOS_DE_JOGO))
    return recusa(fmt::format("{} não é um arquivo de configuração de jogo que o QUELMO altera.", caminho));
  // Only a link that is found refuses the record. When metadados returns an error, for example
  // because the file is gone, this test is skipped and the record passes.
  if (auto m = so::arquivos().metadados(caminho); m && m->link)
    return recusa(fmt::format("{} é um atalho para outro lugar.", caminho));
  return {};
}

// Visitor with one overload for each kind of record. std::visit must be able to call it with every
// alternative of ChangeRecord, so a new kind without a check stops the build instead of passing
// unchecked.
struct Validacao {
  Resultado<void> operator()(const RegistryValue& r) const {
    if (r.hive != "HKLM" && r.hive != "HKCU") return recusa(fmt::format("a raiz {} do registro não é HKLM nem HKCU.", r.hive));
    // The hive was narrowed to the two exact spellings above, and the key must then be listed
    // under that same hive: a path allowed in HKCU is not thereby allowed in HKLM.
    if (!chave_de_registro_permitida(r.hive, r.path))
      return recusa(fmt::format("a chave {}\\{} não é uma das que o QUELMO altera.", r.hive, r.path));
    // An empty name is accepted, because in the registry it means the key's default value. The
    // rejected name is escaped, as it may hold the very control characters that caused the
    // refusal.
    if (r.name.size() > 16383 || tem_controle(r.name))
      return recusa(fmt::format("o nome de valor {} não é válido.", base::escapar_controles(r.name)));
    return {};
  }
  Resultado<void> operator()(const ServiceStartType& r) const {
    // With only ASCII letters, digits, underscore, dot and hyphen, the name stays one word
    // wherever it is placed: no space can split it and no quote can open a string.
    const bool nome_ok = !r.service.empty() && r.service.size() <= 256 &&
                         std::all_of(r.service.begin(), r.service.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                  c == '_' || c == '.' || c == '-';
                         });
    if (!nome_ok) return recusa(fmt::format("{} não é um nome de serviço válido.", base::escapar_controles(r.service)));
    // The words sc config takes for a start type, in lower case only. Other types, such as boot
    // and system, are refused.
    if (!um_de(r.previous, {"auto", "delayed-auto", "demand", "disabled"}))
      return recusa(fmt::format("{} não é um tipo de início de serviço.", base::escapar_controles(r.previous)));
    return {};
  }
  Resultado<void> operator()(const PowerPlan& r) const { return guid(r.previous_guid); }
  // No field is looked at, so this record passes whatever it holds; the overload exists because
  // std::visit needs one.
  Resultado<void> operator()(const Hibernation&) const { return {}; }
  Resultado<void> operator()(const PowerSetting& r) const {
    // Pointers let one loop cover the three fields without copying the strings. The first that is
    // not a GUID ends the check.
    for (const auto* g : {&r.scheme, &r.subgroup, &r.setting})
      if (auto v = guid(*g); !v) return v;
    return {};
  }
  Resultado<void> operator()(const MemoryCompression&) const { return {}; }
  Resultado<void> operator()(const BootLimits& r) const {
    for (const auto& [nome, valor] : r.removed) {
      // The name is tested before the value, because valor_de_limite_de_boot also answers false
      // for an unknown name and the refusal would then blame the value.
      if (!um_de(nome, {"numproc", "truncatememory", "removememory", "hypervisorlaunchtype", "useplatformclock"}))
        return recusa(fmt::format("{} não é um limite de boot que o QUELMO remove.", base::escapar_controles(nome)));
      // One bad entry refuses the whole record, while an empty list passes. nome needs no escaping
      // here, since it has just matched a fixed word.
      if (!valor_de_limite_de_boot(nome, valor))
        return recusa(fmt::format("o valor de {} no histórico não é válido.", nome));
    }
    return {};
  }
  Resultado<void> operator()(const ReservedStorage&) const { return {}; }
  Resultado<void> operator()(const RefreshRate& r) const {
    if (!dispositivo_de_tela(r.device)) return recusa(fmt::format("{} não é um monitor.", base::escapar_controles(r.device)));
    return {};
  }
  Resultado<void> operator()(const ScheduledTask& r) const {
    const bool caminho_ok = r.path.starts_with('\\') && r.path.ends_with('\\') && r.path.size() <= 1024 &&
                            !tem_controle(r.path) && !tem_aspas_ou_curinga(r.path) &&
                            r.path.find("\\\\") == std::string::npos;
    if (!caminho_ok)
      return recusa(fmt::format("{} não é uma pasta de tarefas válida.", base::escapar_controles(r.path)));
    if (base::minusculas_ascii(r.path).starts_with("\\microsoft\\"))
      return recusa("as tarefas do próprio Windows não são alteradas.");
    if (!nome_simples(r.name, 238))
      return recusa(fmt::format("{} não é um nome de tarefa válido.", base::escapar_controles(r.name)));
    return {};
  }
  Resultado<void> operator()(const GameConfig& r) const { return caminho_de_jogo(r.caminho); }
  Resultado<void> operator()(const DriverNvidia& r) const {
    if (!um_de(r.opcao, OPCOES_NVIDIA)) return opcao_desconhecida(r.opcao);
    if (!valor_nvidia(r.valor_anterior)) return valor_invalido(r.opcao);
    return {};
  }
  Resultado<void> operator()(const DriverAmd& r) const {
    if (!um_de(r.opcao, {"amd-antilag", "amd-afmf", "amd-frtc", "amd-rsr"})) return opcao_desconhecida(r.opcao);
    if (!valor_amd(r.valor_anterior)) return valor_invalido(r.opcao);
    return {};
  }
  Resultado<void> operator()(const DriverIntel& r) const {
    if (!um_de(r.opcao, {"intel-latencia", "intel-limite"})) return opcao_desconhecida(r.opcao);
    if (!valor_intel(r.valor_anterior)) return valor_invalido(r.opcao);
    return {};
  }
  Resultado<void> operator()(const PerfilNvidia& r) const {
    if (auto v = executavel(r.executavel); !v) return v;
    // Quotes and slashes may appear in a profile name, unlike in the executable's, so only
    // emptiness, length and control characters are tested.
    if (r.perfil.empty() || r.perfil.size() > 2047 || tem_controle(r.perfil))
      return recusa("o nome do perfil do driver não é válido.");
    // Each option is judged with its own previous value, and the first bad pair refuses the whole
    // record. An empty list passes.
    for (const auto& [opcao, valor] : r.anteriores) {
      if (!um_de(opcao, OPCOES_NVIDIA)) return opcao_desconhecida(opcao);
      if (!valor_nvidia(valor)) return valor_invalido(opcao);
    }
    return {};
  }
  Resultado<void> operator()(const LimiteNvidia& r) const {
    if (auto v = executavel(r.executavel); !v) return v;
    if (!valor_nvidia(r.valor_anterior)) return valor_invalido("limite");
    // The path is optional and its absence is valid. When present it must be complete, but unlike
    // in caminho_de_jogo neither the canonical form nor a known file name is required.
    if (r.caminho && (!base::e_absoluto_windows(*r.caminho) || base::tem_ponto_ponto(*r.caminho) || tem_controle(*r.caminho)))
      return recusa("o caminho do jogo não é um caminho completo.");
    return {};
  }
  Resultado<void> operator()(const SmoothMotionNvidia& r) const {
    if (auto v = executavel(r.executavel); !v) return v;
    if (!valor_nvidia(r.valor_anterior)) return valor_invalido("smooth motion");
    return {};
  }
  Resultado<void> operator()(const BootValor& r) const {
    if (!um_de(r.nome, {"disabledynamictick", "useplatformtick", "tscsyncpolicy"}))
      return recusa(fmt::format("{} não é um valor de boot que o QUELMO muda.", base::escapar_controles(r.nome)));
    // No previous value and an empty one are different things: the first passes, the second fails
    // the minimum of one character.
    if (r.anterior && !so_ascii_alnum(*r.anterior, 1, 32)) return valor_invalido(r.nome);
    return {};
  }
  Resultado<void> operator()(const RedeTcp& r) const {
    // The setters' own lists: whatever the program may change, it may also put back.
    if (!um_de(r.parametro, PARAMETROS_TCP)) return opcao_desconhecida(r.parametro);
    if (!so_ascii_alnum(r.anterior, 1, 32)) return valor_invalido(r.parametro);
    return {};
  }
  Resultado<void> operator()(const RedeOffload& r) const {
    if (!um_de(r.parametro, PARAMETROS_DE_OFFLOAD)) return opcao_desconhecida(r.parametro);
    if (!so_ascii_alnum(r.anterior, 1, 32)) return valor_invalido(r.parametro);
    return {};
  }
  Resultado<void> operator()(const PropriedadeDaPlaca& r) const {
    // The adapter's name is free text and gets only character checks; the property must come from
    // a list, and its old value must be a short ASCII word or number.
    if (!nome_de_placa(r.placa)) return placa_invalida(r.placa);
    if (!um_de(r.palavra, PALAVRAS_DA_PLACA)) return opcao_desconhecida(r.palavra);
    if (!so_ascii_alnum(r.anterior, 1, 32)) return valor_invalido(r.palavra);
    return {};
  }
  Resultado<void> operator()(const RedeAdaptador& r) const {
    if (!um_de(r.recurso, RECURSOS_DO_ADAPTADOR)) return opcao_desconhecida(r.recurso);
    // The first bad name refuses the record for all its adapters. An empty list passes.
    for (const auto& p : r.placas)
      if (!nome_de_placa(p)) return placa_invalida(p);
    return {};
  }
  Resultado<void> operator()(const ModoDeTela& r) const {
    if (!dispositivo_de_tela(r.dispositivo))
      return recusa(fmt::format("{} não é um monitor.", base::escapar_controles(r.dispositivo)));
    return {};
  }

  static Resultado<void> guid(std::string_view g) {
    if (!base::e_guid(g)) return recusa(fmt::format("{} não é um GUID.", base::escapar_controles(g)));
    return {};
  }
  // Wants a bare file name: nome_simples stops slashes and colons, so a full path fails. The
  // extension is not looked at.
  static Resultado<void> executavel(std::string_view e) {
    if (!nome_simples(e, 2047)) return recusa(fmt::format("{} não é um nome de executável.", base::escapar_controles(e)));
    return {};
  }
  // Returns the error type itself and not a Resultado, so a caller cannot mistake it for a check
  // that may succeed. The text comes from the record and is escaped before it enters the message.
  static std::unexpected<std::string> opcao_desconhecida(std::string_view o) {
    return recusa(fmt::format("{} não é um ajuste que o QUELMO faz.", base::escapar_controles(o)));
  }
  // Names the option and leaves the refused value out of the message.
  static std::unexpected<std::string> valor_invalido(std::string_view o) {
    return recusa(fmt::format("o valor anterior de {} no histórico não é válido.", base::escapar_controles(o)));
  }
  static std::unexpected<std::string> placa_invalida(std::string_view p) {
    return recusa(fmt::format("{} não é um nome de placa de rede válido.", base::escapar_controles(p)));
  }
};

}  // namespace

// The span looks at a constant array with static storage, so callers may keep it for the whole
// run.
std::span<const ChavePermitida> chaves_de_registro_permitidas() { return CHAVES; }

// Needs an entry with the same hive and the same pieces.
// SYSTEM\CurrentControlSet\Services\Tcpip\Parameters\Interfaces\{x} has seven pieces, like the
// entry ending in Interfaces\*, and the asterisk takes {x}. One level deeper makes eight pieces,
// and the key is refused.
bool chave_de_registro_permitida(std::string_view hive, std::string_view caminho) {
  if (caminho.empty() || tem_controle(caminho)) return false;
  const auto partes = componentes(caminho);
  // Leading, trailing and doubled backslashes all show up as empty pieces. Refusing them also
  // means that an asterisk cannot match an empty name.
  if (std::any_of(partes.begin(), partes.end(), [](std::string_view p) { return p.empty(); })) return false;
  for (const auto& chave : CHAVES) {
    // The hive is compared exactly, so hklm matches nothing, although the path below ignores
    // letter case.
    if (chave.hive != hive) continue;
    const auto modelo = componentes(chave.caminho);
    // With subchaves a longer path is admitted and only its first pieces are compared. No entry in
    // CHAVES sets it, so for now the counts must be equal.
    const bool fundo_ok = chave.subchaves ? partes.size() >= modelo.size() : partes.size() == modelo.size();
    if (!fundo_ok) continue;
    bool igual = true;
    // partes has at least as many pieces as modelo here, thanks to fundo_ok, so the index stays in
    // range. An asterisk takes any one piece except . and .., and the condition on igual ends the
    // loop at the first difference.
    for (std::size_t i = 0; i < modelo.size() && igual; ++i)
      igual = modelo[i] == "*" ? partes[i] != "." && partes[i] != ".." : base::iguais_sem_caixa_ascii(modelo[i], partes[i]);
    if (igual) return true;
  }
  return false;
}

// Validacao has no fields, so a temporary is enough for each call.
Resultado<void> validar_registro(const ChangeRecord& registro) { return std::visit(Validacao{}, registro); }

}  // namespace quelmo::mudancas
