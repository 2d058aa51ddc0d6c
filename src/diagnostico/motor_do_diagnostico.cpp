#include "diagnostico/motor_do_diagnostico.hpp"

#include <algorithm>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "base/textos.hpp"

namespace quelmo::diagnostico {
namespace {

int lugar_da_correcao(FixLocation f) {
  switch (f) {
    case FixLocation::Hardware: return 0;
    case FixLocation::Bios: return 1;
    case FixLocation::Software: return 2;
    case FixLocation::None: return 3;
  }
  return 3;
}

std::string texto_do_panico(std::exception_ptr e) {
  std::string motivo;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& x) {
    motivo = x.what() ? x.what() : "";
  } catch (const std::string& s) {
    motivo = s;
  } catch (const char* s) {
    motivo = s ? s : "";
  } catch (...) {
  }
  if (motivo.empty()) motivo = "motivo desconhecido";
  return "O diagnóstico travou de forma inesperada (pânico): " + motivo;
}

bool prioritaria(PrioridadeDeRecuperacao p) {
  return p == PrioridadeDeRecuperacao::P0 || p == PrioridadeDeRecuperacao::P1;
}

}  // namespace

void ordenar_achados(std::vector<AchadoDaMaquina>& achados) {
  const auto chave = [](const AchadoDaMaquina& a) {
    return std::tuple(static_cast<int>(a.severity), a.causa == CausaDoAchado::Armazenamento ? 0 : 1,
                      forca_da_confianca(a.confianca), lugar_da_correcao(a.fix_location));
  };
  std::stable_sort(achados.begin(), achados.end(),
                   [&](const AchadoDaMaquina& a, const AchadoDaMaquina& b) { return chave(a) < chave(b); });
}

DiagnosticoDaMaquina concluir_diagnostico(std::vector<AchadoDaMaquina> achados, std::vector<Lacuna> lacunas) {
  DiagnosticoDaMaquina d;
  ordenar_achados(achados);
  d.achados = std::move(achados);
  d.lacunas = std::move(lacunas);

  const auto principal = std::find_if(d.achados.begin(), d.achados.end(),
                                      [](const AchadoDaMaquina& a) { return a.severity != Severity::Ok; });
  if (principal != d.achados.end()) {
    d.principal = *principal;
    for (const auto& a : d.achados)
      if (a.causa == principal->causa && a.id != principal->id && a.severity != Severity::Ok)
        d.corroboracoes.push_back(a);
    d.frase = principal->title;
    d.detalhe = principal->measured;
  } else if (!d.achados.empty()) {
    d.frase = "Não encontramos causa de travamento nesta máquina";
    std::vector<std::string> textos;
    for (const auto& a : d.achados) textos.push_back(a.measured);
    d.detalhe = std::to_string(d.achados.size()) + " verificações passaram: " + base::juntar(textos, " · ");
    if (!d.lacunas.empty())
      d.detalhe += " — mas " + std::to_string(d.lacunas.size()) +
                   " verificação(ões) não puderam ser feitas, então isto não é um atestado completo.";
  } else {
    d.frase = "Não encontramos causa de travamento nesta máquina";
    d.detalhe = "Nenhum diagnóstico pôde ser concluído — veja o que faltou abaixo.";
  }

  struct Item {
    std::string id;
    PrioridadeDeRecuperacao p;
    int forca;
  };
  std::vector<Item> itens;
  bool firme = false, fraca = false;
  for (const auto& a : d.achados) {
    const auto p = prioridade_do_achado(a);
    if (!p) continue;
    itens.push_back({a.id, *p, forca_da_confianca(a.confianca)});
    if (prioritaria(*p)) (a.confianca == Confianca::Inferido ? fraca : firme) = true;
  }
  std::stable_sort(itens.begin(), itens.end(),
                   [](const Item& a, const Item& b) { return std::tie(a.p, a.forca) < std::tie(b.p, b.forca); });
  for (auto& i : itens) d.recuperacao.itens.emplace_back(std::move(i.id), i.p);
  d.recuperacao.perdido = firme                           ? Perdido::Sim
                          : fraca || !d.lacunas.empty()   ? Perdido::Incerto
                                                          : Perdido::Nao;
  return d;
}

Resultado<DiagnosticoDaMaquina> diagnosticar_com(const std::vector<Verificacao>& tabela,
                                                 std::uint32_t processadores_logicos,
                                                 const IniciarTrabalhador& iniciar) {
  std::mutex trava_da_fila;
  std::deque<std::size_t> fila;
  for (std::size_t i = 0; i < tabela.size(); ++i) fila.push_back(i);
  // Each check's output goes in its own slot: the result keeps the table's order, not the order the
  // workers happened to finish in.
  std::vector<SaidaDaVerificacao> saidas(tabela.size());

  const auto trabalhar = [&] {
    for (;;) {
      std::size_t i = 0;
      {
        std::lock_guard g(trava_da_fila);
        if (fila.empty()) return;
        i = fila.front();
        fila.pop_front();
      }
      const Verificacao& v = tabela[i];
      try {
        saidas[i] = v.rodar ? v.rodar() : SaidaDaVerificacao{};
      } catch (...) {
        saidas[i] = std::unexpected(texto_do_panico(std::current_exception()));
      }
    }
  };

  const unsigned quantos = processadores_logicos >= 3 ? 3 : 1;
  std::vector<std::thread> trabalhadores;
  std::string falha;
  for (unsigned i = 0; i < quantos; ++i) {
    try {
      trabalhadores.push_back(iniciar ? iniciar(trabalhar) : std::thread(trabalhar));
    } catch (const std::system_error& e) {
      falha = std::string("não foi possível iniciar uma linha de execução: ") + e.what();
      // The workers already started must not run on with a half-built result.
      std::lock_guard g(trava_da_fila);
      fila.clear();
      break;
    }
  }
  for (auto& t : trabalhadores) t.join();
  if (!falha.empty()) return std::unexpected(std::move(falha));
  std::vector<AchadoDaMaquina> achados;
  std::vector<Lacuna> lacunas;
  for (std::size_t i = 0; i < tabela.size(); ++i) {
    auto& saida = saidas[i];
    if (saida)
      achados.insert(achados.end(), std::make_move_iterator(saida->begin()), std::make_move_iterator(saida->end()));
    else
      lacunas.push_back({tabela[i].origem, std::string(rotulo_da_origem(tabela[i].origem)), std::move(saida.error())});
  }
  return concluir_diagnostico(std::move(achados), std::move(lacunas));
}

}  // namespace quelmo::diagnostico
