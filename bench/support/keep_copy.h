// Keeps a copy of what a benchmark run left on disk, for comparing the
// output of two builds: the folder an environment variable names gets a
// copy of the run's folder while the run's prefix still exists. The folder
// named must be new or empty: the copy never deletes or overwrites anything
// the user pointed it at.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace velto::bench {

// True when the environment variable `env` names a folder to keep into.
inline bool KeepWanted(const char* env) {
  const char* keep = std::getenv(env);
  return keep != nullptr && *keep != '\0';
}

// Copies the folder `source` into the folder `env` names; nothing when the
// variable is unset, and a message (naming `what`) when the folder is not
// empty.
inline void KeepCopy(const char* env, const std::string& source, const char* what) {
  if (!KeepWanted(env)) return;
  const char* keep = std::getenv(env);
  namespace fs = std::filesystem;
  if (fs::exists(keep) && !fs::is_empty(keep)) {
    std::fprintf(stderr, "%s: %s is not empty; %s not kept\n", env, keep, what);
    return;
  }
  fs::create_directories(keep);
  fs::copy(source, keep, fs::copy_options::recursive);
}

}  // namespace velto::bench
