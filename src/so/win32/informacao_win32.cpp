// What InformacaoWin32 reads beyond the process table.
#include <algorithm>

#include "so/win32/sistema_win32.hpp"

namespace quelmo::so::win32 {
namespace {

// CallNtPowerInformation(ProcessorInformation) fills one of these per logical processor; no SDK
// header declares it, its layout is the documented one.
struct InformacaoDeEnergiaDoProcessador {
  ULONG Number;
  ULONG MaxMhz;
  ULONG CurrentMhz;
  ULONG MhzLimit;
  ULONG MaxIdleState;
  ULONG CurrentIdleState;
};

std::string ate_o_nul(const wchar_t* w, std::size_t maximo) {
  std::size_t n = 0;
  while (n < maximo && w[n]) ++n;
  return estreito(std::wstring_view(w, n));
}

// Whether the volume's disk pays a seek (a spinning disk); none when the driver does not say.
std::optional<bool> com_busca(HANDLE volume) {
  STORAGE_PROPERTY_QUERY q{};
  q.PropertyId = StorageDeviceSeekPenaltyProperty;
  q.QueryType = PropertyStandardQuery;
  DEVICE_SEEK_PENALTY_DESCRIPTOR d{};
  DWORD n = 0;
  if (!DeviceIoControl(volume, IOCTL_STORAGE_QUERY_PROPERTY, &q, sizeof q, &d, sizeof d, &n, nullptr) ||
      n < sizeof d)
    return std::nullopt;
  return d.IncursSeekPenalty != FALSE;
}

}  // namespace

ResultadoDoSo<std::vector<DriverCarregado>> InformacaoWin32::drivers_carregados() {
  std::vector<LPVOID> bases(1024);
  DWORD preciso = 0;
  // Drivers load while the list is read: grow until it fits.
  for (;;) {
    const auto bytes = static_cast<DWORD>(bases.size() * sizeof(LPVOID));
    if (!EnumDeviceDrivers(bases.data(), bytes, &preciso)) return ultimo_erro();
    if (preciso <= bytes) break;
    bases.resize(preciso / sizeof(LPVOID) + 64);
  }
  bases.resize(preciso / sizeof(LPVOID));
  std::vector<DriverCarregado> r;
  for (LPVOID b : bases) {
    wchar_t nome[MAX_PATH];
    const DWORD n = GetDeviceDriverBaseNameW(b, nome, MAX_PATH);
    r.push_back({static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(b)),
                 n ? estreito(std::wstring_view(nome, n)) : std::string()});
  }
  return r;
}

std::vector<CargaDeCpu> InformacaoWin32::carga_por_cpu() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  const DWORD quantos = si.dwNumberOfProcessors;
  if (quantos == 0) return {};
  std::vector<SYSTEM_PROCESSOR_PERFORMANCE_INFORMATION> tempos(quantos);
  ULONG bytes = 0;
  if (!NT_SUCCESS(NtQuerySystemInformation(SystemProcessorPerformanceInformation, tempos.data(),
                                           static_cast<ULONG>(tempos.size() * sizeof tempos[0]), &bytes)))
    return {};
  tempos.resize(std::min<std::size_t>(quantos, bytes / sizeof tempos[0]));
  std::vector<InformacaoDeEnergiaDoProcessador> energia(tempos.size());
  const bool com_clock =
      CallNtPowerInformation(ProcessorInformation, nullptr, 0, energia.data(),
                             static_cast<ULONG>(energia.size() * sizeof energia[0])) == 0;

  std::lock_guard g(trava_);
  const bool ha_anterior = anteriores_.size() == tempos.size();
  std::vector<CargaDeCpu> r(tempos.size());
  for (std::size_t i = 0; i < tempos.size(); ++i) {
    const TemposDoProcessador agora{tempos[i].IdleTime.QuadPart, tempos[i].KernelTime.QuadPart,
                                    tempos[i].UserTime.QuadPart};
    if (ha_anterior) {
      const auto& antes = anteriores_[i];
      const double total = static_cast<double>((agora.kernel - antes.kernel) + (agora.usuario - antes.usuario));
      const double ocioso = static_cast<double>(agora.ocioso - antes.ocioso);
      if (total > 0) r[i].uso_pct = std::clamp(100.0 * (1.0 - ocioso / total), 0.0, 100.0);
    }
    if (com_clock) r[i].mhz = energia[i].CurrentMhz;
    if (anteriores_.size() <= i) anteriores_.resize(i + 1);
    anteriores_[i] = agora;
  }
  anteriores_.resize(tempos.size());
  return r;
}

