#include "modes/qwk_bw/headers_dat_reader.h"

namespace corvane {
namespace {

constexpr std::size_t kPieceBytes = 64 * 1024;
// A section longer than this is no section a board writes; it is passed over.
constexpr std::size_t kMaxPendingBytes = 1024 * 1024;

}  // namespace

int HeadersDatReader::Open(const std::string& path) {
  pending_.clear();
  parsed_count_ = next_ = 0;
  at_end_ = false;
  unused_ = 0;
  // The next piece is read by the host while this one is parsed.
  StreamWindow window;
  window.bytes = kPieceBytes;
  window.read_ahead = true;
  return file_.Open(path, OpenMode::CallerInput(), window);
}

bool HeadersDatReader::ReadPiece() {
  if (at_end_) return false;
  // Read onto the end of what is pending, which keeps its room from piece to piece.
  const std::size_t held = pending_.size();
  pending_.resize(held + kPieceBytes);
  pending_.resize(held + file_.Read(pending_.data() + held, kPieceBytes));
  at_end_ = pending_.size() == held;
  // Parse up to the start of the last section begun: the rest may still grow.
  std::size_t cut = pending_.size();
  if (!at_end_) {
    cut = pending_.rfind("\n[");
    if (cut == std::string::npos) {
      if (pending_.size() > kMaxPendingBytes) {
        pending_.clear();
        ++unused_;
      }
      return true;
    }
    ++cut;
  }
  parsed_count_ = ParseHeadersDat(std::string_view(pending_).substr(0, cut), parsed_);
  next_ = 0;
  pending_.erase(0, cut);
  return !at_end_ || parsed_count_ > 0;
}

const HeadersSection* HeadersDatReader::SectionAt(std::uint32_t offset) {
  if (!file_.is_open()) return nullptr;
  for (;;) {
    for (; next_ < parsed_count_; ++next_, ++unused_) {
      const std::optional<std::uint32_t> at = HeadersSectionOffset(parsed_[next_].name);
      if (!at || *at < offset) continue;
      if (*at != offset) return nullptr;
      return &parsed_[next_++];
    }
    if (!ReadPiece() && next_ >= parsed_count_) return nullptr;
  }
}

}  // namespace corvane
