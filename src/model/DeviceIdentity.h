#pragma once

#include <filesystem>
#include <string>

namespace wf {

// This machine's own name in the per-device use counts: a random id made on first use and kept
// in <stateFolder>/Wrenfold/device-id, a folder no sync engine is pointed at.
class DeviceIdentity {
public:
    // The kept id, or a new one kept from now on; a new one each time when it cannot be kept.
    static std::string loadOrCreate(const std::filesystem::path& stateFolder);
};

} // namespace wf
