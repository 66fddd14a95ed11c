// Every error number the four programs define stands for one event: the log
// and the user see only the number, so two events under one number cannot be
// told apart. The test reads the constants from the sources themselves (every
// "constexpr <integer type> kErr... = <number>;" in every source folder), so
// a new constant is checked without a list to keep. A constant that means the
// same error as another names that constant instead of repeating its number,
// and is not counted again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace velto::testing {
namespace {

namespace fs = std::filesystem;

struct ErrorConstant {
  std::string name;
  std::string where;  // file:line
};

// Top-level folders that hold no program code.
bool SkippedFolder(const std::string& name) {
  return name.empty() || name[0] == '.' || name.rfind("build", 0) == 0 || name == "tests" || name == "bench" ||
         name == "fuzz" || name == "testing" || name == "scripts" || name == "docs" || name == "data";
}

// The number a definition's value text gives, when it is a literal ("8305",
// "0x8001010Au", "static_cast<std::int32_t>(0x80070005u)"); false when the
// value names another constant (an alias).
bool LiteralValue(std::string value, std::int64_t& number_OUT) {
  static const std::regex kCast(R"(^static_cast<[^>]+>\((.*)\)$)");
  std::smatch m;
  if (std::regex_match(value, m, kCast)) value = m[1].str();
  static const std::regex kNumber(R"(^(-?)\s*(0[xX][0-9A-Fa-f]+|[0-9]+)[uUlL]*$)");
  if (!std::regex_match(value, m, kNumber)) return false;
  number_OUT = std::stoll(m[2].str(), nullptr, 0);
  if (!m[1].str().empty()) number_OUT = -number_OUT;
  return true;
}

std::map<std::int64_t, std::vector<ErrorConstant>> ErrorConstantsByNumber() {
  static const std::regex kDefinition(
      R"(constexpr\s+(?:std::)?u?int(?:16|32|64)_t\s+(kErr\w*)\s*=\s*([^;{}]+?)\s*;)");
  std::map<std::int64_t, std::vector<ErrorConstant>> out;
  const fs::path root(VELTO_SOURCE_DIR);
  for (const auto& top : fs::directory_iterator(root)) {
    if (!top.is_directory() || SkippedFolder(top.path().filename().string())) continue;
    for (const auto& entry : fs::recursive_directory_iterator(top.path())) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string source = text.str();
      // Statement by statement, so the pattern never runs over a whole file.
      std::size_t start = 0;
      while (start < source.size()) {
        std::size_t end = source.find(';', start);
        if (end == std::string::npos) end = source.size() - 1;
        const std::string statement = source.substr(start, end + 1 - start);
        std::smatch m;
        if (statement.find("kErr") != std::string::npos && std::regex_search(statement, m, kDefinition)) {
          std::int64_t number = 0;
          if (LiteralValue(m[2].str(), number)) {
            const auto line = 1 + std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(start) +
                                                                     m.position(0), '\n');
            out[number].push_back(
                {m[1].str(), fs::relative(entry.path(), root).string() + ":" + std::to_string(line)});
          }
        }
        start = end + 1;
      }
    }
  }
  return out;
}

TEST(ErrorNumbers, EveryNumberStandsForOneEvent) {
  const auto by_number = ErrorConstantsByNumber();
  // The scan finds the constants (a scan that found none would prove nothing).
  std::size_t count = 0;
  for (const auto& [number, constants] : by_number) count += constants.size();
  EXPECT_GT(count, 100u);
  auto has = [&](std::int64_t number, const std::string& name) {
    const auto it = by_number.find(number);
    if (it == by_number.end()) return false;
    for (const auto& c : it->second) {
      if (c.name == name) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(8123, "kErrFetcherNoStart"));
  EXPECT_TRUE(has(83446, "kErrLocaliserDead"));
  EXPECT_TRUE(has(1066, "kErrUserCancel"));
  EXPECT_TRUE(has(0x8001010A, "kErrBrowserHung"));
  for (const auto& [number, constants] : by_number) {
    if (constants.size() < 2) continue;
    std::string list;
    for (const auto& c : constants) list += "\n  " + c.name + " (" + c.where + ")";
    ADD_FAILURE() << "error number " << number << " is defined " << constants.size() << " times:" << list;
  }
}

}  // namespace
}  // namespace velto::testing
