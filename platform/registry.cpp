/*
 * Keeps a Windows-style registry, keys and typed values under fixed roots, in one text file below
 * the runtime prefix. A key call resolves its handle to a root and path, takes the folder lock,
 * parses the whole file into a temporary tree and finds the key there; a call that changes the
 * tree writes it back before the lock is released. No tree outlives a call, so handles store paths
 * rather than pointers and see what other processes saved. The handle table belongs to this
 * process alone, while the file is shared.
 */
#include "platform/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "runtime/paths.h"
#include "runtime/text.h"

namespace velto::platform {
namespace {

// Written as the first line by Save. Load does not check it: it starts with neither "K " nor "V ",
// so it is passed over like any unknown line.
constexpr std::string_view kHiveHeader = "VELTO-REGISTRY 1";
// Returned when a handle is still in the table but its path no longer leads to a key in the
// freshly loaded hive.
constexpr std::int32_t ERROR_KEY_DELETED = 1018;

struct RegValue {
  std::string name;
  std::uint32_t type = REG_NONE;
  std::vector<std::uint8_t> data;
};

// Sub-keys sit behind unique_ptr, so a RegKey pointer stays valid while its siblings are added.
// Values lie directly in the vector: a RegValue pointer is invalid once a value is added or
// erased. Both vectors keep insertion order, which is the order the enumeration calls index.
struct RegKey {
  std::string name;
  std::vector<std::unique_ptr<RegKey>> subs;
  std::vector<RegValue> values;

