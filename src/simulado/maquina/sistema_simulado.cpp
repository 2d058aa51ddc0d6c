// so::Sistema over the machine's state. Named mutexes are lock files held by this host process, so a
// second program on the same machine (another host process) sees them, and they go when it dies.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fmt/format.h>

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <map>

#include "base/resumos.hpp"
#include "base/textos.hpp"
#include "so/posix/erros_posix.hpp"
#include "simulado/maquina/contexto.hpp"
#include "simulado/hardware/cpu_simulada.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/parametros_simulados.hpp"
#include "simulado/registro/registro_guardado.hpp"

namespace quelmo::so::simulado {

// A value set for this process wins over the machine's flag, so one program can run elevated or
// not while the stored state stays as it is.
bool ContextoDaPlataforma::elevado() {
  if (elevacao_do_processo) return *elevacao_do_processo;
  return maquina->consultar([](const EstadoDaMaquina& e) { return e.elevado; });
}

// Turns the fault rule matching an operation and target into the code the caller must fail with;
// none means carry on with the normal work. A rule can act and still yield none, so none does not
// prove that no rule matched. With an empty outro_alvo, alvo is passed for both targets.
std::optional<CodigoDoSo> efeito_em_codigo(Maquina& m, std::string_view operacao, std::string_view alvo,
                                           std::string_view outro_alvo) {
  auto efeito = m.falha_para(operacao, alvo, outro_alvo.empty() ? alvo : outro_alvo);
  if (!efeito) return std::nullopt;
  switch (efeito->tipo) {
    case EfeitoDeFalha::Tipo::Codigo:
    case EfeitoDeFalha::Tipo::Lancar: return efeito->codigo;
    case EfeitoDeFalha::Tipo::Travar: m.travar(); return ERRO_TEMPO_ESGOTADO;
    case EfeitoDeFalha::Tipo::AceitoSemGuardar: return std::nullopt;
    case EfeitoDeFalha::Tipo::Segurar: m.segurar(efeito->saida); return std::nullopt;
    // "Other output" is for tools; an operation that answers a code fails with the rule's code.
    case EfeitoDeFalha::Tipo::Saida: return efeito->codigo_de_saida ? efeito->codigo_de_saida : posix::ERRO_FALHA_GERAL;
  }
  return std::nullopt;
}

namespace {

struct TextoDoErro {
  CodigoDoSo codigo;
  std::string_view pt_br;
  std::string_view en_us;
};

// Searched from the top, so the rows need no numeric order, but a code entered twice would answer
// with its first row. Nothing here fills in the %1 placeholder.
constexpr TextoDoErro TEXTOS_DOS_ERROS[] = {
    {0, "A operação foi concluída com êxito.", "The operation completed successfully."},
    {1, "Função incorreta.", "Incorrect function."},
    {2, "O sistema não pode encontrar o arquivo especificado.", "The system cannot find the file specified."},
    {3, "O sistema não pode encontrar o caminho especificado.", "The system cannot find the path specified."},
    {4, "O sistema não pode abrir o arquivo.", "The system cannot open the file."},
    {5, "Acesso negado.", "Access is denied."},
    {6, "O identificador é inválido.", "The handle is invalid."},
    {8, "Não há armazenamento suficiente disponível para processar este comando.",
     "Not enough memory resources are available to process this command."},
    {32, "O processo não pode acessar o arquivo porque ele está sendo usado por outro processo.",
     "The process cannot access the file because it is being used by another process."},
    {13, "Os dados são inválidos.", "The data is invalid."},
    {17, "O sistema não pode mover o arquivo para uma unidade de disco diferente.",
     "The system cannot move the file to a different disk drive."},
    // What a read-only disk or share answers to a write (the POSIX back end's EROFS).
    {19, "A mídia está protegida contra gravação.", "The media is write protected."},
    {31, "Um dispositivo conectado ao sistema não está funcionando.", "A device attached to the system is not functioning."},
    {50, "Não há suporte para a solicitação.", "The request is not supported."},
    {80, "O arquivo existe.", "The file exists."},
    {87, "O parâmetro está incorreto.", "The parameter is incorrect."},
    {109, "O pipe foi finalizado.", "The pipe has been ended."},
    {112, "Não há espaço suficiente no disco.", "There is not enough space on the disk."},
    {123, "A sintaxe do nome do arquivo, do nome do diretório ou do rótulo do volume está incorreta.",
     "The filename, directory name, or volume label syntax is incorrect."},
    {145, "O diretório não está vazio.", "The directory is not empty."},
    {183, "Não é possível criar um arquivo já existente.", "Cannot create a file when that file already exists."},
    {193, "%1 não é um aplicativo Win32 válido.", "%1 is not a valid Win32 application."},
    {206, "O nome do arquivo ou a extensão é muito grande.", "The filename or extension is too long."},
    {258, "A operação de espera atingiu o tempo limite.", "The wait operation timed out."},
    {267, "O nome do diretório é inválido.", "The directory name is invalid."},
    {740, "A operação solicitada requer elevação.", "The requested operation requires elevation."},
    {1060, "O serviço especificado não existe como serviço instalado.",
     "The specified service does not exist as an installed service."},
    {1117, "A solicitação não pôde ser executada por causa de um erro de dispositivo de E/S.",
     "The request could not be performed because of an I/O device error."},
    {1168, "Elemento não encontrado.", "Element not found."},
    {1223, "A operação foi cancelada pelo usuário.", "The operation was canceled by the user."},
    {1460, "Esta operação retornou porque o período de tempo limite expirou.",
     "This operation returned because the timeout period expired."},
    {1921, "O nome do arquivo não pode ser resolvido pelo sistema.", "The name of the file cannot be resolved by the system."},
};

// The button a MessageBox answers with when nobody chooses: its default one (MB_DEFBUTTONn).
int resposta_padrao(std::uint32_t estilo) {
  // The low four bits pick the button set and bits 8 to 11 the default button's index. Style 0x103
  // gives tipo 3 and botao 1, so the answer is CAIXA_NAO.
  const std::uint32_t tipo = estilo & 0xF;
  const std::uint32_t botao = (estilo >> 8) & 0xF;
  // Rows are indexed by tipo and columns by botao, so the order of both carries meaning: moving an
  // entry changes the answer a style gives.
  static const std::vector<std::vector<int>> BOTOES = {
      {CAIXA_OK}, {CAIXA_OK, CAIXA_CANCELAR}, {3, 4, 5}, {CAIXA_SIM, CAIXA_NAO, CAIXA_CANCELAR},
      {CAIXA_SIM, CAIXA_NAO}, {4, CAIXA_CANCELAR}, {CAIXA_CANCELAR, 10, 11}};
  if (tipo >= BOTOES.size()) return CAIXA_OK;
  const auto& b = BOTOES[tipo];
  // An index past the row's end falls back to the first button: style 0x300 has only the OK
  // button, so botao 3 becomes 0.
  return b[botao < b.size() ? botao : 0];
}

// Kernel object names are case-sensitive; any byte outside a safe set is written as %XX.
std::string arquivo_do_mutex(std::string_view nome) {
  // The percent sign is outside the kept set and so is escaped too, which keeps two different
  // names from giving the same file name. Separators are escaped as well, so the file stays
  // directly inside the mutex folder: "Global\App" becomes "Global%5CApp.lock".
  std::string r;
  for (unsigned char c : nome) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.')
      r.push_back(static_cast<char>(c));
    else
      r += fmt::format("%{:02X}", c);
  }
  return r + ".lock";
}

// Machine values are read through consultar() on each call and not cached here. What belongs to
// this process alone, its environment changes and mutex handles, lives in the object under m_.
// Operations with a fault rule ask efeito_em_codigo before they return or change anything.
class SistemaSimulado : public Sistema {
 public:
  explicit SistemaSimulado(std::shared_ptr<ContextoDaPlataforma> c) : c_(std::move(c)) {}

