#include "so/posix/sistema_posix.hpp"
#include "base/textos.hpp"

#include <dirent.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>

#include "so/posix/ambiente.hpp"
#include "so/posix/erros_posix.hpp"

namespace quelmo::so::posix {
namespace {


std::string ler_texto(const std::string& caminho) {
  std::ifstream f(caminho, std::ios::binary);
  if (!f) return {};
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// "chave : valor" lines of /proc/cpuinfo, one map per processor.
std::vector<std::unordered_map<std::string, std::string>> blocos_de_cpuinfo() {
  std::vector<std::unordered_map<std::string, std::string>> blocos(1);
  std::istringstream in(ler_texto("/proc/cpuinfo"));
  for (std::string linha; std::getline(in, linha);) {
    if (std::string(base::aparar_ascii(linha)).empty()) {
      if (!blocos.back().empty()) blocos.emplace_back();
      continue;
    }
    const auto dp = linha.find(':');
    if (dp == std::string::npos) continue;
    blocos.back()[std::string(base::aparar_ascii(std::string_view(linha).substr(0, dp)))] = std::string(base::aparar_ascii(std::string_view(linha).substr(dp + 1)));
  }
  if (blocos.back().empty()) blocos.pop_back();
  return blocos;
}

std::string nome_de_usuario(uid_t uid) {
  passwd pw{};
  passwd* r = nullptr;
  std::vector<char> buf(16384);
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &r) == 0 && r) return pw.pw_name;
  return {};
}

std::string nome_do_socket(std::string_view nome) {
  std::string s = "quelmo.mutex.";
  constexpr std::size_t maximo = sizeof(sockaddr_un::sun_path) - 1;
  if (s.size() + nome.size() <= maximo) return s + std::string(nome);
  // Long names: a hash keeps them distinct within the socket name's room.
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : nome) h = (h ^ c) * 1099511628211ull;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return s + std::string(nome.substr(0, maximo - s.size() - 17)) + "." + hex;
}

std::uint32_t classe_de_nice(int n) {
  if (n >= 15) return PRIORIDADE_OCIOSA;
  if (n >= 5) return PRIORIDADE_ABAIXO_DO_NORMAL;
  if (n >= -2) return PRIORIDADE_NORMAL;
  if (n >= -7) return PRIORIDADE_ACIMA_DO_NORMAL;
  if (n >= -15) return PRIORIDADE_ALTA;
  return PRIORIDADE_TEMPO_REAL;
}

std::optional<int> nice_de_classe(std::uint32_t c) {
  switch (c) {
    case PRIORIDADE_OCIOSA: return 19;
    case PRIORIDADE_ABAIXO_DO_NORMAL: return 10;
    case PRIORIDADE_NORMAL: return 0;
    case PRIORIDADE_ACIMA_DO_NORMAL: return -5;
    case PRIORIDADE_ALTA: return -10;
    case PRIORIDADE_TEMPO_REAL: return -20;
    default: return std::nullopt;
  }
}

// OpenProcess on a pid that does not exist answers ERROR_INVALID_PARAMETER.
CodigoDoSo codigo_de_processo(int e) { return e == ESRCH ? ERRO_PARAMETRO_INVALIDO : codigo_de_errno(e); }

std::vector<pid_t> tarefas(std::uint32_t pid) {
  std::vector<pid_t> r;
  DIR* d = ::opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
  if (!d) return r;
  while (const dirent* e = ::readdir(d))
    if (e->d_name[0] >= '0' && e->d_name[0] <= '9') r.push_back(static_cast<pid_t>(std::atoi(e->d_name)));
  ::closedir(d);
  return r;
}

// The fields of /proc/<pid>/stat after "(comm)"; field N of proc(5) is [N - 3].
std::vector<std::string> campos_de_stat(const std::string& texto, std::string* comm = nullptr) {
  std::vector<std::string> campos;
  const auto abre = texto.find('(');
  const auto fecha = texto.rfind(')');
  if (abre == std::string::npos || fecha == std::string::npos || fecha < abre) return campos;
  if (comm) *comm = texto.substr(abre + 1, fecha - abre - 1);
  std::istringstream in(texto.substr(fecha + 1));
  for (std::string c; in >> c;) campos.push_back(c);
  return campos;
}

