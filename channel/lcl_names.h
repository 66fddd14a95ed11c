// Local file names for URLs: every page and component stored for offline
// reading gets one local file whose path follows from its URL alone, so Velto,
// the localiser and the link rewriter find the same file for the same URL
// without an index.
//
// The mapping: the URL is decoded (reserved escapes, control characters,
// blanks and the characters that show nothing or turn the text around them,
// such as U+202E, stay encoded), split, and its host becomes a folder of the
// cache folder; the scheme (unless http or file), the path and the query with
// its parameters, escaped by the file-name table, become the file name
// ("~.htm" for an empty name). A name made from a URL with a query or
// parameters gets an ending that says what the file is, since a browser that
// opens a local copy takes its type from the extension alone: a style sheet,
// script or image whose path has the extension of its kind
// ("style.css?ver=6.4") gets "~." and that extension; any other name that
// ends in an escaped "?" gets "~.htm". No escaped name holds "~." otherwise,
// so no two URLs share a name through these endings. A file or host folder
// name that Windows keeps for a device (CON, aux, COM1.txt) gets "~r" in
// front. A name that cannot be used (too long, ending in ".", refused by the
// name check, or taken on disk by another spelling; a folder not made yet is
// no reason) gets an exception name "~!1<n>.<ext>" recorded in the folder's
// "~!xcplst.ini" (<ext> is that of the kind where the path has one), so a
// URL keeps its exception name for good.
//
// Guarantees against hostile URLs: every path handed out lies inside its
// cache folder after "." and ".." are applied and links resolved; a host made
// only of dots, or one too long for a folder name, gets an escaped folder of
// its own; no two different URLs share a file (the escapes are reversible,
// exception names are numbered). A file URL counts as inside the pages folder
// only after the same normalisation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/vbtypes.h"
#include "runtime/resolved_path.h"

