// The memory-module, memory-array, video-driver and driver-publisher queries and nvidia-smi,
// answered from the machine's cards (hardware_simulado.hpp) and what its firmware and driver report
// (estado_placa_e_memoria.hpp).
#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "base/textos.hpp"
#include "scripts/memoria_ps.hpp"
#include "scripts/placa_de_video_ps.hpp"
#include "simulado/maquina/campos_do_estado.hpp"
#include "simulado/hardware/estado_hardware.hpp"
#include "simulado/hardware/estado_placa_e_memoria.hpp"
#include "simulado/hardware/hardware_simulado.hpp"
#include "simulado/maquina/estado.hpp"
#include "simulado/maquina/maquina.hpp"
#include "simulado/processos/ferramentas.hpp"
#include "simulado/registro/registro_guardado.hpp"
#include "so/tempo.hpp"

namespace quelmo::so::simulado {
namespace {

using Json = nlohmann::ordered_json;

enum class Fabricante { Nvidia, Amd, Intel, Outro };

Fabricante fabricante_de(const PlacaSimulada& p) {
  const std::string id = base::minusculas_ascii(p.id_pnp);
  if (id.find("ven_10de") != std::string::npos) return Fabricante::Nvidia;
  if (id.find("ven_1002") != std::string::npos) return Fabricante::Amd;
  if (id.find("ven_8086") != std::string::npos) return Fabricante::Intel;
  return Fabricante::Outro;
}

// The machine's local date `dias` days ago, as "yyyy-MM-dd".
std::string data_de_dias_atras(Maquina& m, std::int64_t dias) {
  const std::int64_t utc = m.agora_utc_ns() - dias * 86'400'000'000'000;
  const base::DataHora d = base::data_hora_de(utc, m.relogio().deslocamento_local_s(utc));
  return fmt::format("{:04}-{:02}-{:02}", d.ano, d.mes, d.dia);
}

std::optional<std::string> data_do_driver(Maquina& m, const PlacaEMemoriaSimulada& pm, const PlacaSimulada& p) {
  for (const auto& [nome, data] : pm.datas_dos_drivers)
    if (nome == p.nome) return data;
  // A vendor's driver is kept up to date on these machines: a few weeks old on the machine's own
  // clock, however far that clock has run since the template was written.
  switch (fabricante_de(p)) {
    case Fabricante::Nvidia: return data_de_dias_atras(m, 41);
    case Fabricante::Amd: return data_de_dias_atras(m, 56);
    case Fabricante::Intel: return data_de_dias_atras(m, 88);
    case Fabricante::Outro: break;
  }
  return "2006-06-21";  // the inbox display driver
}

std::string provedor_padrao(const PlacaSimulada& p) {
  switch (fabricante_de(p)) {
    case Fabricante::Nvidia: return "NVIDIA";
    case Fabricante::Amd: return "Advanced Micro Devices, Inc.";
    case Fabricante::Intel: return "Intel Corporation";
    case Fabricante::Outro: break;
  }
  return "Microsoft";
}

std::string versao_do_driver(const EstadoDaMaquina& e, const PlacaSimulada& p) {
  return versao_do_driver_instalado(e.registro, p);
}

std::vector<PenteSimulado> pentes_de(const EstadoDaMaquina& e) {
  if (e.placa_e_memoria.pentes) return *e.placa_e_memoria.pentes;
  // Windows sees a little less than what is installed; the modules come in whole GiB.
  constexpr std::uint64_t GIB = 1ull << 30;
  const std::uint64_t gib = std::max<std::uint64_t>(2, (e.memoria_total_bytes + GIB - 1) / GIB);
  const std::uint64_t cada = ((gib + 1) / 2) * GIB;
  return {
      {"ChannelA-DIMM1", "BANK 0", 3200, 3200, cada, "CMK32GX4M2E3200C16"},
      {"ChannelB-DIMM1", "BANK 2", 3200, 3200, cada, "CMK32GX4M2E3200C16"},
  };
}

const PlacaSimulada* placa_nvidia(const HardwareSimulado& h) {
  for (const auto& p : h.placas)
    if (fabricante_de(p) == Fabricante::Nvidia) return &p;
  return nullptr;
}

template <class T>
Json ou_nulo(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

struct PlacaPrincipal {
  const PlacaSimulada* placa = nullptr;
  std::string data_do_driver;
};

// The card both driver scripts pick (PLACA_PRINCIPAL): of those with a driver date, the most adapter
// memory, the first of equals.
std::optional<PlacaPrincipal> placa_principal(Maquina& m, const EstadoDaMaquina& e, const HardwareSimulado& h) {
  std::optional<PlacaPrincipal> melhor;
  for (const auto& p : h.placas) {
    auto d = data_do_driver(m, e.placa_e_memoria, p);
    if (!d) continue;
    if (melhor && adapter_ram_de(p) <= adapter_ram_de(*melhor->placa)) continue;
    melhor = PlacaPrincipal{&p, std::move(*d)};
  }
  return melhor;
}

std::uint32_t placa_com_driver(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const HardwareSimulado h = ler_hardware(m);
  Json j = nullptr;
  m.ler([&](const EstadoDaMaquina& e) {
    if (const auto p = placa_principal(m, e, h))
      j = Json{{"Name", p->placa->nome},
               {"DriverVersion", versao_do_driver(e, *p->placa)},
               {"DriverDate", p->data_do_driver}};
  });
  saida.escrever_texto(j.dump() + "\r\n");
  return 0;
}

// Win32_VideoController names of the cards on the PCI bus, one a line.
std::uint32_t placas_pci(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  std::string t;
  for (const auto& p : ler_hardware(m).placas)
    if (base::minusculas_ascii(p.id_pnp).starts_with("pci\\")) t += p.nome + "\r\n";
  saida.escrever_texto(t);
  return 0;
}

std::uint32_t provedor_do_driver(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const HardwareSimulado h = ler_hardware(m);
  std::string p;
  m.ler([&](const EstadoDaMaquina& e) {
    if (e.placa_e_memoria.provedor) p = *e.placa_e_memoria.provedor;
    else if (const auto principal = placa_principal(m, e, h)) p = provedor_padrao(*principal->placa);
  });
  if (!p.empty()) saida.escrever_texto(p + "\r\n");
  return 0;
}

std::uint32_t pentes(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  Json lista = Json::array();
  m.ler([&](const EstadoDaMaquina& e) {
    for (const auto& p : pentes_de(e))
      lista.push_back(Json{{"DeviceLocator", ou_nulo(p.local)},
                           {"BankLabel", ou_nulo(p.banco)},
                           {"Speed", ou_nulo(p.nominal_mhz)},
                           {"ConfiguredClockSpeed", ou_nulo(p.rodando_mhz)},
                           {"Capacity", ou_nulo(p.capacidade_bytes)},
                           {"PartNumber", p.peca}});
  });
  saida.escrever_texto(lista.dump() + "\r\n");
  return 0;
}

std::uint32_t slots(const ChamadaDeScript&, Maquina& m, SaidaDoSubstituto& saida) {
  const auto n = m.consultar([](const EstadoDaMaquina& e) { return e.placa_e_memoria.slots; });
  if (n) saida.escrever_texto(fmt::format("{}\r\n", *n));
  return 0;
}

constexpr std::string_view SEM_DRIVER =
    "NVIDIA-SMI has failed because it couldn't communicate with the NVIDIA driver. Make sure that the latest NVIDIA "
    "driver is installed and running.\r\n";

// The layout of "nvidia-smi -q" on Windows (values from column 56), cut to the sections around the
// memory figures.
std::string relatorio_q(const PlacaSimulada& p, std::uint64_t memoria_mib, std::uint64_t bar1_mib) {
  auto campo = [](std::string_view recuo, std::string_view nome, std::string_view valor) {
    std::string l = std::string(recuo) + std::string(nome);
    if (l.size() < 55) l.append(55 - l.size(), ' ');
    return l + ": " + std::string(valor) + "\r\n";
  };
  std::string r = "\r\n==============NVSMI LOG==============\r\n\r\n";
  r += campo("", "Timestamp", "Wed Jun 24 10:17:41 2026");
  r += campo("", "Driver Version", "560.94");
  r += campo("", "CUDA Version", "12.6");
  r += "\r\n";
  r += campo("", "Attached GPUs", "1");
  r += "GPU 00000000:01:00.0\r\n";
  r += campo("    ", "Product Name", p.nome);
  r += campo("    ", "Product Brand", "GeForce");
  r += campo("    ", "Display Attached", "Yes");
  r += campo("    ", "Fan Speed", "30 %");
  r += campo("    ", "Performance State", "P8");
  r += "    FB Memory Usage\r\n";
  r += campo("        ", "Total", fmt::format("{} MiB", memoria_mib));
  r += campo("        ", "Reserved", "205 MiB");
  r += campo("        ", "Used", "702 MiB");
  r += campo("        ", "Free", fmt::format("{} MiB", memoria_mib > 907 ? memoria_mib - 907 : 0));
  r += "    BAR1 Memory Usage\r\n";
  r += campo("        ", "Total", fmt::format("{} MiB", bar1_mib));
  r += campo("        ", "Used", fmt::format("{} MiB", bar1_mib > 27 ? bar1_mib - 27 : 0));
  r += campo("        ", "Free", fmt::format("{} MiB", std::min<std::uint64_t>(bar1_mib, 27)));
  r += "    Conf Compute Protected Memory Usage\r\n";
  r += campo("        ", "Total", "N/A");
  r += campo("    ", "Compute Mode", "Default");
  return r;
}

std::uint32_t nvidia_smi(const PedidoDeProcesso& pedido, Maquina& m, SaidaDoSubstituto& saida) {
  const HardwareSimulado h = ler_hardware(m);
  const PlacaSimulada* p = placa_nvidia(h);
  if (!p) {
    saida.escrever_texto(SEM_DRIVER);
    return 9;
  }
  const std::uint64_t memoria_mib = p->memoria_bytes >> 20;
  const std::uint64_t bar1 = m.consultar([](const EstadoDaMaquina& e) { return e.placa_e_memoria.bar1_mib; }).value_or(256);
  const auto& a = pedido.argumentos;
  if (a == std::vector<std::string>{"--query-gpu=name,memory.total", "--format=csv,noheader,nounits"}) {
    saida.escrever_texto(fmt::format("{}, {}\r\n", p->nome, memoria_mib));
    return 0;
  }
  if (a == std::vector<std::string>{"--query-gpu=pcie.link.gen.current,pcie.link.gen.max,pcie.link.width.current,"
                                    "pcie.link.width.max,utilization.gpu",
                                    "--format=csv,noheader,nounits"}) {
    const auto e = m.consultar([](const EstadoDaMaquina& x) { return x.placa_e_memoria; });
    saida.escrever_texto(fmt::format("{}, {}, {}, {}, 35\r\n", e.pcie_geracao, e.pcie_geracao_maxima, e.pcie_largura,
                                     e.pcie_largura_maxima));
    return 0;
  }
  if (a == std::vector<std::string>{"-q"}) {
    saida.escrever_texto(relatorio_q(*p, memoria_mib, bar1));
    return 0;
  }
  saida.escrever_texto("Invalid combination of input arguments. Please run 'nvidia-smi -h' for help.\r\n");
  return 2;
}

void errar(const std::string& onde, std::string_view o_que) {
  throw std::runtime_error(fmt::format("campo {}: {}", onde, o_que));
}

template <class T>
std::optional<T> opcional(const Json& j, const char* nome, const std::string& onde) {
  auto it = j.find(nome);
  if (it == j.end() || it->is_null()) return std::nullopt;
  try {
    if constexpr (std::is_same_v<T, std::string>) {
      if (!it->is_string()) errar(onde + "." + nome, "esperado um texto");
    } else {
      if (!it->is_number_unsigned()) errar(onde + "." + nome, "esperado um inteiro sem sinal");
    }
    return it->get<T>();
  } catch (const nlohmann::json::exception& e) {
    errar(onde + "." + nome, e.what());
  }
  return std::nullopt;
}

}  // namespace

void placa_e_memoria_para_json(const PlacaEMemoriaSimulada& p, Json& estado) {
  if (p == PlacaEMemoriaSimulada{}) return;
  Json j = Json::object();
  if (p.pentes) {
    Json l = Json::array();
    for (const auto& x : *p.pentes)
      l.push_back(Json{{"local", ou_nulo(x.local)},
                       {"banco", ou_nulo(x.banco)},
                       {"nominal_mhz", ou_nulo(x.nominal_mhz)},
                       {"rodando_mhz", ou_nulo(x.rodando_mhz)},
                       {"capacidade_bytes", ou_nulo(x.capacidade_bytes)},
                       {"peca", x.peca}});
    j["pentes"] = std::move(l);
  }
  j["slots"] = ou_nulo(p.slots);
  if (!p.datas_dos_drivers.empty()) {
    Json d = Json::object();
    for (const auto& [nome, data] : p.datas_dos_drivers) d[nome] = ou_nulo(data);
    j["datas_dos_drivers"] = std::move(d);
  }
  if (p.provedor) j["provedor"] = *p.provedor;
  if (p.bar1_mib) j["bar1_mib"] = *p.bar1_mib;
  const PlacaEMemoriaSimulada padrao;
  if (p.pcie_geracao != padrao.pcie_geracao || p.pcie_geracao_maxima != padrao.pcie_geracao_maxima ||
      p.pcie_largura != padrao.pcie_largura || p.pcie_largura_maxima != padrao.pcie_largura_maxima)
    j["enlace_pcie"] = {p.pcie_geracao, p.pcie_geracao_maxima, p.pcie_largura, p.pcie_largura_maxima};
  j["nvidia_smi"] = p.nvidia_smi;
  estado["placa_e_memoria"] = std::move(j);
}

void placa_e_memoria_de_json(const Json& estado, PlacaEMemoriaSimulada& p) {
  const Json* bloco = bloco_do_estado(estado, "placa_e_memoria");
  if (!bloco) return;
  const std::string onde = "$.placa_e_memoria";
  const Json& j = *bloco;
  if (auto l = j.find("pentes"); l != j.end() && !l->is_null()) {
    if (!l->is_array()) errar(onde + ".pentes", "esperada uma lista");
    std::vector<PenteSimulado> pentes;
    for (const auto& x : *l) {
      if (!x.is_object()) errar(onde + ".pentes", "esperada uma lista de objetos");
      PenteSimulado s;
      s.local = opcional<std::string>(x, "local", onde + ".pentes");
      s.banco = opcional<std::string>(x, "banco", onde + ".pentes");
      s.nominal_mhz = opcional<std::uint32_t>(x, "nominal_mhz", onde + ".pentes");
      s.rodando_mhz = opcional<std::uint32_t>(x, "rodando_mhz", onde + ".pentes");
      s.capacidade_bytes = opcional<std::uint64_t>(x, "capacidade_bytes", onde + ".pentes");
      s.peca = opcional<std::string>(x, "peca", onde + ".pentes").value_or("");
      pentes.push_back(std::move(s));
    }
    p.pentes = std::move(pentes);
  }
  if (j.contains("slots")) p.slots = opcional<std::uint32_t>(j, "slots", onde);
  if (auto d = j.find("datas_dos_drivers"); d != j.end() && !d->is_null()) {
    if (!d->is_object()) errar(onde + ".datas_dos_drivers", "esperado um objeto");
    p.datas_dos_drivers.clear();
    for (const auto& [nome, data] : d->items())
      p.datas_dos_drivers.emplace_back(nome, opcional<std::string>(*d, nome.c_str(), onde + ".datas_dos_drivers"));
  }
  if (j.contains("provedor")) p.provedor = opcional<std::string>(j, "provedor", onde);
  if (j.contains("bar1_mib")) p.bar1_mib = opcional<std::uint64_t>(j, "bar1_mib", onde);
  if (auto e = j.find("enlace_pcie"); e != j.end()) {
    if (!e->is_array() || e->size() != 4) errar(onde + ".enlace_pcie", "esperados quatro números");
    for (const auto& x : *e)
      if (!x.is_number_unsigned()) errar(onde + ".enlace_pcie", "esperados quatro números");
    p.pcie_geracao = (*e)[0].get<std::uint32_t>();
    p.pcie_geracao_maxima = (*e)[1].get<std::uint32_t>();
    p.pcie_largura = (*e)[2].get<std::uint32_t>();
    p.pcie_largura_maxima = (*e)[3].get<std::uint32_t>();
  }
  if (auto n = j.find("nvidia_smi"); n != j.end()) {
    if (!n->is_boolean()) errar(onde + ".nvidia_smi", "esperado verdadeiro ou falso");
    p.nvidia_smi = n->get<bool>();
  }
}

void preparar_ferramentas_da_placa(Maquina& maquina) {
  const HardwareSimulado h = ler_hardware(maquina);
  const bool instalar = placa_nvidia(h) && maquina.consultar([](const EstadoDaMaquina& e) { return e.placa_e_memoria.nvidia_smi; });
  if (!instalar) return;
  const std::string pasta = maquina.pasta_do_disco() + "/C/Windows/System32";
  const std::string arquivo = pasta + "/nvidia-smi.exe";
  struct stat st {};
  if (::stat(pasta.c_str(), &st) != 0 || ::stat(arquivo.c_str(), &st) == 0) return;
  if (std::FILE* f = std::fopen(arquivo.c_str(), "wb")) {
    std::fputs("MZ", f);
    std::fclose(f);
  }
}

void registrar_substituto_placa_e_memoria() {
  registrar_script(std::string(hardware::ID_PLACA), std::string(hardware::SCRIPT_DA_PLACA), placa_com_driver);
  registrar_script(std::string(diagnostico::ID_PLACAS_PCI), std::string(diagnostico::SCRIPT_DAS_PLACAS_PCI), placas_pci);
  registrar_script(std::string(hardware::ID_PROVEDOR), std::string(hardware::SCRIPT_DO_PROVEDOR), provedor_do_driver);
  registrar_script(std::string(hardware::ID_PENTES), std::string(hardware::SCRIPT_DOS_PENTES), pentes);
  registrar_script(std::string(hardware::ID_SLOTS), std::string(hardware::SCRIPT_DOS_SLOTS), slots);
  registrar_ferramenta("nvidia-smi.exe", nvidia_smi);
}

}  // namespace quelmo::so::simulado
