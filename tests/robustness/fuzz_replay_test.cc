// Every saved fuzz input (the seed corpora and the reproducers of crashes the fuzzers
// found) replayed through its fuzz target: whatever the input, no input file is lost, no
// handle is left open and the results hold. The sanitizer build runs these too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/fuzz_targets.h"
#include "testing/whole_file.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

std::string Replay(const testing::FuzzTarget& target, const fs::path& input) {
  const std::string bytes = testing::ReadWholeFile(input);
  return target.run(
      testing::FuzzBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

const testing::FuzzTarget& Target(const std::string& name) {
  for (const auto& target : testing::FuzzTargets())
    if (target.name == name) return target;
  throw std::invalid_argument(name);
}

fs::path Seed(const std::string& target, const std::string& name) {
  return fs::path(CORVANE_SOURCE_DIR) / "fuzz/corpus" / target / name;
}

TEST(FuzzReplay, EverySavedInputKeepsItsPromises) {
  int replayed = 0;
  for (const char* folder : {"fuzz/corpus", "tests/robustness/reproducers"}) {
    for (const auto& target : testing::FuzzTargets()) {
      const fs::path dir = fs::path(CORVANE_SOURCE_DIR) / folder / target.name;
      if (!fs::is_directory(dir)) continue;
      for (const auto& entry : fs::directory_iterator(dir)) {
        SCOPED_TRACE(entry.path().string());
        EXPECT_EQ(Replay(target, entry.path()), "");
        ++replayed;
      }
    }
  }
  EXPECT_GT(replayed, 0) << "no saved input found below " << CORVANE_SOURCE_DIR;
}

// The generated seeds are whole, valid packets: each converts completely, so the fuzzers
// start from inputs that reach the end of every conversion.
TEST(FuzzReplay, GeneratedSeedsConvertCompletely) {
  struct Case {
    const char* target;
    const char* seed;
    const char* made;      // a file the conversion writes
    const char* consumed;  // an input it deletes at the end (none for QWK-BW)
  };
  for (const Case& c : {Case{"bw2qwk", "generated", "packet/MESSAGES.DAT", "packet/FUZZ.DAT"},
                        Case{"bw2qwk", "corner-cases", "packet/PERSONAL.NDX", "packet/FUZZ.FTI"},
                        Case{"qwk2bw", "generated", "packet/FUZZ.FTI", nullptr},
                        Case{"qwk2bw", "extended", "packet/FUZZ.MIX", nullptr},
                        Case{"rep2bw", "generated", "reply/FUZZ.UPL", "reply/FUZZ.MSG"},
                        Case{"bw2rep", "upi-set", "reply/FUZZ.MSG", "reply/FUZZ.UPI"},
                        Case{"bw2rep", "upl-set", "reply/FUZZ.MSG", "reply/FUZZ.UPL"}}) {
    testing::KeepFuzzScratch();
    SCOPED_TRACE(std::string(c.target) + "/" + c.seed);
    ASSERT_EQ(Replay(Target(c.target), Seed(c.target, c.seed)), "");
    EXPECT_TRUE(testing::FuzzScratch().Exists(c.made));
    if (c.consumed) {
      EXPECT_FALSE(testing::FuzzScratch().Exists(c.consumed));
    }
  }
}

// A seed of the typed layout lays the entry its type byte asks for, and the run finds it
// there and refuses it (what it would consume stays).
TEST(FuzzReplay, TypedSeedsLayTheirEntries) {
  struct Case {
    const char* target;
    const char* seed;
    const char* entry;
    const char* same_as;  // a second name: the file it must read as; else not a regular file
  };
  for (const Case& c : {Case{"bw2qwk", "typed-dat-to-inf", "packet/FUZZ.DAT", nullptr},
                        Case{"bw2qwk", "typed-fti-outside", "packet/FUZZ.FTI", nullptr},
                        Case{"bw2qwk", "typed-fti-fifo", "packet/FUZZ.FTI", nullptr},
                        Case{"bw2qwk", "typed-mix-second-name", "packet/FUZZ.MIX", "packet/FUZZ.INF"},
                        Case{"rep2bw", "typed-msg-dangling", "reply/FUZZ.MSG", nullptr},
                        Case{"rep2bw", "typed-msg-directory", "reply/FUZZ.MSG", nullptr},
                        Case{"rep2bw", "typed-msg-second-name", "reply/FUZZ.MSG", "home/FUZZ.INF"},
                        Case{"bw2rep", "typed-upi-to-inf", "reply/FUZZ.UPI", nullptr},
                        Case{"bw2rep", "typed-upi-fifo", "reply/FUZZ.UPI", nullptr},
                        Case{"bw2rep", "typed-inf-second-name", "home/FUZZ.INF", "reply/FUZZ.UPI"},
                        Case{"qwk2bw", "typed-messages-outside", "packet/MESSAGES.DAT", nullptr},
                        Case{"qwk2bw", "typed-messages-directory", "packet/MESSAGES.DAT", nullptr}}) {
    testing::KeepFuzzScratch();
    SCOPED_TRACE(std::string(c.target) + "/" + c.seed);
    ASSERT_EQ(Replay(Target(c.target), Seed(c.target, c.seed)), "");
    const testing::TestDir& dir = testing::FuzzScratch();
    ASSERT_TRUE(dir.Exists(c.entry));
    if (c.same_as) {
      EXPECT_EQ(dir.ReadRegular(c.entry), dir.ReadRegular(c.same_as));
      EXPECT_TRUE(dir.ReadRegular(c.entry));
    } else {
      EXPECT_FALSE(dir.ReadRegular(c.entry));
    }
  }
}

}  // namespace
}  // namespace corvane
