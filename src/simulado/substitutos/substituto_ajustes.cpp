// The PowerShell scripts of the Windows setters on the simulated PC: memory compression, reserved
// storage, scheduled tasks, the Internet TCP template, global offload, adapter properties (set and
// read) and features, and the default route's adapter. Their state lives in the model's part of the
// registry, HKLM\SIMULADO\..., holding only what differs from Windows' defaults, so putting a value
// back to its default leaves the registry as it was.

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "base/textos.hpp"
#include "scripts/setters_ps.hpp"
#include "scripts/testes_de_rede_ps.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/rede/rede_simulada.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/substitutos/padroes_de_rede.hpp"
#include "simulado/substitutos/substituto_comum.hpp"

namespace quelmo::so::simulado {
namespace {

namespace sc = mudancas::scripts;

// The hive is left out because each registry call takes it apart as Raiz::HKLM. There is no
// trailing backslash either, since chave() puts it in.
constexpr std::string_view MODELO = "SIMULADO";

// Gives a path relative to HKLM: chave("MMAgent") is SIMULADO\MMAgent. The argument must not start
// with a backslash of its own.
std::string chave(std::string_view resto) { return std::string(MODELO) + "\\" + std::string(resto); }

// The default covers both a value that is not stored and one that texto_do_valor cannot turn into
// text. For a given name it must be the same default that gravar_texto gets, because a value equal
// to it is removed there and has to read back as the same text here.
std::string ler_texto(Maquina& m, std::string_view k, std::string_view nome, std::string_view padrao) {
  return m.consultar([&](const EstadoDaMaquina& e) {
    const ValorDoRegistro* v = ler_valor(e.registro, Raiz::HKLM, k, nome);
    return v ? texto_do_valor(*v).value_or(std::string(padrao)) : std::string(padrao);
  });
}

// Writes the value, or removes it when it is the default (and the key when it is left empty).
ResultadoDoSo<void> gravar_texto(Maquina& m, std::string_view k, std::string_view nome, std::string_view valor,
                                 std::string_view padrao) {
  // The value and the keys it leaves empty are handled in one mudar call. Callers turn the result
  // into exit code 0 or 1.
  return m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    // The texts are compared exactly, case included: with the default "CUBIC", writing "cubic" is
    // stored as a difference, while "CUBIC" removes the value.
    if (valor != padrao) {
      definir_valor(e.registro, Raiz::HKLM, k, nome, valor_sz(valor));
      return {};
    }
    // No key means that the default already holds, so there is nothing to remove at this level.
    if (ChaveGuardada* c = achar_chave(e.registro, Raiz::HKLM, k)) {
      apagar_valor(*c, nome);
      // c points at the key being removed here, so it must not be used after this line.
      if (c->valores.empty() && c->subchaves.empty()) apagar_chave(e.registro, Raiz::HKLM, k);
    }
    // Empty parents of the model's keys go too.
    for (std::string p(k); p.find('\\') != std::string::npos;) {
      // Cuts the last part off each time round. SIMULADO\Placas\X\Propriedades leads to
      // SIMULADO\Placas\X, then SIMULADO\Placas, then SIMULADO, which has no backslash and so is
      // the last one looked at.
      p = p.substr(0, p.rfind('\\'));
      const ChaveGuardada* c = achar_chave(e.registro, Raiz::HKLM, p);
      // Stops at the first parent that is missing or still holds something. Keys above one that
      // stays cannot be empty, since they hold it as a subkey.
      if (!c || !c->valores.empty() || !c->subchaves.empty()) break;
      apagar_chave(e.registro, Raiz::HKLM, p);
    }
    return {};
  });
}

// Returns the exit code as well, so that a caller can report the message and leave in a single
// return statement.
std::uint32_t erro_do_cmdlet(SaidaDoSubstituto& s, std::string_view texto) {
  s.escrever_erro_texto(std::string(texto) + "\r\n");
  return 1;
}

// Only the reason follows the machine's language; the cmdlet's name in front stays as it is.
std::uint32_t sem_acesso(SaidaDoSubstituto& s, std::string_view cmdlet) {
  return erro_do_cmdlet(s, fmt::format("{} : {}", cmdlet, em_portugues(s) ? "Acesso negado." : "Access is denied."));
}

