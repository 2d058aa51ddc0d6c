// quelmo-pc: the operator's handle on a simulated PC (make, show, start and end processes and games,
// elevation, the clock's speed, fault rules, reboot). Works on the machine folder while the program
// runs on it.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <stdexcept>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/textos.hpp"
#include "simulado/maquina/disco_simulado.hpp"
#include "simulado/hardware/drivers_simulados.hpp"
#include "simulado/telas/estado_janelas.hpp"
#include "simulado/jogos/estado_jogos.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/processos/hospedeiro.hpp"
#include "simulado/rede/https_simulado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/quadros/modelo_de_quadros.hpp"
#include "simulado/substitutos/planos_de_energia.hpp"
#include "simulado/rede/estado_rede.hpp"
#include "simulado/maquina/registro_de_eventos.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/substitutos/substituto_relatorio.hpp"
#include "simulado/telas/telas_simulado.hpp"
#include "simulado/maquina/versao_simulada.hpp"
#include "simulado/quadros/cena.hpp"

namespace simulado = quelmo::so::simulado;
using simulado::EstadoDaMaquina;

namespace {

// Writes the problem, if any, and the listing to stderr; the exit code of a wrong call.
int uso(std::string_view problema = {});

int erro(const std::string& texto) {
  std::fprintf(stderr, "quelmo-pc: %s\n", texto.c_str());
  return 1;
}

int erro_ao_gravar(quelmo::so::CodigoDoSo codigo) {
  return erro(fmt::format("não foi possível gravar a máquina (código {})", codigo));
}

std::optional<std::uint64_t> numero(std::string_view s) {
  if (s.empty() || s.size() > 19) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

// Options "--nome valor" taken out of the arguments; the rest stay in order.
struct Argumentos {
  std::vector<std::string> posicionais;
  std::vector<std::pair<std::string, std::string>> opcoes;
  std::string problema;

  std::optional<std::string> opcao(std::string_view nome) const {
    for (const auto& [n, v] : opcoes)
      if (n == nome) return v;
    return std::nullopt;
  }
};

Argumentos separar(int argc, char** argv, std::initializer_list<std::string_view> conhecidas) {
  Argumentos a;
  for (int i = 2; i < argc; ++i) {
    std::string_view s = argv[i];
    if (s.starts_with("--")) {
      std::string nome(s.substr(2));
      if (std::find(conhecidas.begin(), conhecidas.end(), nome) == conhecidas.end()) {
        a.problema = fmt::format("opção desconhecida: {}", s);
        return a;
      }
      if (i + 1 >= argc) {
        a.problema = fmt::format("falta o valor de {}", s);
        return a;
      }
      a.opcoes.emplace_back(nome, argv[++i]);
    } else {
      a.posicionais.emplace_back(s);
    }
  }
  return a;
}

std::shared_ptr<simulado::Maquina> abrir(const std::string& pasta, std::string& problema) {
  auto m = simulado::abrir_maquina(pasta);
  if (!m) {
    problema = m.error();
    return nullptr;
  }
  return *m;
}

std::string gib(std::uint64_t bytes) {
  std::string s = fmt::format("{:.1f} GiB", static_cast<double>(bytes) / (1024.0 * 1024 * 1024));
  for (auto& c : s)
    if (c == '.') c = ',';
  return s;
}

std::string duracao(std::int64_t ns) {
  const std::int64_t s = std::max<std::int64_t>(0, ns / 1'000'000'000);
  if (s < 3600) return fmt::format("{} min {:02} s", s / 60, s % 60);
  return fmt::format("{} h {:02} min", s / 3600, (s / 60) % 60);
}

std::string efeito(const simulado::EfeitoDeFalha& e) {
  switch (e.tipo) {
    case simulado::EfeitoDeFalha::Tipo::Travar: return "travar";
    case simulado::EfeitoDeFalha::Tipo::AceitoSemGuardar: return "aceito-sem-guardar";
    case simulado::EfeitoDeFalha::Tipo::Lancar: return "lancar";
    case simulado::EfeitoDeFalha::Tipo::Saida: return fmt::format("saída \"{}\", código de saída {}", e.saida, e.codigo_de_saida);
    case simulado::EfeitoDeFalha::Tipo::Segurar: return fmt::format("segura enquanto existir {}", e.saida);
    case simulado::EfeitoDeFalha::Tipo::Codigo: break;
  }
  return fmt::format("código {}", e.codigo);
}

// EXECUTION_SPEED of the throttling state: Windows decides, held on (EcoQoS) or held off.
std::string ecoqos(const quelmo::so::EstadoEcoQos& q) {
  if (!(q.controle & 1u)) return "windows";
  return (q.estado & 1u) ? "ligado" : "desligado";
}

// A priority class by its name or its Windows number.
std::optional<std::uint32_t> classe_de_prioridade(std::string_view s) {
  constexpr std::pair<std::string_view, std::uint32_t> NOMES[] = {
      {"ociosa", quelmo::so::PRIORIDADE_OCIOSA},         {"abaixo-do-normal", quelmo::so::PRIORIDADE_ABAIXO_DO_NORMAL},
      {"normal", quelmo::so::PRIORIDADE_NORMAL},         {"acima-do-normal", quelmo::so::PRIORIDADE_ACIMA_DO_NORMAL},
      {"alta", quelmo::so::PRIORIDADE_ALTA},             {"tempo-real", quelmo::so::PRIORIDADE_TEMPO_REAL}};
  for (const auto& [n, c] : NOMES)
    if (n == s) return c;
  auto n = numero(s);
  if (!n) return std::nullopt;
  for (const auto& [_, c] : NOMES)
    if (c == *n) return c;
  return std::nullopt;
}

// A finite decimal number of zero or more.
std::optional<double> quantia(std::string_view s) {
  if (s.empty()) return std::nullopt;
  const std::string t(s);
  char* fim = nullptr;
  const double v = std::strtod(t.c_str(), &fim);
  if (fim != t.c_str() + t.size() || !std::isfinite(v) || !(v >= 0)) return std::nullopt;
  return v;
}

std::optional<double> fator(std::string_view s) {
  auto v = quantia(s);
  if (!v || !(*v > 0)) return std::nullopt;
  return v;
}

// A factor puts the machine on the wall clock at that pace; "virtual", on the clock that waits for
// the program, at the factor it had; "virtual:<teto>", on that clock, no faster than ×teto while the
// program waits.
struct RelogioPedido {
  std::optional<double> fator;
  double teto = 0;
};

std::optional<RelogioPedido> relogio_pedido(std::string_view s) {
  if (s == "virtual") return RelogioPedido{};
  if (s.starts_with("virtual:")) {
    if (const auto t = fator(s.substr(8))) return RelogioPedido{std::nullopt, *t};
    return std::nullopt;
  }
  if (const auto f = fator(s)) return RelogioPedido{f};
  return std::nullopt;
}

quelmo::so::ResultadoDoSo<void> gravar_relogio(simulado::Maquina& m, const RelogioPedido& r) {
  return m.mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    if (r.fator) e.fator_do_relogio = *r.fator;
    e.tempo = r.fator ? simulado::TempoDaMaquina::parede : simulado::TempoDaMaquina::virtual_;
    e.teto_do_virtual = r.teto;
    return {};
  });
}

std::string relogio_mostrado(const EstadoDaMaquina& e) {
  if (e.tempo == simulado::TempoDaMaquina::virtual_ && e.teto_do_virtual > 0)
    return fmt::format("virtual (espera o programa, até ×{})", e.teto_do_virtual);
  if (e.tempo == simulado::TempoDaMaquina::virtual_) return "virtual (espera o programa)";
  return fmt::format("×{}", e.fator_do_relogio);
}

// The primary display's desktop rectangle: where a full-screen game covers it all.
quelmo::so::Retangulo tela_principal(simulado::Maquina& m) {
  const simulado::HardwareSimulado h = simulado::ler_hardware(m);
  for (const auto& t : h.telas)
    if ((t.estado & quelmo::so::TELA_PRINCIPAL) && t.atual)
      return {t.atual->x, t.atual->y, t.atual->x + static_cast<std::int32_t>(t.atual->largura),
              t.atual->y + static_cast<std::int32_t>(t.atual->altura)};
  return {0, 0, 1920, 1080};
}

std::string carga_do_driver(std::uint32_t carga) {
  return carga == 0 ? "carrega" : carga == 1 ? "sem biblioteca" : "não responde";
}

template <class Mapa>
std::string valores_hex(const Mapa& mapa) {
  std::string t;
  for (const auto& [id, v] : mapa) t += fmt::format("{}0x{:08X}={}", t.empty() ? "" : " ", id, v);
  return "{" + t + "}";
}

// Each vendor library's stored state, as the driver keeps it.
std::string drivers_de_video(simulado::Maquina& m) {
  std::string t;
  const auto n = simulado::ler_nvidia_simulada(m);
  t += fmt::format("Driver NVIDIA: {}{}; perfil global {}\n", carga_do_driver(n.carga),
                   n.perfis_por_jogo ? "" : ", sem perfil por jogo", valores_hex(n.base.ajustes));
  for (const auto& p : n.perfis)
    t += fmt::format("  perfil \"{}\" [{}] {}\n", p.nome, fmt::join(p.aplicacoes, ", "), valores_hex(p.ajustes));
  for (std::size_t k = 0; k < n.saidas.size(); ++k) {
    const auto& s = n.saidas[k];
    t += fmt::format("  vibração da saída {}: {} (de {} a {}, padrão {})\n", k, s.atual, s.minimo, s.maximo, s.padrao);
  }
  const auto a = simulado::ler_amd_simulada(m);
  std::vector<std::string> tipos;
  for (std::uint32_t g : a.gpus)
    tipos.push_back(g == quelmo::so::GPUTYPE_DISCRETE ? "dedicada" : g == quelmo::so::GPUTYPE_INTEGRATED ? "integrada" : "indefinida");
  const auto sensor = [](const std::optional<double>& v) { return v ? fmt::format("{}", *v) : std::string("falha"); };
  t += fmt::format("Driver AMD: {}; versão {}; placas [{}]\n", carga_do_driver(a.carga),
                   a.versao ? fmt::format("0x{:016X}", *a.versao) : std::string("sem consulta"), fmt::join(tipos, ", "));
  if (a.desempenho)
    t += fmt::format("  sensores: uso {} %, {} °C (ponto quente {}), {} MHz, {} W, {} MB de VRAM\n", sensor(a.sensores.uso),
                     sensor(a.sensores.temperatura), sensor(a.sensores.ponto_quente), sensor(a.sensores.clock),
                     sensor(a.sensores.potencia), sensor(a.sensores.vram));
  else
    t += "  sensores: sem monitoração de desempenho\n";
  for (const auto& [k, r] : a.recursos)
    t += fmt::format("  recurso {}: {}{}, número {}\n", k, r.presente ? "" : "ausente, ", r.ligado ? "ligado" : "desligado",
                     r.numero);
  for (std::size_t k = 0; k < a.telas.size(); ++k) {
    const auto& tela = a.telas[k];
    std::string cores;
    for (const auto& [c, f] : tela.faixas)
      cores += fmt::format("{}{} {}{} (de {} a {}, passo {})", cores.empty() ? "" : "; ", simulado::nome_da_cor_amd(c),
                           f.atual, f.suportado ? "" : " sem suporte", f.minimo, f.maximo, f.passo);
    t += fmt::format("  tela {} \"{}\": {}\n", k, tela.nome, tela.cor ? cores : std::string("sem cor própria"));
  }
  const auto i = simulado::ler_intel_simulada(m);
  t += fmt::format("Driver Intel: {}{}; recursos {}\n", carga_do_driver(i.carga),
                   i.carga == 0 ? fmt::format("; adaptadores [{}]", fmt::join(i.adaptadores, ", ")) : std::string(),
                   valores_hex(i.recursos));
  const auto identidade = simulado::rampa_identidade();
  for (const auto& [dispositivo, r] : simulado::rampas_simuladas(m))
    t += r == identidade ? fmt::format("Rampa de gama {}: identidade\n", dispositivo)
                         : fmt::format("Rampa de gama {}: vermelho {} {} {}, verde {} {} {}, azul {} {} {} (palavras 0, 128, 255)\n",
                                       dispositivo, r[0], r[128], r[255], r[256], r[384], r[511], r[512], r[640], r[767]);
  return t;
}

int mostrar_estado(simulado::Maquina& m) {
  const EstadoDaMaquina e = m.copia();
  const auto agora = m.agora_utc_ns();
  std::string t;
  t += fmt::format("Máquina simulada: {}\n", m.pasta());
  t += fmt::format("Modelo: {}\n", e.modelo.empty() ? "-" : e.modelo);
  t += fmt::format("Computador: {} (usuário {})\n", e.nome_do_computador, e.usuario);
  t += fmt::format("Windows: {} {}, build {}.{}, {}\n", e.nome_do_produto, e.versao_exibida, e.windows.build,
                   e.windows.revisao, e.windows.idioma);
  t += fmt::format("Administrador: {}\n", e.elevado ? "sim" : "não");
  t += fmt::format("Processador: {} ({} núcleos, {} lógicos{})\n", e.processador.marca, e.processador.fisicos,
                   e.processador.logicos, e.processador.hibrido ? ", híbrido" : "");
  t += fmt::format("Memória: {} ({} disponíveis)\n", gib(e.memoria_total_bytes), gib(e.memoria_disponivel_bytes));
  if (e.energia.tem_bateria)
    t += fmt::format("Energia: {}, bateria {}%\n", e.energia.na_tomada ? "na tomada" : "na bateria",
                     e.energia.bateria_pct ? *e.energia.bateria_pct : 0);
  else
    t += "Energia: na tomada\n";
  for (const auto& v : e.volumes)
    t += fmt::format("Volume {} \"{}\" {}: {} ({} livres)\n", v.raiz, v.rotulo, v.sistema_de_arquivos,
                     gib(v.total_bytes), gib(v.livre_bytes));
  t += fmt::format("Relógio: {}, ligado há {}, inicializações: {}\n", relogio_mostrado(e),
                   duracao(agora - e.inicializado_utc_ns), e.inicializacoes);
  // The key's own name, so a check can look for it as it looks for it in the saved state.
  if (const auto& r = e.firmware.reinicio_agendado)
    t += fmt::format("Firmware: reinicio_agendado para a configuração da placa, {} s depois do pedido (há {})\n",
                     r->atraso_s, duracao(agora - r->pedido_utc_ns));
  t += fmt::format("Processos ({}):\n", e.processos.size());
  const std::uint64_t mascara_do_sistema =
      e.processador.logicos >= 64 ? ~0ull : (1ull << std::max<std::uint32_t>(e.processador.logicos, 1)) - 1;
  for (const auto& p : e.processos)
    t += fmt::format("  {:>6}  {:<16} {:<16} início {:>10}  prioridade {:>5}  ecoqos {:<9} máscaras {}/{}  classe 0x{:x}"
                     "  afinidade {}/{}  cpu {}%  {}\n",
                     p.pid, p.nome, p.usuario, std::max<std::int64_t>(0, p.inicio_utc_ns / 1'000'000'000), p.prioridade,
                     ecoqos(p.ecoqos), p.ecoqos.controle, p.ecoqos.estado, p.prioridade,
                     p.afinidade ? p.afinidade : mascara_do_sistema, mascara_do_sistema, p.cpu_pct, p.caminho);
  t += fmt::format("Políticas de QoS ({}):\n", e.rede.politicas_qos.size());
  for (const auto& q : e.rede.politicas_qos)
    t += fmt::format("  {}  app {}  {}\n", q.nome, q.app.empty() ? "-" : q.app,
                     q.dscp ? fmt::format("DSCP {}", *q.dscp) : fmt::format("{} bit/s", q.limite_bps));
  for (const auto& x : e.rede.trafego)
    t += fmt::format("Tráfego {}: envia {} Mb/s, recebe {} Mb/s\n", x.pid ? "pid " + std::to_string(x.pid) : x.programa,
                     x.envio_mbps, x.recebe_mbps);
  for (const auto& x : e.rede.portas) t += fmt::format("Porta TCP {}:{}: {} ({} ms)\n", x.destino, x.porta, x.estado, x.ms);
  for (const auto& s : e.latencia.sessoes_abertas) t += fmt::format("Sessão de rastreamento aberta: {}\n", s);
  if (e.rede.wifi)
    t += fmt::format("Varredura de fundo do Wi-Fi: {}; clientes WLAN abertos: {}\n",
                     simulado::varredura_de_fundo_ligada(e.rede) ? "ligada" : "desligada",
                     std::count_if(e.rede.clientes_wlan.begin(), e.rede.clientes_wlan.end(), [](const auto& c) {
                       return simulado::processo_do_host_vivo(c.pid_hospedeiro, c.inicio_hospedeiro);
                     }));
  t += fmt::format("Serviços ({}):\n", e.servicos.size());
  for (const auto& s : e.servicos) {
    const auto* v = simulado::ler_valor(e.registro, quelmo::so::Raiz::HKLM,
                                        R"(SYSTEM\CurrentControlSet\Services\)" + s.nome, "Start");
    const auto inicio = v ? simulado::dword_do_valor(*v) : std::nullopt;
    t += fmt::format("  {:<20} início {}  {}\n", s.nome, inicio ? std::to_string(*inicio) : "-",
                     s.em_execucao ? "em execução" : "parado");
  }
  std::string ativo;
  const auto esquemas = simulado::esquemas_de_energia(e, ativo);
  t += fmt::format("Planos de energia ({}):\n", esquemas.size());
  for (const auto& [guid, nome] : esquemas) t += fmt::format("  {} {}{}\n", guid, nome, guid == ativo ? "  (ativo)" : "");
  t += fmt::format("Trocas de plano ({}):\n", e.quadros.ativacoes_de_plano.size());
  for (const auto& a : e.quadros.ativacoes_de_plano)
    t += fmt::format("  {} /setactive {}{}\n", duracao(a.utc_ns - e.inicializado_utc_ns), a.guid,
                     a.mantida ? "" : "  (aceita, não mantida)");
  t += fmt::format("Falhas ({}):\n", e.falhas.size());
  for (const auto& f : e.falhas)
    t += fmt::format("  {} {} → {} ({})\n", f.operacao, f.alvo, efeito(f.efeito),
                     f.vezes ? fmt::format("restam {}", f.vezes) : std::string("sempre"));
  t += fmt::format("Caixas de mensagem mostradas: {}\n", e.caixas.size());
  t += drivers_de_video(m);
  std::fputs(t.c_str(), stdout);
  return 0;
}

// One function per verb; each gets the whole command line (argv[1] is the verb).
namespace verbos {

int criar(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {"modelo", "relogio"});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 1) return uso("criar leva uma pasta");
  std::optional<RelogioPedido> pedido;
  if (const auto texto = a.opcao("relogio")) {
    pedido = relogio_pedido(*texto);
    if (!pedido) return uso(fmt::format("relógio inválido: {} (um fator maior que zero, ou virtual)", *texto));
  }
  auto m = simulado::criar_maquina(a.posicionais[0], a.opcao("modelo").value_or("desktop-gamer"));
  if (!m) return erro(m.error());
  if (pedido)
    if (auto r = gravar_relogio(**m, *pedido); !r)
      return erro_ao_gravar(r.error());
  std::printf("máquina criada em %s\n", a.posicionais[0].c_str());
  return 0;
}

int mostrar(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 1) return uso("mostrar leva uma pasta");
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  return mostrar_estado(*m);
}