namespace velto {

// The cache folder token that stands for the pages folder.
inline constexpr std::string_view kLclPagesToken = "gPAFN_DirPages";
// Special names.
inline constexpr std::string_view kLclEmptyName = "~.htm";
inline constexpr std::string_view kLclFileHostFolder = "~_file";
inline constexpr std::string_view kLclNoHostFolder = "~_none";
inline constexpr std::string_view kLclBadURLName = "badurl.htmlx";
inline constexpr std::string_view kLclSchemeMarker = "~+";
inline constexpr std::string_view kLclQueryMarker = "~-";
inline constexpr std::string_view kLclExceptionMark = "~!";
inline constexpr std::string_view kLclExceptionIni = "xcplst.ini";
// Put in front of a file or host folder name that Windows keeps for a
// device (CON, aux, COM1.txt, ...); no escaped name starts with "~r", since
// every "~" of a name becomes "~1".
inline constexpr std::string_view kLclDeviceMark = "~r";
// A full path longer than this gets an exception name.
inline constexpr std::size_t kLclMaxNameLength = 200;
// An escaped host longer than this is cut and given a hash, so its folder
// name always fits the file system.
inline constexpr std::size_t kLclMaxHostFolder = 120;
// The ending put after a name that ends in a query: "~." and an extension.
inline constexpr std::string_view kLclKindMark = "~.";
// The longest extension an exception name keeps ("htm" otherwise).
inline constexpr std::size_t kLclMaxExceptionExt = 6;

// Character "|" escape, for indexes 0 to 11.
using LCL_FNEscTable = std::array<std::string, 12>;

// The file-name escape table, made once for the process: every name mapped
// escapes with it, so none copies it.
const LCL_FNEscTable& LCL_FNEsc();
// Escapes `name_INOUT` in place (one pass per table entry from 1 to 11, the
// "~" entry first, then "|" to "~0"); returns the escaped name.
std::string LCL_EscapeName(std::string& name_INOUT, const LCL_FNEscTable& table);
// Puts kLclDeviceMark in front of a name that Windows keeps for a device
// (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9, any case, with or
// without an extension); returns the name.
std::string LCL_EscapeDeviceName(std::string& name_INOUT);
// The folder of a host: the escaped, trimmed host (lower case is the
// caller's business); "~_file" for a file URL without host and "~_none" for
// any other. A host of dots only or one longer than kLclMaxHostFolder gets an
// escaped name that no other host can produce.
std::string LCL_HostFolder(const std::string& base, const std::string& host,
                           const std::string& scheme, const LCL_FNEscTable& table);
// Decodes the %xx escapes of `url_INOUT` in place, except the reserved ones
// (%25 %2F %3B %3F %3A %40 %3D %26) and those of control characters, the
// blank and DEL (%00 to %20, %7F), which stay encoded. (The name mapping
// encodes again what the decoding turned into a character that shows nothing
// or turns the text: C1 controls, bidi and other format characters.)
void LCL_UnescapeURL(std::string& url_INOUT);
// True when the text is a file URL or a drive path: what it names is a file
// of this machine, not an address on the web.
bool LCL_IsFileReference(const std::string& url);
// The Windows path a file URL (native or drive form) or a path names, its
// query left out, with "." and ".." applied; true when that path, with links resolved, lies inside
// the pages folder. A text that is no usable path gives false.
bool LCL_FileURLToPath(const std::string& url, std::string& path_OUT);
// The same path wherever it lies: true when the text names a usable drive
// path at all.
bool LCL_FileURLToAnyPath(const std::string& url, std::string& path_OUT);
// True when `path` lies inside `folder` (both Windows paths) once "." and
// ".." are applied and links resolved; a path that cannot be mapped is never
// inside.
bool LCL_IsInsideFolder(const std::string& path, const std::string& folder);
// The same for a path already settled: only the folder is resolved.
bool LCL_IsInsideFolder(const runtime::ResolvedPath& path, const std::string& folder);
// True when `path` lies inside the pages folder or the folder of the cache
// folder token: the only places a path read from a block, a record or a
// request may name before a file there is read, written or deleted.
bool LCL_InsideCache(const std::string& path, const std::string& cache_folder);
// The same for a path already settled where it entered: only the folders
// are resolved.
bool LCL_InsideCache(const runtime::ResolvedPath& path, const std::string& cache_folder);
// True when `folder` is the pages folder, the token's cache folder or a
// folder below one of them.
bool LCL_FolderInsideCache(const std::string& folder, const std::string& cache_folder);

// The extension of the last segment of a URL's path, as written, when it is
// one a browser loads a style sheet, a script or an image by (css, js, mjs,
// gif, jpg, jpeg, png, apng, svg, webp, avif, ico, bmp; any case); "" for
// any other.
std::string LCL_ComponentExt(const std::string& url_path);

// Splits the URL into the parts the name is made of; returns the normalised
// URL (without fragment, blanks as %20). FilePath is "::" unless the URL is a
// file inside the pages folder.
std::string LCL_URLToFileName(const std::string& url, std::string& scheme_OUT,
                              std::string& fragment_OUT, VbBool& is_file_OUT,
                              std::string& host_OUT, std::string& path_OUT,
                              std::string& combined_OUT, std::string& params_OUT,
                              std::string& query_OUT, std::string& fragment2_OUT,
                              std::string& work_url_OUT, std::string& file_path_OUT);
// The scheme (lower case unless the URL is a file inside the pages folder),
// the normalised URL and the fragment, as LCL_LocalFileForURL gives them,
// without the local file's name being settled: for a page whose file is
// given elsewhere, nothing is looked at on disk or made there.
std::string LCL_NormalisedURL(const std::string& url, std::string& scheme_OUT, VbBool& is_file_OUT,
                              std::string& fragment_OUT);
// The full local path of the URL's file in the cache folder of the token.
std::string LCL_LocalFileForURL(const std::string& url, std::string& scheme_OUT,
                                VbBool& is_file_OUT, std::string& norm_url_OUT,
                                std::string& fragment_OUT, const std::string& cache_folder,
                                VbBool no_host_folder, VbBool host_folder_for_exceptions);
// Replaces `name_INOUT` by the URL's exception name when the name cannot be
// used (see the file comment); `folder` holds the exception list.
void LCL_ExceptionName(std::string& name_INOUT, const std::string& url, const std::string& work_url,
                       const std::string& base, const std::string& folder,
                       const std::string& scheme, const std::string& host, const std::string& path,
                       const std::string& params, const std::string& query, VbBool make_folder);
// LCL_ExceptionName for a name the caller proposes for `url`.
void LCL_ExceptionNameFor(const std::string& url, std::string& name_INOUT,
                          const std::string& cache_folder, VbBool make_folder);
// The folder of a cache folder token (ending in "\").
std::string LCL_CacheBase(const std::string& cache_folder);
// The cache folder token, "|" and the URL as one chunk string; the token
// part is empty for the pages folder.
std::string LCL_PageKey(const std::string& cache_folder, const std::string& url);

// Sets the pages folder from [Main] DirPages of the main settings INI and the
// dated request page of today, and creates its folder ("Cannot create
// directory for hoard requests." when that fails, unless `quiet`).
void LCL_DatedReqPath(bool quiet = false);
// The localiser's result queue and input queue in the data folder's param
// folder.
void LCL_LoclResultQPath();
void LCL_LoclInQPath();
// Reads [Main] TimeOutSkipWhenRefresh of the main settings INI again and
// keeps it.
bool LCL_SkipWhenRefresh();

}  // namespace velto
