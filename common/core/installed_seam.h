// A typed seam: the interface a part asks a dialog or a step through, with
// the program's own implementation answering until another one is installed.
//
// - Get() is the installed implementation, else the program's own (made on
//   first use and kept for the program's life).
// - Install(next) puts `next` in place (not owned: it must outlive its
//   installation; nullptr goes back to the program's own) and returns the
//   one it replaced (nullptr for the program's own), so a caller can put
//   that back when it is done.
//
// Kept in a function-local static of the part that owns the seam; not
// thread-safe: seams are used and installed on the program's window thread.
#pragma once

#include <utility>

namespace velto {

template <class Interface, class Own>
class InstalledSeam {
 public:
  Interface& Get() { return installed_ != nullptr ? *installed_ : own_; }
  Interface* Install(Interface* next) { return std::exchange(installed_, next); }

 private:
  Interface* installed_ = nullptr;
  Own own_;
};

}  // namespace velto