int abrir_processo(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {"caminho", "cpu", "prioridade", "usuario", "sessao", "memoria", "pai", "fechar"});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 2) return uso("abrir-processo leva uma pasta e um nome de executável");
  const std::string nome = a.posicionais[1];
  if (nome.find('\\') != std::string::npos || nome.find('/') != std::string::npos)
    return uso("o nome do executável não leva pasta (use --caminho)");
  double cpu = 0;
  if (auto c = a.opcao("cpu")) {
    const auto f = quantia(*c);
    if (!f || *f > 100) return uso(fmt::format("--cpu inválido: {} (de 0 a 100, por cento da máquina)", *c));
    cpu = *f;
  }
  std::uint32_t prioridade = quelmo::so::PRIORIDADE_NORMAL;
  if (auto c = a.opcao("prioridade")) {
    const auto k = classe_de_prioridade(*c);
    if (!k) return uso(fmt::format("--prioridade inválida: {}", *c));
    prioridade = *k;
  }
  std::uint32_t sessao = 1;
  if (auto c = a.opcao("sessao")) {
    const auto n = numero(*c);
    if (!n || *n > 0xFFFF) return uso(fmt::format("--sessao inválida: {}", *c));
    sessao = static_cast<std::uint32_t>(*n);
  }
  std::uint64_t memoria_mib = 96;
  if (auto c = a.opcao("memoria")) {
    const auto n = numero(*c);
    if (!n || *n > (1ull << 24)) return uso(fmt::format("--memoria inválida: {} (MiB)", *c));
    memoria_mib = *n;
  }
  std::optional<std::uint32_t> pai;
  if (auto c = a.opcao("pai")) {
    const auto n = numero(*c);
    if (!n || *n > 0xFFFFFFFFull) return uso(fmt::format("--pai inválido: {}", *c));
    pai = static_cast<std::uint32_t>(*n);
  }
  const auto fechar = a.opcao("fechar").value_or("aceita");
  if (fechar != "aceita" && fechar != "ignora") return uso(fmt::format("--fechar inválido: {} (aceita ou ignora)", fechar));
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  const auto agora = m->agora_utc_ns();
  std::uint32_t pid = 0;
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    simulado::ProcessoSimulado p;
    p.pid = pid = simulado::novo_id(e);
    p.nome = nome;
    p.caminho = a.opcao("caminho").value_or("");
    p.usuario = a.opcao("usuario").value_or(e.usuario);
    p.cpu_pct = cpu;
    p.prioridade = prioridade;
    p.sessao = sessao;
    p.inicio_utc_ns = agora;
    for (const auto& q : e.processos)
      if (simulado::mesmo_nome(q.nome, "explorer.exe")) p.pai = q.pid;
    if (pai) p.pai = *pai;
    p.ignora_fechar = fechar == "ignora";
    p.threads.resize(4);
    for (auto& t : p.threads) t.tid = simulado::novo_id(e);
    p.memoria_bytes = memoria_mib << 20;
    e.processos.push_back(std::move(p));
    return {};
  });
  if (!r) return erro_ao_gravar(r.error());
  std::printf("%u\n", pid);
  return 0;
}