std::uint64_t numero(const std::vector<std::string>& campos, std::size_t i) {
  return i < campos.size() ? std::strtoull(campos[i].c_str(), nullptr, 10) : 0;
}

}  // namespace

// ---- SistemaPosix ----

SistemaPosix::~SistemaPosix() {
  for (auto& [nome, fd] : mutexes_) ::close(fd);
}

ResultadoDoSo<bool> SistemaPosix::elevado() {
  const auto v = ambiente("QUELMO_ELEVADO");
  return v && *v == "1";
}

Memoria SistemaPosix::memoria() {
  Memoria m;
  std::istringstream in(ler_texto("/proc/meminfo"));
  std::uint64_t total_kb = 0, disponivel_kb = 0;
  for (std::string chave; in >> chave;) {
    std::uint64_t v = 0;
    in >> v;
    if (chave == "MemTotal:") total_kb = v;
    else if (chave == "MemAvailable:") disponivel_kb = v;
    in.ignore(256, '\n');
  }
  if (total_kb > 0) {
    m.total_bytes = total_kb * 1024;
    m.disponivel_bytes = disponivel_kb * 1024;
  } else if (struct sysinfo si; ::sysinfo(&si) == 0) {
    m.total_bytes = static_cast<std::uint64_t>(si.totalram) * si.mem_unit;
    m.disponivel_bytes = static_cast<std::uint64_t>(si.freeram + si.bufferram) * si.mem_unit;
  }
  if (m.total_bytes > 0 && m.disponivel_bytes <= m.total_bytes)
    m.carga_pct = static_cast<std::uint32_t>(100 - m.disponivel_bytes * 100 / m.total_bytes);
  return m;
}

Processador SistemaPosix::processador() {
  Processador p;
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  p.logicos = n > 0 ? static_cast<std::uint32_t>(n) : 0;
  std::set<std::pair<std::string, std::string>> nucleos;
  for (const auto& b : blocos_de_cpuinfo()) {
    if (auto i = b.find("model name"); i != b.end() && p.marca.empty()) p.marca = i->second;
    if (auto i = b.find("vendor_id"); i != b.end() && p.fabricante.empty()) p.fabricante = i->second;
    const auto f = b.find("physical id");
    const auto c = b.find("core id");
    if (f != b.end() && c != b.end()) nucleos.emplace(f->second, c->second);
  }
  p.fisicos = nucleos.empty() ? p.logicos : static_cast<std::uint32_t>(nucleos.size());
  p.mascara_desempenho = p.logicos >= 64 ? ~0ull : ((1ull << p.logicos) - 1);
  return p;
}

Energia SistemaPosix::energia() {
  Energia e;
  bool alguma_tomada = false, tomada_ligada = false, descarregando = false;
  if (DIR* d = ::opendir("/sys/class/power_supply")) {
    while (const dirent* f = ::readdir(d)) {
      if (f->d_name[0] == '.') continue;
      const std::string base = std::string("/sys/class/power_supply/") + f->d_name + "/";
      const auto tipo = std::string(base::aparar_ascii(ler_texto(base + "type")));
      if (tipo == "Battery") {
        e.tem_bateria = true;
        const auto cap = std::string(base::aparar_ascii(ler_texto(base + "capacity")));
        if (!cap.empty()) e.bateria_pct = static_cast<std::uint8_t>(std::min(100, std::atoi(cap.c_str())));
        descarregando |= std::string(base::aparar_ascii(ler_texto(base + "status"))) == "Discharging";
      } else if (tipo == "Mains") {
        alguma_tomada = true;
        tomada_ligada |= std::string(base::aparar_ascii(ler_texto(base + "online"))) == "1";
      }
    }
    ::closedir(d);
  }
  e.na_tomada = alguma_tomada ? tomada_ligada : !descarregando;
  return e;
}

