#include "acesso/dados_da_maquina.hpp"

#include "acesso/sondas.hpp"

namespace quelmo::acesso {

// The hardware summary is already computed once per process (and forgotten by the tests that switch
// machines), so these facts follow it rather than keeping a second copy that could disagree.
DadosDaMaquina dados_da_maquina() {
  const ResumoDeHardware r = resumo_de_hardware();
  return DadosDaMaquina{r.processador, r.placa_de_video, r.memoria_gb, r.processadores_logicos};
}

}  // namespace quelmo::acesso
