#pragma once
#include <map>
#include <mutex>

#include "so/controle.hpp"
#include "so/informacao.hpp"
#include "so/sistema.hpp"
#include "so/win32/comum_win32.hpp"

namespace quelmo::so::win32 {

class SistemaWin32 : public Sistema {
 public:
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
  int caixa_de_mensagem(std::string_view titulo, std::string_view texto, std::uint32_t estilo) override;
  void escrever_na_saida_padrao(std::string_view texto) override;
  std::string texto_do_erro(CodigoDoSo codigo) override;
  std::string nome_do_computador() override;
  std::string nome_do_usuario() override;
  bool parametros_do_sistema(const ChamadaDeParametros& chamada) override;
  ResultadoDoSo<bool> tampa_presente() override;
  RegistrosDaCpuid cpuid(std::uint32_t folha, std::uint32_t subfolha) override;
  CodigoDoSo nucleos_do_processador(std::uint8_t* buffer, std::uint32_t& tamanho) override;
  ResultadoDoSo<void> bytes_aleatorios(std::span<std::uint8_t> destino) override;
  ResultadoDoSo<std::string> proteger_para_o_usuario(std::string_view dados) override;
  ResultadoDoSo<std::string> desproteger_do_usuario(std::string_view protegidos) override;

 private:
  std::mutex trava_;
  std::map<std::string, Handle, std::less<>> mutexes_;
};

// The process table through a Toolhelp snapshot, the processors' times and clocks, the volumes,
// the network adapters' counters and the loaded kernel drivers.
class InformacaoWin32 : public InformacaoDoSistema {
 public:
  ResultadoDoSo<std::vector<DriverCarregado>> drivers_carregados() override;
  ResultadoDoSo<std::vector<InformacaoDeProcesso>> processos() override;
  // Each processor's busy share since the previous call (0 on the first one), and its clock now.
  std::vector<CargaDeCpu> carga_por_cpu() override;
  std::vector<Volume> volumes() override;
  std::vector<ContadoresDeInterface> interfaces() override;

 private:
  struct TemposDoProcessador {
    std::int64_t ocioso = 0, kernel = 0, usuario = 0;  // 100 ns; kernel includes idle
  };
  std::mutex trava_;
  std::vector<TemposDoProcessador> anteriores_;
};

class ControleWin32 : public ControleDeProcessos {
 public:
  ResultadoDoSo<void> abrir(std::uint32_t pid) override;
  ResultadoDoSo<void> abrir_com(std::uint32_t pid, std::uint32_t direitos) override;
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

}  // namespace quelmo::so::win32