// ---- Memory compression and reserved storage ----

std::uint32_t compressao(bool ligar, Maquina& m, SaidaDoSubstituto& s) {
  // The rights are checked before the write, so a refused call leaves the state untouched.
  if (!substituto_elevado(m)) return sem_acesso(s, ligar ? "Enable-MMAgent" : "Disable-MMAgent");
  // Both directions pass the default "True". Turning compression on therefore deletes the stored
  // value, and only "False" is ever kept by this call.
  return gravar_texto(m, chave("MMAgent"), "MemoryCompression", ligar ? "True" : "False", "True") ? 0 : 1;
}

std::uint32_t ler_compressao(Maquina& m, SaidaDoSubstituto& s) {
  // Reading needs elevation here too, unlike ler_tarefa and ler_propriedade, which answer without
  // it.
  if (!substituto_elevado(m)) return sem_acesso(s, "Get-MMAgent");
  s.escrever_texto(ler_texto(m, chave("MMAgent"), "MemoryCompression", "True") + "\r\n");
  return 0;
}

std::uint32_t armazenamento(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& s) {
  const std::string estado = c.parametro("estado");
  // Any other word is turned down through recusar, before rights or state are looked at, and not
  // with a cmdlet's message.
  if (estado != "Enabled" && estado != "Disabled") return recusar(s, "estado do armazenamento reservado: " + estado);
  if (!substituto_elevado(m)) return sem_acesso(s, "Set-WindowsReservedStorageState");
  // The model may hold a State that is neither of the two words. It then stands for storage in
  // use: this function refuses to change it, while ler_armazenamento prints it as it is.
  const std::string atual = ler_texto(m, chave("ReservedStorage"), "State", "Enabled");
  if (atual != "Enabled" && atual != "Disabled")
    return erro_do_cmdlet(s, "Set-WindowsReservedStorageState : This operation is not supported when reserved "
                             "storage is in use.");
  return gravar_texto(m, chave("ReservedStorage"), "State", estado, "Enabled") ? 0 : 1;
}

std::uint32_t ler_armazenamento(Maquina& m, SaidaDoSubstituto& s) {
  if (!substituto_elevado(m)) return sem_acesso(s, "Get-WindowsReservedStorageState");
  s.escrever_texto(ler_texto(m, chave("ReservedStorage"), "State", "Enabled") + "\r\n");
  return 0;
}

// ---- Scheduled tasks: HKLM\SIMULADO\Tarefas\<folders>\<name>, value State ----

std::optional<std::string> chave_da_tarefa(const ChamadaDeScript& c) {
  // The folder brings the separators itself: "\Microsoft\Windows\" and the name "X" give
  // SIMULADO\Tarefas\Microsoft\Windows\X.
  const std::string caminho = texto_de_aspas_simples(c.parametro("caminho"));
  const std::string nome = texto_de_aspas_simples(c.parametro("nome"));
  // Without the leading backslash the folder would run into the word "Tarefas". Callers answer an
  // empty result just as they answer a task that does not exist.
  if (!caminho.starts_with('\\') || nome.empty()) return std::nullopt;
  return chave("Tarefas") + caminho + nome;
}

// The cmdlet is a parameter because the reader and both setter verbs share this message, which is
// in English whatever the machine's language.
std::uint32_t tarefa_inexistente(SaidaDoSubstituto& s, const ChamadaDeScript& c, std::string_view cmdlet) {
  return erro_do_cmdlet(s, fmt::format("{} : No MSFT_ScheduledTask objects found with property 'TaskName' equal to "
                                       "'{}'.  Verify the value of the property and retry.",
                                       cmdlet, texto_de_aspas_simples(c.parametro("nome"))));
}

// The key alone makes a task exist, whether or not it has a State value.
bool tarefa_existe(Maquina& m, std::string_view k) {
  return m.consultar([&](const EstadoDaMaquina& e) { return achar_chave(e.registro, Raiz::HKLM, k) != nullptr; });
}

std::uint32_t ler_tarefa(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& s) {
  auto k = chave_da_tarefa(c);
  if (!k || !tarefa_existe(m, *k)) return tarefa_inexistente(s, c, "Get-ScheduledTask");
  // A task whose key holds no State counts as "Ready".
  s.escrever_texto(ler_texto(m, *k, "State", "Ready") + "\r\n");
  return 0;
}

