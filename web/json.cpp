/*
 * Turns JSON text into a tree of JsonValue nodes and such a tree back into text. JsonParse hands
 * the text to a JsonReader, whose Value picks a method by the first character; Object and Array
 * call Value again for their contents, all sharing the one read position pos_. The first failure
 * is kept in error_ and passed up as false, and JsonParse then resets the result to Null. On the
 * way out Write walks the tree by kind. Reading and writing share Utf8Length, so both sides
 * replace the same malformed bytes with U+FFFD.
 */
#include "web/json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace velto::web {

JsonValue JsonValue::Boolean(bool b) {
  JsonValue v;
  v.kind_ = Kind::Bool;
  v.bool_ = b;
  return v;
}

JsonValue JsonValue::Num(double d) {
  JsonValue v;
  v.kind_ = Kind::Number;
  v.number_ = d;
  return v;
}

// The text is taken as it is, with no UTF-8 check; JsonAppendString replaces bad bytes when the
// value is written.
JsonValue JsonValue::Str(std::string s) {
  JsonValue v;
  v.kind_ = Kind::String;
  v.text_ = std::move(s);
  return v;
}

JsonValue JsonValue::MakeArray() {
  JsonValue v;
  v.kind_ = Kind::Array;
  return v;
}

JsonValue JsonValue::MakeObject() {
  JsonValue v;
  v.kind_ = Kind::Object;
  return v;
}

bool JsonValue::AsInt(std::int64_t& out) const {
  constexpr double kExact = 9007199254740992.0;  // 2^53
  // The comparison is negated so that NaN, for which every comparison is false, is refused too.
  // 2^53 itself still passes; 1.5 fails the trunc test. `out` is untouched on failure.
  if (kind_ != Kind::Number || !(std::fabs(number_) <= kExact) || std::trunc(number_) != number_) return false;
  out = static_cast<std::int64_t>(number_);
  return true;
}

const std::string& JsonValue::AsString() const {
  static const std::string empty;
  return kind_ == Kind::String ? text_ : empty;
}

// The shared static Null lets a reference be returned for any index, and lookups be chained
// without checks. A value that is not an array has no items, so it gives Null as well.
const JsonValue& JsonValue::At(std::size_t i) const {
  static const JsonValue null;
  return i < items_.size() ? items_[i] : null;
}

// The returned reference lasts only until the next Push, which may move the items. The kind is not
// checked, and Write goes by the kind, so start from MakeArray.
JsonValue& JsonValue::Push(JsonValue v) {
  items_.push_back(std::move(v));
  return items_.back();
}

// A linear search from the front, so with {"a":1,"a":2} the answer is 1. A missing name and a
// member holding null look alike here; Has tells them apart.
const JsonValue& JsonValue::Get(std::string_view name) const {
  static const JsonValue null;
  for (const Member& m : members_) {
    if (m.first == name) return m.second;
  }
  return null;
}

bool JsonValue::Has(std::string_view name) const {
  for (const Member& m : members_) {
    if (m.first == name) return true;
  }
  return false;
}

JsonValue& JsonValue::Set(std::string name, JsonValue v) {
  for (Member& m : members_) {
    if (m.first == name) {
      m.second = std::move(v);
      return m.second;
    }
  }
  // New names go to the end and a replaced one keeps its place, so members stay in insertion
  // order. Write follows that order, which matters to callers that compare written texts.
  members_.emplace_back(std::move(name), std::move(v));
  return members_.back().second;
}

namespace {

// Encodes one code point in one to four bytes: U+00E9 becomes C3 A9. Surrogates are not checked
// here; String replaces lone ones before calling.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// Length of the valid UTF-8 sequence at s[i], 0 when the bytes there are not one.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  std::uint32_t cp = 0;
  // C0 and C1 could only start overlong forms of ASCII, and F5 upwards would lie beyond U+10FFFF,
  // so neither is accepted as a lead byte.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3F);
  }
  // The lead byte alone does not rule out every bad form: E0 80 80 is an overlong zero, ED A0 80
  // is the surrogate U+D800, and F4 90 80 80 is past U+10FFFF.
  if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
    return 0;
  }
  return n;
}

}  // namespace

// Recursive descent over a complete text; depth is bounded, so the stack is.
class JsonReader {
 public:
  explicit JsonReader(std::string_view t) : t_(t) {}

  bool Read(JsonValue& out, std::string& reason) {
    // 1. The whole text must fit the one-message limit.
    if (t_.size() > kJsonMaxText) return Fail("limit", reason);
    // 2. One value, white space around it, nothing else.
    SkipSpace();
    if (!Value(out, 0)) return Fail(error_, reason);
    SkipSpace();
    if (pos_ != t_.size()) return Fail("trailing data at " + std::to_string(pos_), reason);
    return true;
  }

