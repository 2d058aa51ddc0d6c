#pragma once
// Free space on the disk that holds Windows, and how much of it is temporaries and caches that
// Windows re-creates by itself. Only sizes are read: nothing is deleted.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "acesso/sondas.hpp"
#include "diagnostico/motor_do_diagnostico.hpp"

namespace quelmo::relatorios {

struct CategoriaDeLimpeza {
  std::string_view id;
  bool conta = true;  // towards the reclaimable amount
  std::function<std::vector<std::string>()> caminhos;
};

// The ten categories in their fixed order; windows_old and winsxs never count.
const std::vector<CategoriaDeLimpeza>& categorias_de_limpeza();

// The folders of "temporarios", "windows_update", "relatorios_de_erro" and "entregas_vazezevdas";
// any other key has none. Without SystemRoot these fall back to C:\Windows.
std::vector<std::string> pastas_por_chave(std::string_view chave);

// Bytes under a path: a file's length, or every file beneath a folder. A link inside a folder counts
// its own listed size and is not entered; what cannot be read counts 0.
std::uint64_t somar_tamanho_da_pasta(const std::string& caminho);

// Sum over the counting categories.
std::uint64_t medir_categorias_de_limpeza();

// The finding of the disk's space: none at 10 GiB free or more. `recuperavel` is asked only when a
// finding needs it.
diagnostico::SaidaDaVerificacao achados_do_espaco(const std::optional<acesso::EspacoDoDisco>& espaco,
                                                  const std::function<std::uint64_t()>& recuperavel);

diagnostico::SaidaDaVerificacao checar_espaco_do_disco();

}  // namespace quelmo::relatorios