  // Closing a descriptor also drops its flock, so mutexes never released become free to other
  // programs. m_ is not taken: no call may still be running on the object.
  ~SistemaSimulado() override {
    for (auto& [nome, m] : mutexes_) ::close(m.fd);
  }

  ResultadoDoSo<bool> elevado() override {
    if (auto f = efeito_em_codigo(*c_->maquina, "sistema.elevado", "*")) return std::unexpected(*f);
    return c_->elevado();
  }

  Memoria memoria() override {
    return c_->maquina->consultar([](const EstadoDaMaquina& e) {
      Memoria m;
      m.total_bytes = e.memoria_total_bytes;
      // A stored free amount above the total would push the load below under zero, which wraps in
      // unsigned arithmetic.
      m.disponivel_bytes = std::min(e.memoria_disponivel_bytes, e.memoria_total_bytes);
      // The free share is rounded to the nearest percent and taken from 100. With 16 units in
      // total and 4 free, (400 + 8) / 16 is 25, so the load is 75. A total of zero gives 0 instead
      // of a division by zero.
      m.carga_pct = m.total_bytes
                        ? static_cast<std::uint32_t>(100 - (m.disponivel_bytes * 100 + m.total_bytes / 2) / m.total_bytes)
                        : 0;
      return m;
    });
  }

