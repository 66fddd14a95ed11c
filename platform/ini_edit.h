// Edits of INI text: one change, or several made as one, of a whole text by
// the rules IniDocument reads it with (platform/ini_document.h). Pure text
// work: the file calls of platform/profile.h write what these give.
//
// - A change names a section, a key and a value: a value sets the key, no
//   value deletes the key, no key deletes the first section of that name.
// - Only the first section of a name and the first key of a name inside it
//   are changed, as a read finds only those. An existing key keeps its
//   spelling and its place; a new key goes after the last non-blank line of
//   its section, a new section at the end of the text.
// - The result has CR LF line ends throughout; a text that needs no change
//   is left as it is, whatever its line ends.
// - A name or value that would not read back as written is refused: a line
//   break in any part, a key holding "=" or beginning with "[" or ";".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ini_document.h"

namespace velto::platform {

// A nullable text argument of the Windows calls (std::nullopt stands for NULL).
using ProfileText = std::optional<std::string_view>;

// One change of a batch: a missing key or value deletes, as above.
struct ProfileChange {
  std::string section;
  std::optional<std::string> key;
  std::optional<std::string> value;
};

// One change of an INI text, by the rules IniDocument reads it with: `value`
// std::nullopt deletes the key, `key` std::nullopt the whole section (then
// `value` is not looked at). On kChanged, `new_text` holds the whole new text
// with CR LF line ends throughout; kUnchanged leaves the text as it is (the
// entry to delete is missing, or the value is already there); kRefused is a
// name or value that would not read back as written (see
// WritePrivateProfileStringA).
enum class IniEdit { kChanged, kUnchanged, kRefused };
IniEdit EditIniText(std::string_view text, std::string_view section, ProfileText key, ProfileText value,
                    std::string& new_text);
// Several changes of one text, in order, with the result of one EditIniText
// after another (the batch is refused whole when any change is refused), at
// a cost of one pass over the text plus each change's own lines.
IniEdit EditIniTextBatch(std::string_view text, const std::vector<ProfileChange>& changes, std::string& new_text);
// The same batch made from the parsed text's index, where it can be: every
// change sets a key (a key and a value), no two set the same key, every
// section named exists and the text is CR LF throughout. The result is then
// EditIniTextBatch's, made at the cost of the lines changed and one copy of
// the text (no pass over its lines), and `splices_OUT` gives the whole
// lines changed, for IniDocument::Spliced. std::nullopt, with nothing made,
// for any other batch.
std::optional<IniEdit> EditIniDocumentBatch(const IniDocument& doc, const std::vector<ProfileChange>& changes,
                                            std::string& new_text,
                                            std::vector<IniDocument::LineSplice>& splices_OUT);
// A batch that only adds keys at the very end of the text: every change
// sets a key the text's last section lacks (IniDocument::NewKeyGoesAtEnd),
// or every change sets a key of one section (named alike by all) that a CR
// LF text lacks altogether, which then comes first as its header line; no
// two the same key, none refused. `lines_OUT` then gets just the lines
// EditIniTextBatch would add after the text, in the order of the batch, and
// the result is true; false, with nothing made, for any other batch. Costs
// the changes' own lines, whatever the size of the text.
bool NewKeyLinesAtEnd(const IniDocument& doc, const std::vector<ProfileChange>& changes, std::string& lines_OUT);
// One set (a key and a value) made from the parsed text's index, with the
// result EditIniText would give: the key's line replaced in place, or a new
// line after its section's last non-blank line. Costs the one line and one
// copy of the text (no pass over its lines); `splice_OUT` gives the whole
// line changed, for IniDocument::Spliced, on kChanged. A new key that goes
// at the very end of the text (IniDocument::NewKeyGoesAtEnd: a queue's next
// entry) costs the line alone: `new_text` then gets just that line, and
// `lines_added_OUT` is set. std::nullopt, with nothing made, where the index
// cannot place it (the section is missing or the text is not CR LF
// throughout); kRefused as EditIniText refuses.
std::optional<IniEdit> EditIniDocumentKey(const IniDocument& doc, std::string_view section, std::string_view key,
                                          std::string_view value, std::string& new_text,
                                          IniDocument::LineSplice& splice_OUT, bool& lines_added_OUT);
// The text ProfileBlankKeys writes: the same key lines as a batch of these
// deletions would remove, each turned into ";" and blanks up to its line
// end; no other byte changes (whatever the line ends). Any prefix of the
// changed span laid over the old text (a write cut short) leaves every line
// as it was or a comment. kRefused for a change that is not a key deletion.
IniEdit BlankIniKeysText(std::string_view text, const std::vector<ProfileChange>& erasures, std::string& new_text);

}  // namespace velto::platform
