#include "so/win32/relogio_win32.hpp"

#include "so/win32/windows.hpp"


#include <thread>

#include "so/win32/comum_win32.hpp"

namespace quelmo::so::win32 {
namespace {

FILETIME para_filetime(std::int64_t utc_ns) {
  // Floor division, so instants before 1970 land on the right 100 ns tick.
  std::int64_t t = utc_ns / 100;
  if (utc_ns % 100 < 0) --t;
  ULARGE_INTEGER u;
  u.QuadPart = static_cast<ULONGLONG>(t + DE_1601_A_1970_100NS);
  return FILETIME{u.LowPart, u.HighPart};
}

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION (Windows 10 1803).
constexpr DWORD TIMER_DE_ALTA_RESOLUCAO = 0x00000002;

}  // namespace

RelogioWin32::RelogioWin32() {
  LARGE_INTEGER f;
  if (QueryPerformanceFrequency(&f) && f.QuadPart > 0) frequencia_ = f.QuadPart;
}

std::int64_t RelogioWin32::qpc() {
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return c.QuadPart;
}

std::optional<std::int64_t> RelogioWin32::ler_qpc() {
  LARGE_INTEGER c;
  if (!QueryPerformanceCounter(&c)) return std::nullopt;
  return c.QuadPart;
}

std::optional<std::int64_t> RelogioWin32::ler_qpc_frequencia() {
  LARGE_INTEGER f;
  if (!QueryPerformanceFrequency(&f) || f.QuadPart <= 0) return std::nullopt;
  return f.QuadPart;
}

Duracao RelogioWin32::monotonico() {
  const std::int64_t c = qpc();
  // Whole seconds and the rest apart, so the product cannot overflow.
  const std::int64_t s = c / frequencia_, resto = c % frequencia_;
  return Duracao(s * 1'000'000'000LL + resto * 1'000'000'000LL / frequencia_);
}

std::int64_t RelogioWin32::utc_ns() {
  FILETIME f;
  GetSystemTimePreciseAsFileTime(&f);
  return utc_ns_de(f);
}

std::int32_t RelogioWin32::deslocamento_local_s(std::int64_t utc_ns) {
  const FILETIME f = para_filetime(utc_ns);
  SYSTEMTIME utc, local;
  // The time zone in force now, with its daylight rule (the Ex form, with each year's rules, is
  // missing from some Windows-compatible systems).
  if (!FileTimeToSystemTime(&f, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return 0;
  FILETIME fl;
  if (!SystemTimeToFileTime(&local, &fl)) return 0;
  // Both readings come from whole SYSTEMTIME milliseconds; the offset is their difference.
  FILETIME fu;
  if (!SystemTimeToFileTime(&utc, &fu)) return 0;
  return static_cast<std::int32_t>((utc_ns_de(fl) - utc_ns_de(fu)) / 1'000'000'000LL);
}

void RelogioWin32::dormir(Duracao d) {
  if (d <= Duracao::zero()) {
    std::this_thread::yield();
    return;
  }
  // Sleep rounds to the tick and may wake early by part of it: wait on the counter until the time is up.
  const auto fim = monotonico() + d;
  for (auto agora = monotonico(); agora < fim; agora = monotonico()) {
    const auto falta_ms = std::chrono::duration_cast<std::chrono::milliseconds>(fim - agora).count();
    Sleep(static_cast<DWORD>(falta_ms > 0 ? falta_ms : 1));
  }
}

void RelogioWin32::dormir_em_alta_resolucao(Duracao d) {
  if (d <= Duracao::zero()) return dormir(d);
  Handle timer(CreateWaitableTimerExW(nullptr, nullptr, TIMER_DE_ALTA_RESOLUCAO, TIMER_ALL_ACCESS));
  if (!timer) return dormir(d);
  const auto fim = monotonico() + d;
  LARGE_INTEGER quando;
  quando.QuadPart = -static_cast<LONGLONG>(d.count() / 100 + 1);  // relative, in 100 ns
  if (SetWaitableTimer(timer.get(), &quando, 0, nullptr, nullptr, FALSE))
    WaitForSingleObject(timer.get(), INFINITE);
  const auto agora = monotonico();
  if (agora < fim) dormir(fim - agora);
}

void RelogioWin32::periodo_de_1ms(bool ligado) {
  if (ligado)
    timeBeginPeriod(1);
  else
    timeEndPeriod(1);
}

}  // namespace quelmo::so::win32