int abrir_jogo(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {"caminho", "janela", "cena"});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 2) return uso("abrir-jogo leva uma pasta e um nome de executável");
  const std::string nome = a.posicionais[1];
  if (nome.find('\\') != std::string::npos || nome.find('/') != std::string::npos)
    return uso("o nome do executável não leva pasta (use --caminho)");
  const std::string cena = a.opcao("cena").value_or("");
  if (!cena.empty() && !simulado::cena_pelo_nome(cena)) return uso(fmt::format("cena desconhecida: {}", cena));
  std::optional<std::pair<std::uint64_t, std::uint64_t>> janela;
  if (const auto j = a.opcao("janela")) {
    const auto x = j->find('x');
    const auto l = x == std::string::npos ? std::nullopt : numero(std::string_view(*j).substr(0, x));
    const auto h = x == std::string::npos ? std::nullopt : numero(std::string_view(*j).substr(x + 1));
    if (!l || !h || *l < 64 || *h < 64 || *l > 16384 || *h > 16384)
      return uso(fmt::format("--janela leva <largura>x<altura> de 64 a 16384: {}", *j));
    janela = std::pair{*l, *h};
  }
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  quelmo::so::Retangulo tela = tela_principal(*m);
  if (janela) {
    tela.direita = tela.esquerda + static_cast<std::int32_t>(janela->first);
    tela.baixo = tela.topo + static_cast<std::int32_t>(janela->second);
  }
  const auto agora = m->agora_utc_ns();
  std::uint32_t pid = 0;
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    const std::string caminho = a.opcao("caminho").value_or(simulado::caminho_do_jogo_instalado(e, nome).value_or(""));
    // A game the machine has no model for still draws frames, with the plain model's costs.
    const bool tem_modelo = std::any_of(e.quadros.jogos.begin(), e.quadros.jogos.end(),
                                        [&](const simulado::ModeloDeQuadros& q) { return simulado::mesmo_nome(q.processo, nome); });
    if (!tem_modelo) {
      simulado::ModeloDeQuadros q;
      q.processo = nome;
      e.quadros.jogos.push_back(std::move(q));
    }
    if (!cena.empty())
      for (auto& q : e.quadros.jogos)
        if (simulado::mesmo_nome(q.processo, nome)) q.cena = cena;
    pid = simulado::abrir_programa_com_janela(e, nome, caminho, agora, 0, tela, true);
    return {};
  });
  if (!r) return erro_ao_gravar(r.error());
  std::printf("%u\n", pid);
  return 0;
}

int fechar_processo(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 2) return uso("fechar-processo leva uma pasta e um pid ou nome");
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  const std::string alvo = a.posicionais[1];
  const auto pid = numero(alvo);
  std::size_t fechados = 0;
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    // As Windows ends them: their windows go too, and the foreground with them.
    std::vector<std::uint32_t> pids;
    for (const auto& p : e.processos)
      if (pid ? p.pid == *pid : simulado::mesmo_nome(p.nome, alvo)) pids.push_back(p.pid);
    for (auto p : pids) simulado::fechar_processo(e, p);
    fechados = pids.size();
    if (fechados == 0) return std::unexpected(quelmo::so::ERRO_PROCESSO_INEXISTENTE);
    return {};
  });
  if (!r && r.error() == quelmo::so::ERRO_PROCESSO_INEXISTENTE) return erro(fmt::format("processo não encontrado: {}", alvo));
  if (!r) return erro_ao_gravar(r.error());
  std::printf("%zu processo(s) fechado(s)\n", fechados);
  return 0;
}

// The first window of the first process the target names (a pid, or else a process name) that has one;
// 0 when none has.
std::uint64_t primeira_janela_do_alvo(const EstadoDaMaquina& e, const std::string& alvo) {
  const auto pid = numero(alvo);
  for (const auto& p : e.processos)
    if ((pid ? p.pid == *pid : simulado::mesmo_nome(p.nome, alvo)) && !p.janelas.empty()) return p.janelas.front().hwnd;
  return 0;
}

