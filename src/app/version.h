#pragma once

namespace vantory {

// The build's version text: the "X-App-Version" header, the minimum-version test, the update check,
// device details and the settings view all read this one constant.
inline constexpr const char* kAppVersion = "0.9.11";

}  // namespace vantory
