// Where a fetch result may put or read a file: the one rule every handler of
// results (the localiser, the page check, the taking of results into the page
// table) applies to a path that a result, a block or a record names.
//
// Contract:
// - A path inside the pages folder or the record's cache folder is accepted
//   (LCL_InsideCache).
// - A path outside them is accepted only when Velto itself chose it as the
//   override file of a saved page or item: the path (or the path followed by
//   the download ending ".###") equals chunk 1 of [n] OverrdPAFN of a request
//   file in the save folder's request folder "~data" (beside the component
//   folder), and that request file's [Main] UseCacheDir is the record's cache
//   folder. Any other file, also one in the same folder as an override target,
//   and any path that leaves its folder through "." or ".." is refused.
// - Paths are compared as the files they name (dot segments applied, links
//   resolved), never as texts.
#pragma once

#include <string>
#include <string_view>

#include "runtime/resolved_path.h"

namespace velto {

// The request folder of a save folder: it holds the request files of the
// pages and items saved there.
inline constexpr std::string_view kLclSaveReqFolder = "~data";

// The save folder around a cache folder (a save's component folder): the
// folder that holds it, with its final "\\"; empty at a drive's root.
std::string LCL_SaveFolderOf(const std::string& cache_folder);

// True when a result for the cache folder token `cache_folder` may use
// `path` (see the contract above).
bool LCL_InsideCacheOrOverride(const std::string& path, const std::string& cache_folder);
// The same for a path settled where it entered (a result record's output
// file, a fetch's download): the path is not mapped again.
bool LCL_InsideCacheOrOverride(const runtime::ResolvedPath& path, const std::string& cache_folder);

// True when `path` (or `path` without a final ".###") is the override file a
// request file of the save folder around `cache_folder` names for one of its
// links; false for the pages folder token.
bool LCL_IsOverrideTarget(const runtime::ResolvedPath& path, const std::string& cache_folder);

}  // namespace velto
