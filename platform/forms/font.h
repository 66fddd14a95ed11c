// Fonts and the size text takes in them. Text metrics are deterministic, so
// layout code gives the same sizes on every machine: a character is
// round(FontSize x 0.75) pixels wide (one more when bold), a line is
// round(FontSize x 1.6) pixels high; widths and heights are whole pixels times
// 15 twips. 8.25 points: 6 pixels a character, 13 pixels (195 twips) a line.
// Lines are split at CR LF, CR or LF. A display that measures with its real
// fonts replaces these metrics (FormsBackend::LineWidthPixels).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velto::platform {

struct Font {
  std::string name = "MS Sans Serif";
  float size = 8.25f;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikethrough = false;
};

// Text metrics in twips: deterministic (see the file comment) unless the
// backend measures with real fonts (FormsBackend::LineWidthPixels).
double TextWidthTwips(const Font& font, std::string_view text);
double TextHeightTwips(const Font& font, std::string_view text);
double LineHeightTwips(const Font& font);
// Greedy word wrap of `text` into lines no wider than `width` twips (a word
// longer than a line is broken between characters).
std::vector<std::string> WrapText(const Font& font, std::string_view text, double width);

}  // namespace velto::platform
