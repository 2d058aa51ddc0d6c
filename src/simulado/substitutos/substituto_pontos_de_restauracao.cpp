// System Restore on the simulated PC: the listing through CIM and Checkpoint-Computer.
//
// State, all in the registry under HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion\SystemRestore:
//   RPSessionInterval (DWORD)       1 while System Protection is on for a drive; anything else is off
//   SystemRestorePointCreationFrequency (DWORD, minutes; 1440 when absent): Windows declines a new
//                                   point while the newest one is younger than that
//   PontosDoSimulado\<n>            one key per point (n its sequence number) with Description and
//                                   CreationTime (REG_SZ, WMI form) and CriadoUtc (QWORD, Unix seconds)
// A rule for the operation "pontos_de_restauracao.criar" with the "travar" effect makes the request
// take its point and then hang, as Windows does at times while it takes the shadow copy.
#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scripts/pontos_de_restauracao_ps.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "so/tempo.hpp"

namespace quelmo::so::simulado {
namespace {

constexpr std::string_view CHAVE = mudancas::CHAVE_DA_RESTAURACAO;
constexpr std::string_view PONTOS = R"(SOFTWARE\Microsoft\Windows NT\CurrentVersion\SystemRestore\PontosDoSimulado)";
constexpr std::uint32_t FREQUENCIA_PADRAO_MIN = 1440;

struct PontoGuardado {
  std::uint32_t numero = 0;
  std::string descricao;
  std::string criado;  // WMI form
  std::uint64_t criado_utc_s = 0;
};

std::vector<PontoGuardado> pontos_de(const EstadoDaMaquina& e) {
  std::vector<PontoGuardado> r;
  const ChaveGuardada* k = achar_chave(e.registro, Raiz::HKLM, PONTOS);
  if (!k) return r;
  for (const auto& sub : k->subchaves) {
    PontoGuardado p;
    try {
      p.numero = static_cast<std::uint32_t>(std::stoul(sub.nome));
    } catch (...) {
      continue;
    }
    if (const auto* v = achar_valor(sub, "Description")) p.descricao = texto_do_valor(*v).value_or("");
    if (const auto* v = achar_valor(sub, "CreationTime")) p.criado = texto_do_valor(*v).value_or("");
    if (const auto* v = achar_valor(sub, "CriadoUtc")) p.criado_utc_s = qword_do_valor(*v).value_or(0);
    r.push_back(std::move(p));
  }
  std::sort(r.begin(), r.end(), [](const auto& a, const auto& b) { return a.numero < b.numero; });
  return r;
}

bool protecao_ligada(const EstadoDaMaquina& e) {
  const auto* v = ler_valor(e.registro, Raiz::HKLM, CHAVE, mudancas::VALOR_DA_PROTECAO);
  return v && dword_do_valor(*v).value_or(0) == 1;
}

bool servico_desativado(const EstadoDaMaquina& e, std::string_view servico) {
  const auto* v = ler_valor(e.registro, Raiz::HKLM, std::string(R"(SYSTEM\CurrentControlSet\Services\)") + std::string(servico),
                            "Start");
  return v && dword_do_valor(*v) == 4u;
}

std::uint32_t frequencia_min(const EstadoDaMaquina& e) {
  const auto* v = ler_valor(e.registro, Raiz::HKLM, CHAVE, "SystemRestorePointCreationFrequency");
  if (!v) return FREQUENCIA_PADRAO_MIN;
  return dword_do_valor(*v).value_or(FREQUENCIA_PADRAO_MIN);
}

// "20240131235959.000000-180": local time, microseconds, offset from UTC in minutes.
std::string hora_wmi(std::int64_t utc_ns, std::int32_t deslocamento_s) {
  const base::DataHora d = base::data_hora_de(utc_ns, deslocamento_s);
  const std::int32_t minutos = deslocamento_s / 60;
  return fmt::format("{:04}{:02}{:02}{:02}{:02}{:02}.{:06}{}{:03}", d.ano, d.mes, d.dia, d.hora, d.minuto, d.segundo,
                     d.milissegundo * 1000, minutos < 0 ? '-' : '+', minutos < 0 ? -minutos : minutos);
}

std::uint32_t listar(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const auto pontos = m.consultar([](const EstadoDaMaquina& e) { return pontos_de(e); });
  nlohmann::ordered_json lista = nlohmann::ordered_json::array();
  for (const auto& p : pontos)
    lista.push_back({{"SequenceNumber", p.numero}, {"Description", p.descricao}, {"CreationTime", p.criado}});
  // Non-ASCII as \u escapes, so a description survives the console's code page.
  saida.escrever_texto(lista.dump(-1, ' ', true) + "\r\n");
  return 0;
}

constexpr std::string_view SERVICO_NAO_INICIA =
    "Checkpoint-Computer : This command cannot be run due to the error: The service cannot be started, either "
    "because it is disabled or because it has no enabled devices associated with it.\r\n";

std::uint32_t criar(const ChamadaDeScript& c, Maquina& m, SaidaDoSubstituto& saida) {
  const std::string descricao = texto_de_aspas_simples(c.parametro("descricao"));
  // Windows takes its time over the shadow copy.
  if (!saida.dormir(std::chrono::seconds(20))) return 1;

  const std::int64_t agora_ns = m.agora_utc_ns();
  const std::uint64_t agora_s = agora_ns < 0 ? 0 : static_cast<std::uint64_t>(agora_ns / 1'000'000'000);
  enum class Desfecho { Criado, Recente, SemProtecao } desfecho = Desfecho::Criado;
  std::uint32_t frequencia = FREQUENCIA_PADRAO_MIN;
  auto r = m.mudar([&](EstadoDaMaquina& e) -> ResultadoDoSo<void> {
    frequencia = frequencia_min(e);
    if (!protecao_ligada(e) || servico_desativado(e, "VSS") || servico_desativado(e, "swprv")) {
      desfecho = Desfecho::SemProtecao;
      return std::unexpected(ERRO_ACESSO_NEGADO);  // nothing to write
    }
    const auto pontos = pontos_de(e);
    if (!pontos.empty()) {
      const auto mais_novo = std::max_element(pontos.begin(), pontos.end(), [](const auto& a, const auto& b) {
        return a.criado_utc_s < b.criado_utc_s;
      });
      if (mais_novo->criado_utc_s + std::uint64_t{frequencia} * 60 > agora_s) {
        desfecho = Desfecho::Recente;
        return std::unexpected(ERRO_ACESSO_NEGADO);
      }
    }
    const std::uint32_t numero = pontos.empty() ? 1 : pontos.back().numero + 1;
    ChaveGuardada* k = criar_chave(e.registro, Raiz::HKLM, std::string(PONTOS) + "\\" + std::to_string(numero)).chave;
    gravar_valor(*k, "Description", valor_sz(descricao));
    gravar_valor(*k, "CreationTime", valor_sz(hora_wmi(agora_ns, e.deslocamento_utc_s)));
    gravar_valor(*k, "CriadoUtc", valor_qword(agora_s));
    return {};
  });
  (void)r;
  switch (desfecho) {
    case Desfecho::SemProtecao: saida.escrever_erro_texto(SERVICO_NAO_INICIA); return 1;
    case Desfecho::Recente:
      saida.escrever_texto(fmt::format(
          "WARNING: A new system restore point cannot be created because one has already been created within the "
          "past {} minutes. The frequency of restore point creation can be changed by creating the DWORD value "
          "'SystemRestorePointCreationFrequency' under the registry key 'HKLM\\Software\\Microsoft\\Windows "
          "NT\\CurrentVersion\\SystemRestore'. The value of this registry key indicates the necessary time interval "
          "(in minutes) between two restore point creation. The default value is 1440 minutes (24 hours).\r\n",
          frequencia));
      return 0;
    case Desfecho::Criado: break;
  }
  if (auto efeito = m.falha_para("pontos_de_restauracao.criar", "*"); efeito && efeito->tipo == EfeitoDeFalha::Tipo::Travar)
    saida.travar();
  return 0;
}

}  // namespace

void registrar_substituto_pontos_de_restauracao() {
  registrar_script(std::string(mudancas::ID_SCRIPT_LISTAR_PONTOS), std::string(mudancas::SCRIPT_LISTAR_PONTOS), listar);
  registrar_script(std::string(mudancas::ID_SCRIPT_CRIAR_PONTO), std::string(mudancas::SCRIPT_CRIAR_PONTO), criar);
}

}  // namespace quelmo::so::simulado
