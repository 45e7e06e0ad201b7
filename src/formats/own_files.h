// The files Corvane reads, writes or keeps for itself, by the shape of their names. A reply
// text a caller's .UPI or .UPL names is read and then deleted, so it must never be one of
// these, whichever directory ReplyDir happens to be.
#pragma once

#include <string_view>

namespace corvane {

// Whether entry (a last path component, any letter case) is named as one of the program's
// files: any board's packet files (.INF .UPI .UPL .MIX .FTI .DAT .XTI), the QWK packet's
// CONTROL.DAT, MESSAGES.DAT and index files (digits.NDX, PERSONAL.NDX), this run's reply
// packet bbs_id.MSG, an earlier one of these kept aside as NAME.1, NAME.2 ..., and the
// hidden temporaries of unfinished outputs.
bool HasOwnFileName(std::string_view entry, std::string_view bbs_id);

}  // namespace corvane
