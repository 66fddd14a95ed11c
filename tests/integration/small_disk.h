// A folder moved onto a small file system of its own, for whole-program
// tests of a disk that fills up: a tmpfs of a given size is mounted over the
// folder (its content copied in), a filler file takes all but a given
// number of bytes, and the test frees the space again by deleting the
// filler or growing the tmpfs. Mounting needs the right to mount (root);
// where it is refused, mounted() is false and reason() says why.
//
// Beside it, the page the full-disk tests serve (about 30 KB of text with a
// title naming its path and an end marker after its filler) and the check
// that a file under a page's final name is that page whole and localised.
#pragma once

#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "channel/lcl_block.h"

namespace velto::testing {

// Runs a shell command quietly; true when it succeeded.
inline bool QuietShell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class SmallDisk {
 public:
  // `aside` is a folder outside `folder` where its content is copied while
  // the tmpfs is mounted over it.
  SmallDisk(std::string folder, const std::string& aside, const std::string& size) : folder_(std::move(folder)) {
    if (::geteuid() != 0) {
      reason_ = "mounting a tmpfs needs root, and this test runs as user " + std::to_string(::geteuid());
      return;
    }
    if (!QuietShell("cp -a '" + folder_ + "' '" + aside + "'")) {
      reason_ = "the folder could not be copied aside";
      return;
    }
    if (!QuietShell("mount -t tmpfs -o size=" + size + ",mode=0755 tmpfs '" + folder_ + "'")) {
      reason_ = "mount -t tmpfs was refused here (no right to mount in this container?)";
      return;
    }
    mounted_ = true;
    if (!QuietShell("cp -a '" + aside + "/.' '" + folder_ + "/'")) reason_ = "the folder could not be copied back";
  }
  // Lazily: programs may still hold files there until their harness ends.
  ~SmallDisk() {
    if (mounted_) QuietShell("umount -l '" + folder_ + "'");
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_ && reason_.empty(); }
  const std::string& reason() const { return reason_; }

  std::uint64_t FreeBytes() const {
    struct statvfs st {};
    if (::statvfs(folder_.c_str(), &st) != 0) return 0;
    return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
  }
  // A filler file takes all but about `leave` bytes; false when it could not.
  bool FillLeaving(std::uint64_t leave) {
    const std::uint64_t free = FreeBytes();
    if (free <= leave) return false;
    std::ofstream out(Filler(), std::ios::binary);
    const std::string block(64 * 1024, 'f');
    for (std::uint64_t left = free - leave; left > 0;) {
      const std::uint64_t n = left < block.size() ? left : block.size();
      out.write(block.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
    out.close();
    return static_cast<bool>(out);
  }
  bool RemoveFiller() const { return ::unlink(Filler().c_str()) == 0; }
  // The tmpfs made `size` large, without unmounting it.
  bool Grow(const std::string& size) const { return QuietShell("mount -o remount,size=" + size + " '" + folder_ + "'"); }

 private:
  std::string Filler() const { return folder_ + "/disk-filler.bin"; }

  std::string folder_;
  std::string reason_;
  bool mounted_ = false;
};

// The page served for `path`: `bytes` long, its title the path, a link, a
// run of "w" and then the end marker.
inline constexpr char kTestPageEnd[] = "<!-- end of page -->";
inline std::string TestPageHead(const std::string& path) {
  return "<html><head><title>" + path + "</title></head><body><a href=\"/x" + path + "\">x</a>";
}
inline std::string TestPageTail() { return std::string(kTestPageEnd) + "</body></html>"; }
inline std::string TestPageRun(const std::string& path, std::size_t bytes) {
  return std::string(bytes - TestPageHead(path).size() - TestPageTail().size(), 'w');
}
inline std::string TestPage(const std::string& path, std::size_t bytes) {
  return TestPageHead(path) + TestPageRun(path, bytes) + TestPageTail();
}

inline int Occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Empty when `file` holds the page of `path` whole and localised, else what
// is wrong with it.
inline std::string WholeLocalisedPageFault(const std::string& file, const std::string& path, std::size_t bytes) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "cannot be read";
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (Occurrences(page, std::string(kLclBlockStart)) != 1) return "not localised (" + std::to_string(page.size()) + " bytes)";
  // Its title (the localiser may end the text with a line break).
  const std::size_t title = page.find("<title>" + path);
  const char after = title == std::string::npos ? 'x' : page[title + 7 + path.size()];
  if (after != '<' && after != '\r' && after != '\n') return "not the page of " + path + ": " + page.substr(0, 400);
  // The run of "w" whole, right after the link and right before the end
  // marker (the localiser may put a line break between them).
  const std::string run = ">" + TestPageRun(path, bytes);
  const std::size_t at = page.find(run);
  std::size_t end = at == std::string::npos ? page.size() : at + run.size();
  while (end < page.size() && (page[end] == '\r' || page[end] == '\n')) ++end;
  if (page.compare(end, std::string(kTestPageEnd).size(), kTestPageEnd) != 0 || Occurrences(page, kTestPageEnd) != 1) {
    return "cut short or changed: " + std::to_string(page.size()) + " bytes, ending: " +
           page.substr(page.size() > 200 ? page.size() - 200 : 0);
  }
  return "";
}

}  // namespace velto::testing
