#include "runtime/paths.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

#include "runtime/text.h"
#include "runtime/vb_error.h"

namespace velto::runtime {
namespace {

std::string& PrefixOverride() {
  static std::string p;
  return p;
}

bool Exists(const std::string& native) {
  struct stat st{};
  return lstat(native.c_str(), &st) == 0;
}

// The on-disk entry of `dir` whose name equals `name` ignoring case, or `name`.
std::string MatchComponent(const std::string& dir, const std::string& name) {
  std::string exact = dir == "/" ? "/" + name : dir + "/" + name;
  if (Exists(exact)) return name;
  DIR* d = opendir(dir.c_str());
  if (!d) return name;
  std::string found = name;
  while (dirent* e = readdir(d)) {
    if (TextEquals(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

std::string Prefix() {
  if (!PrefixOverride().empty()) return PrefixOverride();
  if (const char* env = std::getenv("VELTO_PREFIX"); env && *env) return env;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.velto";
}

void SetPrefix(std::string_view native_folder) { PrefixOverride() = std::string(native_folder); }

std::string ToNative(std::string_view windows_path) {
  std::string p(windows_path);
  for (auto& c : p) if (c == '/') c = '\\';
  std::string root;
  std::size_t i = 0;
  if (p.size() >= 2 && p[1] == ':') {
    char drive = static_cast<char>(UpperChar(static_cast<unsigned char>(p[0])));
    if (drive == 'C') root = Prefix() + "/drive_c";
    else if (drive == 'Z') root = "/";
    else Raise(kErrDeviceUnavailable);
    i = 2;
  } else {
    Raise(kErrBadFileNameOrNumber);
  }
  std::string out = root;
  while (i < p.size()) {
    while (i < p.size() && p[i] == '\\') ++i;
    std::size_t j = p.find('\\', i);
    if (j == std::string::npos) j = p.size();
    if (j > i) {
      std::string comp = p.substr(i, j - i);
      std::string matched = MatchComponent(out, comp);
      out = out == "/" ? "/" + matched : out + "/" + matched;
    }
    i = j;
  }
  if (windows_path.size() > 0 && (windows_path.back() == '\\' || windows_path.back() == '/') && out.back() != '/')
    out += '/';
  return out;
}

std::string ToWindows(std::string_view native_path) {
  std::string n(native_path);
  std::string c_root = Prefix() + "/drive_c";
  std::string out;
  if (n.compare(0, c_root.size(), c_root) == 0 && (n.size() == c_root.size() || n[c_root.size()] == '/')) {
    out = "C:" + n.substr(c_root.size());
  } else {
    out = "Z:" + n;
  }
  for (auto& c : out) if (c == '/') c = '\\';
  if (out.size() == 2) out += '\\';
  return out;
}

int VbErrorFromErrno(int err, int not_found) {
  switch (err) {
    case ENOENT: return not_found;
    case ENOTDIR: return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EBUSY: return kErrPermissionDenied;
    case EISDIR: return kErrPathFileAccess;
    case EEXIST:
    case ENOTEMPTY: return kErrPathFileAccess;
    case ENOSPC:
    case EDQUOT: return kErrDiskFull;
    case EMFILE:
    case ENFILE: return kErrTooManyFiles;
    case EXDEV: return kErrRenameAcrossDisks;
    case ENAMETOOLONG:
    case EINVAL: return kErrBadFileNameOrNumber;
    case ENOMEM: return kErrOutOfMemory;
    default: return 57;  // Device I/O error
  }
}

}  // namespace velto::runtime
