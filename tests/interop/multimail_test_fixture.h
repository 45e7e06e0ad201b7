// The GoogleTest fixture of the interop tests: one MultiMail session per test, skipped
// where MultiMail or tmux is not installed, and what MultiMail showed printed with any
// failure.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "interop/multimail_session.h"

namespace corvane::interop {

class MultiMailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!MultiMailSession::Available())
      GTEST_SKIP() << "MultiMail (mm), tmux, zip and unzip are needed for the interop tests";
    session_ = std::make_unique<MultiMailSession>();
  }

  void TearDown() override {
    if (session_ != nullptr && HasFailure()) std::cout << session_->Dump() << std::endl;
    session_.reset();
  }

  MultiMailSession& session() { return *session_; }
  // A second session, for reading back what the first one wrote.
  void RestartSession() {
    session_.reset();
    session_ = std::make_unique<MultiMailSession>();
  }

 private:
  std::unique_ptr<MultiMailSession> session_;
};

}  // namespace corvane::interop