std::vector<Volume> InformacaoWin32::volumes() {
  wchar_t raizes[512];
  const DWORD n = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(raizes)), raizes);
  if (n == 0 || n >= std::size(raizes)) return {};
  wchar_t janelas[MAX_PATH];
  const UINT nj = GetSystemWindowsDirectoryW(janelas, MAX_PATH);
  std::vector<Volume> r;
  for (const wchar_t* raiz = raizes; *raiz; raiz += wcslen(raiz) + 1) {
    const UINT tipo = GetDriveTypeW(raiz);
    if (tipo != DRIVE_FIXED && tipo != DRIVE_REMOVABLE) continue;
    ULARGE_INTEGER livre{}, total{};
    // A card reader without a card, a volume being dismounted: not a volume now.
    if (!GetDiskFreeSpaceExW(raiz, nullptr, &total, &livre)) continue;
    Volume v;
    v.raiz = estreito(raiz);
    v.total_bytes = total.QuadPart;
    v.livre_bytes = livre.QuadPart;
    v.removivel = tipo == DRIVE_REMOVABLE;
    v.sistema = nj > 0 && towupper(janelas[0]) == towupper(raiz[0]);
    wchar_t rotulo[MAX_PATH + 1] = {}, sistema_de_arquivos[MAX_PATH + 1] = {};
    DWORD flags = 0;
    if (GetVolumeInformationW(raiz, rotulo, MAX_PATH + 1, nullptr, nullptr, &flags, sistema_de_arquivos, MAX_PATH + 1)) {
      v.rotulo = ate_o_nul(rotulo, MAX_PATH + 1);
      v.sistema_de_arquivos = ate_o_nul(sistema_de_arquivos, MAX_PATH + 1);
      v.somente_leitura = flags & FILE_READ_ONLY_VOLUME;
    }
    // The volume's device with no access rights: enough for the two questions, and no elevation.
    const std::wstring dispositivo = std::wstring(L"\\\\.\\") + raiz[0] + L':';
    if (Handle h{CreateFileW(dispositivo.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr)}) {
      if (const auto busca = com_busca(h.get())) v.ssd = !*busca;
      DISK_PERFORMANCE d{};
      DWORD lidos = 0;
      if (DeviceIoControl(h.get(), IOCTL_DISK_PERFORMANCE, nullptr, 0, &d, sizeof d, &lidos, nullptr)) {
        v.bytes_lidos = static_cast<std::uint64_t>(d.BytesRead.QuadPart);
        v.bytes_escritos = static_cast<std::uint64_t>(d.BytesWritten.QuadPart);
      }
    }
    r.push_back(std::move(v));
  }
  return r;
}

std::vector<ContadoresDeInterface> InformacaoWin32::interfaces() {
  MIB_IF_TABLE2* tabela = nullptr;
  if (GetIfTable2(&tabela) != NO_ERROR || !tabela) return {};
  std::vector<ContadoresDeInterface> r;
  for (ULONG i = 0; i < tabela->NumEntries; ++i) {
    const MIB_IF_ROW2& l = tabela->Table[i];
    // The adapters themselves: no loopback, no virtual adapter, no filter layer counting the same bytes again.
    if (l.Type == IF_TYPE_SOFTWARE_LOOPBACK || !l.InterfaceAndOperStatusFlags.HardwareInterface ||
        l.InterfaceAndOperStatusFlags.FilterInterface)
      continue;
    r.push_back({ate_o_nul(l.Alias, std::size(l.Alias)), l.InOctets, l.OutOctets});
  }
  FreeMibTable(tabela);
  return r;
}

}  // namespace quelmo::so::win32
