// Putting a staged file in place of another in one step, so a reader of the
// name sees the old file or the new one whole, never a moment without either.
//
// The staged file and the file under the name trade names (renameat2 with
// RENAME_EXCHANGE), and the old file, now under the staging name, is removed
// last. A rename over the old file would look the same to readers, but on
// ext4 (auto_da_alloc) a rename that replaces a file makes the kernel write
// the new file's data out at once, and removing the old file later waits
// for that write; trading names does neither.
//
// Fallbacks: a file taken to be missing gets the staged file's name outright
// (a rename that never replaces; one that appeared meanwhile is traded with
// as above). A name gone meanwhile, and a file system that cannot trade
// names (EINVAL, ENOSYS, ENOTSUP), get the plain rename over the name. A
// test makes the file system refuse at will (test_faults.h
// TestSwitch::kRefuseNameExchange).
//
// Every failure leaves the file under the name as it was, removes the staged
// file and gives the errno of the failing call.
#pragma once

#include <functional>
#include <string>

namespace velto::runtime {

// Gives the staged file `staged` the name `native` (both native paths in one
// folder). `target_exists` false says the caller found no file under the
// name. `named`, when given, runs once the staged file carries the name and
// before the old file is removed; false from it ends the call there with
// false (the old file left under the staging name, err_OUT as it set it): a
// test's stand-in for a process that ends at that moment.
bool PutStagedInPlace(const std::string& staged, const std::string& native, bool target_exists, int& err_OUT,
                      const std::function<bool(int&)>& named = {});

// Whether a failed exchange says the file system cannot trade names.
bool NoNameExchange(int err);

// Makes `name` a second name (hard link) of the existing file `source`; a
// file left under `name` is replaced when `replace_left` is true (a staging
// name an ended process left). False with the errno of the failing call
// (EEXIST where a file has the name and may not be replaced).
bool LinkName(const std::string& source, const std::string& name, bool replace_left, int& err_OUT);

}  // namespace velto::runtime