std::uint32_t tarefa(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& s) {
  const std::string verbo = c.parametro("verbo");
  if (verbo != "Enable-ScheduledTask" && verbo != "Disable-ScheduledTask") return recusar(s, "verbo de tarefa: " + verbo);
  auto k = chave_da_tarefa(c);
  // Existence is tested before rights, so a caller without elevation still gets the "not found"
  // message for a missing task.
  if (!k || !tarefa_existe(m, *k)) return tarefa_inexistente(s, c, verbo);
  if (!substituto_elevado(m)) return sem_acesso(s, verbo);
  auto r = m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    // Written directly and not through gravar_texto, even when the value is the default "Ready".
    // gravar_texto would delete a key left empty, and with it the task itself, because
    // tarefa_existe goes by the key.
    definir_valor(e.registro, Raiz::HKLM, *k, "State", valor_sz(verbo == "Enable-ScheduledTask" ? "Ready" : "Disabled"));
    return {};
  });
  return r ? 0 : 1;
}

// ---- Network ----

constexpr PadraoDeRede PLACA_PADRAO[] = {{"*EEE", "1"},
                                   {"*FlowControl", "3"},
                                   {"EnableGreenEthernet", "1"},
                                   {"*InterruptModeration", "1"},
                                   {"EEELinkAdvertisement", "1"}};

// Serves two cmdlets: tcp selects the table of known names, the cmdlet named in errors and the key
// written to, and these three must stay matched.
std::uint32_t parametro_de_rede(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& s, bool tcp) {
  const std::string nome = c.parametro("parametro");
  // The name must be in the table, spelled exactly so, because the entry found also supplies the
  // default that gravar_texto compares with.
  const PadraoDeRede* p = tcp ? padrao_de(TCP_PADRAO, nome) : padrao_de(OFFLOAD_PADRAO, nome);
  const std::string_view cmdlet = tcp ? "Set-NetTCPSetting" : "Set-NetOffloadGlobalSetting";
  if (!p)
    return erro_do_cmdlet(s, fmt::format("{} : A parameter cannot be found that matches parameter name '{}'.", cmdlet,
                                         nome));
  if (!substituto_elevado(m)) return sem_acesso(s, cmdlet);
  // For InitialRto, "1000" is stored under SIMULADO\TcpInternet, while "3000" equals the default
  // and removes the stored value.
  return gravar_texto(m, chave(tcp ? "TcpInternet" : "OffloadGlobal"), nome, c.parametro("valor"), p->valor) ? 0 : 1;
}

// Copies the names out, so that callers can search them once consultar has returned.
std::vector<std::string> placas(Maquina& m) {
  return m.consultar([](const EstadoDaMaquina& e) {
    std::vector<std::string> r;
    for (const auto& i : e.interfaces) r.push_back(i.nome);
    return r;
  });
}

std::uint32_t nenhuma_placa(SaidaDoSubstituto& s) { return erro_do_cmdlet(s, sc::NENHUMA_PLACA); }

// Valid values as the driver lists them, unless HKLM\SIMULADO\Placas\<name>\Validos says otherwise
// (an empty text: the driver describes a range).
constexpr PadraoDeRede VALIDOS_PADRAO[] = {{"*EEE", "0,1"},
                                     {"*FlowControl", "0,1,2,3"},
                                     {"EnableGreenEthernet", "0,1"},
                                     {"*InterruptModeration", "0,1"},
                                     {"EEELinkAdvertisement", "0,1"}};

bool valor_do_modelo(const EstadoDaMaquina& e, const std::string& placa, std::string_view pasta, std::string_view nome) {
  // Only the value's presence counts; its text is not read.
  return ler_valor(e.registro, Raiz::HKLM, chave("Placas\\" + placa + "\\" + std::string(pasta)), nome) != nullptr;
}

