#pragma once
// The rest of the seam for real runs on Linux: honest where /proc and libc answer cheaply,
// ERRO_NAO_SUPORTADO where there is no Linux counterpart.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "so/controle.hpp"
#include "so/informacao.hpp"
#include "so/registro_do_windows.hpp"
#include "so/sistema.hpp"

namespace quelmo::so::posix {

// Root is not Windows elevation: elevado() is false unless QUELMO_ELEVADO=1 is in the environment.
// versao() is the record's defaults with the host's language (LANG); energia() reads
// /sys/class/power_supply.
// Named mutexes are abstract Unix socket names, so other processes see them and they vanish with the
// process, whatever way it ends.
class SistemaPosix : public Sistema {
 public:
  ~SistemaPosix() override;
  ResultadoDoSo<bool> elevado() override;
  Memoria memoria() override;
  Processador processador() override;
  Energia energia() override;
  VersaoDoWindows versao() override;
  std::uint64_t tempo_ligado_ms() override;
  std::optional<std::string> ambiente(std::string_view nome) override;
  void definir_ambiente(std::string_view nome, std::optional<std::string_view> valor) override;
  ResultadoDoSo<bool> criar_mutex(std::string_view nome) override;
  void soltar_mutex(std::string_view nome) override;
  // Written to stderr; answers the first button of the style (OK, or Yes).
  int caixa_de_mensagem(std::string_view titulo, std::string_view texto, std::uint32_t estilo) override;
  // The Portuguese texts of the common codes; "" for a code without one.
  std::string texto_do_erro(CodigoDoSo codigo) override;
  std::string nome_do_computador() override;
  std::string nome_do_usuario() override;

 private:
  std::mutex trava_;
  std::map<std::string, int, std::less<>> mutexes_;  // name → the socket holding it
};

// Processes from /proc (zombies left out: they have ended), CPU load between two calls from
// /proc/stat, interface counters from /proc/net/dev. No volumes.
class InformacaoPosix : public InformacaoDoSistema {
 public:
  ResultadoDoSo<std::vector<InformacaoDeProcesso>> processos() override;
  std::vector<CargaDeCpu> carga_por_cpu() override;
  std::vector<Volume> volumes() override;
  std::vector<ContadoresDeInterface> interfaces() override;

 private:
  std::mutex trava_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> anterior_;  // per CPU: busy, total jiffies
};

// Priorities map onto nice values; affinity is the main thread's. EcoQoS and thread suspension
// have no counterpart: ERRO_NAO_SUPORTADO.
class ControlePosix : public ControleDeProcessos {
 public:
  ResultadoDoSo<void> abrir(std::uint32_t pid) override;
  ResultadoDoSo<std::uint32_t> prioridade(std::uint32_t pid) override;
  ResultadoDoSo<void> definir_prioridade(std::uint32_t pid, std::uint32_t classe) override;
  ResultadoDoSo<EstadoEcoQos> ecoqos(std::uint32_t pid) override;
  ResultadoDoSo<void> definir_ecoqos(std::uint32_t pid, EstadoEcoQos estado) override;
  ResultadoDoSo<std::uint64_t> afinidade(std::uint32_t pid) override;
  ResultadoDoSo<void> definir_afinidade(std::uint32_t pid, std::uint64_t mascara) override;
  ResultadoDoSo<AfinidadesDoProcesso> afinidades(std::uint32_t pid) override;
  ResultadoDoSo<std::vector<InformacaoDeThread>> threads(std::uint32_t pid) override;
  ResultadoDoSo<std::uint32_t> retomar_thread(std::uint32_t tid) override;
  ResultadoDoSo<std::uint32_t> suspender_thread(std::uint32_t tid) override;
  ResultadoDoSo<void> encerrar(std::uint32_t pid, std::uint32_t codigo) override;
  TemposDoProcesso tempos_proprios() override;
};

// There is no registry here: every call answers ERRO_NAO_SUPORTADO.
class RegistroAusente : public Registro {
 public:
  ResultadoDoSo<ValorDoRegistro> ler(Raiz, std::string_view, std::string_view) override;
  ResultadoDoSo<bool> existe_chave(Raiz, std::string_view) override;
  ResultadoDoSo<bool> criar_chave(Raiz, std::string_view) override;
  ResultadoDoSo<void> gravar(Raiz, std::string_view, std::string_view, const ValorDoRegistro&) override;
  ResultadoDoSo<void> apagar_valor(Raiz, std::string_view, std::string_view) override;
  ResultadoDoSo<void> apagar_chave(Raiz, std::string_view) override;
  ResultadoDoSo<std::vector<std::string>> subchaves(Raiz, std::string_view) override;
  ResultadoDoSo<std::vector<std::string>> valores(Raiz, std::string_view) override;
};

}  // namespace quelmo::so::posix