  Processador processador() override {
    return c_->maquina->consultar([](const EstadoDaMaquina& e) { return e.processador; });
  }

  Energia energia() override {
    return c_->maquina->consultar([](const EstadoDaMaquina& e) { return e.energia; });
  }

  ResultadoDoSo<bool> tampa_presente() override {
    if (auto f = efeito_em_codigo(*c_->maquina, "sistema.tampa_presente", "*")) return std::unexpected(*f);
    return ler_hardware(*c_->maquina).tipo_do_sistema == 2;  // a mobile chassis
  }

  RegistrosDaCpuid cpuid(std::uint32_t folha, std::uint32_t subfolha) override {
    return registros_da_cpuid(c_->maquina->consultar([](const EstadoDaMaquina& e) { return cpu_efetiva(e); }), folha,
                              subfolha);
  }

  // Faults: "sistema.nucleos_do_processador" with target "tamanho" (the size query answers 0) or
  // "leitura" (the second call fails with the rule's code).
  CodigoDoSo nucleos_do_processador(std::uint8_t* buffer, std::uint32_t& tamanho) override {
    // Built before the checks because both halves of the two-call pattern need its size: a null or
    // short buffer gets the size to allocate, a large enough one gets the bytes.
    const auto registros =
        registros_dos_nucleos(c_->maquina->consultar([](const EstadoDaMaquina& e) { return cpu_efetiva(e); }));
    if (buffer == nullptr || tamanho < registros.size()) {
      // Only whether the rule yields a code matters here. The code itself is dropped, and the
      // caller sees the usual ERRO_BUFFER_PEQUENO with a size of 0.
      if (efeito_em_codigo(*c_->maquina, "sistema.nucleos_do_processador", "tamanho")) {
        tamanho = 0;
        return ERRO_BUFFER_PEQUENO;
      }
      tamanho = static_cast<std::uint32_t>(registros.size());
      return ERRO_BUFFER_PEQUENO;
    }
    if (auto f = efeito_em_codigo(*c_->maquina, "sistema.nucleos_do_processador", "leitura")) return *f;
    std::memcpy(buffer, registros.data(), registros.size());
    // tamanho comes in as the buffer's capacity and goes out as the bytes written, which may be
    // fewer.
    tamanho = static_cast<std::uint32_t>(registros.size());
    return 0;
  }

  VersaoDoWindows versao() override {
    return c_->maquina->consultar([](const EstadoDaMaquina& e) { return e.windows; });
  }

  std::uint64_t tempo_ligado_ms() override {
    const auto agora = c_->maquina->agora_utc_ns();
    const auto boot = c_->maquina->consultar([](const EstadoDaMaquina& e) { return e.inicializado_utc_ns; });
    // 1,500,000,000 ns since boot gives 1500. A clock set to before the boot time gives 0, since a
    // negative difference would wrap in the unsigned result.
    return agora > boot ? static_cast<std::uint64_t>((agora - boot) / 1'000'000) : 0;
  }

  std::optional<std::string> ambiente(std::string_view nome) override {
    std::optional<std::string> v;
    // Needed besides v because an entry in the process's own block may hold none, meaning removed.
    // The search must then end there and not go on to the machine's value.
    bool proprio = false;
    {
      std::lock_guard g(m_);
      // A scan, not a folded key: looked up in render loops, and the block is a handful of names.
      for (const auto& [chave, valor] : ambiente_proprio_)
        if (mesmo_nome(chave, nome)) {
          v = valor;
          proprio = true;
          break;
        }
    }
    if (!proprio)
      v = c_->maquina->consultar([&](const EstadoDaMaquina& e) -> std::optional<std::string> {
        for (const auto& [n, x] : e.ambiente)
          if (mesmo_nome(n, nome)) return x;
        return std::nullopt;
      });
    // The machine keeps an unpaired surrogate as its generalised UTF-8 bytes; Windows gives such a value
    // back as UTF-16 that no caller can turn into a text.
    if (v && !base::utf8_valido(*v)) return std::nullopt;
    return v;
  }

