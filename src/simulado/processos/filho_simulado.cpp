#include "simulado/processos/filho_simulado.hpp"

#include <unistd.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "base/textos.hpp"
#include "simulado/processos/contagem_de_execucoes.hpp"
#include "simulado/maquina/maquina.hpp"

namespace quelmo::so::simulado {

// ---- Cano ----

bool Cano::escrever(std::string_view bytes) {
  std::unique_lock g(m_);
  while (!bytes.empty()) {
    cv_.wait(g, [&] { return leitor_fechado_ || quebrado_ || dados_.size() < capacidade_; });
    if (leitor_fechado_ || quebrado_) return false;
    const std::size_t n = std::min(bytes.size(), capacidade_ - dados_.size());
    dados_.append(bytes.substr(0, n));
    bytes.remove_prefix(n);
    cv_.notify_all();
  }
  return true;
}

void Cano::abrir_escritor() {
  std::lock_guard g(m_);
  ++escritores_;
}

void Cano::fechar_escritor() {
  {
    std::lock_guard g(m_);
    if (escritores_ > 0) --escritores_;
  }
  cv_.notify_all();
}

std::string Cano::ler() {
  std::unique_lock g(m_);
  cv_.wait(g, [&] { return !dados_.empty() || escritores_ == 0 || quebrado_; });
  const std::size_t n = std::min<std::size_t>(dados_.size(), 64 * 1024);
  std::string r = dados_.substr(0, n);
  dados_.erase(0, n);
  cv_.notify_all();
  return r;
}

void Cano::fechar_leitor() {
  {
    std::lock_guard g(m_);
    leitor_fechado_ = true;
    dados_.clear();
  }
  cv_.notify_all();
}

void Cano::quebrar() {
  {
    std::lock_guard g(m_);
    quebrado_ = true;
    escritores_ = 0;
  }
  cv_.notify_all();
}

// ---- NucleoDoFilho ----

namespace {

void soltar_canos(NucleoDoFilho& n, bool quebrar) {
  {
    std::lock_guard g(n.m);
    if (n.canos_soltos) return;
    n.canos_soltos = true;
  }
  if (quebrar && n.canos_proprios) {
    n.saida->quebrar();
    n.erro->quebrar();
  } else {
    n.saida->fechar_escritor();
    n.erro->fechar_escritor();
  }
  if (n.entrada) n.entrada->fechar_leitor();
}

struct Rodando {
  std::mutex m;
  std::condition_variable cv;
  std::size_t quantos = 0;
  // Each stand-in's thread, handed to `acabadas` by the thread itself once it stops counting, so
  // whoever waits for the count can join what is left of it.
  std::vector<std::thread> correntes;
  std::vector<std::thread> acabadas;
  // Under `m`.
  std::vector<std::thread> tirar_acabadas() {
    std::vector<std::thread> r;
    r.swap(acabadas);
    return r;
  }
};
void juntar(std::vector<std::thread> ts) {
  for (auto& t : ts) t.join();
}
Rodando& rodando() {
  static auto* r = new Rodando;  // stand-ins may still be ending at static destruction
  return *r;
}

// A stand-in's tool, its output and its end, on the stand-in's own thread.
void rodar_substituto(const std::shared_ptr<NucleoDoFilho>& n, FuncaoDeFerramenta& funcao,
                      const PedidoDeProcesso& pedido) {
  std::uint32_t codigo = 1;
  {
    SaidaDoSubstituto s(n);
    try {
      codigo = funcao(pedido, *n->maquina, s);
    } catch (const std::exception& e) {
      s.escrever_erro_texto(std::string("máquina simulada: o substituto falhou: ") + e.what() + "\r\n");
      codigo = 1;
    } catch (...) {
      s.escrever_erro_texto("máquina simulada: o substituto falhou\r\n");
      codigo = 1;
    }
  }
  n->terminar(codigo);
}

void sair_da_tabela(NucleoDoFilho& n) {
  if (!n.contexto) return;
  std::lock_guard g(n.contexto->m);
  n.contexto->vivos.erase(n.pid);
}

}  // namespace

void NucleoDoFilho::encerrar(std::uint32_t codigo_de_saida, bool arvore) {
  // Out of the process table before anyone sees its exit code.
  sair_da_tabela(*this);
  std::vector<std::shared_ptr<NucleoDoFilho>> filhos;
  {
    std::lock_guard g(m);
    if (!codigo) codigo = codigo_de_saida;
    encerrado = true;
    if (arvore) filhos = netos;
  }
  cv.notify_all();
  for (auto& f : filhos) f->encerrar(codigo_de_saida, true);
  soltar_canos(*this, arvore);
}

void NucleoDoFilho::terminar(std::uint32_t codigo_de_saida) {
  sair_da_tabela(*this);
  {
    std::lock_guard g(m);
    if (!codigo) codigo = codigo_de_saida;
  }
  cv.notify_all();
  soltar_canos(*this, false);
}

// ---- ContextoDosFilhos ----

std::uint32_t ContextoDosFilhos::novo_pid() {
  std::lock_guard g(m);
  // A range of its own per host process, far above the ids the machine's state hands out.
  if (proximo_pid == 0) proximo_pid = 40000 + static_cast<std::uint32_t>(::getpid() % 2000) * 16;
  while (vivos.contains(proximo_pid) || proximo_pid == pid_proprio) proximo_pid += 4;
  const auto pid = proximo_pid;
  proximo_pid += 4;
  return pid;
}

std::vector<std::shared_ptr<NucleoDoFilho>> ContextoDosFilhos::listar() {
  std::lock_guard g(m);
  std::vector<std::shared_ptr<NucleoDoFilho>> r;
  for (auto& [pid, w] : vivos)
    if (auto n = w.lock()) r.push_back(std::move(n));
  return r;
}

std::shared_ptr<NucleoDoFilho> ContextoDosFilhos::achar(std::uint32_t pid) {
  std::lock_guard g(m);
  auto it = vivos.find(pid);
  return it == vivos.end() ? nullptr : it->second.lock();
}

// ---- Filho ----

namespace {

class FilhoSimulado : public Filho {
 public:
  FilhoSimulado(std::shared_ptr<NucleoDoFilho> n, bool le_os_canos, bool escreve_a_entrada)
      : n_(std::move(n)), le_(le_os_canos), escreve_(escreve_a_entrada) {}

