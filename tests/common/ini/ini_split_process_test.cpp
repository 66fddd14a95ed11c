/*
 * A child process rewrites one long INI entry while this process keeps reading it, and each read
 * must give the text of one complete write.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/common/ini/ini_test_support.h"
#include "tests/support/child_process.h"

namespace velto::testing {
namespace {

using IniSplitProcess = IniTest;

// Whole values are made of one repeated letter and have one of two lengths.
bool IsWholeValue(const std::string& v) {
  // The length check comes first, so an empty string returns before v[0] is used.
  if (v.size() != 200000 && v.size() != 130000) return false;
  return v.find_first_not_of(v[0]) == std::string::npos;
}

TEST_F(IniSplitProcess, ReaderNeverSeesAMixOfTwoWrites) {
  INI_PutV("Queue", "long", std::string(200000, 'z'), file_);
  const pid_t pid = SpawnChild("ini_split_writer", {prefix_.root(), file_, "40"});
  ASSERT_GT(pid, 0);
  int reads = 0;
  int status = 0;
  bool done = false;
  while (!done) {
    // The exit check comes before the read, so the last pass reads once more after the child has
    // ended.
    done = waitpid(pid, &status, WNOHANG) == pid;
    const std::string v = INI_GetV("Queue", "long", file_, INI_MissingMode::kMarker);
    ASSERT_TRUE(IsWholeValue(v)) << "read " << reads << ": length " << v.size();
    ++reads;
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_GT(reads, 1);
  const std::string last = INI_GetV("Queue", "long", file_, INI_MissingMode::kMarker);
  // 39 % 26 is 13, so the last letter is 'n'.
  EXPECT_EQ(last, std::string(130000, static_cast<char>('a' + 39 % 26)));
}

}  // namespace
}  // namespace velto::testing