int primeiro_plano(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 2) return uso("primeiro-plano leva uma pasta e um pid ou nome");
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  const std::string alvo = a.posicionais[1];
  std::uint64_t janela = 0;
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    janela = primeira_janela_do_alvo(e, alvo);
    if (janela) e.janelas.primeiro_plano = janela;
    return {};
  });
  if (!r) return erro_ao_gravar(r.error());
  if (!janela) return erro("nenhuma janela desse processo: " + alvo);
  std::printf("na frente: %llu\n", static_cast<unsigned long long>(janela));
  return 0;
}

int janela(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  const std::vector<std::string> acoes{"minimizar", "restaurar", "mover"};
  if (a.posicionais.size() != 3 || std::find(acoes.begin(), acoes.end(), a.posicionais[2]) == acoes.end())
    return uso("janela leva uma pasta, um pid ou nome e minimizar, restaurar ou mover");
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  const std::string alvo = a.posicionais[1], acao = a.posicionais[2];
  std::uint64_t janela = 0;
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    janela = primeira_janela_do_alvo(e, alvo);
    if (!janela) return {};
    auto it = std::find_if(e.janelas.geometrias.begin(), e.janelas.geometrias.end(),
                           [&](const simulado::GeometriaDeJanela& g) { return g.hwnd == janela; });
    if (it == e.janelas.geometrias.end()) {
      e.janelas.geometrias.push_back(simulado::geometria_da_janela(e.janelas, janela));
      it = std::prev(e.janelas.geometrias.end());
    }
    if (acao == "minimizar") {
      it->minimizada = true;
    } else if (acao == "restaurar") {
      it->minimizada = it->maximizada = false;
    } else {
      it->retangulo = {it->retangulo.esquerda + 40, it->retangulo.topo + 40, it->retangulo.direita + 40,
                       it->retangulo.baixo + 40};
    }
    return {};
  });
  if (!r) return erro_ao_gravar(r.error());
  if (!janela) return erro("nenhuma janela desse processo: " + alvo);
  std::printf("janela %llu: %s\n", static_cast<unsigned long long>(janela), acao.c_str());
  return 0;
}

int tela(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 2 || a.posicionais[1] != "trocar-modo") return uso("tela leva uma pasta e trocar-modo");
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  auto h = simulado::ler_hardware(*m);
  auto tela = std::find_if(h.telas.begin(), h.telas.end(), [](const auto& t) { return t.atual.has_value(); });
  if (tela == h.telas.end()) return erro("a máquina não tem tela ligada");
  const auto atual = std::find(tela->modos.begin(), tela->modos.end(), *tela->atual);
  std::optional<quelmo::so::ModoDeTela> proximo;
  for (std::size_t i = 1; i <= tela->modos.size() && !proximo; ++i) {
    const std::size_t base = atual == tela->modos.end() ? 0 : static_cast<std::size_t>(atual - tela->modos.begin());
    const auto& candidato = tela->modos[(base + i) % tela->modos.size()];
    if (candidato != *tela->atual) proximo = candidato;
  }
  if (!proximo) return erro("a tela só tem um modo");
  const std::int32_t x = tela->atual->x, y = tela->atual->y;
  tela->atual = *proximo;
  tela->atual->x = x;
  tela->atual->y = y;
  if (auto r = simulado::definir_hardware(*m, h); !r)
    return erro_ao_gravar(r.error());
  std::printf("%s: %ux%u a %u Hz\n", tela->dispositivo.c_str(), tela->atual->largura, tela->atual->altura,
              tela->atual->hz);
  return 0;
}

int gerador(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 3 || (a.posicionais[1] != "custo" && a.posicionais[1] != "gravar-quadros"))
    return uso("gerador leva uma pasta e custo <pct> ou gravar-quadros <N>");
  const bool custo = a.posicionais[1] == "custo";
  const auto pct = quantia(a.posicionais[2]);
  const auto n = numero(a.posicionais[2]);
  if (custo && (!pct || *pct > 90)) return uso("o custo do gerador é uma porcentagem de 0 a 90: " + a.posicionais[2]);
  if (!custo && (!n || *n > 100000)) return uso("gravar-quadros leva um número de 0 a 100000: " + a.posicionais[2]);
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  if (!custo) {
    // A new recording starts a new folder.
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(m->pasta()) / "quadros", ec);
  }
  const std::int64_t agora = m->agora_utc_ns();
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    if (!custo) {
      e.quadros.quadros_a_gravar = static_cast<std::uint32_t>(*n);
      return {};
    }
    e.quadros.custo_do_gerador_pct = *pct;
    // A window showing now pays the new share from now on.
    auto& l = e.quadros.janela_do_gerador;
    std::vector<simulado::MudancaDaJanelaDoGerador> novas;
    for (auto it = l.rbegin(); it != l.rend(); ++it)
      if (std::none_of(novas.begin(), novas.end(), [&](const auto& x) { return x.pid == it->pid; }))
        novas.push_back({it->pid, agora, it->mostrada, *pct});
    l.insert(l.end(), novas.rbegin(), novas.rend());
    return {};
  });
  if (!r) return erro_ao_gravar(r.error());
  if (custo) std::printf("gerador: os jogos perdem %g %% do FPS enquanto a janela aparece\n", *pct);
  else std::printf("gerador: gravando as próximas %llu apresentações\n", static_cast<unsigned long long>(*n));
  return 0;
}

// tela-cheia and botao-direito: one yes-or-no each.
int tela_cheia_ou_botao_direito(int argc, char** argv) {
  std::string problema;
  const std::string_view comando = argv[1];
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 2 || (a.posicionais[1] != "sim" && a.posicionais[1] != "nao"))
    return uso(std::string(comando) + " leva uma pasta e sim ou nao");
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  const bool sim = a.posicionais[1] == "sim";
  quelmo::so::ResultadoDoSo<void> r;
  if (comando == "tela-cheia") {
    auto h = simulado::ler_hardware(*m);
    h.notificacao = sim ? quelmo::so::QUNS_RUNNING_D3D_FULL_SCREEN : quelmo::so::QUNS_ACCEPTS_NOTIFICATIONS;
    r = simulado::definir_hardware(*m, h);
  } else {
    r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
      e.janelas.botao_direito = sim;
      return {};
    });
  }
  if (!r) return erro_ao_gravar(r.error());
  std::printf("%s: %s\n", std::string(comando).c_str(), sim ? "sim" : "não");
  return 0;
}

int sensores(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() < 2) return uso("sensores leva uma pasta, um campo e os valores");
  const std::string campo = a.posicionais[1];
  if (campo != "temperatura-da-placa" && campo != "motivos-da-placa" && campo != "flags-do-processador")
    return uso("campo de sensores desconhecido: " + campo);
  std::vector<double> valores;
  for (std::size_t i = 2; i < a.posicionais.size(); ++i) {
    const auto v = quantia(a.posicionais[i]);
    if (!v || *v < 0) return uso("valor inválido: " + a.posicionais[i]);
    valores.push_back(*v);
  }
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  const auto agora = m->agora_utc_ns();
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    auto& k = e.contadores;
    auto& s = campo == "temperatura-da-placa" ? k.temperatura_da_placa
              : campo == "motivos-da-placa"   ? k.motivos_da_placa
                                              : k.flags_do_processador;
    s.inicio_utc_ns = agora;
    s.valores = valores;
    return {};
  });
  if (!r) return erro_ao_gravar(r.error());
  std::printf("sensores %s: %zu valores\n", campo.c_str(), valores.size());
  return 0;
}

int elevacao(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 2 || (a.posicionais[1] != "sim" && a.posicionais[1] != "nao"))
    return uso("elevacao leva uma pasta e sim ou nao");
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  const bool sim = a.posicionais[1] == "sim";
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    e.elevado = sim;
    return {};
  });
  if (!r) return erro_ao_gravar(r.error());
  std::printf("administrador: %s\n", sim ? "sim" : "não");
  return 0;
}