  ~FilhoSimulado() override {
    // Closing the handles does not end the child; its writes just have nobody to read them.
    fechar_entrada();
    if (le_) {
      n_->saida->fechar_leitor();
      n_->erro->fechar_leitor();
    }
  }

  std::uint32_t pid() const override { return n_->pid; }
  std::string ler_saida() override { return le_ ? n_->saida->ler() : std::string(); }
  std::string ler_erro() override { return le_ ? n_->erro->ler() : std::string(); }

  ResultadoDoSo<void> escrever_entrada(std::string_view bytes) override {
    std::lock_guard g(trava_);
    if (!n_->entrada || !escreve_) return std::unexpected(ERRO_HANDLE_INVALIDO);
    if (!n_->entrada->escrever(bytes)) return std::unexpected(ERRO_CANO_QUEBRADO);
    return {};
  }

  void fechar_entrada() override {
    std::lock_guard g(trava_);
    if (n_->entrada && escreve_) {
      escreve_ = false;
      n_->entrada->fechar_escritor();
    }
  }

  std::optional<std::uint32_t> esperar(Duracao limite) override {
    std::unique_lock g(n_->m);
    if (!n_->maquina->relogio().esperar(n_->cv, g, limite, [&] { return n_->codigo.has_value(); }))
      return std::nullopt;
    return n_->codigo;
  }

  // Windows reports exit code 1 for a tree ended so, like TerminateJobObject(job, 1).
  void matar_arvore() override { n_->encerrar_arvore(1); }

