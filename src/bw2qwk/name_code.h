// The five-character phonetic code by which the index builder recognises messages
// addressed to the user, in the manner of Soundex.
#pragma once

#include <string>
#include <string_view>

namespace corvane {

// The first character as it stands (after upper-casing), then up to four digits, padded
// with "0". JOHN SMITH and JOHN SMYTHE both give J5253; an empty name gives 00000.
std::string NameCode(std::string_view name);

}  // namespace corvane