int registro(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 5) return uso("registro leva uma pasta, a chave, o nome, o tipo e os dados");
  const std::string& caminho = a.posicionais[1];
  const auto barra = caminho.find('\\');
  const auto raiz = simulado::raiz_de_nome(caminho.substr(0, barra));
  if (!raiz) return uso(fmt::format("raiz desconhecida em {}", caminho));
  const std::string chave = barra == std::string::npos ? std::string() : caminho.substr(barra + 1);
  const std::string& tipo = a.posicionais[3];
  const std::string& dados = a.posicionais[4];
  const auto numero = [&]() -> std::optional<std::uint64_t> {
    const bool hex = dados.starts_with("0x") || dados.starts_with("0X");
    const char* inicio = dados.c_str() + (hex ? 2 : 0);
    if (*inicio == '\0' || *inicio == '-' || *inicio == '+') return std::nullopt;
    errno = 0;
    char* fim = nullptr;
    const auto n = std::strtoull(inicio, &fim, hex ? 16 : 10);
    if (errno != 0 || *fim != '\0') return std::nullopt;
    return n;
  };
  quelmo::so::ValorDoRegistro valor;
  if (tipo == "REG_SZ") valor = simulado::valor_sz(dados);
  else if (tipo == "REG_EXPAND_SZ") valor = simulado::valor_expand_sz(dados);
  else if (tipo == "REG_DWORD" || tipo == "REG_QWORD") {
    const auto n = numero();
    if (!n || (tipo == "REG_DWORD" && *n > 0xFFFFFFFFull)) return uso(fmt::format("{} não é um número para {}", dados, tipo));
    valor = tipo == "REG_DWORD" ? simulado::valor_dword(static_cast<std::uint32_t>(*n)) : simulado::valor_qword(*n);
  } else
    return uso(fmt::format("tipo desconhecido: {}", tipo));
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    simulado::definir_valor(e.registro, *raiz, chave, a.posicionais[2], valor);
    return {};
  });
  if (!r) return erro_ao_gravar(r.error());
  std::printf("%s\\%s = %s\n", caminho.c_str(), a.posicionais[2].c_str(), dados.c_str());
  return 0;
}

int relogio(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 2) return uso("relogio leva uma pasta e um fator (ou virtual)");
  const auto pedido = relogio_pedido(a.posicionais[1]);
  if (!pedido)
    return uso(fmt::format("relógio inválido: {} (um fator maior que zero, ou virtual)", a.posicionais[1]));
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  auto r = gravar_relogio(*m, *pedido);
  if (!r) return erro_ao_gravar(r.error());
  std::printf("relógio: %s\n", relogio_mostrado(m->copia()).c_str());
  return 0;
}

int datar_arquivo(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 3) return uso("datar-arquivo leva uma pasta, um caminho e as horas");
  double horas = 0;
  try {
    std::size_t usados = 0;
    horas = std::stod(a.posicionais[2], &usados);
    if (usados != a.posicionais[2].size() || !std::isfinite(horas)) throw std::invalid_argument("horas");
  } catch (const std::exception&) {
    return uso(fmt::format("horas inválidas: {} (um número, como 48 ou 47.98)", a.posicionais[2]));
  }
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  if (auto r = simulado::datar_arquivo(*m, a.posicionais[1], horas); !r)
    return erro(fmt::format("não foi possível datar {} (código {})", a.posicionais[1], r.error()));
  std::printf("%s: gravado há %s h no relógio da máquina\n", a.posicionais[1].c_str(), a.posicionais[2].c_str());
  return 0;
}

int rede(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 2) return uso("rede leva uma pasta e um cenário");
  const std::string& cenario = a.posicionais[1];
  // The name becomes part of a path: letters, digits and hyphens only.
  const bool nome_valido = !cenario.empty() && std::all_of(cenario.begin(), cenario.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
  if (!nome_valido) return uso(fmt::format("cenário inválido: {}", cenario));
  const std::string caminho = simulado::pasta_dos_modelos() + "/rede/" + cenario + ".json";
  std::string texto;
  if (FILE* f = std::fopen(caminho.c_str(), "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) texto.append(buf, n);
    std::fclose(f);
  } else {
    return erro(fmt::format("não há o cenário de rede {}", cenario));
  }
  const auto j = nlohmann::ordered_json::parse(texto, nullptr, false);
  if (j.is_discarded()) return erro(fmt::format("o cenário {} não é JSON", cenario));
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  std::string recusa;
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    try {
      simulado::cenario_de_rede_de_json(j, e.rede);
    } catch (const std::exception& x) {
      recusa = x.what();
    }
    return {};
  });
  if (!recusa.empty()) return erro(fmt::format("cenário {}: {}", cenario, recusa));
  if (!r) return erro_ao_gravar(r.error());
  std::printf("rede: %s\n", cenario.c_str());
  return 0;
}

int ambiente(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 2) return uso("ambiente leva uma pasta e NOME=valor (ou só NOME, para tirar)");
  const std::string& par = a.posicionais[1];
  const auto igual = par.find('=');
  const std::string nome = par.substr(0, igual);
  if (nome.empty()) return uso("ambiente precisa de um nome");
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  auto mesmo = [&](const std::pair<std::string, std::string>& v) {
    return v.first.size() == nome.size() && std::equal(nome.begin(), nome.end(), v.first.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
  };
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    std::erase_if(e.ambiente, mesmo);
    if (igual != std::string::npos) e.ambiente.emplace_back(nome, par.substr(igual + 1));
    return {};
  });
  if (!r) return erro_ao_gravar(r.error());
  std::printf(igual != std::string::npos ? "ambiente: %s definido\n" : "ambiente: %s tirado\n", nome.c_str());
  return 0;
}

int pedidos(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 1) return uso("pedidos leva uma pasta");
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  const auto pedidos = m->consultar([](const EstadoDaMaquina& e) { return e.rede.pedidos_aos_modelos; });
  for (const auto& p : pedidos)
    std::printf("%s https://%s%s agente=\"%s\"%s\n", p.verbo.c_str(), p.host.c_str(), p.caminho.c_str(), p.agente.c_str(),
                p.chave_sha256.empty() ? "" : (" chave-sha256=" + p.chave_sha256).c_str());
  return 0;
}

int servidor_local(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {"ca"});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 3) return uso("servidor-local leva uma pasta, um host e uma porta");
  const auto porta = numero(a.posicionais[2]);
  if (!porta || *porta > 65535) return uso(fmt::format("porta inválida: {}", a.posicionais[2]));
  const std::string& host = a.posicionais[1];
  const bool host_valido = !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
  });
  if (!host_valido) return uso(fmt::format("host inválido: {}", host));
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  auto r = simulado::servir_localmente(*m, host, static_cast<std::uint16_t>(*porta), a.opcao("ca").value_or(""));
  if (!r) return erro(r.error());
  std::printf("servidor local: %s → 127.0.0.1:%s\n", host.c_str(), a.posicionais[2].c_str());
  return 0;
}

int agendador(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 3) return uso("agendador leva uma pasta, o p99 em ms e a parcela de engasgos");
  const auto p99 = quantia(a.posicionais[1]);
  if (!p99) return uso(fmt::format("p99 inválido: {}", a.posicionais[1]));
  const auto parcela = quantia(a.posicionais[2]);
  if (!parcela || *parcela > 1) return uso(fmt::format("parcela inválida: {} (de 0 a 1)", a.posicionais[2]));
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    e.agendador = {*p99, *parcela};
    return {};
  });
  if (!r) return erro_ao_gravar(r.error());
  std::printf("agendador: p99 %s ms, engasgos %s\n", a.posicionais[1].c_str(), a.posicionais[2].c_str());
  return 0;
}

