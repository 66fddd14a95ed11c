// Localising a received file: every page or component that reaches the cache
// passes once through LCL_LocaliseFile. By the kinds it was requested under
// and its media type it is analysed and rewritten as an HTML page, rewritten
// as a style sheet, given the extension its image content calls for, or
// wrapped in a small local container page that shows it or links to it.
//
// LCL_AnalysePage is the analysis driver (also used directly for display
// copies, frame checks, the base-only and the selection modes): it reads and
// splits the page and runs the link rewriter. A page longer than the HTML
// length limit is analysed as far as the limit and its rest is kept
// unchanged. A page already under analysis (frames that contain each other)
// returns at once.
//
// Image renaming never touches another URL's file: a name that is taken by a
// file that is not this file's own earlier copy gets a free variant, and a
// file that is already an image stub is left alone, so no file is renamed
// twice. Problems are recorded against the page (PG_AddExtraInfo), never
// shown.
#pragma once

#include <cstdint>
#include <string>

#include "channel/lcl_rewrite.h"
#include "common/core/showflags.h"

namespace velto {

// The longest server subtype that may become an extension.
inline constexpr std::size_t kLclMaxSubTypeExt = 10;
inline constexpr std::string_view kLclContainerFolder = "~_container\\";
inline constexpr std::string_view kLclDownloadEnding = ".###";

// Reads the page and splits it into `lists` (the rest beyond the length
// limit, and whether there was one, included). False when the file cannot be
// read (reason_OUT says why) or the split failed.
bool LCL_ReadAndSplit(const std::string& path, LclHtmlLists& lists_OUT, std::string& reason_OUT);
// Splits a page text already in memory.
bool LCL_SplitPage(const std::string& page, LclHtmlLists& lists_OUT);

// The analysis driver. `analysed_INOUT` says the lists already hold the page
// and is set once it was split; with `keep_lists` clear the lists are
// emptied at the end.
void LCL_AnalysePage(const std::string& path, const std::string& url, std::string& mark_list_INOUT,
                     LclHtmlLists& lists_INOUT, const ShowFlags& flags, bool keep_lists,
                     bool write_mode, bool selection_mode, bool base_only_mode,
                     std::string& base_url_OUT, std::string& selection_INOUT, double request_time,
                     std::int32_t page_index, bool& analysed_INOUT, std::int32_t tick_interval,
                     const std::string& cache_folder, std::string& summary_OUT);

// Localises one received file (see the file comment). `container_path_INOUT`
// names an existing container (none is made then) or receives the new one.
void LCL_LocaliseFile(const std::string& path, const std::string& url, const std::string& kind_list,
                      std::int32_t page_index, std::string& mark_list_INOUT, const ShowFlags& flags,
                      std::string& base_url_OUT, LclHtmlLists& lists_INOUT,
                      std::string& container_path_INOUT, double request_time,
                      const std::string& content_type, const std::string& cache_folder,
                      bool& wrapped_OUT, std::string& new_image_path_OUT, std::string& summary_OUT);

// Media type "major/sub; parameters" into its two parts.
void LCL_SplitContentType(const std::string& content_type, std::string& major_OUT,
                          std::string& sub_OUT);
// Gives an image file the extension its content (or the server's subtype)
// calls for. Returns false with new_path_OUT set when the file was renamed
// (an image stub then stands at the old name), true otherwise.
bool LCL_FixImageExt(const std::string& path, std::string& sub_type_INOUT, std::string& new_path_OUT);
// The view page of an image.
std::string LCL_ImagePageHTML(const std::string& image_path, const std::string& content_type,
                              const std::string& verb, const std::string& url);

}  // namespace velto
