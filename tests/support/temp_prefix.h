// A temporary prefix for one test: a fresh folder (TempFolder) with an empty
// drive C:, installed as the process's prefix for the test's lifetime and
// removed afterwards (the previous prefix and current folders come back).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "runtime/paths.h"
#include "tests/support/temp_folder.h"

namespace velto::testing {

class TempPrefix {
 public:
  TempPrefix() {
    std::filesystem::create_directories(drive_c());
    runtime::SetPrefix(root());
  }
  ~TempPrefix() { runtime::SetPrefix(""); }
  TempPrefix(const TempPrefix&) = delete;
  TempPrefix& operator=(const TempPrefix&) = delete;

  // The prefix folder and its drive C: folder (native).
  const std::string& root() const { return folder_.path(); }
  std::string drive_c() const { return folder_.Path("drive_c"); }

  // Writes `bytes` to the file at `windows_path` (a path on drive C:, written
  // with its exact spelling), making its folders.
  void WriteFile(std::string_view windows_path, std::string_view bytes) const {
    std::filesystem::path p = NativeExact(windows_path);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // Makes the folder at `windows_path` with its parents.
  void MakeDir(std::string_view windows_path) const {
    std::filesystem::create_directories(NativeExact(windows_path));
  }
  // The bytes of the file at `windows_path`, "" when it cannot be read.
  std::string ReadFile(std::string_view windows_path) const {
    std::ifstream in(NativeExact(windows_path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool Exists(std::string_view windows_path) const {
    return std::filesystem::exists(std::filesystem::symlink_status(NativeExact(windows_path)));
  }

  // "C:\a\b" -> "<prefix>/drive_c/a/b" without any case matching.
  std::string NativeExact(std::string_view windows_path) const {
    std::string rest(windows_path.substr(windows_path.size() >= 2 && windows_path[1] == ':' ? 2 : 0));
    for (auto& c : rest) if (c == '\\') c = '/';
    return drive_c() + rest;
  }

 private:
  TempFolder folder_;
};

}  // namespace velto::testing
