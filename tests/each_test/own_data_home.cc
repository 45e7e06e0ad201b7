// Linked into every test program: each test gets an XDG_DATA_HOME of its own, created
// empty and removed after it, so the .INF copies one test's runs keep are never found by
// another test, and none reaches the data directory of the user running the tests. A
// test that wants another store names one in its runs' environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

class OwnDataHome : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    const char* before = std::getenv("XDG_DATA_HOME");
    before_ = before ? std::optional<std::string>(before) : std::nullopt;
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-test-data-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    directory_ = pattern;
    setenv("XDG_DATA_HOME", directory_.c_str(), 1);
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    if (directory_.empty()) return;
    if (before_) {
      setenv("XDG_DATA_HOME", before_->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
    directory_.clear();
  }

 private:
  std::optional<std::string> before_;
  std::string directory_;
};

const bool registered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new OwnDataHome);
  return true;
}();

}  // namespace
