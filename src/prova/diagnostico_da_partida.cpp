#include "prova/diagnostico_da_partida.hpp"

namespace quelmo::prova {

std::string_view nome_do_tipo_de_causa(TipoDeCausa t) { return json::nome_da_variante(t); }

std::string_view nome_da_confianca_da_causa(ConfiancaDaCausa c) { return json::nome_da_variante(c); }

std::string_view nome_da_ajuda(Ajuda a) { return json::nome_da_variante(a); }

DiagnosticoDaPartida diagnostico_sem_partida() {
  DiagnosticoDaPartida d;
  d.lacunas.emplace_back(LACUNA_SEM_PARTIDA);
  return d;
}

json::JsonOrdenado serializar_ajuda(Ajuda a) { return nome_da_ajuda(a); }

json::JsonOrdenado serializar_causa_da_partida(const CausaDaPartida& c) { return json::escrever(c); }

json::JsonOrdenado serializar_diagnostico_da_partida(const DiagnosticoDaPartida& d) { return json::escrever(d); }

}  // namespace quelmo::prova