int agendar(int argc, char** argv) {
  std::string problema;
  if (argc < 5) return uso("agendar leva uma pasta, os segundos e um comando do quelmo-pc");
  const auto segundos = quantia(argv[3]);
  if (!segundos) return uso(fmt::format("segundos inválidos: {}", argv[3]));
  auto m = abrir(argv[2], problema);
  if (!m) return erro(problema);
  const std::int64_t alvo = m->agora_utc_ns() + static_cast<std::int64_t>(*segundos * 1e9);
  std::fflush(stdout);
  const pid_t filho = fork();
  if (filho < 0) return erro("não foi possível criar o processo do agendamento");
  if (filho > 0) {
    std::printf("%d\n", static_cast<int>(filho));
    return 0;
  }
  setsid();
  // The caller may be reading this tool's output to its end: the wait must not hold it open.
  if (const int nulo = open("/dev/null", O_RDWR); nulo >= 0)
    for (int fd : {0, 1, 2}) dup2(nulo, fd);
  // The machine's clock runs at its own speed: it is asked, not computed from real time. Opened
  // afresh, since a fork keeps none of the parent's other threads (the parent's copy is left alone).
  auto aqui = abrir(argv[2], problema);
  if (!aqui) std::_Exit(1);
  while (aqui->agora_utc_ns() < alvo) usleep(5000);
  aqui.reset();
  std::vector<char*> args{argv[0]};
  for (int i = 4; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  execv("/proc/self/exe", args.data());
  std::_Exit(127);
}

int quadros(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 4) return uso("quadros leva uma pasta, um nome de executável, um campo e um valor");
  const std::string nome = a.posicionais[1], campo = a.posicionais[2], texto = a.posicionais[3];
  nlohmann::ordered_json valor = nlohmann::ordered_json::parse(texto, nullptr, false);
  if (valor.is_discarded()) valor = texto;  // a bare word is a text (api, modo, gerador)
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  std::string recusa;
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    auto it = std::find_if(e.quadros.jogos.rbegin(), e.quadros.jogos.rend(),
                           [&](const simulado::ModeloDeQuadros& q) { return simulado::mesmo_nome(q.processo, nome); });
    if (it == e.quadros.jogos.rend()) {
      simulado::ModeloDeQuadros q;
      q.processo = nome;
      e.quadros.jogos.push_back(std::move(q));
      it = e.quadros.jogos.rbegin();
    }
    // Through the model's own reader, so a value it would refuse from the file is refused here.
    simulado::EstadoDosQuadros um;
    um.jogos.push_back(*it);
    auto j = simulado::quadros_para_json(um);
    auto& modelo = j["jogos"][0];
    const std::string prefixo = "fator_por_plano.";
    const std::string prefixo_do_efeito = "efeito.";
    const auto ponto = campo.rfind('.');
    if (campo.starts_with(prefixo))
      modelo["fator_por_plano"][quelmo::base::minusculas_ascii(campo.substr(prefixo.size()))] = valor;
    else if (campo.starts_with(prefixo_do_efeito) && ponto > prefixo_do_efeito.size() &&
             campo.find_first_not_of("0123456789", ponto + 1) == std::string::npos && ponto + 1 < campo.size())
      modelo["efeito_por_ajuste"].push_back(
          {{"alias", campo.substr(prefixo_do_efeito.size(), ponto - prefixo_do_efeito.size())},
           {"valor", std::stoul(campo.substr(ponto + 1))},
           {"fator", valor}});
    else if (campo.starts_with("efeito_da_receita.") && campo.size() > 18) {
      if (!modelo["efeito_da_receita"].is_object()) modelo["efeito_da_receita"] = nlohmann::ordered_json::object();
      modelo["efeito_da_receita"][campo.substr(18)] = valor;
    } else if (modelo.contains(campo) && campo != "processo")
      modelo[campo] = valor;
    else {
      recusa = "campo desconhecido: " + campo;
      return std::unexpected(quelmo::so::ERRO_PARAMETRO_INVALIDO);
    }
    try {
      *it = simulado::quadros_de_json(j, "quadros").jogos.at(0);
    } catch (const std::exception& x) {
      recusa = x.what();
      return std::unexpected(quelmo::so::ERRO_PARAMETRO_INVALIDO);
    }
    return {};
  });
  if (!recusa.empty()) return uso(recusa);
  if (!r) return erro_ao_gravar(r.error());
  std::printf("%s: %s = %s\n", nome.c_str(), campo.c_str(), texto.c_str());
  return 0;
}

int falha(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {"vezes", "depois"});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 4) return uso("falha leva uma pasta, uma operação, um alvo e um código ou travar");
  simulado::RegraDeFalha regra;
  regra.operacao = a.posicionais[1];
  regra.alvo = a.posicionais[2];
  if (a.posicionais[3] == "travar") {
    regra.efeito.tipo = simulado::EfeitoDeFalha::Tipo::Travar;
  } else if (a.posicionais[3] == "lancar") {
    regra.efeito.tipo = simulado::EfeitoDeFalha::Tipo::Lancar;
  } else if (a.posicionais[3] == "aceito-sem-guardar") {
    regra.efeito.tipo = simulado::EfeitoDeFalha::Tipo::AceitoSemGuardar;
  } else if (a.posicionais[3].starts_with("segurar:") && a.posicionais[3].size() > 8 &&
             a.posicionais[3].find('/') == std::string::npos) {
    regra.efeito.tipo = simulado::EfeitoDeFalha::Tipo::Segurar;
    regra.efeito.saida = a.posicionais[3].substr(8);
  } else if (auto c = numero(a.posicionais[3]); c && *c <= 0xFFFFFFFFull) {
    regra.efeito.tipo = simulado::EfeitoDeFalha::Tipo::Codigo;
    regra.efeito.codigo = static_cast<quelmo::so::CodigoDoSo>(*c);
  } else {
    return uso(fmt::format("efeito inválido: {} (um código numérico, travar, lancar, aceito-sem-guardar ou segurar:<arquivo>)",
                           a.posicionais[3]));
  }
  if (auto v = a.opcao("depois")) {
    auto n = numero(*v);
    if (!n || *n > 0xFFFFFFFFull) return uso(fmt::format("--depois inválido: {}", *v));
    regra.depois = static_cast<std::uint32_t>(*n);
  }
  if (auto v = a.opcao("vezes")) {
    auto n = numero(*v);
    if (!n || *n > 0xFFFFFFFFull) return uso(fmt::format("--vezes inválido: {}", *v));
    regra.vezes = static_cast<std::uint32_t>(*n);
  }
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    e.falhas.push_back(regra);
    return {};
  });
  if (!r) return erro_ao_gravar(r.error());
  std::printf("regra de falha acrescentada\n");
  return 0;
}

int edge(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 2 || !simulado::modo_do_edge_valido(a.posicionais[1]))
    return uso("edge leva uma pasta e um modo: real, ausente, sem-pdf-crlf, sem-pdf-mudo, saida-1-com-pdf, "
               "nao-inicia, trava, pdf-vazio ou pdf-antigo");
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  if (auto r = simulado::definir_modo_do_edge(*m, a.posicionais[1]); !r)
    return erro_ao_gravar(r.error());
  std::printf("edge: %s\n", a.posicionais[1].c_str());
  return 0;
}

int memoria_livre(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 2) return uso("memoria-livre leva uma pasta e os GiB disponíveis");
  const auto gib = quantia(a.posicionais[1]);
  if (!gib || *gib > 1 << 20) return uso(fmt::format("GiB inválido: {}", a.posicionais[1]));
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    const auto bytes = static_cast<std::uint64_t>(*gib * static_cast<double>(1ull << 30));
    e.memoria_disponivel_bytes = std::min(bytes, e.memoria_total_bytes);
    return {};
  });
  if (!r) return erro_ao_gravar(r.error());
  std::printf("memória disponível: %s GiB\n", a.posicionais[1].c_str());
  return 0;
}

int incidente(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {"por", "em", "alvo"});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 3) return uso("incidente leva uma pasta, um tipo e um valor");
  const auto tipo = simulado::incidente_de_nome(a.posicionais[1]);
  if (!tipo) return uso(fmt::format("tipo de incidente desconhecido: {}", a.posicionais[1]));
  const auto valor = quantia(a.posicionais[2]);
  const auto por = quantia(a.opcao("por").value_or("1"));
  const auto em = quantia(a.opcao("em").value_or("0"));
  if (!valor) return uso(fmt::format("valor inválido: {}", a.posicionais[2]));
  if (!por || !(*por > 0) || !em) return uso("--por e --em levam segundos");
  const std::string alvo = a.opcao("alvo").value_or("");
  if ((*tipo == simulado::TipoDeIncidente::CargaDoNucleo || *tipo == simulado::TipoDeIncidente::CargaDoProcesso) &&
      alvo.empty())
    return uso("esse incidente leva --alvo");
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  const auto agora = m->agora_utc_ns();
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    simulado::IncidenteSimulado i;
    i.tipo = *tipo;
    i.valor = *valor;
    i.alvo = alvo;
    i.inicio_utc_ns = agora + static_cast<std::int64_t>(*em * 1e9);
    i.duracao_ns = static_cast<std::int64_t>(*por * 1e9);
    e.incidentes.push_back(std::move(i));
    return {};
  });
  if (!r) return erro_ao_gravar(r.error());
  std::printf("incidente %s: %s\n", a.posicionais[1].c_str(), a.posicionais[2].c_str());
  return 0;
}

int reiniciar(int argc, char** argv) {
  std::string problema;
  // "--sujo" takes no value: taken out before the options are read.
  bool sujo = false;
  std::vector<char*> resto;
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--sujo")
      sujo = true;
    else
      resto.push_back(argv[i]);
  }
  auto a = separar(static_cast<int>(resto.size()), resto.data(), {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 1) return uso("reiniciar leva uma pasta");
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  if (auto r = m->reiniciar(); !r) return erro(fmt::format("não foi possível reiniciar (código {})", r.error()));
  if (sujo)
    if (auto r = simulado::anotar_desligamento_sujo(*m); !r)
      return erro(fmt::format("não foi possível gravar o evento (código {})", r.error()));
  std::printf("máquina reiniciada\n");
  return 0;
}

int fim_da_sessao(int argc, char** argv) {
  std::string problema;
  // "--cancelada" takes no value: taken out before the options are read.
  bool cancelada = false;
  std::vector<char*> resto;
  for (int i = 0; i < argc; ++i) {
    if (i >= 2 && std::string_view(argv[i]) == "--cancelada")
      cancelada = true;
    else
      resto.push_back(argv[i]);
  }
  auto a = separar(static_cast<int>(resto.size()), resto.data(), {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 1) return uso("fim-da-sessao leva uma pasta");
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  std::size_t janelas = 0;
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    janelas = simulado::pedir_fim_da_sessao(e, cancelada);
    return {};
  });
  if (!r) return erro_ao_gravar(r.error());
  std::printf("%zu\n", janelas);
  return 0;
}