 private:
  std::shared_ptr<NucleoDoFilho> n_;
  bool le_;
  std::mutex trava_;
  bool escreve_;
};

}  // namespace

ResultadoDoSo<std::unique_ptr<Filho>> iniciar_filho(const std::shared_ptr<ContextoDosFilhos>& contexto,
                                                    const PedidoDeProcesso& pedido,
                                                    const std::shared_ptr<NucleoDoFilho>& pai, bool herdar_saida) {
  Maquina& maquina = *contexto->maquina;
  const std::string nome = nome_da_ferramenta(pedido.programa);
  FuncaoDeFerramenta funcao;
  // A target with a space names the arguments too ("powercfg.exe /setactive *").
  std::string linha = nome;
  for (const auto& a : pedido.argumentos) linha += " " + a;
  if (auto efeito = maquina.falha_para("processo.iniciar", nome, pedido.programa, linha)) {
    switch (efeito->tipo) {
      case EfeitoDeFalha::Tipo::AceitoSemGuardar:
        funcao = [](const PedidoDeProcesso&, Maquina&, SaidaDoSubstituto&) -> std::uint32_t { return 0; };
        break;
      case EfeitoDeFalha::Tipo::Codigo:
      case EfeitoDeFalha::Tipo::Lancar: return std::unexpected(efeito->codigo);
      case EfeitoDeFalha::Tipo::Segurar: maquina.segurar(efeito->saida); break;
      case EfeitoDeFalha::Tipo::Travar:
        funcao = [](const PedidoDeProcesso&, Maquina&, SaidaDoSubstituto& s) -> std::uint32_t {
          s.travar();
          return 1;
        };
        break;
      case EfeitoDeFalha::Tipo::Saida:
        funcao = [texto = efeito->saida, codigo = efeito->codigo_de_saida](
                     const PedidoDeProcesso&, Maquina&, SaidaDoSubstituto& s) -> std::uint32_t {
          s.escrever_texto(texto);
          return codigo;
        };
        break;
    }
  } else {
    auto achada = achar_ferramenta(pedido.programa);
    if (!achada)
      return std::unexpected(contexto->codigo_de_ausente ? contexto->codigo_de_ausente(pedido.programa)
                                                         : ERRO_ARQUIVO_NAO_ENCONTRADO);
    funcao = std::move(*achada);
  }

  contar_programa(nome);
  auto n = std::make_shared<NucleoDoFilho>();
  n->pid = contexto->novo_pid();
  n->tid = contexto->novo_pid();
  n->pai = pai ? pai->pid : contexto->pid_proprio;
  {
    const auto barra = pedido.programa.find_last_of("\\/");
    n->nome = barra == std::string::npos ? pedido.programa : pedido.programa.substr(barra + 1);
  }
  n->caminho = pedido.programa;
  n->inicio_utc_ns = maquina.agora_utc_ns();
  n->maquina = contexto->maquina;
  n->contexto = contexto;
  const bool herda = pai && herdar_saida;
  if (herda) {
    n->saida = pai->saida;
    n->erro = pai->erro;
  } else {
    n->saida = std::make_shared<Cano>();
    n->erro = std::make_shared<Cano>();
  }
  n->saida->abrir_escritor();
  n->erro->abrir_escritor();
  if (pedido.com_entrada) {
    n->entrada = std::make_shared<Cano>();
    n->entrada->abrir_escritor();
  }
  n->canos_proprios = !herda;
  n->idioma = maquina.consultar([](const EstadoDaMaquina& e) { return e.windows.idioma; });
  {
    std::lock_guard g(contexto->m);
    contexto->vivos[n->pid] = n;
  }
  bool pai_encerrado = false;
  if (pai) {
    std::lock_guard g(pai->m);
    pai->netos.push_back(n);
    pai_encerrado = pai->encerrado;  // a parent already ended takes its new child with it
  }

  std::vector<std::thread> acabadas;
  {
    // Held while the thread is made, so its handle is in `correntes` before it can look for it there.
    std::lock_guard g(rodando().m);
    ++rodando().quantos;
    rodando().correntes.emplace_back([n, funcao = std::move(funcao), pedido]() mutable {
      {
        // Everything the tool held goes before it stops counting.
        auto nucleo = std::move(n);
        auto ferramenta = std::move(funcao);
        auto seu_pedido = std::move(pedido);
        rodar_substituto(nucleo, ferramenta, seu_pedido);
      }
      {
        std::lock_guard g(rodando().m);
        auto& c = rodando().correntes;
        const auto eu = std::find_if(c.begin(), c.end(), [](const std::thread& t) { return t.get_id() == std::this_thread::get_id(); });
        rodando().acabadas.push_back(std::move(*eu));
        c.erase(eu);
        --rodando().quantos;
      }
      rodando().cv.notify_all();
    });
    acabadas = rodando().tirar_acabadas();
  }
  juntar(std::move(acabadas));

  if (pai_encerrado) n->encerrar_arvore(1);
  return std::unique_ptr<Filho>(new FilhoSimulado(n, !herda, pedido.com_entrada));
}

std::size_t substitutos_rodando() {
  std::lock_guard g(rodando().m);
  return rodando().quantos;
}

bool esperar_substitutos(std::size_t quantos, std::chrono::nanoseconds limite) {
  std::unique_lock l(rodando().m);
  const bool foram = rodando().cv.wait_for(l, limite, [&] { return rodando().quantos <= quantos; });
  auto acabadas = rodando().tirar_acabadas();
  l.unlock();
  juntar(std::move(acabadas));
  return foram;
}

// ---- SaidaDoSubstituto ----

SaidaDoSubstituto::SaidaDoSubstituto(std::shared_ptr<NucleoDoFilho> nucleo) : n_(std::move(nucleo)) {}
SaidaDoSubstituto::~SaidaDoSubstituto() = default;

void SaidaDoSubstituto::escrever(std::string_view bytes) {
  if (!encerrado()) n_->saida->escrever(bytes);
}

void SaidaDoSubstituto::escrever_erro(std::string_view bytes) {
  if (!encerrado()) n_->erro->escrever(bytes);
}

namespace {
std::string para_oem(const std::string& idioma, std::string_view texto) {
  if (idioma == "en-US") return base::para_cp437(texto);
  return base::para_cp850(texto);
}
}  // namespace

void SaidaDoSubstituto::escrever_texto(std::string_view texto) { escrever(para_oem(idioma(), texto)); }

void SaidaDoSubstituto::escrever_erro_texto(std::string_view texto) { escrever_erro(para_oem(idioma(), texto)); }

std::string SaidaDoSubstituto::ler_entrada() { return n_->entrada ? n_->entrada->ler() : std::string(); }

std::string SaidaDoSubstituto::ler_toda_entrada() {
  std::string tudo;
  for (std::string parte = ler_entrada(); !parte.empty(); parte = ler_entrada()) tudo += parte;
  return tudo;
}

bool SaidaDoSubstituto::dormir(Duracao d) {
  std::unique_lock g(n_->m);
  return !n_->maquina->relogio().esperar(n_->cv, g, d, [&] { return n_->encerrado; });
}

bool SaidaDoSubstituto::encerrado() const {
  std::lock_guard g(n_->m);
  return n_->encerrado;
}

void SaidaDoSubstituto::travar() {
  std::unique_lock g(n_->m);
  n_->cv.wait(g, [&] { return n_->encerrado; });
}

ResultadoDoSo<std::unique_ptr<Filho>> SaidaDoSubstituto::iniciar(const PedidoDeProcesso& pedido, bool herdar_saida) {
  return iniciar_filho(n_->contexto, pedido, n_, herdar_saida);
}

std::uint32_t SaidaDoSubstituto::pid() const { return n_->pid; }

std::string SaidaDoSubstituto::idioma() const { return n_->idioma; }

Maquina& SaidaDoSubstituto::maquina() { return *n_->maquina; }

}  // namespace quelmo::so::simulado
