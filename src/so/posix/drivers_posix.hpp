#pragma once
// Linux has none of the vendor driver libraries: every one loads as absent.
#include <memory>

#include "so/driver_amd.hpp"
#include "so/driver_intel.hpp"
#include "so/driver_nvidia.hpp"

namespace quelmo::so::posix {

std::shared_ptr<DriverNvidia> criar_driver_nvidia_posix();
std::shared_ptr<DriverAmd> criar_driver_amd_posix();
std::shared_ptr<DriverIntel> criar_driver_intel_posix();

}  // namespace quelmo::so::posix
