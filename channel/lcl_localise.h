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
// Splits a page text already in memory; the lists keep the text itself (a
// caller done with it moves it in), and the part of a page cut at the length
// limit that was not analysed becomes their rest.
bool LCL_SplitPage(std::string page, LclHtmlLists& lists_OUT);

// What the analysis driver is asked: the link rewriter's request, whose
// KeepLists says whether the caller keeps the split lists afterwards.
using LclAnalyseRequest = LclRewriteRequest;

// What it gives back. `Selection` and `Analysed` start as the caller gives
// them: the selection text so far, and whether the lists already hold the
// page (set once it was split; cleared again with the lists unless kept).
struct LclAnalyseResult {
  std::string BaseURL;
  std::string Selection;
  bool Analysed = false;
  std::string Summary;
  // The head of the page as the rewriter wrote it (LCL_RewriteHTML's
  // written head); empty when nothing was written.
  std::string WrittenHead;
};

// The analysis driver. The mark list and the lists are the caller's working
// state across its pages.
void LCL_AnalysePage(const LclAnalyseRequest& req, std::string& mark_list_INOUT, LclHtmlLists& lists_INOUT,
                     LclAnalyseResult& result_INOUT);

// What a received file is localised as: its local path, its address, the
// "," list of kinds it was requested under, its page index, the show flags,
// the request time, the server's media type and the cache folder.
struct LclLocaliseRequest {
  std::string Path;
  std::string URL;
  std::string KindList;
  std::int32_t PageIndex = -1;
  ShowFlags Flags;
  double RequestTime = 0;
  std::string ContentType;
  std::string CacheFolder;
};

// What localising it gave. `ContainerPath` starts as the caller gives it: an
// existing container (none is made then), or "" to receive the new one.
struct LclLocaliseResult {
  std::string BaseURL;
  std::string ContainerPath;
  bool Wrapped = false;
  std::string NewImagePath;
  std::string Summary;
  // The head of the file as it now lies, when the engine knows it: the head
  // the rewriter wrote, the whole of a style sheet it wrote, or the whole of
  // an image it read and left as it was; empty otherwise (the file must be
  // read).
  std::string WrittenHead;
};

// Localises one received file (see the file comment).
void LCL_LocaliseFile(const LclLocaliseRequest& req, std::string& mark_list_INOUT, LclHtmlLists& lists_INOUT,
                      LclLocaliseResult& result_INOUT);

// Media type "major/sub; parameters" into its two parts.
void LCL_SplitContentType(const std::string& content_type, std::string& major_OUT,
                          std::string& sub_OUT);
// Gives an image file the extension its content (or the server's subtype)
// calls for; a subtype stands for the extension of its kind ("svg+xml" for
// "SVG", "x-icon" and "vnd.microsoft.icon" for "ICO"). Returns false with new_path_OUT set when the file was renamed
// (an image stub then stands at the old name), true otherwise. With
// `whole_OUT`, a file left under its name that one head read took whole
// hands its bytes back there (empty otherwise), so no one reads it again.
bool LCL_FixImageExt(const std::string& path, std::string& sub_type_INOUT, std::string& new_path_OUT,
                     std::string* whole_OUT = nullptr);
// The view page of an image.
std::string LCL_ImagePageHTML(const std::string& image_path, const std::string& content_type,
                              const std::string& verb, const std::string& url);

}  // namespace velto
