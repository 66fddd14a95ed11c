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
// empty. The programs of the run may still be writing: a file that is gone
// (or half made) by the time it is copied is left out and counted, and the
// copy goes on, so the benchmark never ends halfway with its programs left
// running.
inline void KeepCopy(const char* env, const std::string& source, const char* what) {
  if (!KeepWanted(env)) return;
  const char* keep = std::getenv(env);
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(keep, ec) && !fs::is_empty(keep, ec)) {
    std::fprintf(stderr, "%s: %s is not empty; %s not kept\n", env, keep, what);
    return;
  }
  fs::create_directories(keep, ec);
  int left_out = 0;
  fs::recursive_directory_iterator it(source, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path to = fs::path(keep) / it->path().lexically_relative(source);
    std::error_code one;
    if (it->is_directory(one)) {
      fs::create_directories(to, one);
    } else {
      fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, one);
    }
    if (one) ++left_out;
  }
  if (ec) ++left_out;
  if (left_out > 0) std::fprintf(stderr, "%s: %d entries of %s changed while copied, left out\n", env, left_out, what);
}

}  // namespace velto::bench
