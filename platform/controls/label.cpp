/*
 * Keeps a label's size in step with its text. The setters for caption, font, wrapping and
 * automatic sizing store their value and then call Fit, which measures the caption and resizes the
 * label if automatic sizing is on. Properties by name go through the table first, then Control.
 */
#include "platform/controls/label.h"

#include <string>
#include <string_view>

#include "platform/controls/colors.h"
#include "platform/property_table.h"
#include "platform/forms_internal.h"
#include "runtime/vb_error.h"

namespace velto::platform {

using runtime::Raise;
using namespace forms_detail;

Label::Label() {
  InitColors(kColorButtonText, kColorButtonFace);
  InitSize(1215, 255);
}

unsigned Label::Caps() const { return kCapsPlain | kCapTabIndex; }

void Label::Fit() {
  if (!auto_size_) return;
  const Font& f = GetFont();
  if (word_wrap_) {
    auto lines = WrapText(f, caption_, Width());
    // With wrapping the width is an input and only the height follows: three wrapped lines of 200
    // twips each give a height of 600.
    Control::SetHeight(static_cast<float>(static_cast<double>(lines.size()) * LineHeightTwips(f)));
  } else {
    // Calls the base setter, not the override below, so that measuring never leads back into Fit.
    Control::SetWidth(static_cast<float>(TextWidthTwips(f, caption_)));
    Control::SetHeight(static_cast<float>(TextHeightTwips(f, caption_)));
  }
}

void Label::SetCaption(std::string_view v) {
  // Setting the same text again ends here, without a resize or a Change event.
  if (caption_ == v) return;
  caption_ = std::string(v);
  Changed("Caption");
  // Fits before firing Change, so handlers already see the new size.
  Fit();
  Change.Fire(Index());
}

void Label::SetAutoSize(bool v) {
  auto_size_ = v;
  Fit();
}

void Label::SetWordWrap(bool v) {
  word_wrap_ = v;
  Fit();
}

void Label::SetFont(const Font& font) {
  Control::SetFont(font);
  Fit();
}

void Label::SetWidth(float v) {
  Control::SetWidth(v);
  if (word_wrap_) Fit();
}

// ---- Properties by name ----------------------------------------------------------

namespace {

const Property<Label> kProperties[] = {
    {"caption", 0, Getter<&Label::Caption>, Setter<&Label::SetCaption>},
    {"autosize", 0, Getter<&Label::AutoSize>, Setter<&Label::SetAutoSize>},
    {"wordwrap", 0, Getter<&Label::WordWrap>, Setter<&Label::SetWordWrap>},
    {"alignment", 0, Getter<&Label::Alignment>, Setter<&Label::SetAlignment>},
    {"borderstyle", 0, Getter<&Label::BorderStyle>, Setter<&Label::SetBorderStyle>},
    {"backstyle", 0, Getter<&Label::BackStyle>, Setter<&Label::SetBackStyle>},
};

}  // namespace

bool Label::GetProp(std::string_view n, PropArgs args, Value& out) const {
  return ReadProperty(kProperties, *this, n, args, out) || Control::GetProp(n, args, out);
}

bool Label::SetProp(std::string_view n, PropArgs args, const Value& v) {
  return WriteProperty(kProperties, *this, n, args, v) || Control::SetProp(n, args, v);
}

}  // namespace velto::platform
