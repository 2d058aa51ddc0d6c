// The maintenance screens' PowerShell queries on the simulated PC: every scheduled task (kept in the
// model's part of the registry, HKLM\SIMULADO\Tarefas\<folders>\<name>, values State and Author, and
// SemCaminho for a task registered without a folder), every service with its process's working set,
// and the account check (the program's account, the owner of the first explorer.exe).
#include <fmt/format.h>

#include <cmath>
#include <map>

#include <nlohmann/json.hpp>

#include "base/textos.hpp"
#include "scripts/manutencao_ps.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "simulado/substitutos/substituto_comum.hpp"

namespace quelmo::so::simulado {
namespace {

namespace ms = manutencao::scripts;

constexpr std::string_view RAIZ_DAS_TAREFAS = R"(SIMULADO\Tarefas)";
constexpr std::string_view CHAVES_DOS_SERVICOS_NO_MODELO = R"(SYSTEM\CurrentControlSet\Services\)";

nlohmann::json texto_ou_nulo(const ChaveGuardada& k, std::string_view nome) {
  const ValorDoRegistro* v = achar_valor(k, nome);
  if (!v) return nullptr;
  auto t = texto_do_valor(*v);
  return t ? nlohmann::json(*t) : nlohmann::json(nullptr);
}

void juntar_tarefas(const ChaveGuardada& k, const std::string& pasta, nlohmann::json& saida) {
  for (const ChaveGuardada& s : k.subchaves) {
    if (achar_valor(s, "State")) {
      const ValorDoRegistro* sem = achar_valor(s, "SemCaminho");
      saida.push_back({{"TaskName", s.nome},
                       {"TaskPath", sem && dword_do_valor(*sem) == 1u ? nlohmann::json(nullptr) : nlohmann::json(pasta)},
                       {"Author", texto_ou_nulo(s, "Author")},
                       {"State", texto_ou_nulo(s, "State")}});
    }
    juntar_tarefas(s, pasta + s.nome + "\\", saida);
  }
}

std::uint32_t tarefas(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& s) {
  const std::string texto = m.consultar([](const EstadoDaMaquina& e) {
    nlohmann::json lista = nlohmann::json::array();
    if (const ChaveGuardada* k = achar_chave(e.registro, Raiz::HKLM, RAIZ_DAS_TAREFAS)) juntar_tarefas(*k, "\\", lista);
    return lista.dump();
  });
  s.escrever_texto(texto + "\r\n");
  return 0;
}

// Win32_Service's PathName has %SystemRoot% expanded.
std::string caminho_expandido(std::string caminho) {
  constexpr std::string_view VAR = "%systemroot%";
  const std::string minusculo = base::minusculas_ascii(caminho);
  if (const auto p = minusculo.find(VAR); p != std::string::npos) caminho.replace(p, VAR.size(), R"(C:\WINDOWS)");
  return caminho;
}

std::uint32_t servicos(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& s) {
  const std::string texto = m.consultar([](const EstadoDaMaquina& e) {
    std::map<std::uint32_t, int> por_processo;
    for (const auto& sv : e.servicos)
      if (sv.em_execucao && sv.pid > 0) ++por_processo[sv.pid];
    nlohmann::ordered_json lista = nlohmann::ordered_json::array();
    for (const auto& sv : e.servicos) {
      const std::uint32_t pid = sv.em_execucao ? sv.pid : 0;
      nlohmann::ordered_json o = nlohmann::ordered_json::object();
      const ChaveGuardada* k = achar_chave(e.registro, Raiz::HKLM, std::string(CHAVES_DOS_SERVICOS_NO_MODELO) + sv.nome);
      o["Name"] = sv.nome;
      o["DisplayName"] = k ? texto_ou_nulo(*k, "DisplayName") : nlohmann::json(nullptr);
      const nlohmann::json imagem = k ? texto_ou_nulo(*k, "ImagePath") : nlohmann::json(nullptr);
      o["PathName"] = imagem.is_string() ? nlohmann::json(caminho_expandido(imagem.get<std::string>())) : imagem;
      o["State"] = sv.em_execucao ? "Running" : "Stopped";
      o["ProcessId"] = pid;
      o["WorkingSetMb"] = nullptr;
      // [math]::Round: a half goes to the even tenth, as nearbyint does in the default mode.
      for (const auto& p : e.processos)
        if (p.pid == pid && pid != 0)
          o["WorkingSetMb"] = std::nearbyint(static_cast<double>(p.memoria_bytes) / (1024.0 * 1024.0) * 10) / 10;
      o["SharesProcess"] = pid > 0 ? nlohmann::json(por_processo[pid]) : nlohmann::json(nullptr);
      lista.push_back(std::move(o));
    }
    return lista.dump();
  });
  s.escrever_texto(texto + "\r\n");
  return 0;
}

std::string conta_de(const EstadoDaMaquina& e, const std::string& usuario) {
  if (usuario.find('\\') != std::string::npos) return usuario;
  if (usuario.empty()) return "\\";
  return e.nome_do_computador + "\\" + usuario;
}

std::uint32_t conta(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& s) {
  const std::string texto = m.consultar([](const EstadoDaMaquina& e) {
    std::string r = (e.conta_do_programa.empty() ? e.nome_do_computador + "\\" + e.usuario : e.conta_do_programa) +
                    "\r\n";
    for (const auto& p : e.processos)
      if (base::iguais_sem_caixa_ascii(p.nome, "explorer.exe")) {
        r += conta_de(e, p.usuario) + "\r\n";
        break;
      }
    return r;
  });
  s.escrever_texto(texto);
  return 0;
}

}  // namespace

void registrar_substitutos_de_sistema_e_loja();  // substituto_sistema_e_loja.cpp

void registrar_substitutos_de_manutencao() {
  registrar_substitutos_de_sistema_e_loja();
  registrar_script(std::string(ms::ID_TAREFAS), std::string(ms::TAREFAS), tarefas);
  registrar_script(std::string(ms::ID_SERVICOS), std::string(ms::SERVICOS), servicos);
  registrar_script(std::string(ms::ID_CONTA), std::string(ms::CONTA), conta);
}

}  // namespace quelmo::so::simulado