VersaoDoWindows SistemaPosix::versao() {
  VersaoDoWindows v;
  // "pt_BR.UTF-8" → "pt-BR".
  auto idioma = ambiente("LANG").value_or("");
  idioma = idioma.substr(0, idioma.find_first_of(".@"));
  for (auto& c : idioma)
    if (c == '_') c = '-';
  v.idioma = idioma == "C" || idioma == "POSIX" ? "" : idioma;
  return v;
}

std::uint64_t SistemaPosix::tempo_ligado_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_BOOTTIME, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1000 + static_cast<std::uint64_t>(t.tv_nsec) / 1'000'000;
}

std::optional<std::string> SistemaPosix::ambiente(std::string_view nome) {
  std::lock_guard g(trava_do_ambiente());
  const char* v = std::getenv(std::string(nome).c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

void SistemaPosix::definir_ambiente(std::string_view nome, std::optional<std::string_view> valor) {
  std::lock_guard g(trava_do_ambiente());
  if (valor) ::setenv(std::string(nome).c_str(), std::string(*valor).c_str(), 1);
  else ::unsetenv(std::string(nome).c_str());
}

ResultadoDoSo<bool> SistemaPosix::criar_mutex(std::string_view nome) {
  std::lock_guard g(trava_);
  if (mutexes_.contains(nome)) return true;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return erro(codigo_de_errno(errno));
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const auto s = nome_do_socket(nome);
  // An abstract name: the first byte of sun_path is NUL.
  std::memcpy(a.sun_path + 1, s.data(), s.size());
  const auto tam = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + s.size());
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), tam) != 0) {
    const int e = errno;
    ::close(fd);
    if (e == EADDRINUSE) return true;
    return erro(codigo_de_errno(e));
  }
  mutexes_.emplace(std::string(nome), fd);
  return false;
}

void SistemaPosix::soltar_mutex(std::string_view nome) {
  std::lock_guard g(trava_);
  if (auto i = mutexes_.find(nome); i != mutexes_.end()) {
    ::close(i->second);
    mutexes_.erase(i);
  }
}

int SistemaPosix::caixa_de_mensagem(std::string_view titulo, std::string_view texto, std::uint32_t estilo) {
  std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(titulo.size()), titulo.data(), static_cast<int>(texto.size()),
               texto.data());
  switch (estilo & 0xF) {
    case 2: return 3;   // MB_ABORTRETRYIGNORE: IDABORT
    case 3:
    case 4: return CAIXA_SIM;
    case 5: return 4;   // MB_RETRYCANCEL: IDRETRY
    case 6: return CAIXA_CANCELAR;
    default: return CAIXA_OK;
  }
}

std::string SistemaPosix::texto_do_erro(CodigoDoSo codigo) {
  switch (codigo) {
    case ERRO_OK: return "A operação foi concluída com êxito.";
    case ERRO_ARQUIVO_NAO_ENCONTRADO: return "O sistema não pode encontrar o arquivo especificado.";
    case ERRO_CAMINHO_NAO_ENCONTRADO: return "O sistema não pode encontrar o caminho especificado.";
    case ERRO_ACESSO_NEGADO: return "Acesso negado.";
    case ERRO_HANDLE_INVALIDO: return "O identificador é inválido.";
    case ERRO_SEM_MEMORIA: return "Não há armazenamento suficiente disponível para processar este comando.";
    case ERRO_VIOLACAO_DE_COMPARTILHAMENTO:
      return "O arquivo já está sendo usado por outro processo.";
    case ERRO_NAO_SUPORTADO: return "Não há suporte para a solicitação.";
    case ERRO_ARQUIVO_EXISTE: return "O arquivo existe.";
    case ERRO_PARAMETRO_INVALIDO: return "O parâmetro está incorreto.";
    case ERRO_CANO_QUEBRADO: return "O pipe foi finalizado.";
    case ERRO_DISCO_CHEIO: return "Não há espaço suficiente no disco.";
    case ERRO_NOME_INVALIDO:
      return "A sintaxe do nome do arquivo, do nome do diretório ou do rótulo do volume está incorreta.";
    case ERRO_PASTA_NAO_VAZIA: return "O diretório não está vazio.";
    case ERRO_JA_EXISTE: return "Não é possível criar um arquivo já existente.";
    case ERRO_ESPERA_ESGOTADA: return "O tempo limite de espera expirou.";
    case ERRO_NOME_DE_PASTA_INVALIDO: return "O nome do diretório é inválido.";
    case ERRO_ELEVACAO_NECESSARIA: return "A operação solicitada requer elevação.";
    case ERRO_SERVICO_INEXISTENTE: return "O serviço especificado não existe como serviço instalado.";
    case ERRO_PROCESSO_INEXISTENTE: return "Elemento não encontrado.";
    case ERRO_CANCELADO: return "A operação foi cancelada pelo usuário.";
    case ERRO_TEMPO_ESGOTADO: return "Esta operação retornou porque o período de tempo limite expirou.";
    default: return {};
  }
}