  RegKey* Sub(std::string_view n) const {
    for (const auto& s : subs) {
      if (runtime::TextEquals(s->name, n)) return s.get();
    }
    return nullptr;
  }
  RegValue* Value(std::string_view n) {
    for (auto& v : values) {
      if (runtime::TextEquals(v.name, n)) return &v;
    }
    return nullptr;
  }
};

struct Hive {
  std::map<HKEY, RegKey> roots;
  // Creates the root on first use, so an empty hive still has its roots and looking one up cannot
  // fail.
  RegKey& Root(HKEY h) { return roots[h]; }
};

bool IsRoot(HKEY h) {
  return h == HKEY_CLASSES_ROOT || h == HKEY_CURRENT_USER || h == HKEY_LOCAL_MACHINE ||
         h == HKEY_USERS;
}

// ---- Files and locks -----------------------------------------------------------

std::string Folder() { return runtime::Prefix() + "/registry"; }
// Readers and writers lock a separate file instead of this one, because Save replaces it by rename
// and a lock on the old file would not hold back someone opening the new one.
std::string HivePath() { return Folder() + "/hive.reg"; }

// Holds the registry folder's lock file under flock for its lifetime.
class HiveLock {
 public:
  // Blocks until the lock is granted: shared for readers, exclusive for writers. The results of
  // mkdir are ignored since the folders usually exist; if they could not be made, the open below
  // fails and held() reports it. Callers must test held() before touching the hive.
  explicit HiveLock(bool exclusive) {
    std::string folder = Folder();
    ::mkdir(runtime::Prefix().c_str(), 0777);
    ::mkdir(folder.c_str(), 0777);
    fd_ = ::open((folder + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) return;
    // A signal can interrupt the wait, which is no failure, so EINTR tries again. Any other error
    // closes the descriptor and leaves fd_ at -1.
    while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~HiveLock() {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_UN);
      ::close(fd_);
    }
  }
  HiveLock(const HiveLock&) = delete;
  HiveLock& operator=(const HiveLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Escapes the bytes that carry meaning in the hive file: line ends, the space between fields, the
// backslash between levels and the percent sign itself. "A B\C" becomes "A%20B%5CC". Bytes from
// 0x80 up pass unchanged; the loop variable is unsigned so that the shift gives an index from 0 to
// 15.
std::string Encode(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c <= 0x20 || c == '%' || c == '\\' || c == 0x7F) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}


// Reverses Encode: "50%25" gives "50%". An escape cut short by the end of the text or with a
// non-hex digit yields nullopt, and Load then drops the line.
std::optional<std::string> Decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    int hi = runtime::HexDigitValue(s[i + 1]), lo = runtime::HexDigitValue(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// Two digits a byte, high half first; "-" stands for no data and ParseHex turns it back into an
// empty vector.
std::string HexBytes(const std::vector<std::uint8_t>& d) {
  if (d.empty()) return "-";
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : d) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view s) {
  std::vector<std::uint8_t> out;
  if (s == "-") return out;
  if (s.size() % 2 != 0) return std::nullopt;
  for (std::size_t i = 0; i < s.size(); i += 2) {
    int hi = runtime::HexDigitValue(s[i]), lo = runtime::HexDigitValue(s[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return out;
}

// Empty parts are dropped, so leading, doubled and trailing backslashes do not matter: "\A\\B\"
// gives A and B, and an empty path gives no parts at all.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Finds or appends. An existing key keeps its stored spelling, and names that TextEquals treats as
// equal never become two siblings here.
RegKey& Ensure(RegKey& at, const std::string& name) {
  if (RegKey* k = at.Sub(name)) return *k;
  at.subs.push_back(std::make_unique<RegKey>());
  at.subs.back()->name = name;
  return *at.subs.back();
}

// Reads the hive; a missing file is an empty hive. Malformed lines are
// skipped, so a damaged hive still yields what it can.
Hive Load() {
  Hive hive;
  FILE* f = std::fopen(HivePath().c_str(), "rb");
  if (!f) return hive;
  std::string text;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  std::istringstream in(text);
  std::string line;
  RegKey* current = nullptr;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("K ", 0) == 0) {
      // Cleared before parsing, so that when this key line is bad the value lines after it are
      // skipped instead of landing in the previous key.
      current = nullptr;
      auto parts = SplitPath(std::string_view(line).substr(2));
      if (parts.empty()) continue;
      HKEY root = static_cast<HKEY>(std::strtoul(parts[0].c_str(), nullptr, 16));
      if (!IsRoot(root)) continue;
      RegKey* k = &hive.Root(root);
      bool ok = true;
      for (std::size_t i = 1; i < parts.size() && ok; ++i) {
        // The split came first and decoding second, so a backslash inside a name, stored as %5C,
        // is not taken for a level.
        auto name = Decode(parts[i]);
        if (!name) ok = false;
        else k = &Ensure(*k, *name);
      }
      if (ok) current = k;
    } else if (line.rfind("V ", 0) == 0 && current != nullptr) {
      // V <type> <hex> :<name>
      std::string_view rest = std::string_view(line).substr(2);
      auto sp1 = rest.find(' ');
      if (sp1 == std::string_view::npos) continue;
      // The first " :" ends the data. Neither the hex digits nor an encoded name holds a space, so
      // a colon within the name does no harm.
      auto sp2 = rest.find(" :", sp1 + 1);
      if (sp2 == std::string_view::npos) continue;
      RegValue v;
      v.type = static_cast<std::uint32_t>(std::strtoul(std::string(rest.substr(0, sp1)).c_str(), nullptr, 10));
      auto data = ParseHex(rest.substr(sp1 + 1, sp2 - sp1 - 1));
      auto name = Decode(rest.substr(sp2 + 2));
      if (!data || !name) continue;
      v.data = std::move(*data);
      v.name = std::move(*name);
      // When a value name occurs twice under a key, the later line wins but keeps the earlier
      // one's position.
      if (RegValue* old = current->Value(v.name)) *old = std::move(v);
      else current->values.push_back(std::move(v));
    }
  }
  return hive;
}

// Writes a key before its own values, and those before its sub-keys, because Load gives each value
// line to the latest key line. Each key line carries the full path from the root.
void Emit(std::string& out, const std::string& path, const RegKey& k) {
  out += "K " + path + "\n";
  for (const auto& v : k.values) {
    out += "V " + std::to_string(v.type) + " " + HexBytes(v.data) + " :" + Encode(v.name) + "\n";
  }
  for (const auto& s : k.subs) Emit(out, path + "\\" + Encode(s->name), *s);
}

// The caller must hold the exclusive lock from before Load until this returns, or another
// process's change made in between would be overwritten. The text goes to a temporary file that is
// renamed over the hive only once it is completely written, so a failed write leaves the old hive
// in place.
bool Save(const Hive& hive) {
  std::string out = std::string(kHiveHeader) + "\n";
  for (const auto& [root, key] : hive.roots) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(root));
    Emit(out, hex, key);
  }
  std::string tmp = HivePath() + ".tmp" + std::to_string(::getpid());
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  ok = (std::fflush(f) == 0) && ok;
  // The call stands before "&& ok" so that the file is closed even after an earlier failure.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok || std::rename(tmp.c_str(), HivePath().c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// ---- Handles -----------------------------------------------------------------------

struct OpenKey {
  HKEY root = 0;
  std::vector<std::string> path;
  std::uint32_t access = 0;
};

std::map<HKEY, OpenKey>& Handles() {
  static std::map<HKEY, OpenKey> handles;
  return handles;
}

// Counts up in fours, the first handle being 0x1004. Closing does not give a number back, so a
// stale handle fails in Resolve instead of reaching another key.
HKEY NextHandle() {
  static HKEY next = 0x1000;
  next += 4;
  return next;
}

// Resolves a handle to its root and path; false for a handle that is neither
// a root nor open.
bool Resolve(HKEY key, OpenKey& out) {
  if (IsRoot(key)) {
    out = OpenKey{key, {}, KEY_ALL_ACCESS};
    return true;
  }
  auto it = Handles().find(key);
  if (it == Handles().end()) return false;
  out = it->second;
  return true;
}

// Returns nullptr as soon as one level is missing. The pointer belongs to `hive` and dies with it.
RegKey* Find(Hive& hive, const OpenKey& k) {
  RegKey* at = &hive.Root(k.root);
  for (const auto& p : k.path) {
    at = at->Sub(p);
    if (at == nullptr) return nullptr;
  }
  return at;
}

// Runs `use` on the key under the hive's shared lock; the key's error codes
// when the lock cannot be taken or the key has been deleted meanwhile.
template <class F>
std::int32_t ReadKey(const OpenKey& k, F&& use) {
  // The lock and the tree last until `use` has returned, so `use` must copy out what it needs;
  // changes it made to the key would be lost.
  HiveLock lock(false);
  if (!lock.held()) return ERROR_ACCESS_DENIED;
  Hive hive = Load();
  RegKey* rk = Find(hive, k);
  if (rk == nullptr) return ERROR_KEY_DELETED;
  return use(*rk);
}

// Joins a handle's path and a sub-key path.
std::vector<std::string> Below(const OpenKey& k, std::string_view sub_key) {
  std::vector<std::string> path = k.path;
  for (auto& p : SplitPath(sub_key)) path.push_back(std::move(p));
  return path;
}

HKEY NewHandle(HKEY root, std::vector<std::string> path, std::uint32_t access) {
  HKEY h = NextHandle();
  Handles()[h] = OpenKey{root, std::move(path), access};
  return h;
}

}  // namespace

std::int32_t RegOpenKeyEx(HKEY key, std::string_view sub_key, std::uint32_t, std::uint32_t access,
                          HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = 0;
  OpenKey base;
  if (!Resolve(key, base)) return ERROR_INVALID_HANDLE;
  HiveLock lock(false);
  if (!lock.held()) return ERROR_ACCESS_DENIED;
  Hive hive = Load();
  // The requested access is stored with the new handle and tested by later calls, not compared
  // with that of the base handle. An empty sub_key opens the same key again under a new handle.
  OpenKey target{base.root, Below(base, sub_key), access};
  RegKey* k = Find(hive, target);
  if (k == nullptr) return ERROR_FILE_NOT_FOUND;
  // Keep the stored spelling of every level.
  RegKey* at = &hive.Root(target.root);
  // Sub cannot return nullptr here, as Find has just walked the same path in the same tree.
  for (auto& p : target.path) {
    at = at->Sub(p);
    p = at->name;
  }
  *result = NewHandle(target.root, std::move(target.path), access);
  return ERROR_SUCCESS;
}

std::int32_t RegCreateKeyEx(HKEY key, std::string_view sub_key, std::uint32_t access, HKEY* result,
                            std::uint32_t* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = 0;
  OpenKey base;
  if (!Resolve(key, base)) return ERROR_INVALID_HANDLE;
  HiveLock lock(true);
  if (!lock.held()) return ERROR_ACCESS_DENIED;
  Hive hive = Load();
  // Without this test, a handle to a deleted key would quietly bring that key and its missing
  // parents back.
  if (Find(hive, base) == nullptr) return ERROR_KEY_DELETED;
  std::vector<std::string> path = Below(base, sub_key);
  RegKey* at = &hive.Root(base.root);
  bool created = false;
  // Creates every missing level. With "A\B" where only A exists, A is reused, B is added and the
  // disposition says a new key was created.
  for (auto& p : path) {
    if (RegKey* k = at->Sub(p)) {
      at = k;
    } else {
      at = &Ensure(*at, p);
      created = true;
    }
    p = at->name;
  }
  // Nothing is written when all levels were there. If saving fails, the new keys vanish with the
  // temporary tree and no handle is given out.
  if (created && !Save(hive)) return ERROR_WRITE_FAULT;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(base.root, std::move(path), access);
  return ERROR_SUCCESS;
}

// Only the table entry goes; the hive needs no lock or write. Roots are never in the table, and
// closing one simply succeeds.
std::int32_t RegCloseKey(HKEY key) {
  if (IsRoot(key)) return ERROR_SUCCESS;
  return Handles().erase(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

// Callers may pass a null `data` to learn the size first. A 4-byte value asked for with *size 2
// copies nothing, sets *size to 4 and returns ERROR_MORE_DATA; the type has been stored by then.
// With `size` null too, the call only tests existence and reports the type.
std::int32_t RegQueryValueEx(HKEY key, std::string_view value_name, std::uint32_t* type,
                             std::uint8_t* data, std::uint32_t* size) {
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  if ((k.access & KEY_QUERY_VALUE) == 0) return ERROR_ACCESS_DENIED;
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  return ReadKey(k, [&](RegKey& rk) -> std::int32_t {
    RegValue* v = rk.Value(value_name);
    if (v == nullptr) return ERROR_FILE_NOT_FOUND;
    if (type) *type = v->type;
    auto need = static_cast<std::uint32_t>(v->data.size());
    if (size == nullptr) return ERROR_SUCCESS;
    if (data != nullptr && *size < need) {
      *size = need;
      return ERROR_MORE_DATA;
    }
    *size = need;
    if (data != nullptr && need > 0) std::copy(v->data.begin(), v->data.end(), data);
    return ERROR_SUCCESS;
  });
}

std::int32_t RegSetValueEx(HKEY key, std::string_view value_name, std::uint32_t type,
                           const std::uint8_t* data, std::uint32_t size) {
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  if ((k.access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
  // Checked before the data is copied below, which reads `size` bytes from the pointer; null is
  // accepted only with size 0, giving an empty value.
  if (size > kRegMaxValueBytes || (size > 0 && data == nullptr)) return ERROR_INVALID_PARAMETER;
  if (type == REG_DWORD && size != 4) return ERROR_INVALID_PARAMETER;
  HiveLock lock(true);
  if (!lock.held()) return ERROR_ACCESS_DENIED;
  Hive hive = Load();
  RegKey* rk = Find(hive, k);
  if (rk == nullptr) return ERROR_KEY_DELETED;
  RegValue v{std::string(value_name), type, std::vector<std::uint8_t>(data, data + size)};
  // Replacing keeps the stored spelling of the name and its place in the enumeration order; a new
  // value goes to the end.
  if (RegValue* old = rk->Value(value_name)) {
    old->type = type;
    old->data = std::move(v.data);
  } else {
    rk->values.push_back(std::move(v));
  }
  return Save(hive) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

std::int32_t RegDeleteValue(HKEY key, std::string_view value_name) {
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  if ((k.access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
  HiveLock lock(true);
  if (!lock.held()) return ERROR_ACCESS_DENIED;
  Hive hive = Load();
  RegKey* rk = Find(hive, k);
  if (rk == nullptr) return ERROR_KEY_DELETED;
  for (auto it = rk->values.begin(); it != rk->values.end(); ++it) {
    if (runtime::TextEquals(it->name, value_name)) {
      // Erasing invalidates the iterator, so the function must leave the loop at once. Later
      // values move down one index.
      rk->values.erase(it);
      return Save(hive) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

// Handles to the deleted key stay in the table: calls through them report the key as deleted, but
// reach a new key if one is created at the same path. An empty sub_key on an opened handle deletes
// that handle's own key.
std::int32_t RegDeleteKey(HKEY key, std::string_view sub_key) {
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> path = Below(k, sub_key);
  if (path.empty()) return ERROR_ACCESS_DENIED;  // a root cannot be deleted
  HiveLock lock(true);
  if (!lock.held()) return ERROR_ACCESS_DENIED;
  Hive hive = Load();
  // The search stops at the parent, because the key can only be removed from the vector that owns
  // it.
  OpenKey parent{k.root, std::vector<std::string>(path.begin(), path.end() - 1), 0};
  RegKey* pk = Find(hive, parent);
  if (pk == nullptr) return ERROR_FILE_NOT_FOUND;
  for (auto it = pk->subs.begin(); it != pk->subs.end(); ++it) {
    if (runtime::TextEquals((*it)->name, path.back())) {
      // A key with sub-keys is refused, so children must be deleted first; its values go with it.
      if (!(*it)->subs.empty()) return ERROR_ACCESS_DENIED;
      pk->subs.erase(it);
      return Save(hive) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
    }
  }
  return ERROR_FILE_NOT_FOUND;
}

// Each call loads the hive anew, so an index is only good while the keys stay unchanged. After
// deleting index 0 the next key is at 0, and a loop counting upward would miss it.
std::int32_t RegEnumKeyEx(HKEY key, std::uint32_t index, std::string& name) {
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  return ReadKey(k, [&](RegKey& rk) -> std::int32_t {
    if (index >= rk.subs.size()) return ERROR_NO_MORE_ITEMS;
    name = rk.subs[index]->name;
    return ERROR_SUCCESS;
  });
}

std::int32_t RegEnumValue(HKEY key, std::uint32_t index, std::string& name, std::uint32_t* type,
                          std::vector<std::uint8_t>* data) {
  OpenKey k;
  if (!Resolve(key, k)) return ERROR_INVALID_HANDLE;
  return ReadKey(k, [&](RegKey& rk) -> std::int32_t {
    if (index >= rk.values.size()) return ERROR_NO_MORE_ITEMS;
    const RegValue& v = rk.values[index];
    name = v.name;
    if (type) *type = v.type;
    if (data) *data = v.data;
    return ERROR_SUCCESS;
  });
}

std::vector<std::uint8_t> RegSzBytes(std::string_view text) {
  std::vector<std::uint8_t> out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

// Each text ends in a zero byte and one more closes the list: "a" and "b" give 61 00 62 00 00, no
// texts give a single 00.
std::vector<std::uint8_t> RegMultiSzBytes(const std::vector<std::string>& texts) {
  std::vector<std::uint8_t> out;
  for (const auto& t : texts) {
    out.insert(out.end(), t.begin(), t.end());
    out.push_back(0);
  }
  out.push_back(0);
  return out;
}

// Lowest byte first, whatever the machine's own order: 0x12345678 gives 78 56 34 12.
std::vector<std::uint8_t> RegDwordBytes(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

// Counts this process's opened handles that are not yet closed; roots are not included.
std::size_t RegOpenHandleCount() { return Handles().size(); }

}  // namespace velto::platform
