// taskkill.exe on the simulated PC: /IM <image> with /T (the whole tree) and /F. Without /F each
// process is asked to close, and one marked as ignoring that request stays; with /F it is ended. The
// lines are those the real tool prints (English or Portuguese, by the machine's language).
#include <fmt/format.h>

#include <set>

#include "base/textos.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/substitutos/substituto_comum.hpp"

namespace quelmo::so::simulado {
namespace {

std::uint32_t taskkill(const PedidoDeProcesso& p, Maquina& m, SaidaDoSubstituto& s) {
  std::string imagem;
  bool arvore = false, forcar = false;
  const auto& a = p.argumentos;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (base::iguais_sem_caixa_ascii(a[i], "/IM") && i + 1 < a.size())
      imagem = a[++i];
    else if (base::iguais_sem_caixa_ascii(a[i], "/T"))
      arvore = true;
    else if (base::iguais_sem_caixa_ascii(a[i], "/F"))
      forcar = true;
    else
      return recusar(s, "taskkill: só /IM <imagem> [/T] [/F] é modelado");
  }
  if (imagem.empty()) return recusar(s, "taskkill: falta /IM");
  const bool pt = em_portugues(s);
  std::string linhas;
  bool achou = false;
  auto r = m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    std::set<std::uint32_t> alvo;
    for (const auto& q : e.processos)
      if (mesmo_nome(q.nome, imagem)) alvo.insert(q.pid);
    achou = !alvo.empty();
    if (arvore)
      for (bool cresceu = true; cresceu;) {
        cresceu = false;
        for (const auto& q : e.processos)
          if (alvo.contains(q.pai) && !alvo.contains(q.pid)) cresceu = alvo.insert(q.pid).second;
      }
    std::erase_if(e.processos, [&](const ProcessoSimulado& q) {
      if (!alvo.contains(q.pid)) return false;
      if (!forcar) {
        linhas += pt ? fmt::format("ÊXITO: sinal de término enviado ao processo \"{}\" com PID {}.\n", q.nome, q.pid)
                     : fmt::format("SUCCESS: Sent termination signal to the process \"{}\" with PID {}.\n", q.nome, q.pid);
        return !q.ignora_fechar;
      }
      linhas += pt ? fmt::format("ÊXITO: o processo \"{}\" com PID {} foi finalizado.\n", q.nome, q.pid)
                   : fmt::format("SUCCESS: The process \"{}\" with PID {} has been terminated.\n", q.nome, q.pid);
      return true;
    });
    return {};
  });
  if (!r) return recusar(s, "taskkill: a máquina não gravou");
  if (!achou) {
    escrever_linhas(s, pt ? fmt::format("ERRO: o processo \"{}\" não foi encontrado.\n", imagem)
                          : fmt::format("ERROR: The process \"{}\" not found.\n", imagem));
    return 128;
  }
  escrever_linhas(s, linhas);
  return 0;
}

}  // namespace

void registrar_substituto_taskkill() { registrar_ferramenta("taskkill.exe", taskkill); }

}  // namespace quelmo::so::simulado
