/*
 * Declares the Windows implementation of Contadores, which holds no state of its own: whoever
 * opens a query keeps its number and passes it to the later calls until fechar_consulta.
 */
#pragma once
#include "so/contadores.hpp"

namespace quelmo::so::win32 {

// pdh.dll's live queries and the DXGI adapters.
class ContadoresWin32 : public Contadores {
 public:
  StatusPdh abrir_consulta(ConsultaPdh& consulta) override;
  StatusPdh adicionar_contador(ConsultaPdh consulta, std::string_view caminho_em_ingles,
                               ContadorPdh& contador) override;
  StatusPdh coletar(ConsultaPdh consulta) override;
  StatusPdh valor(ContadorPdh contador, std::uint32_t formato, ValorPdh& saida) override;
  StatusPdh valores(ContadorPdh contador, std::uint32_t formato, std::vector<ItemDoContador>& itens) override;
  StatusPdh fechar_consulta(ConsultaPdh consulta) override;
  // Returns an HRESULT, not a PDH status; saida is emptied first.
  std::int32_t adaptadores_dxgi(std::vector<AdaptadorDxgi>& saida) override;
};

}  // namespace quelmo::so::win32
