// The program's version, as --version answers it in both forms.
#pragma once

#include <string_view>

namespace corvane {

inline constexpr std::string_view kVersion = "1.30";

}  // namespace corvane
