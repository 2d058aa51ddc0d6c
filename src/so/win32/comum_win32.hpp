#pragma once
// What every Win32 back end shares: handles owned by RAII types, UTF-8 <-> UTF-16, the last error.
#include "so/win32/windows.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "so/erros.hpp"
#include "so/tempo.hpp"

namespace quelmo::so::win32 {

// One kernel handle, closed exactly once. Both "no handle" values Windows uses (null and
// INVALID_HANDLE_VALUE) read as empty.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() { fechar(); }
  Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      fechar();
      h_ = std::exchange(o.h_, nullptr);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ && h_ != INVALID_HANDLE_VALUE; }
  HANDLE* receber() {
    fechar();
    return &h_;
  }
  void fechar() {
    if (*this) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// An opened registry key.
class ChaveAberta {
 public:
  ChaveAberta() = default;
  ~ChaveAberta() {
    if (k_) RegCloseKey(k_);
  }
  ChaveAberta(ChaveAberta&& o) noexcept : k_(std::exchange(o.k_, nullptr)) {}
  ChaveAberta& operator=(ChaveAberta&& o) noexcept {
    if (this != &o) {
      if (k_) RegCloseKey(k_);
      k_ = std::exchange(o.k_, nullptr);
    }
    return *this;
  }
  ChaveAberta(const ChaveAberta&) = delete;
  ChaveAberta& operator=(const ChaveAberta&) = delete;
  HKEY get() const { return k_; }
  HKEY* receber() { return &k_; }

 private:
  HKEY k_ = nullptr;
};

std::wstring largo(std::string_view utf8);
std::string estreito(std::wstring_view utf16);

inline std::unexpected<CodigoDoSo> ultimo_erro() { return std::unexpected(static_cast<CodigoDoSo>(GetLastError())); }

using base::DE_1601_A_1970_100NS;
// A FILETIME as its count of 100 ns (process times are counts, not dates).
inline std::uint64_t cem_ns_de(const FILETIME& f) {
  return (static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
}
inline std::int64_t utc_ns_de(const FILETIME& f) {
  return (static_cast<std::int64_t>(cem_ns_de(f)) - DE_1601_A_1970_100NS) * 100;
}
// The same count in a LARGE_INTEGER (the times of FILE_*_INFO records).
inline std::int64_t utc_ns_de(const LARGE_INTEGER& t) { return (t.QuadPart - DE_1601_A_1970_100NS) * 100; }

// A Windows absolute path with a drive ("C:\...") or a UNC/device prefix ("\\server\share", "\\?\").
bool caminho_absoluto(std::string_view caminho);

}  // namespace quelmo::so::win32