 private:
  static bool Fail(const std::string& why, std::string& reason) {
    reason = why;
    return false;
  }
  // The position is the zero-based byte offset where pos_ stands now, so a caller must have pos_
  // on the offending byte before calling.
  bool Error(const char* what) {
    error_ = std::string(what) + " at " + std::to_string(pos_);
    return false;
  }
  void SkipSpace() {
    while (pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\t' || t_[pos_] == '\n' || t_[pos_] == '\r')) ++pos_;
  }
  bool Literal(std::string_view word) {
    // Near the end of the text substr returns a shorter piece, which simply does not match. What
    // follows the word is left to the caller: "truex" fails in Read as trailing data at 4.
    if (t_.substr(pos_, word.size()) != word) return Error("syntax");
    pos_ += word.size();
    return true;
  }

  bool Value(JsonValue& out, int depth) {
    if (pos_ >= t_.size()) return Error("syntax");
    switch (t_[pos_]) {
      case '{': return Object(out, depth + 1);
      case '[': return Array(out, depth + 1);
      // Sets the kind and fills the text in place, avoiding a copy. This counts on `out` being a
      // fresh Null value, as JsonParse, Object and Array provide.
      case '"': out.kind_ = JsonValue::Kind::String; return String(out.text_);
      case 't': out = JsonValue::Boolean(true); return Literal("true");
      case 'f': out = JsonValue::Boolean(false); return Literal("false");
      case 'n': out = JsonValue(); return Literal("null");
      default: return Number(out);
    }
  }

  bool Object(JsonValue& out, int depth) {
    // The outermost container has depth 1, so kJsonMaxDepth levels are accepted and the next one
    // fails. This reason carries no position.
    if (depth > kJsonMaxDepth) {
      error_ = "depth";
      return false;
    }
    out = JsonValue::MakeObject();
    ++pos_;
    SkipSpace();
    if (pos_ < t_.size() && t_[pos_] == '}') {
      ++pos_;
      return true;
    }
    while (true) {
      SkipSpace();
      if (pos_ >= t_.size() || t_[pos_] != '"') return Error("syntax");
      std::string name;
      if (!String(name)) return false;
      SkipSpace();
      if (pos_ >= t_.size() || t_[pos_] != ':') return Error("syntax");
      ++pos_;
      SkipSpace();
      // A repeated name keeps its first value, as Get reads it.
      out.members_.emplace_back(std::move(name), JsonValue());
      // The value is read straight into its slot. The reference stays good because nested reads
      // grow only the vectors of the inner value, not this members_.
      if (!Value(out.members_.back().second, depth)) return false;
      SkipSpace();
      if (pos_ < t_.size() && t_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < t_.size() && t_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return Error("syntax");
    }
  }

  bool Array(JsonValue& out, int depth) {
    if (depth > kJsonMaxDepth) {
      error_ = "depth";
      return false;
    }
    out = JsonValue::MakeArray();
    ++pos_;
    SkipSpace();
    if (pos_ < t_.size() && t_[pos_] == ']') {
      ++pos_;
      return true;
    }
    while (true) {
      SkipSpace();
      out.items_.emplace_back();
      // After a comma a value is required, so "[1,]" reaches Number with "]" and fails as "syntax
      // at 3".
      if (!Value(out.items_.back(), depth)) return false;
      SkipSpace();
      if (pos_ < t_.size() && t_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < t_.size() && t_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return Error("syntax");
    }
  }

  // Reads four hex digits in either case and moves pos_ only on success, so an error points at the
  // first of the four.
  bool Hex4(std::uint32_t& cp) {
    if (pos_ + 4 > t_.size()) return Error("escape");
    cp = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = t_[pos_ + static_cast<std::size_t>(k)];
      cp <<= 4;
      if (c >= '0' && c <= '9') cp |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') cp |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') cp |= static_cast<std::uint32_t>(c - 'A' + 10);
      else return Error("escape");
    }
    pos_ += 4;
    return true;
  }

  bool String(std::string& out) {
    ++pos_;  // the opening quote
    out.clear();
    while (true) {
      if (pos_ >= t_.size()) return Error("syntax");
      const char c = t_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      if (static_cast<unsigned char>(c) < 0x20) return Error("control character");
      if (c != '\\') {
        // Bytes are copied; a run that is not UTF-8 is replaced, so every
        // string read holds valid UTF-8.
        const std::size_t n = Utf8Length(t_, pos_);
        // Only one byte is skipped, so a broken sequence cannot swallow the closing quote: E2 82
        // before a quote gives two U+FFFD and the string still ends there.
        if (n == 0) {
          AppendUtf8(out, kReplacement);
          ++pos_;
        } else {
          out.append(t_.substr(pos_, n));
          pos_ += n;
        }
        continue;
      }
      ++pos_;
      if (pos_ >= t_.size()) return Error("escape");
      const char e = t_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = 0;
          if (!Hex4(cp)) return false;
          if (cp >= 0xD800 && cp <= 0xDBFF && t_.substr(pos_, 2) == "\\u") {
            const std::size_t save = pos_;
            pos_ += 2;
            std::uint32_t low = 0;
            if (!Hex4(low)) return false;
            if (low >= 0xDC00 && low <= 0xDFFF) {
              // Each half carries ten bits above 0x10000: D83D DE00 gives 0x10000 + 0xF400 + 0x200
              // = U+1F600.
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              pos_ = save;  // the next escape stands alone
              cp = kReplacement;
            }
          } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
          }
          AppendUtf8(out, cp);
          break;
        }
        // pos_ already passed the unknown letter; stepping back makes the error name it, so "\q"
        // in quotes reports "escape at 2".
        default: --pos_; return Error("escape");
      }
    }
  }

  bool Number(JsonValue& out) {
    const std::size_t start = pos_;
    auto digit = [&] { return pos_ < t_.size() && t_[pos_] >= '0' && t_[pos_] <= '9'; };
    if (pos_ < t_.size() && t_[pos_] == '-') ++pos_;
    // Value sends every unknown first character here, so with nothing consumed it is a plain
    // syntax error; "number" is kept for text that began as one, such as a lone minus.
    if (!digit()) return Error(pos_ == start ? "syntax" : "number");
    if (t_[pos_] == '0') {
      ++pos_;
      if (digit()) return Error("number");  // no leading zeros
    } else {
      while (digit()) ++pos_;
    }
    if (pos_ < t_.size() && t_[pos_] == '.') {
      ++pos_;
      if (!digit()) return Error("number");
      while (digit()) ++pos_;
    }
    if (pos_ < t_.size() && (t_[pos_] == 'e' || t_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < t_.size() && (t_[pos_] == '+' || t_[pos_] == '-')) ++pos_;
      if (!digit()) return Error("number");
      while (digit()) ++pos_;
    }
    // strtod needs a terminated string, which a view into the message is not. The scan above has
    // already fixed the extent, so forms strtod would take but JSON forbids, such as hex or "inf",
    // never reach it. A huge exponent such as 1e999 yields infinity.
    const std::string text(t_.substr(start, pos_ - start));
    out = JsonValue::Num(std::strtod(text.c_str(), nullptr));
    return true;
  }

  std::string_view t_;
  std::size_t pos_ = 0;
  std::string error_;
};

