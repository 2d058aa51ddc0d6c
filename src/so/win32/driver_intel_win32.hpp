#pragma once
// Intel's graphics control library on Windows: ControlLib.dll from System32, loaded at run time, so a
// PC without Intel's driver starts and only the Intel options say so.
#include <memory>

#include "so/driver_intel.hpp"

namespace quelmo::so::win32 {

std::shared_ptr<DriverIntel> criar_driver_intel_win32();

}  // namespace quelmo::so::win32