// The adapter named (PowerShell's -eq ignores case) when it has this property: a keyword listed in
// HKLM\SIMULADO\Placas\<name>\Ausente is one its driver does not show.
std::optional<std::string> placa_com_propriedade(Maquina& m, std::string_view placa, std::string_view palavra) {
  // Returns the name as the machine spells it and not as the caller typed it, because the callers
  // build registry keys from the result.
  const auto todas = placas(m);
  const auto it = std::find_if(todas.begin(), todas.end(), [&](const std::string& x) { return base::iguais_sem_caixa(x, placa); });
  // Requiring the keyword in PLACA_PADRAO is what lets propriedade and ler_propriedade use
  // padrao_de's result without a null test. For the same reason VALIDOS_PADRAO must list every
  // keyword that PLACA_PADRAO has.
  if (it == todas.end() || !padrao_de(PLACA_PADRAO, palavra)) return std::nullopt;
  if (m.consultar([&](const EstadoDaMaquina& e) { return valor_do_modelo(e, *it, "Ausente", palavra); }))
    return std::nullopt;
  return *it;
}

// The link drops for 2 to 6 s after every set the driver takes.
constexpr std::int64_t SEGUNDO_NS = 1'000'000'000;

std::uint32_t propriedade(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& s) {
  const std::string palavra = texto_de_aspas_simples(c.parametro("palavra"));
  const std::string valor = texto_de_aspas_simples(c.parametro("valor"));
  // An unknown adapter, an unknown keyword and one marked as absent all end in the same "no
  // adapter" answer.
  const auto placa = placa_com_propriedade(m, texto_de_aspas_simples(c.parametro("placa")), palavra);
  if (!placa) return nenhuma_placa(s);
  if (!substituto_elevado(m)) return sem_acesso(s, "Set-NetAdapterAdvancedProperty");
  // A driver that does not take the change: HKLM\SIMULADO\Placas\<name>\Recusa holds the keyword
  // (any value) or "<keyword>=<value>" (that value alone), its text the driver's message.
  const std::string k = chave("Placas\\" + *placa + "\\Recusa");
  // The entry for the bare keyword wins. Setting *EEE to 0 looks for "*EEE" first and for "*EEE=0"
  // only if that gives no text.
  std::string recusa = ler_texto(m, k, palavra, "");
  if (recusa.empty()) recusa = ler_texto(m, k, palavra + "=" + valor, "");
  // Must come before the write: a refused set changes neither the property nor the link.
  if (!recusa.empty()) return erro_do_cmdlet(s, recusa);
  // The pointer is not null here, because placa_com_propriedade has already found the keyword in
  // this table. A value equal to its default is removed, but the link still drops below.
  if (!gravar_texto(m, chave("Placas\\" + *placa + "\\Propriedades"), palavra, valor, padrao_de(PLACA_PADRAO, palavra)->valor))
    return 1;
  // Read beforehand because the callback receives the state and not the machine, whose clock this
  // is.
  const std::int64_t agora = m.agora_utc_ns();
  const auto caiu = m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    // Drawn from the machine's seed and its count of writes, not the date: the same machine repeats it.
    const auto segundos = 2 + static_cast<std::int64_t>(((e.geracao * 0x9E3779B97F4A7C15ull) ^ e.rede.semente) % 5);
    // An absolute end time, which replaces any earlier one. A remainder of 3 gives 5 seconds, so
    // the link is back 5,000,000,000 ns after agora.
    e.rede.sem_link_ate_ns = agora + segundos * SEGUNDO_NS;
    return {};
  });
  return caiu ? 0 : 1;
}

std::uint32_t ler_propriedade(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& s) {
  const std::string palavra = texto_de_aspas_simples(c.parametro("palavra"));
  const auto placa = placa_com_propriedade(m, texto_de_aspas_simples(c.parametro("placa")), palavra);
  if (!placa) return 0;  // Where-Object leaves nothing to print
  const std::string atual = ler_texto(m, chave("Placas\\" + *placa + "\\Propriedades"), palavra, padrao_de(PLACA_PADRAO, palavra)->valor);
  // The list can be overridden for each adapter and keyword. Without an entry the table's list is
  // used.
  const std::string validos = ler_texto(m, chave("Placas\\" + *placa + "\\Validos"), palavra, padrao_de(VALIDOS_PADRAO, palavra)->valor);
  // One line with the current value, a bar and the valid ones: *EEE with nothing stored prints
  // "1|0,1".
  s.escrever_texto(atual + "|" + validos + "\r\n");
  return 0;
}