  // SetEnvironmentVariableW: this process's block only.
  void definir_ambiente(std::string_view nome, std::optional<std::string_view> valor) override {
    std::lock_guard g(m_);
    // A removal stores none instead of erasing the key; otherwise ambiente() would fall back to
    // the machine's value and the variable would reappear.
    ambiente_proprio_[dobrar_caixa(nome)] = valor ? std::optional<std::string>(std::string(*valor)) : std::nullopt;
  }

  // True means the name was already taken, by this object or by another program; false means this
  // call took it. The fault rule is asked before m_ is locked, so whatever it does happens without
  // holding up the other users of m_.
  ResultadoDoSo<bool> criar_mutex(std::string_view nome) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "sistema.criar_mutex", nome)) return std::unexpected(*f);
    std::lock_guard g(m_);
    const std::string chave(nome);
    // A name already held here must be caught before open(): flock belongs to the open file, so a
    // second open in the same process would conflict with the first and look like another
    // program's lock.
    if (auto it = mutexes_.find(chave); it != mutexes_.end()) {
      ++it->second.handles;
      return true;
    }
    const std::string caminho = c_->maquina->pasta() + "/mutex/" + arquivo_do_mutex(nome);
    // O_CLOEXEC keeps the descriptor out of programs started by exec; an inherited copy would
    // share the lock and keep it after this process closed its own.
    const int fd = ::open(caminho.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return std::unexpected(ERRO_ACESSO_NEGADO);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      // No entry is recorded for a lock held elsewhere, so a later soltar_mutex finds nothing and
      // returns.
      return true;  // another program on this machine holds it
    }
    // The lock lasts as long as this descriptor is open, so it stays in the map until the last
    // handle goes.
    mutexes_[chave] = {fd, 1};
    return false;
  }

  void soltar_mutex(std::string_view nome) override {
    std::lock_guard g(m_);
    auto it = mutexes_.find(std::string(nome));
    if (it == mutexes_.end()) return;
    // Two creations need two releases. The file stays on disk afterwards, which is harmless
    // because only the lock on it counts, not its presence.
    if (--it->second.handles == 0) {
      ::close(it->second.fd);
      mutexes_.erase(it);
    }
  }

  int caixa_de_mensagem(std::string_view titulo, std::string_view texto, std::uint32_t estilo) override {
    // Set before the state is touched, so there is an answer even if anotar() fails without
    // running the lambda.
    int resposta = resposta_padrao(estilo);
    const auto agora = c_->maquina->agora_utc_ns();
    (void)c_->maquina->anotar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
      resposta = resposta_padrao(estilo);
      // Queued answers are used up in order, one per box, and are not compared with the buttons
      // the style offers.
      if (!e.respostas_caixa.empty()) {
        resposta = e.respostas_caixa.front();
        e.respostas_caixa.pop_front();
      }
      e.caixas.push_back({std::string(titulo), std::string(texto), estilo, resposta, agora});
      return {};
    });
    return resposta;
  }

  std::string texto_do_erro(CodigoDoSo codigo) override {
    return texto_do_erro_do_windows(codigo, versao().idioma);
  }

  std::string nome_do_computador() override {
    return c_->maquina->consultar([](const EstadoDaMaquina& e) { return e.nome_do_computador; });
  }

  std::string nome_do_usuario() override {
    return c_->maquina->consultar([](const EstadoDaMaquina& e) { return e.usuario; });
  }

  // Fault rule "sistema.bytes_aleatorios" (target: "*").
  ResultadoDoSo<void> bytes_aleatorios(std::span<std::uint8_t> destino) override {
    if (auto f = efeito_em_codigo(*c_->maquina, "sistema.bytes_aleatorios", "*")) return std::unexpected(*f);
    std::size_t lidos = 0;
    while (lidos < destino.size()) {
      const auto n = ::getrandom(destino.data() + lidos, destino.size() - lidos, 0);
      // A signal may interrupt the call before it delivers anything, so it is tried again. Other
      // failures end the loop, and destino may then be partly filled.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::unexpected(ERRO_NAO_SUPORTADO);
      lidos += static_cast<std::size_t>(n);
    }
    return {};
  }

  // A stand-in for the user's protection: a key made of the computer's and the user's names, a fresh
  // nonce, a SHA-256 counter stream and an HMAC tag, so that another user or machine (or one changed
  // byte) reads nothing back. Fault rules "sistema.proteger" and "sistema.desproteger" (target: the user).
  ResultadoDoSo<std::string> proteger_para_o_usuario(std::string_view dados) override {
    const std::string usuario = nome_do_usuario();
    if (auto f = efeito_em_codigo(*c_->maquina, "sistema.proteger", usuario)) return std::unexpected(*f);
    std::array<std::uint8_t, 16> nonce{};
    // The nonce comes through bytes_aleatorios, so a fault rule set for that operation makes
    // protecting fail too.
    if (auto r = bytes_aleatorios(nonce); !r) return std::unexpected(r.error());
    const std::string n(reinterpret_cast<const char*>(nonce.data()), nonce.size());
    std::string cifrado = misturar(chave_do_usuario(), n, dados);
    // Layout: 4 marker bytes, 16 of nonce, the ciphertext at the length of the data, then a
    // 32-byte tag, so 10 bytes become 62. desproteger_do_usuario cuts at these offsets, so both
    // must change together.
    std::string r = std::string(MARCA_PROTEGIDA) + n + cifrado;
    const auto tag = base::hmac_sha256(chave_do_usuario(), r);
    r.append(reinterpret_cast<const char*>(tag.data()), tag.size());
    return r;
  }

  ResultadoDoSo<std::string> desproteger_do_usuario(std::string_view protegidos) override {
    const std::string usuario = nome_do_usuario();
    if (auto f = efeito_em_codigo(*c_->maquina, "sistema.desproteger", usuario)) return std::unexpected(*f);
    const std::size_t cabeca = MARCA_PROTEGIDA.size() + 16;
    // The length test keeps the cuts below inside the input. Exactly 52 bytes is valid: it is what
    // protecting an empty text gives.
    if (protegidos.size() < cabeca + 32 || !protegidos.starts_with(MARCA_PROTEGIDA))
      return std::unexpected(ERRO_DADOS_INVALIDOS);
    const std::string_view corpo = protegidos.substr(0, protegidos.size() - 32);
    // The tag, which also covers marker and nonce, is checked before decrypting because misturar
    // cannot tell a wrong key or changed byte and would return garbage.
    const auto tag = base::hmac_sha256(chave_do_usuario(), corpo);
    if (protegidos.substr(corpo.size()) != std::string_view(reinterpret_cast<const char*>(tag.data()), tag.size()))
      return std::unexpected(ERRO_DADOS_INVALIDOS);
    return misturar(chave_do_usuario(), std::string(corpo.substr(MARCA_PROTEGIDA.size(), 16)), corpo.substr(cabeca));
  }

  bool parametros_do_sistema(const ChamadaDeParametros& chamada) override {
    anotar_parametros_do_sistema(chamada);
    return true;
  }

 private:
  static constexpr std::string_view MARCA_PROTEGIDA = "QPU1";

  // Derived from the current names on each call, so after the computer or user is renamed, earlier
  // protected data fails the tag check.
  std::string chave_do_usuario() {
    const auto d = base::sha256("chave-do-usuario-simulado\n" + nome_do_computador() + "\\" + nome_do_usuario());
    return std::string(reinterpret_cast<const char*>(d.data()), d.size());
  }

  // XOR with SHA-256(chave, nonce, block number): its own inverse.
  static std::string misturar(const std::string& chave, const std::string& nonce, std::string_view dados) {
    std::string r(dados);
    // Each block covers 32 bytes: 40 bytes of data use all of block 0 and the first 8 bytes of
    // block 1.
    for (std::size_t i = 0; i < r.size(); i += 32) {
      const auto bloco = base::sha256(chave + nonce + std::to_string(i / 32));
      for (std::size_t k = 0; k < 32 && i + k < r.size(); ++k) r[i + k] = static_cast<char>(r[i + k] ^ bloco[k]);
    }
    return r;
  }

  struct MutexProprio {
    int fd = -1;
    int handles = 0;
  };

  std::shared_ptr<ContextoDaPlataforma> c_;
  // Guards the two maps below, not c_.
  std::mutex m_;
  std::map<std::string, std::optional<std::string>> ambiente_proprio_;  // by folded name; none = removed
  std::map<std::string, MutexProprio> mutexes_;
};

}  // namespace

std::string texto_do_erro_do_windows(CodigoDoSo codigo, std::string_view idioma) {
  // Only the exact tag "en-US" selects English; other languages get the Portuguese text. An
  // unlisted code gives an empty string.
  for (const auto& t : TEXTOS_DOS_ERROS)
    if (t.codigo == codigo) return std::string(idioma == "en-US" ? t.en_us : t.pt_br);
  return {};
}

std::shared_ptr<Sistema> criar_sistema_simulado(std::shared_ptr<ContextoDaPlataforma> c) {
  return std::make_shared<SistemaSimulado>(std::move(c));
}

}  // namespace quelmo::so::simulado