std::string SistemaPosix::nome_do_computador() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  return buf;
}

std::string SistemaPosix::nome_do_usuario() {
  auto n = nome_de_usuario(::geteuid());
  if (!n.empty()) return n;
  return ambiente("USER").value_or("");
}

// ---- InformacaoPosix ----

ResultadoDoSo<std::vector<InformacaoDeProcesso>> InformacaoPosix::processos() {
  DIR* d = ::opendir("/proc");
  if (!d) return erro(codigo_de_errno(errno));
  std::uint64_t btime = 0;
  {
    std::istringstream in(ler_texto("/proc/stat"));
    for (std::string chave; in >> chave;) {
      if (chave == "btime") {
        in >> btime;
        break;
      }
      in.ignore(1 << 20, '\n');
    }
  }
  const long tique = ::sysconf(_SC_CLK_TCK);
  const long pagina = ::sysconf(_SC_PAGESIZE);
  std::unordered_map<uid_t, std::string> usuarios;
  std::vector<InformacaoDeProcesso> lista;
  while (const dirent* e = ::readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const std::string base = std::string("/proc/") + e->d_name;
    std::string comm;
    const auto campos = campos_de_stat(ler_texto(base + "/stat"), &comm);
    // Gone meanwhile, or ended and not yet reaped: neither is running.
    if (campos.empty() || campos[0] == "Z" || campos[0] == "X") continue;
    InformacaoDeProcesso p;
    p.pid = static_cast<std::uint32_t>(std::strtoul(e->d_name, nullptr, 10));
    p.pai = static_cast<std::uint32_t>(numero(campos, 1));
    p.threads = static_cast<std::uint32_t>(numero(campos, 17));
    if (tique > 0) p.inicio_unix = btime + numero(campos, 19) / static_cast<std::uint64_t>(tique);
    p.memoria_bytes = numero(campos, 21) * static_cast<std::uint64_t>(pagina > 0 ? pagina : 4096);
    char alvo[4096];
    const auto n = ::readlink((base + "/exe").c_str(), alvo, sizeof alvo);
    if (n > 0) p.caminho.assign(alvo, static_cast<std::size_t>(n));
    // An executable replaced while running still names its old file.
    if (p.caminho.ends_with(" (deleted)")) p.caminho.resize(p.caminho.size() - 10);
    p.nome = p.caminho.empty() ? comm : p.caminho.substr(p.caminho.rfind('/') + 1);
    struct stat st;
    if (::stat(base.c_str(), &st) == 0) {
      auto [i, novo] = usuarios.try_emplace(st.st_uid);
      if (novo) i->second = nome_de_usuario(st.st_uid);
      p.usuario = i->second;
    }
    lista.push_back(std::move(p));
  }
  ::closedir(d);
  return lista;
}

