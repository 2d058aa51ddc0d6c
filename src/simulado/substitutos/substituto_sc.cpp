// sc.exe on the simulated PC: qc, query, config start=, stop and start. The start type lives in the
// registry (Services\<name>\Start and DelayedAutostart), as on Windows; running state in the
// machine's service list. Texts as the real tool prints them in en-US and pt-BR.
#include <fmt/format.h>

#include "base/textos.hpp"
#include "simulado/maquina/contexto.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/substitutos/substituto_comum.hpp"

namespace quelmo::so::simulado {

// Imitates the Windows service tool over the simulated machine's state. The sc handler picks a
// function by the first argument, and that function reads the service's registry key through
// ler_config, where a missing key means the service does not exist. Configuration changes go to
// the registry and running state to the service list, both inside mudar, so later calls see them.
// Reading needs no elevation, while config, stop and start check it after confirming that the
// service exists. Failures go through erro_do_sc, which prints the message and hands back the code
// as the exit code.
bool substituto_elevado(Maquina& m) {
  return m.consultar([](const EstadoDaMaquina& e) { return e.elevado; });
}

namespace {

// Ends in a backslash, so the service name can be appended directly.
constexpr std::string_view SERVICOS = R"(SYSTEM\CurrentControlSet\Services\)";

std::string chave_do_servico(std::string_view nome) { return std::string(SERVICOS) + std::string(nome); }

// Prints, for example, "[SC] OpenService FAILED 5:", a blank line and "Access is denied.". chamada
// is the Windows function named in the message. A code without a text of its own gets the general
// one, and the number is still shown and returned.
std::uint32_t erro_do_sc(SaidaDoSubstituto& s, std::string_view chamada, std::uint32_t codigo) {
  const bool pt = em_portugues(s);
  std::string_view texto;
  if (codigo == 1060)
    texto = pt ? "O serviço especificado não existe como serviço instalado." : "The specified service does not exist as an installed service.";
  else if (codigo == 5)
    texto = pt ? "Acesso negado." : "Access is denied.";
  else if (codigo == 87)
    texto = pt ? "O parâmetro está incorreto." : "The parameter is incorrect.";
  else if (codigo == 1062)
    texto = pt ? "O serviço não foi iniciado." : "The service has not been started.";
  else if (codigo == 1056)
    texto = pt ? "Uma instância do serviço já está sendo executada." : "An instance of the service is already running.";
  else
    texto = pt ? "Falha." : "Failure.";
  escrever_linhas(s, fmt::format("[SC] {} {} {}:\n\n{}\n\n", chamada, pt ? "FALHA" : "FAILED", codigo, texto));
  return codigo;
}

// Codes as in the registry's Type value; they are printed in decimal, so 0x10 shows as 16 and 0x20
// as 32. An unknown code gives an empty name and the number stands alone.
std::string_view nome_do_tipo_de_servico(std::uint32_t t) {
  switch (t) {
    case 1: return "KERNEL_DRIVER";
    case 2: return "FILE_SYSTEM_DRIVER";
    case 0x10: return "WIN32_OWN_PROCESS";
    case 0x20: return "WIN32_SHARE_PROCESS";
    default: return "";
  }
}

// Codes as in the registry's Start value; config() writes the same numbers.
std::string_view nome_do_inicio(std::uint32_t s) {
  switch (s) {
    case 0: return "BOOT_START";
    case 1: return "SYSTEM_START";
    case 2: return "AUTO_START";
    case 3: return "DEMAND_START";
    case 4: return "DISABLED";
    default: return "";
  }
}

// The defaults describe a service with its own process, started on demand and with normal error
// control. ler_config falls back to the same numbers, so the two places must agree.
struct Config {
  std::uint32_t tipo = 0x10, inicio = 3, erro = 1;
  bool atrasado = false;
  std::string caminho, exibicao, conta;
};

// nullopt means only that the service's key is missing. A key with missing values still counts as
// a service and gets defaults, so callers can treat nullopt as error 1060.
std::optional<Config> ler_config(const EstadoDaMaquina& e, std::string_view nome) {
  const ChaveGuardada* k = achar_chave(e.registro, Raiz::HKLM, chave_do_servico(nome));
  if (!k) return std::nullopt;
  Config c;
  // A missing value and one that does not hold a dword both give nullopt, and so the default.
  auto dw = [&](std::string_view v) -> std::optional<std::uint32_t> {
    const ValorDoRegistro* x = achar_valor(*k, v);
    return x ? dword_do_valor(*x) : std::nullopt;
  };
  auto tx = [&](std::string_view v) {
    const ValorDoRegistro* x = achar_valor(*k, v);
    return x ? texto_do_valor(*x).value_or("") : std::string();
  };
  c.tipo = dw("Type").value_or(0x10);
  c.inicio = dw("Start").value_or(3);
  c.erro = dw("ErrorControl").value_or(1);
  // The flag counts only with automatic start. A value of 1 left behind when the service was set
  // to demand or disabled therefore has no effect.
  c.atrasado = c.inicio == 2 && dw("DelayedAutostart").value_or(0) == 1;
  c.caminho = tx("ImagePath");
  c.exibicao = tx("DisplayName");
  c.conta = tx("ObjectName");
  // Only service types get the default account; the driver types 1 and 2 are below 0x10 and keep
  // it empty.
  if (c.conta.empty() && c.tipo >= 0x10) c.conta = "LocalSystem";
  return c;
}

std::uint32_t qc(std::string_view nome, Maquina& m, SaidaDoSubstituto& s) {
  auto c = m.consultar([&](const EstadoDaMaquina& e) { return ler_config(e, nome); });
  if (!c) return erro_do_sc(s, "OpenService", 1060);
  // The code is padded to three characters and followed by a space: a delayed automatic start
  // reads "2   AUTO_START  (DELAYED)".
  const std::string inicio =
      fmt::format("{:<3} {}{}", c->inicio, nome_do_inicio(c->inicio), c->atrasado ? "  (DELAYED)" : "");
  const std::string tipo = fmt::format("{:<3} {}", c->tipo, nome_do_tipo_de_servico(c->tipo));
  const std::string erro = fmt::format("{:<3} {}", c->erro, c->erro == 0 ? "IGNORE" : c->erro == 1 ? "NORMAL" : "SEVERE");
  // Both texts take the same seven values in the same order, so a field added to one has to be
  // added to the other and to both argument lists.
  if (em_portugues(s)) {
    escrever_linhas(s, fmt::format("[SC] QueryServiceConfig ÊXITO\n\nNOME_DO_SERVIÇO: {}\n"
                                   "    TIPO                       : {}\n"
                                   "    TIPO_DE_INÍCIO             : {}\n"
                                   "    CONTROLE_DE_ERRO           : {}\n"
                                   "    NOME_DO_CAMINHO_BINÁRIO    : {}\n"
                                   "    GRUPO_DE_ORDEM_DE_CARREG.  :\n"
                                   "    MARCA                      : 0\n"
                                   "    NOME_PARA_EXIBIÇÃO         : {}\n"
                                   "    DEPENDÊNCIAS               :\n"
                                   "       NOME_DO_INÍCIO_DO_SERVIÇO  : {}\n\n",
                                   nome, tipo, inicio, erro, c->caminho, c->exibicao, c->conta));
  } else {
    escrever_linhas(s, fmt::format("[SC] QueryServiceConfig SUCCESS\n\nSERVICE_NAME: {}\n"
                                   "        TYPE               : {}\n"
                                   "        START_TYPE         : {}\n"
                                   "        ERROR_CONTROL      : {}\n"
                                   "        BINARY_PATH_NAME   : {}\n"
                                   "        LOAD_ORDER_GROUP   :\n"
                                   "        TAG                : 0\n"
                                   "        DISPLAY_NAME       : {}\n"
                                   "        DEPENDENCIES       :\n"
                                   "        SERVICE_START_NAME : {}\n\n",
                                   nome, tipo, inicio, erro, c->caminho, c->exibicao, c->conta));
  }
  return 0;
}

// Configuration and running state are read in a single consultar, so they describe the same
// moment. A service that is in the registry but not in the service list is reported as stopped.
std::uint32_t query(std::string_view nome, Maquina& m, SaidaDoSubstituto& s) {
  struct Q {
    std::optional<Config> c;
    bool rodando = false;
  };
  auto q = m.consultar([&](const EstadoDaMaquina& e) {
    Q r{ler_config(e, nome), false};
    for (const auto& sv : e.servicos)
      if (mesmo_nome(sv.nome, nome)) r.rodando = sv.em_execucao;
    return r;
  });
  // Names a longer call than qc does, so the two commands report a missing service differently.
  if (!q.c) return erro_do_sc(s, "EnumQueryServicesStatus:OpenService", 1060);
  const std::string tipo = fmt::format("{}  {}", q.c->tipo, nome_do_tipo_de_servico(q.c->tipo));
  const std::string estado = q.rodando ? "4  RUNNING" : "1  STOPPED";
  // Empty for a stopped service, and the line that would hold it is then left out instead of
  // printed blank.
  const std::string aceita = q.rodando ? "(STOPPABLE, NOT_PAUSABLE, ACCEPTS_SHUTDOWN)" : "";
  if (em_portugues(s)) {
    escrever_linhas(s, fmt::format("\nNOME_DO_SERVIÇO: {}\n    TIPO                       : {}\n"
                                   "    ESTADO                     : {}\n{}"
                                   "    CÓDIGO_DE_SAÍDA_DO_WIN32   : 0  (0x0)\n"
                                   "    CÓDIGO_DE_SAÍDA_DO_SERVIÇO : 0  (0x0)\n"
                                   "    PONTO_DE_VERIFICAÇÃO       : 0x0\n    AGUARDAR_DICA              : 0x0\n",
                                   nome, tipo, estado,
                                   aceita.empty() ? "" : "                                " + aceita + "\n"));
  } else {
    escrever_linhas(s, fmt::format("\nSERVICE_NAME: {}\n        TYPE               : {}\n"
                                   "        STATE              : {}\n{}"
                                   "        WIN32_EXIT_CODE    : 0  (0x0)\n"
                                   "        SERVICE_EXIT_CODE  : 0  (0x0)\n"
                                   "        CHECKPOINT         : 0x0\n        WAIT_HINT          : 0x0\n",
                                   nome, tipo, estado,
                                   aceita.empty() ? "" : "                                " + aceita + "\n"));
  }
  return 0;
}

// Checks run in a fixed order that decides which error is shown: the arguments, the start type
// (87), the service's existence (1060) and then elevation (5). An unknown type on a missing
// service therefore gives 87.
std::uint32_t config(const std::vector<std::string>& a, Maquina& m, SaidaDoSubstituto& s) {
  // sc config <name> start= <type>: "start=" and its value are two arguments.
  const std::string& nome = a[1];
  std::optional<std::string> tipo;
  // Walks the arguments in pairs after the name. If "start=" comes last with no value, the loop
  // never runs and the call is refused below; if it is repeated, the last value wins.
  for (std::size_t i = 2; i + 1 < a.size(); i += 2) {
    if (!base::iguais_sem_caixa_ascii(a[i], "start=")) return recusar(s, "sc config: só start= é modelado: " + a[i]);
    tipo = base::minusculas_ascii(a[i + 1]);
  }
  if (!tipo) return recusar(s, "sc config sem start=");
  if (*tipo != "auto" && *tipo != "delayed-auto" && *tipo != "demand" && *tipo != "disabled" && *tipo != "boot" &&
      *tipo != "system")
    return erro_do_sc(s, "ChangeServiceConfig", 87);
  if (!m.consultar([&](const EstadoDaMaquina& e) { return ler_config(e, nome).has_value(); }))
    return erro_do_sc(s, "OpenService", 1060);
  if (!substituto_elevado(m)) return erro_do_sc(s, "OpenService", 5);
  // "auto" and "delayed-auto" both give 2; only DelayedAutostart, written below, tells them apart.
  const std::uint32_t inicio = *tipo == "boot"     ? 0
                               : *tipo == "system" ? 1
                               : *tipo == "demand" ? 3
                               : *tipo == "disabled" ? 4
                                                     : 2;
  auto r = m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    ChaveGuardada* k = achar_chave(e.registro, Raiz::HKLM, chave_do_servico(nome));
    // The key is looked up again because the earlier check was a separate read of the state.
    if (!k) return std::unexpected(ERRO_ARQUIVO_NAO_ENCONTRADO);
    gravar_valor(*k, "Start", valor_dword(inicio));
    // The other start types leave DelayedAutostart untouched, which does no harm as ler_config
    // ignores it unless Start is 2.
    if (*tipo == "delayed-auto") {
      gravar_valor(*k, "DelayedAutostart", valor_dword(1));
    } else if (*tipo == "auto") {
      // Windows clears the flag; a service that never had it keeps not having it.
      if (const ValorDoRegistro* d = achar_valor(*k, "DelayedAutostart"); d && dword_do_valor(*d).value_or(0) != 0)
        gravar_valor(*k, "DelayedAutostart", valor_dword(0));
    }
    return {};
  });
  if (!r) return erro_do_sc(s, "ChangeServiceConfig", r.error());
  escrever_linhas(s, em_portugues(s) ? "[SC] ChangeServiceConfig ÊXITO\n" : "[SC] ChangeServiceConfig SUCCESS\n");
  return 0;
}