// What Get-NetAdapter -Physical leaves out: anything but a cable or Wi-Fi card, and the virtual cards
// that present themselves as cable.
bool fisica(const AdaptadorSimulado& a) {
  // These are the standard interface type numbers for Ethernet (6) and IEEE 802.11 (71).
  if (a.tipo != 6 && a.tipo != 71) return false;
  // Lowered once so that "Hyper-V" or "VPN" matches in any spelling. Words added to the list below
  // must therefore be in lower case.
  const std::string d = base::minusculas_ascii(a.descricao);
  for (std::string_view v : {"virtual", "vpn", "tunnel", "wireguard", "tap-windows", "hyper-v"})
    if (d.find(v) != std::string::npos) return false;
  return true;
}

// The adapter that carries the route, unless there is none or it is not physical.
std::uint32_t placa_da_rota(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& s) {
  const std::string nome = m.consultar([](const EstadoDaMaquina& e) -> std::string {
    // No route and a route over an adapter that is not physical both give an empty name.
    if (!e.rede.rota) return "";
    for (const auto& a : e.rede.adaptadores)
      if (a.indice_ipv4 == *e.rede.rota && fisica(a)) return a.nome_amigavel;
    return "";
  });
  // Nothing is printed for an empty name and the exit code is still 0, so a caller has to tell
  // this case by the empty output.
  if (!nome.empty()) s.escrever_texto(nome + "\r\n");
  return 0;
}

std::uint32_t adaptador(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& s) {
  const std::string placa = texto_de_aspas_simples(c.parametro("placa"));
  const std::string verbo = c.parametro("verbo");
  const std::string recurso = c.parametro("recurso");
  // The two words are joined into the cmdlet's name, "Disable" and "Lso" making
  // Disable-NetAdapterLso, so only the four known pairs get past this point.
  if ((verbo != "Enable" && verbo != "Disable") || (recurso != "Lso" && recurso != "ChecksumOffload"))
    return recusar(s, "cmdlet de adaptador desconhecido: " + verbo + "-NetAdapter" + recurso);
  const auto todas = placas(m);
  // Searches by name alone; placa_com_propriedade does not fit, since a feature is not a keyword
  // in PLACA_PADRAO.
  const auto it = std::find_if(todas.begin(), todas.end(), [&](const std::string& x) { return base::iguais_sem_caixa(x, placa); });
  if (it == todas.end()) return nenhuma_placa(s);
  if (!substituto_elevado(m)) return sem_acesso(s, verbo + "-NetAdapter" + recurso);
  // An adapter whose driver does not take the change: HKLM\SIMULADO\Placas\<name>\Recusa holds a value
  // named after the feature.
  if (m.consultar([&](const EstadoDaMaquina& e) {
        // Shares the Recusa key with propriedade, but here the mere presence of the value refuses
        // the change and its text is not shown.
        return ler_valor(e.registro, Raiz::HKLM, chave("Placas\\" + *it + "\\Recusa"), recurso) != nullptr;
      }))
    return erro_do_cmdlet(s, fmt::format("{}-NetAdapter{} : The request is not supported.", verbo, recurso));
  // Enabled is the default of both features, so "Enable" removes the stored value and only
  // "Disabled" is kept.
  return gravar_texto(m, chave("Placas\\" + *it + "\\Recursos"), recurso, verbo == "Enable" ? "Enabled" : "Disabled",
                      "Enabled")
             ? 0
             : 1;
}

}  // namespace