std::vector<CargaDeCpu> InformacaoPosix::carga_por_cpu() {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> agora;
  std::istringstream in(ler_texto("/proc/stat"));
  for (std::string linha; std::getline(in, linha);) {
    if (!linha.starts_with("cpu") || linha.size() < 4 || linha[3] < '0' || linha[3] > '9') continue;
    std::istringstream l(linha.substr(linha.find(' ')));
    std::vector<std::uint64_t> v;
    for (std::uint64_t x; l >> x;) v.push_back(x);
    v.resize(std::max<std::size_t>(v.size(), 8), 0);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < 8; ++i) total += v[i];
    const std::uint64_t ocioso = v[3] + v[4];
    agora.emplace_back(total - ocioso, total);
  }
  const auto blocos = blocos_de_cpuinfo();
  std::lock_guard g(trava_);
  std::vector<CargaDeCpu> r(agora.size());
  for (std::size_t i = 0; i < agora.size(); ++i) {
    auto [ocupado, total] = agora[i];
    if (i < anterior_.size() && total > anterior_[i].second) {
      ocupado -= std::min(ocupado, anterior_[i].first);
      total -= anterior_[i].second;
    }
    r[i].uso_pct = total > 0 ? 100.0 * static_cast<double>(ocupado) / static_cast<double>(total) : 0.0;
    if (i < blocos.size())
      if (auto m = blocos[i].find("cpu MHz"); m != blocos[i].end())
        r[i].mhz = static_cast<std::uint32_t>(std::strtod(m->second.c_str(), nullptr));
  }
  anterior_ = std::move(agora);
  return r;
}

std::vector<Volume> InformacaoPosix::volumes() { return {}; }

std::vector<ContadoresDeInterface> InformacaoPosix::interfaces() {
  std::vector<ContadoresDeInterface> r;
  std::istringstream in(ler_texto("/proc/net/dev"));
  for (std::string linha; std::getline(in, linha);) {
    const auto dp = linha.find(':');
    if (dp == std::string::npos) continue;
    std::istringstream l(linha.substr(dp + 1));
    std::vector<std::uint64_t> v;
    for (std::uint64_t x; l >> x;) v.push_back(x);
    if (v.size() < 9) continue;
    r.push_back({std::string(base::aparar_ascii(std::string_view(linha).substr(0, dp))), v[0], v[8]});
  }
  return r;
}

// ---- ControlePosix ----

ResultadoDoSo<void> ControlePosix::abrir(std::uint32_t pid) {
  if (::kill(static_cast<pid_t>(pid), 0) != 0) return erro(codigo_de_processo(errno));
  return {};
}

ResultadoDoSo<std::uint32_t> ControlePosix::prioridade(std::uint32_t pid) {
  errno = 0;
  const int n = ::getpriority(PRIO_PROCESS, static_cast<id_t>(pid));
  if (n == -1 && errno != 0) return erro(codigo_de_processo(errno));
  return classe_de_nice(n);
}

ResultadoDoSo<void> ControlePosix::definir_prioridade(std::uint32_t pid, std::uint32_t classe) {
  const auto n = nice_de_classe(classe);
  if (!n) return erro(ERRO_PARAMETRO_INVALIDO);
  // A Windows priority class is the whole process's; Linux keeps one per thread.
  auto ts = tarefas(pid);
  if (ts.empty()) ts.push_back(static_cast<pid_t>(pid));
  for (const pid_t t : ts)
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(t), *n) != 0 && errno != ESRCH)
      return erro(codigo_de_processo(errno));
  return {};
}

ResultadoDoSo<EstadoEcoQos> ControlePosix::ecoqos(std::uint32_t) { return erro(ERRO_NAO_SUPORTADO); }

ResultadoDoSo<void> ControlePosix::definir_ecoqos(std::uint32_t, EstadoEcoQos) { return erro(ERRO_NAO_SUPORTADO); }

ResultadoDoSo<std::uint64_t> ControlePosix::afinidade(std::uint32_t pid) {
  cpu_set_t c;
  CPU_ZERO(&c);
  if (::sched_getaffinity(static_cast<pid_t>(pid), sizeof c, &c) != 0) return erro(codigo_de_processo(errno));
  std::uint64_t m = 0;
  for (int i = 0; i < 64; ++i)
    if (CPU_ISSET(i, &c)) m |= 1ull << i;
  return m;
}

// The system mask is every processor the host has configured (the first 64).
ResultadoDoSo<AfinidadesDoProcesso> ControlePosix::afinidades(std::uint32_t pid) {
  auto m = afinidade(pid);
  if (!m) return erro(m.error());
  const long n = ::sysconf(_SC_NPROCESSORS_CONF);
  const std::uint64_t sistema = n >= 64 ? ~0ull : (n > 0 ? (1ull << n) - 1 : *m);
  return AfinidadesDoProcesso{*m, sistema | *m};
}