int evento_do_sistema(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 5) return uso("evento-do-sistema leva uma pasta, um provedor, um id, um nível e um instante");
  const auto id = numero(a.posicionais[2]);
  const auto nivel = numero(a.posicionais[3]);
  const auto instante = numero(a.posicionais[4]);
  if (!id || *id > 0xFFFFFFFFull || !nivel || *nivel > 0xFFFFFFFFull || !instante || *instante > 0x7FFFFFFFFFFFFFFFull)
    return uso("id, nível e instante são números");
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  const simulado::EventoDoSistema e{a.posicionais[1], static_cast<std::uint32_t>(*id), static_cast<std::uint32_t>(*nivel),
                                    static_cast<std::int64_t>(*instante)};
  if (auto r = simulado::acrescentar_evento_do_sistema(*m, e); !r)
    return erro(fmt::format("não foi possível gravar o evento (código {})", r.error()));
  std::printf("evento acrescentado\n");
  return 0;
}

int versao(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 3 || (a.posicionais[1] != "driver" && a.posicionais[1] != "windows"))
    return uso("versao leva uma pasta, driver ou windows, e o valor");
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  if (auto falhou = simulado::mudar_versao(*m, a.posicionais[1], a.posicionais[2])) return erro(*falhou);
  std::printf("%s: %s\n", a.posicionais[1].c_str(), a.posicionais[2].c_str());
  return 0;
}

int energia_planos(int argc, char** argv) {
  std::string problema;
  auto a = separar(argc, argv, {"ajuste"});
  if (!a.problema.empty()) return uso(a.problema);
  if (a.posicionais.size() != 1) return uso("energia-planos leva uma pasta");
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  const auto pedido = a.opcao("ajuste");
  std::string recusa;
  const std::string texto = m->consultar([&](const EstadoDaMaquina& e) {
    std::string ativo, t;
    const auto planos = simulado::esquemas_de_energia(e, ativo);
    std::optional<simulado::AjusteEscolhido> ajuste;
    if (pedido && !(ajuste = simulado::escolher_ajuste_de_energia(e, *pedido))) {
      recusa = "ajuste desconhecido nesta máquina: " + *pedido;
      return t;
    }
    for (const auto& [guid, nome] : planos) {
      t += fmt::format("{}  {}{}", guid, nome, guid == ativo ? " *" : "");
      if (ajuste) {
        const auto [ac, dc] = simulado::indices_de_energia(e, guid, *ajuste);
        t += fmt::format("  tomada {} bateria {}", ac, dc);
      }
      t += "\n";
    }
    return t;
  });
  if (!recusa.empty()) return erro(recusa);
  std::fputs(texto.c_str(), stdout);
  return 0;
}

// energia-ativar and energia-valor: what a person changes in the Control Panel.
int energia_a_mao(int argc, char** argv) {
  std::string problema;
  const std::string_view comando = argv[1];
  auto a = separar(argc, argv, {});
  if (!a.problema.empty()) return uso(a.problema);
  const bool ativar = comando == "energia-ativar";
  if (ativar ? a.posicionais.size() != 2 : a.posicionais.size() != 5)
    return uso(ativar ? "energia-ativar leva uma pasta e o GUID do plano"
                      : "energia-valor leva uma pasta, o plano, o ajuste, tomada ou bateria e o valor");
  std::optional<std::uint64_t> valor;
  if (!ativar) {
    if (a.posicionais[3] != "tomada" && a.posicionais[3] != "bateria") return uso("o lado é tomada ou bateria");
    valor = numero(a.posicionais[4]);
    if (!valor || *valor > 0xFFFFFFFFull) return uso(fmt::format("valor inválido: {}", a.posicionais[4]));
  }
  auto m = abrir(a.posicionais[0], problema);
  if (!m) return erro(problema);
  std::string recusa;
  auto r = m->mudar([&](EstadoDaMaquina& e) -> quelmo::so::ResultadoDoSo<void> {
    std::string esquema = a.posicionais[1];
    if (esquema == "ativo") simulado::esquemas_de_energia(e, esquema);
    bool feito = false;
    if (ativar) {
      feito = simulado::ativar_esquema_a_mao(e, esquema);
    } else if (auto ajuste = simulado::escolher_ajuste_de_energia(e, a.posicionais[2])) {
      feito = simulado::gravar_indice_a_mao(e, esquema, *ajuste, a.posicionais[3] == "tomada",
                                            static_cast<std::uint32_t>(*valor));
    } else {
      recusa = "ajuste desconhecido nesta máquina: " + a.posicionais[2];
      return std::unexpected(quelmo::so::ERRO_PARAMETRO_INVALIDO);
    }
    if (!feito) {
      recusa = "plano de energia desconhecido: " + esquema;
      return std::unexpected(quelmo::so::ERRO_PARAMETRO_INVALIDO);
    }
    return {};
  });
  if (!recusa.empty()) return erro(recusa);
  if (!r) return erro_ao_gravar(r.error());
  if (ativar) std::printf("plano ativo: %s\n", a.posicionais[1].c_str());
  else
    std::printf("%s %s: %s\n", a.posicionais[2].c_str(), a.posicionais[3].c_str(), a.posicionais[4].c_str());
  return 0;
}

int modelos(int argc, char**) {
  if (argc != 2) return uso("modelos não leva argumentos");
  for (const auto& n : simulado::listar_modelos()) std::printf("%s\n", n.c_str());
  return 0;
}

}  // namespace verbos

struct Verbo {
  std::string_view nome;
  int (*fazer)(int argc, char** argv);
  // What the listing shows after the name, one text per form of the verb; the columns line up in
  // the listing, where the name comes first.
  std::vector<std::string_view> formas;
};

