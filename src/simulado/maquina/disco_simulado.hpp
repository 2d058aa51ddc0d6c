#pragma once
// What the simulated disk folder cannot say by itself: files another program holds open (deleting one
// is a sharing violation) and files that are reparse points on Windows but plain files on the host
// (a cloud placeholder). Both live in the model's part of the registry, HKLM\SIMULADO\Disco\EmUso and
// \Reparse (value names are Windows paths, without regard to case), so they persist with the machine.
// Links on the host stand for symbolic links (to a file) and junctions (to a folder).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "so/erros.hpp"

namespace quelmo::so::simulado {

struct EstadoDaMaquina;
class Maquina;

void segurar_arquivo_aberto(EstadoDaMaquina& e, std::string_view caminho);
bool arquivo_em_uso(const EstadoDaMaquina& e, std::string_view caminho);
void marcar_ponto_de_reparse(EstadoDaMaquina& e, std::string_view caminho, std::uint32_t etiqueta);
std::optional<std::uint32_t> etiqueta_de_reparse(const EstadoDaMaquina& e, std::string_view caminho);

// The file's last write set `horas` before the machine's clock (negative: in its future).
ResultadoDoSo<void> datar_arquivo(Maquina& m, std::string_view caminho, double horas);
// A host file's last write set to a moment of the machine's clock (UTC ns).
ResultadoDoSo<void> definir_hora_no_host(const std::string& host, std::int64_t utc_ns);

}  // namespace quelmo::so::simulado