ResultadoDoSo<void> ControlePosix::definir_afinidade(std::uint32_t pid, std::uint64_t mascara) {
  if (mascara == 0) return erro(ERRO_PARAMETRO_INVALIDO);
  cpu_set_t c;
  CPU_ZERO(&c);
  for (int i = 0; i < 64; ++i)
    if (mascara & (1ull << i)) CPU_SET(i, &c);
  auto ts = tarefas(pid);
  if (ts.empty()) ts.push_back(static_cast<pid_t>(pid));
  for (const pid_t t : ts)
    if (::sched_setaffinity(t, sizeof c, &c) != 0 && errno != ESRCH) return erro(codigo_de_processo(errno));
  return {};
}

ResultadoDoSo<std::vector<InformacaoDeThread>> ControlePosix::threads(std::uint32_t pid) {
  const auto ts = tarefas(pid);
  if (ts.empty()) return erro(ERRO_PARAMETRO_INVALIDO);
  std::vector<InformacaoDeThread> r;
  for (const pid_t t : ts) {
    const auto campos =
        campos_de_stat(ler_texto("/proc/" + std::to_string(pid) + "/task/" + std::to_string(t) + "/stat"));
    InformacaoDeThread i;
    i.tid = static_cast<std::uint32_t>(t);
    i.pid = pid;
    i.suspensoes = !campos.empty() && campos[0] == "T" ? 1 : 0;
    r.push_back(i);
  }
  return r;
}

ResultadoDoSo<std::uint32_t> ControlePosix::retomar_thread(std::uint32_t) { return erro(ERRO_NAO_SUPORTADO); }

ResultadoDoSo<std::uint32_t> ControlePosix::suspender_thread(std::uint32_t) { return erro(ERRO_NAO_SUPORTADO); }

// The exit code cannot be chosen for another process here.
ResultadoDoSo<void> ControlePosix::encerrar(std::uint32_t pid, std::uint32_t) {
  if (::kill(static_cast<pid_t>(pid), SIGKILL) != 0) return erro(codigo_de_processo(errno));
  return {};
}

TemposDoProcesso ControlePosix::tempos_proprios() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  const auto em_100ns = [](const timeval& t) {
    return static_cast<std::uint64_t>(t.tv_sec) * 10'000'000 + static_cast<std::uint64_t>(t.tv_usec) * 10;
  };
  return {em_100ns(u.ru_stime), em_100ns(u.ru_utime)};
}

// ---- RegistroAusente ----

ResultadoDoSo<ValorDoRegistro> RegistroAusente::ler(Raiz, std::string_view, std::string_view) {
  return erro(ERRO_NAO_SUPORTADO);
}
ResultadoDoSo<bool> RegistroAusente::existe_chave(Raiz, std::string_view) { return erro(ERRO_NAO_SUPORTADO); }
ResultadoDoSo<bool> RegistroAusente::criar_chave(Raiz, std::string_view) { return erro(ERRO_NAO_SUPORTADO); }
ResultadoDoSo<void> RegistroAusente::gravar(Raiz, std::string_view, std::string_view, const ValorDoRegistro&) {
  return erro(ERRO_NAO_SUPORTADO);
}
ResultadoDoSo<void> RegistroAusente::apagar_valor(Raiz, std::string_view, std::string_view) {
  return erro(ERRO_NAO_SUPORTADO);
}
ResultadoDoSo<void> RegistroAusente::apagar_chave(Raiz, std::string_view) { return erro(ERRO_NAO_SUPORTADO); }
ResultadoDoSo<std::vector<std::string>> RegistroAusente::subchaves(Raiz, std::string_view) {
  return erro(ERRO_NAO_SUPORTADO);
}
ResultadoDoSo<std::vector<std::string>> RegistroAusente::valores(Raiz, std::string_view) {
  return erro(ERRO_NAO_SUPORTADO);
}

}  // namespace quelmo::so::posix