// The verbs in the listing's order.
const std::vector<Verbo> VERBOS = {
    {"criar", verbos::criar,
     {R"( <pasta> [--modelo <nome>] [--relogio <fator>|virtual[:<teto>]]
                                             cria uma máquina a partir de um modelo (padrão: desktop-gamer),
                                             com o relógio a <fator> vezes o tempo real se dado; virtual:
                                             o tempo só anda quando o programa inteiro espera; com <teto>,
                                             enquanto espera, não mais que <teto> vezes o tempo real)"}},
    {"mostrar", verbos::mostrar,
     {R"( <pasta>                            mostra o estado da máquina)"}},
    {"abrir-processo", verbos::abrir_processo,
     {R"( <pasta> <nome.exe> [--caminho <C:\...>] [--cpu <% da máquina>]
                 [--prioridade <classe>] [--usuario <conta>] [--sessao <n>]
                 [--memoria <MiB>] [--pai <pid>] [--fechar aceita|ignora]
                                             abre um processo e escreve o pid (classe: ociosa,
                                             abaixo-do-normal, normal, acima-do-normal, alta,
                                             tempo-real, ou o número do Windows))"}},
    {"abrir-jogo", verbos::abrir_jogo,
     {R"( <pasta> <nome.exe> [--caminho <C:\...>] [--janela <L>x<A>] [--cena <nome>]
                                             abre o jogo em tela cheia, na frente, com o seu modelo de
                                             quadros, e escreve o pid; --janela: numa janela sem bordas
                                             desse tamanho no canto do monitor principal; --cena: a
                                             imagem que a captura da tela vê (panoramica, quadrado,
                                             parada, cinza, listras, salto))"}},
    {"fechar-processo", verbos::fechar_processo,
     {R"( <pasta> <pid|nome.exe>     fecha o processo (pelo nome: todos com esse nome))"}},
    {"primeiro-plano", verbos::primeiro_plano,
     {R"( <pasta> <pid|nome.exe>      põe a primeira janela desse processo na frente)"}},
    {"janela", verbos::janela,
     {R"( <pasta> <pid|nome.exe> minimizar|restaurar|mover
                                             a primeira janela desse processo é minimizada, volta ao
                                             normal ou anda 40 pixels para a direita e para baixo)"}},
    {"tela", verbos::tela,
     {R"( <pasta> trocar-modo                   a tela principal passa ao próximo modo da sua lista (a
                                             captura da tela perde a duplicação, como no Windows))"}},
    {"gerador", verbos::gerador,
     {R"( <pasta> custo <pct>                enquanto a janela do gerador de quadros aparece, os jogos
                                             perdem <pct> % (0 a 90) do seu FPS)", R"( <pasta> gravar-quadros <N>         as próximas N apresentações da janela do gerador viram
                                             quadros/NNNNNN.png, com quadros/indice.json (N = 0: para))"}},
    {"tela-cheia", verbos::tela_cheia_ou_botao_direito,
     {R"( <pasta> sim|nao                 um jogo Direct3D em tela cheia exclusiva (ou nenhum))"}},
    {"botao-direito", verbos::tela_cheia_ou_botao_direito,
     {R"( <pasta> sim|nao              o botão direito do mouse fica apertado (ou solto))"}},
    {"sensores", verbos::sensores,
     {R"( <pasta> <campo> <valores...>      leituras à mão, uma a cada 15 s a partir de agora, a última
                                             fica: temperatura-da-placa (°C), motivos-da-placa (máscara
                                             de motivos do clock), flags-do-processador (Performance
                                             Limit Flags); sem valores, volta ao modelo)"}},
    {"elevacao", verbos::elevacao,
     {R"( <pasta> sim|nao                   o programa roda como administrador ou não)"}},
    {"registro", verbos::registro,
     {R"( <pasta> <chave> <nome> <tipo> <dados>
                                             grava um valor do registro como outro programa gravaria
                                             (tipo: REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_QWORD;
                                             números em decimal ou 0x...))"}},
    {"relogio", verbos::relogio,
     {R"( <pasta> <fator>|virtual[:<teto>]   o relógio da máquina anda <fator> vezes o tempo real;
                                             virtual: só anda quando o programa inteiro espera; com
                                             <teto>, não mais que <teto> vezes o tempo real)"}},
    {"datar-arquivo", verbos::datar_arquivo,
     {R"( <pasta> <caminho> <horas>    a última gravação do arquivo (C:\...) passa a ser <horas>
                                             antes do relógio da máquina (negativo: no futuro))"}},
    {"rede", verbos::rede,
     {R"( <pasta> <cenário>                     placas, rota e Wi-Fi de um cenário de pcs/rede (cabo-1000,
                                             cabo-100, wifi-2-4-canal-6, wifi-5, sem-localizacao, vpn,
                                             sem-rede); os modelos de ping ficam)"}},
    {"ambiente", verbos::ambiente,
     {R"( <pasta> NOME[=valor]              define (ou, sem =valor, tira) uma variável do ambiente da máquina)"}},
    {"pedidos", verbos::pedidos,
     {R"( <pasta>                            o que chegou aos hosts modelo da máquina (a chave só como SHA-256))"}},
    {"servidor-local", verbos::servidor_local,
     {R"( <pasta> <host> <porta> [--ca <arquivo.pem>]
                                             o cliente HTTPS da máquina chega a <host> em 127.0.0.1:<porta>
                                             (porta 0: deixa de chegar); --ca: a única autoridade em que
                                             ela confia passa a ser a desse arquivo; outros nomes: sem
                                             conexão)"}},
    {"agendador", verbos::agendador,
     {R"( <pasta> <p99_ms> <parcela>       os sonos de 1 ms acordam atrasados: p99 dos atrasos comuns em ms
                                             e a parcela (0 a 1) que atrasa 16,7 ms ou mais)"}},
    {"agendar", verbos::agendar,
     {R"( <pasta> <segundos> <comando> ...    roda "quelmo-pc <comando> ..." quando o relógio da máquina
                                             tiver andado <segundos> (em segundo plano; escreve o pid))"}},
    {"quadros", verbos::quadros,
     {R"( <pasta> <nome.exe> <campo> <valor> muda um campo do modelo de quadros do jogo (fator_por_plano.<guid>:
                                             o fator do FPS com esse plano ativo; ruido_do_plano: o ruído
                                             de cada ativação, 0.015 = 1,5 %; efeito.<ALIAS>.<valor>: o fator
                                             do FPS quando o plano ativado tem esse valor (AC) no ajuste;
                                             fps_nos_nucleos_de_desempenho, low_nos_nucleos_de_desempenho:
                                             os fatores com o jogo só nos núcleos de desempenho;
                                             travadas_ligadas {"causa": processo|disco|paginacao|vram,
                                             "rajada": N, ...}; pausas {"a_cada_s","duracao_s"};
                                             gpubusy_perdido NA|zero|sem_coluna com gpubusy_perdido_pct;
                                             resolucao_da_janela: true, desenha no tamanho da janela;
                                             quadros_do_driver: Repeated, ou o FrameType dos quadros que
                                             o driver acrescenta; efeito_da_receita.fps_pct, .low_pct,
                                             .ruido_pct: o quanto o FPS e o 1% low mudam (%) enquanto a
                                             receita do Turbo vigora na máquina (o plano ativado segura o
                                             processador, ou a janela do gerador aparece), com o ruído de
                                             cada trecho; efeito_da_receita null: sem efeito; modo
                                             "Composed: Copy with GPU GDI": em janela, por cópia))"}},
    {"falha", verbos::falha,
     {R"( <pasta> <operacao> <alvo> <codigo|travar|lancar|aceito-sem-guardar|segurar:<arquivo>> [--vezes N] [--depois K]
                                             acrescenta uma regra de falha (N = 0: sempre), que deixa
                                             passar as K primeiras chamadas que casam (a 4.ª captura)
                                             lancar: a chamada de um driver de vídeo lança por dentro;
                                             aceito-sem-guardar: a ferramenta termina bem e nada muda;
                                             segurar:<arquivo>: a chamada espera enquanto <arquivo>
                                             existir na pasta da máquina (avisando no stderr), depois
                                             segue normal; o relógio da máquina fica parado enquanto isso
                                             um alvo com espaço casa "<ferramenta> <argumentos>"
                                             powercfg.setactive <guid|*>: aceita a troca e não a mantém
                                             relogio.qpc contador|frequencia: a leitura do relógio de
                                             alta precisão falha)"}},
    {"edge", verbos::edge,
     {R"( <pasta> <modo>                        o msedge.exe da máquina: real (imprime com o chromium), ausente,
                                             sem-pdf-crlf, sem-pdf-mudo, saida-1-com-pdf, nao-inicia, trava,
                                             pdf-vazio ou pdf-antigo)"}},
    {"memoria-livre", verbos::memoria_livre,
     {R"( <pasta> <GiB>                a memória física disponível passa a ser <GiB>)"}},
    {"incidente", verbos::incidente,
     {R"( <pasta> <tipo> <valor> [--por <s>] [--em <s>] [--alvo <nome|núcleo>]
                                             um incidente no relógio da máquina, daqui a --em segundos
                                             (padrão 0) e por --por segundos (padrão 1): engasgo (um
                                             quadro de <valor> ms no jogo --alvo, ou em qualquer um),
                                             latencia-do-disco (ms), paginas-lidas (por s),
                                             memoria-compartilhada (MiB a mais), carga-do-nucleo (%,
                                             núcleo --alvo), carga-do-processo (% da máquina a mais,
                                             programa --alvo))"}},
    {"reiniciar", verbos::reiniciar,
     {R"( <pasta> [--sujo]                 reinicia o Windows simulado (--sujo: como depois de
                                             faltar energia, com o Kernel-Power 41 no registro))"}},
    {"fim-da-sessao", verbos::fim_da_sessao,
     {R"( <pasta> [--cancelada]       a pessoa sai do Windows: os programas que escutam recebem
                                             WM_QUERYENDSESSION e depois WM_ENDSESSION (--cancelada:
                                             alguém recusou, WM_ENDSESSION com wparam 0); escreve
                                             quantas janelas receberam)"}},
    {"evento-do-sistema", verbos::evento_do_sistema,
     {R"( <pasta> <provedor> <id> <nivel> <instante>
                                             acrescenta um evento ao log System (instante: segundos
                                             UNIX, UTC))"}},
    {"versao", verbos::versao,
     {R"( <pasta> driver|windows <valor>      a versão do driver de vídeo (32.0.15.6094) ou o build do
                                             Windows (26100.2605) que a máquina informa)"}},
    {"energia-planos", verbos::energia_planos,
     {R"( <pasta> [--ajuste <ALIAS|subgrupo/ajuste>]
                                             lista os planos de energia (* o ativo); com --ajuste, o
                                             índice na tomada e na bateria desse ajuste em cada plano)"}},
    {"energia-ativar", verbos::energia_a_mao,
     {R"( <pasta> <guid>              ativa o plano à mão, como no Painel de Controle)"}},
    {"energia-valor", verbos::energia_a_mao,
     {R"( <pasta> <guid|ativo> <ALIAS|subgrupo/ajuste> tomada|bateria <valor>
                                             muda o índice de um ajuste à mão, sem passar pelo powercfg)"}},
    {"modelos", verbos::modelos,
     {R"(                                    lista os modelos)"}},
};

int uso(std::string_view problema) {
  static const std::string listagem = [] {
    std::string t = "uso: quelmo-pc <comando> ...\n";
    for (const auto& v : VERBOS)
      for (const auto forma : v.formas) t += fmt::format("  {}{}\n", v.nome, forma);
    return t;
  }();
  if (!problema.empty()) std::fprintf(stderr, "quelmo-pc: %.*s\n", static_cast<int>(problema.size()), problema.data());
  std::fputs(listagem.c_str(), stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return uso();
  const std::string_view comando = argv[1];
  for (const auto& v : VERBOS)
    if (v.nome == comando) return v.fazer(argc, argv);
  return uso(fmt::format("comando desconhecido: {}", comando));
}