// iniciar is both the command and the wanted state: true starts, false stops. On success it prints
// the service's new state through query and returns that exit code.
std::uint32_t parar_ou_iniciar(std::string_view nome, bool iniciar, Maquina& m, SaidaDoSubstituto& s) {
  auto c = m.consultar([&](const EstadoDaMaquina& e) { return ler_config(e, nome); });
  if (!c) return erro_do_sc(s, "OpenService", 1060);
  if (!substituto_elevado(m)) return erro_do_sc(s, "OpenService", 5);
  // Carries the service error out of the lambda, whose own error value only tells mudar that the
  // change failed. It stays 0 when the failure comes from mudar itself, and r.error() is then
  // reported.
  std::uint32_t codigo = 0;
  auto r = m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    for (auto& sv : e.servicos) {
      if (!mesmo_nome(sv.nome, nome)) continue;
      // Already in the wanted state: starting a running service gives 1056 and stopping a stopped
      // one gives 1062.
      if (sv.em_execucao == iniciar) {
        codigo = iniciar ? 1056 : 1062;
        return std::unexpected(ERRO_PARAMETRO_INVALIDO);
      }
      sv.em_execucao = iniciar;
      return {};
    }
    // Reached only when the service is not in the list, which means it is stopped, so a stop fails
    // with 1062 as for a listed one.
    if (!iniciar) {
      codigo = 1062;
      return std::unexpected(ERRO_PARAMETRO_INVALIDO);
    }
    if (c->inicio == 4) {
      codigo = 1058;
      return std::unexpected(ERRO_PARAMETRO_INVALIDO);
    }
    // The first start of an unlisted service adds it as running; from then on the loop above finds
    // it.
    e.servicos.push_back({std::string(nome), true, 0});
    return {};
  });
  if (!r) return erro_do_sc(s, iniciar ? "StartService" : "ControlService", codigo ? codigo : r.error());
  return query(nome, m, s);
}

std::uint32_t sc(const PedidoDeProcesso& p, Maquina& m, SaidaDoSubstituto& s) {
  const auto& a = p.argumentos;
  // Guarantees that a[0] and a[1] exist, which the functions called below rely on without checking
  // again.
  if (a.size() < 2) return recusar(s, "sc sem comando e serviço");
  // Lower-cased so that "QC" and "qc" are the same command; the refusal at the end shows the
  // argument as it was typed.
  const std::string comando = base::minusculas_ascii(a[0]);
  if (comando == "qc") return qc(a[1], m, s);
  if (comando == "query") return query(a[1], m, s);
  if (comando == "config") return config(a, m, s);
  if (comando == "stop") return parar_ou_iniciar(a[1], false, m, s);
  if (comando == "start") return parar_ou_iniciar(a[1], true, m, s);
  return recusar(s, "sc: comando não modelado: " + a[0]);
}

}  // namespace

void registrar_substituto_sc() { registrar_ferramenta("sc.exe", sc); }

}  // namespace quelmo::so::simulado