// Multiplies together the effects of the adapter properties now in force. Each value under an
// adapter's Efeito key is named after a property and reads "<value>|<espalho>|<ida_e_volta>". With
// *InterruptModeration = "0|0.5|0.9", the factors 0.5 and 0.9 apply while that property is 0 and
// not at its default of 1. It takes the state itself, so it cannot use ler_texto, which needs the
// Maquina.
FatoresDasPlacas fatores_das_placas(const EstadoDaMaquina& e) {
  FatoresDasPlacas f;
  for (const auto& i : e.interfaces) {
    const ChaveGuardada* efeitos = achar_chave(e.registro, Raiz::HKLM, chave("Placas\\" + i.nome + "\\Efeito"));
    if (!efeitos) continue;
    for (const auto& [palavra, v] : efeitos->valores) {
      const auto texto = texto_do_valor(v);
      const PadraoDeRede* p = padrao_de(PLACA_PADRAO, palavra);
      const auto b1 = texto ? texto->find('|') : std::string::npos;
      // When the first bar is missing, b2 takes over its npos. Searching anyway would dereference
      // an empty texto, or start again at 0, because npos + 1 wraps round.
      const auto b2 = b1 == std::string::npos ? b1 : texto->find('|', b1 + 1);
      // Skips an unknown keyword and a text with fewer than two bars, so below this line p and
      // texto can be used freely.
      if (!p || b2 == std::string::npos) continue;
      const ValorDoRegistro* atual = ler_valor(e.registro, Raiz::HKLM, chave("Placas\\" + i.nome + "\\Propriedades"), palavra);
      // gravar_texto does not store defaults, so a missing value has to be read as the table's
      // one. This also lets an effect be tied to a default setting.
      const std::string agora = atual ? texto_do_valor(*atual).value_or(std::string(p->valor)) : std::string(p->valor);
      if (agora != texto->substr(0, b1)) continue;
      // In "0|0.5|0.9" the bars are at 1 and 5, so this takes 3 characters from position 2, "0.5".
      // Factors build up over properties and adapters: 0.5 and 0.8 make 0.4.
      f.espalho *= std::strtod(texto->substr(b1 + 1, b2 - b1 - 1).c_str(), nullptr);
      f.ida_e_volta *= std::strtod(texto->substr(b2 + 1).c_str(), nullptr);
    }
  }
  return f;
}

// Ties each script's identifier and text to its handler. Handlers that take the common three
// parameters are passed directly; the others are wrapped in a lambda that drops the unused call or
// fixes a flag.
void registrar_substitutos_de_ajustes() {
  registrar_script(std::string(sc::ID_LIGAR_COMPRESSAO), std::string(sc::LIGAR_COMPRESSAO),
                   [](const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& s) { return compressao(true, m, s); });
  registrar_script(std::string(sc::ID_DESLIGAR_COMPRESSAO), std::string(sc::DESLIGAR_COMPRESSAO),
                   [](const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& s) { return compressao(false, m, s); });
  registrar_script(std::string(sc::ID_LER_COMPRESSAO), std::string(sc::LER_COMPRESSAO),
                   [](const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& s) { return ler_compressao(m, s); });
  registrar_script(std::string(sc::ID_ARMAZENAMENTO), std::string(sc::ARMAZENAMENTO), armazenamento);
  registrar_script(std::string(sc::ID_LER_ARMAZENAMENTO), std::string(sc::LER_ARMAZENAMENTO),
                   [](const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& s) { return ler_armazenamento(m, s); });
  registrar_script(std::string(sc::ID_TAREFA), std::string(sc::TAREFA), tarefa);
  registrar_script(std::string(sc::ID_LER_TAREFA), std::string(sc::LER_TAREFA), ler_tarefa);
  // The last argument selects the TCP table; the offload script below passes false to the same
  // function.
  registrar_script(std::string(sc::ID_TCP), std::string(sc::TCP),
                   [](const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& s) { return parametro_de_rede(c, m, s, true); });
  registrar_script(std::string(sc::ID_OFFLOAD), std::string(sc::OFFLOAD),
                   [](const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& s) { return parametro_de_rede(c, m, s, false); });
  registrar_script(std::string(sc::ID_PROPRIEDADE_DA_PLACA), std::string(sc::PROPRIEDADE_DA_PLACA), propriedade);
  registrar_script(std::string(rede::scripts::ID_LER_PROPRIEDADE_DA_PLACA),
                   std::string(rede::scripts::LER_PROPRIEDADE_DA_PLACA), ler_propriedade);
  registrar_script(std::string(rede::scripts::ID_PLACA_DA_ROTA), std::string(rede::scripts::PLACA_DA_ROTA), placa_da_rota);
  registrar_script(std::string(sc::ID_ADAPTADOR), std::string(sc::ADAPTADOR), adaptador);
}

}  // namespace quelmo::so::simulado
