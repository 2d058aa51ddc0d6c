#pragma once
// Whether the machine has an NVIDIA card, asked of the driver under its deadline.
namespace quelmo::driver {

// NvAPI_EnumPhysicalGPUs lists at least one card. False when the interface is absent, fails, lists
// none or does not answer in time.
bool ha_placa_nvidia();

}  // namespace quelmo::driver
