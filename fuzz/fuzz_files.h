// What the fuzz targets that work on files share: a private prefix for the
// run (its drive C created, the program's text constants set), writing and
// reading whole files, and the NUL-separated parts of one fuzz input.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "common/text/txt.h"
#include "runtime/paths.h"

namespace velto::fuzz {

// The run's prefix "<TMPDIR>/velto-<name>-<pid>", made once and set as the
// program's prefix; every call with the same name returns the same folder.
inline std::string MakeRoot(const std::string& name) {
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp ? tmp : "/tmp") + "/velto-" + name + "-" + std::to_string(getpid());
  std::filesystem::create_directories(root + "/drive_c");
  runtime::SetPrefix(root);
  TXT_InitConsts();
  return root;
}

// Writes `text` as the whole file, making its folders first.
inline void WriteFile(const std::string& native, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(native).parent_path());
  std::ofstream(native, std::ios::binary | std::ios::trunc) << text;
}

// The whole file; "" when it cannot be read.
inline std::string ReadFile(const std::string& native) {
  std::ifstream in(native, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Part n (from 0) of `input` split at NUL bytes; "" past the last.
inline std::string InputPart(const std::string& input, int n) {
  std::size_t start = 0;
  for (int i = 0; i < n; ++i) {
    start = input.find('\0', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  const std::size_t end = input.find('\0', start);
  return input.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace velto::fuzz
