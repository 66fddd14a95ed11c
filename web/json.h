// JSON values, a strict bounded reader and a writer, for the messages of the
// browser's debugging channel. The reader accepts exactly RFC 8259 text: no
// comments, no trailing commas, no leading zeros, no raw control characters in
// strings, one value and only white space around it. Every limit below is
// enforced while reading, with one failure reason. Strings hold UTF-8; a
// \u escape of a lone surrogate (scripts may produce one) becomes U+FFFD.
// The writer emits UTF-8; a byte that is not valid UTF-8 is written as
// U+FFFD, so any text of the program can travel as a call argument.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velto::web {

inline constexpr std::size_t kJsonMaxText = 256u * 1024u * 1024u;  // one message
inline constexpr int kJsonMaxDepth = 96;                            // nested arrays/objects

class JsonValue {
 public:
  enum class Kind { Null, Bool, Number, String, Array, Object };
  using Member = std::pair<std::string, JsonValue>;

  JsonValue() = default;
  static JsonValue Boolean(bool b);
  static JsonValue Num(double d);
  static JsonValue Str(std::string s);
  static JsonValue MakeArray();
  static JsonValue MakeObject();

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  bool IsString() const { return kind_ == Kind::String; }
  bool IsNumber() const { return kind_ == Kind::Number; }
  bool IsBool() const { return kind_ == Kind::Bool; }
  bool IsArray() const { return kind_ == Kind::Array; }
  bool IsObject() const { return kind_ == Kind::Object; }

  // Typed reads; the fallback when the value has another kind.
  bool AsBool(bool fallback = false) const { return kind_ == Kind::Bool ? bool_ : fallback; }
  double AsNumber(double fallback = 0) const { return kind_ == Kind::Number ? number_ : fallback; }
  // The number as an integer when it is one in the 53-bit exact range.
  bool AsInt(std::int64_t& out) const;
  const std::string& AsString() const;  // empty text for another kind

  // Arrays.
  std::size_t Size() const { return items_.size(); }
  const JsonValue& At(std::size_t i) const;  // Null value when out of range
  JsonValue& Push(JsonValue v);
  const std::vector<JsonValue>& Items() const { return items_; }

  // Objects: the first member of that name, or a Null value.
  const JsonValue& Get(std::string_view name) const;
  bool Has(std::string_view name) const;
  // Sets (replacing the first member of that name) and returns the value.
  JsonValue& Set(std::string name, JsonValue v);
  const std::vector<Member>& Members() const { return members_; }

 private:
  friend class JsonReader;
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  double number_ = 0;
  std::string text_;
  std::vector<JsonValue> items_;
  std::vector<Member> members_;
};

// Reads one JSON text. False with `reason` set ("depth", "limit", "syntax at
// N", "escape at N", "control character at N", "number at N", "trailing
// data at N") when it is not one.
bool JsonParse(std::string_view text, JsonValue& out, std::string& reason);

// Writes a value compactly.
std::string JsonWrite(const JsonValue& v);
// Appends `s` as a JSON string literal (quotes included).
void JsonAppendString(std::string& out, std::string_view s);

}  // namespace velto::web
