// What REP-BW's extended reading takes from a reply beyond its QWK header: the whole
// subject and recipient from QWKE lines at the top of its text or from its HEADERS.DAT
// section, a netmail destination, and where the text really starts and ends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "formats/ftn_kludges.h"
#include "formats/qwk_extended.h"

namespace corvane {

struct ExtendedReply {
  std::string to, subject;  // empty: the header's field stands
  std::optional<NetAddress> destination;
  // The text without the QWKE lines in front and the block padding after it.
  std::size_t text_start = 0, text_end = 0;
};

// text: the reply's text with CR LF line ends. section: its HEADERS.DAT section, or null.
// HEADERS.DAT comes before the QWKE lines; a From line is read past but never taken, as the
// sender is the user. In a netmail area a recipient "Name@zone:net/node[.point]" (or a
// ToNetAddr) gives the destination, and the name alone is the recipient.
ExtendedReply ReadExtendedReply(std::string_view text, const HeadersSection* section,
                                bool netmail_area);

}  // namespace corvane