bool JsonParse(std::string_view text, JsonValue& out, std::string& reason) {
  out = JsonValue();
  JsonReader reader(text);
  if (!reader.Read(out, reason)) {
    // Drops whatever was read before the failure, so the caller never sees half a tree.
    out = JsonValue();
    return false;
  }
  return true;
}

void JsonAppendString(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
      ++i;
    } else {
      const std::size_t n = Utf8Length(s, i);
      if (n == 0) {
        // Each bad byte gets its own replacement, written as an ASCII escape; JsonParse reads it
        // back as U+FFFD.
        out += "\\ufffd";
        ++i;
      } else {
        out.append(s.substr(i, n));
        i += n;
      }
    }
  }
  out += '"';
}

namespace {

void Write(std::string& out, const JsonValue& v) {
  switch (v.kind()) {
    case JsonValue::Kind::Null: out += "null"; break;
    case JsonValue::Kind::Bool: out += v.AsBool() ? "true" : "false"; break;
    case JsonValue::Kind::Number: {
      const double d = v.AsNumber();
      std::int64_t i = 0;
      // Catches NaN as well as the infinities, so such a number reads back as Null, not as a
      // Number.
      if (!std::isfinite(d)) {
        out += "null";  // JSON has no infinities
      } else if (v.AsInt(i)) {
        out += std::to_string(i);
      } else {
        char buf[32];
        // Seventeen significant digits are enough to read the same double back; 0.1 is written as
        // 0.10000000000000001. The longest such text is 24 characters, within the buffer.
        std::snprintf(buf, sizeof buf, "%.17g", d);
        out += buf;
      }
      break;
    }
    case JsonValue::Kind::String: JsonAppendString(out, v.AsString()); break;
    case JsonValue::Kind::Array: {
      out += '[';
      bool first = true;
      for (const JsonValue& item : v.Items()) {
        if (!first) out += ',';
        first = false;
        Write(out, item);
      }
      out += ']';
      break;
    }
    case JsonValue::Kind::Object: {
      out += '{';
      bool first = true;
      // Every stored member is written, so a name repeated in the text that was read appears again
      // in the output.
      for (const auto& [name, member] : v.Members()) {
        if (!first) out += ',';
        first = false;
        JsonAppendString(out, name);
        out += ':';
        Write(out, member);
      }
      out += '}';
      break;
    }
  }
}

}  // namespace

std::string JsonWrite(const JsonValue& v) {
  std::string out;
  Write(out, v);
  return out;
}

}  // namespace velto::web
