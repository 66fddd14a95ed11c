// What the fuzz targets that work on files share: a private prefix for the
// run (its drive C created, the program's text constants set), writing and
// reading whole files, the NUL-separated parts of one fuzz input, and, for
// the targets that work in the data folder, the drive emptied for each input,
// errors answered without a box, and the check that nothing outside the data
// folder changed.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "common/core/err.h"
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

// The run's drive C ("<root>/drive_c"), emptied for the next input.
inline std::string FreshDrive(const std::string& root) {
  const std::string drive = root + "/drive_c";
  std::error_code ec;
  std::filesystem::remove_all(drive, ec);
  return drive;
}

// Errors answered on their own, with no box and the forms kept, and logged
// in the data folder (C:\Velto Data).
inline void AnswerErrorsInData() {
  ERR_State().reset();
  ERR_State().gPAFN_Errorlog = "C:\\Velto Data\\VeltErr.LOG";
  ERR_State().ERR_AutoAnswer = true;
  ERR_State().ERR_KeepForms = true;
}

// Aborts unless, outside the data folder ("Velto Data"), `drive` holds just
// outside/keep.htm with its bytes `planted`.
inline void CheckOnlyDataChanged(const std::string& drive, const std::string& planted) {
  namespace fs = std::filesystem;
  if (ReadFile(drive + "/outside/keep.htm") != planted) std::abort();
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(drive, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), drive, ec).generic_string();
    if (rel == "outside" || rel == "outside/keep.htm" || rel.starts_with("Velto Data")) continue;
    std::abort();
  }
}

}  // namespace velto::fuzz
