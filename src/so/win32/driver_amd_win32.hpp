#pragma once
// AMD's ADLX runtime (amdadlx64.dll, from System32 only) behind the seam's DriverAmd.
#include <memory>

#include "so/driver_amd.hpp"

namespace quelmo::so::win32 {

std::shared_ptr<DriverAmd> criar_driver_amd_win32();

}  // namespace quelmo::so::win32
