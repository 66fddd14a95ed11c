// Copies of saved pages: the target file of a page saved into a folder, its
// component folder, and the copy of a page with its components into another
// folder (saving a set, and the page saving that reuses it).
//
// A page saved under folder D (ending in "\") with name N is the file
// D N "." ext; its components live in the folder D N "\". Names already taken
// are stepped to free ones (a counter before the extension) unless the
// caller overwrites. A page copy keeps a backup of a file it overwrites in
// "recycled\" of the data folder, inside a sub-folder named after the old
// file's folder, so nothing outside the data folder is touched.
#pragma once

#include <string>

namespace velto {

// The component folder of a saved page: Dir itself when as_is, else Dir and
// Name (made free unless overwrite) followed by "\".
std::string SAV_ComponentDir(const std::string& dir, const std::string& name, bool as_is, bool overwrite);

// The page file for a URL saved as Name in Dir: the URL's extension (of the
// text after its last "/", fragment removed) when it has 1 to 4 characters,
// else dflt_ext ("html" when empty). Made free unless overwrite; "" when no
// free name can be made.
std::string SAV_TargetPath(const std::string& url, const std::string& dir, const std::string& name,
                           const std::string& dflt_ext, bool overwrite);

// The folder replaced saved files are kept in: "recycled\" of the data folder.
std::string SAV_RecycleDir();

// Copies the page file source_file (whose information block is read from
// info_page) into target_dir and its components into comp_dir_INOUT (made
// from the page's name when empty), then runs the page check on the copy so
// the components are copied too. target_OUT is the copy. False, with nothing
// copied, when no target name could be made or the copy failed.
bool SAV_CopyPageFiles(const std::string& info_page, const std::string& source_file,
                       const std::string& target_dir, std::string& target_OUT,
                       std::string& comp_dir_INOUT, bool overwrite);

}  // namespace velto
