/*
 * Checks lists kept as one text, in which chunks are divided by a separator and can hold any
 * characters. In plain mode a separator inside a chunk is replaced by a two-character token, and a
 * trailer at the end of the text names that token; in bracket mode chunks are wrapped in a pair
 * and the brackets inside them are replaced instead. The tests pin the written form, read it back,
 * and then cover single chunk access, typed conversion, searching and item lists built on the same
 * format. Random lists compare the separate readers and writers with each other.
 */
#include "common/text/chunk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/core/host_hooks.h"
#include "common/core/llist.h"
#include "platform/forms/form.h"
#include "platform/forms/object.h"
#include "runtime/vb_error.h"
#include "tests/support/error_of.h"

namespace velto {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Chunks = std::vector<std::string>;

// Passed as the exclude argument this selects plain mode, while a pair such as {} or [] selects
// bracket mode.
constexpr std::string_view kPlain = CHUNK_NoExclude;

// The lower bound matters to callers, because start and end positions given to the joiner are
// array indexes, not counts.
VbArray<std::string> Arr(const Chunks& items, std::int32_t lbound = 0) {
  VbArray<std::string> a;
  a.Assign(lbound, items);
  return a;
}

// A limit of 0 means no limit. The array bounds are dropped here;
// BoundsFollowLowerBoundExceptForEmptyText checks them.
Chunks Split(std::string_view text, std::string_view sep = "|", std::string_view exclude = kPlain,
             std::int32_t limit = 0) {
  VbArray<std::string> out;
  CHUNK_SplitX(text, sep, exclude, out, 0, CHUNK_EscMark, limit);
  return out.Items();
}

using velto::testing::ErrorOf;

// ---------------------------------------------------------------------------
// Joining: the written form, and that it reads back.

struct JoinCase {
  const char* name;
  Chunks chunks;
  std::string sep;
  std::string exclude;
  bool skip_blank;
  std::string expected;
};

TEST(ChunkJoin, WritesAndReadsBackEachForm) {
  const std::string plain(kPlain);
  // In plain mode "b|c" becomes b!"c and the text ends in {{||{{ followed by the token !". If a
  // chunk already holds !", the next token !# is taken, or that chunk would read back with a
  // separator it never had. In bracket mode the opening and closing bracket get a token each, and
  // the trailer is the doubled opening bracket followed by both, as in {{!"!#.
  const JoinCase cases[] = {
      {"no separator inside", {"a", "b"}, "|", plain, false, "a|b"},
      // Tokens never repeat one character, so the first one is ! followed by ".
      {"escaped bar", {"a", "b|c"}, "|", plain, false, "a|b!\"c{{||{{!\""},
      {"token already in text", {"x!\"", "y|z"}, "|", plain, false, "x!\"|y!#z{{||{{!#"},
      {"other separator", {"a", "b;c", "d"}, ";", plain, false, "a;b!\"c;d{{||{{!\""},
      {"empty first chunk", {"", "b|c"}, "|", plain, false, "|b!\"c{{||{{!\""},
      {"skip blank", {"a", " ", "b"}, "|", plain, true, "a|b"},
      {"marker inside a chunk", {"x{{||{{y"}, "|", plain, false, "x{{!\"!\"{{y{{||{{!\""},
      // A ! before an escaped bar: with a token of two equal characters this
      // would read back as Hi|!x.
      {"bang before bar", {"Hi!|x"}, "|", plain, false, "Hi!!\"x{{||{{!\""},
      // Unescaped, these would end like a trailer and lose their last chunk.
      {"ends like trailer, other separator", {"a", "b{{||{{xy"}, ";", plain, false,
       "a;b{{||{{xy{{||{{!\""},
      {"trailer formed across chunks", {"{{", "", "{{xy"}, "|", plain, false,
       "{{||{{xy{{||{{!\""},
      {"bracket, separator inside", {"a|b", "c"}, "|", "{}", false, "{a|b}|{c}"},
      {"bracket, bracket inside", {"a{b", "c"}, "|", "{}", false, "{a!\"b}|{c}{{!\"!#"},
      {"square brackets", {"k[1]", "v"}, "|", "[]", false, "[k!\"1!#]|[v][[!\"!#"},
      {"bracket, skip blank first", {" ", "a{b"}, "|", "{}", true, "{a!\"b}{{!\"!#"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string joined = CHUNK_JoinX(Arr(c.chunks), c.sep, c.exclude, 0, c.skip_blank);
    EXPECT_EQ(joined, c.expected);
    // Blank chunks that were skipped are gone from the text, so those cases cannot give the
    // original list back.
    if (!c.skip_blank) {
      EXPECT_EQ(Split(joined, c.sep, c.exclude), c.chunks);
    }
  }
}

// The joiner of a few texts given in place writes what the array joiner
// writes for them, escapes included.
TEST(ChunkJoin, PartsJoinAsTheArrayJoinerJoins) {
  EXPECT_EQ(CHUNK_JoinParts({"a", "b", ""}), CHUNK_Join(Arr({"a", "b", ""}), 0));
  EXPECT_EQ(CHUNK_JoinParts({"a", "b|c"}), "a|b!\"c{{||{{!\"");
  EXPECT_EQ(CHUNK_JoinParts({"", "b|c"}), CHUNK_Join(Arr({"", "b|c"}), 0));
  EXPECT_EQ(CHUNK_JoinParts({"{{", "", "{{xy"}), "{{||{{xy{{||{{!\"");
  EXPECT_EQ(CHUNK_JoinParts({"C:\\r.INI", "Link"}), "C:\\r.INI|Link");
}

TEST(ChunkJoin, IndexRangeAndErrors) {
  auto a = Arr({"a", "b", "c", "d"}, 1);
  // The array runs from 1 to 4. Elements 2 to 3 are joined here; an end of 99 is cut to the upper
  // bound, and a start past the end gives an empty text.
  EXPECT_EQ(CHUNK_JoinX(a, "|", kPlain, 2, false, CHUNK_EscMark, 3), "b|c");
  EXPECT_EQ(CHUNK_JoinX(a, "|", kPlain, 2, false, CHUNK_EscMark, 99), "b|c|d");
  EXPECT_EQ(CHUNK_JoinX(a, "|", kPlain, 4, false, CHUNK_EscMark, 2), "");
  EXPECT_EQ(CHUNK_JoinX(a, "|", kPlain, 7, false), "");
  // An empty separator concatenates and never escapes.
  EXPECT_EQ(CHUNK_JoinX(Arr({"a|", "b"}), "", kPlain, 0, false), "a|b");
  // A start below the lower bound is not cut like one that is too high: it raises error 9,
  // subscript out of range, as does an array without elements.
  EXPECT_EQ(ErrorOf([&] { CHUNK_JoinX(a, "|", kPlain, 0, false); }), 9);
  EXPECT_EQ(ErrorOf([] { CHUNK_JoinX(VbArray<std::string>{}, "|", kPlain, 0, false); }), 9);
}

// ---------------------------------------------------------------------------
// Reading.

struct SplitCase {
  const char* name;
  std::string text;
  std::string sep;
  std::string exclude;
  std::int32_t limit;
  Chunks expected;
};

TEST(ChunkSplit, ReadsEachForm) {
  const std::string plain(kPlain);
  // A limit drops the remaining chunks instead of leaving them attached to the last one. In
  // bracket mode, spaces before an opening bracket are skipped, but an unbracketed chunk keeps its
  // own, as " b" does. Any other text after a closing bracket ends the reading, so "{a} x|{b}"
  // loses {b}, and a bracket that is not closed takes everything up to the end, bars and spaces
  // included.
  const SplitCase cases[] = {
      {"trailing separator", "a|", "|", plain, 0, {"a", ""}},
      {"two separators", "a||b", "|", plain, 0, {"a", "", "b"}},
      {"empty separator means bar", "a|b", "", plain, 0, {"a", "b"}},
      {"trailer only", "{{||{{!!", "|", plain, 0, {""}},
      // Texts written with a token of equal characters still read.
      {"equal-character token", "a|b!!c{{||{{!!", "|", plain, 0, {"a", "b|c"}},
      {"long separator", "a|~~|b|c", "|~~|", plain, 0, {"a", "b|c"}},
      {"limit", "a|b|c", "|", plain, 1, {"a"}},
      {"limit two", "a|b|c", "|", plain, 2, {"a", "b"}},
      {"bracket mixed", "{a}| b|{c|d}", "|", "{}", 0, {"a", " b", "c|d"}},
      {"bracket rest ignored", "{a} x|{b}", "|", "{}", 0, {"a"}},
      {"bracket unclosed", " {a|b  ", "|", "{}", 0, {"a|b  "}},
      {"bracket separator at end", "{a}|", "|", "{}", 0, {"a", ""}},
      {"bracket spaces after close", "{a}  ", "|", "{}", 0, {"a"}},
      {"bracket old tokens", "{a!!b}|{c}{{!!!\"", "|", "{}", 0, {"a{b", "c"}},
      {"bracket limit", "{a}|{b}|{c}", "|", "{}", 2, {"a", "b"}},
      {"bad pair means braces", "{a}|{b}", "|", "((", 0, {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Split(c.text, c.sep, c.exclude, c.limit), c.expected);
  }
}

TEST(ChunkSplit, BoundsFollowLowerBoundExceptForEmptyText) {
  VbArray<std::string> out;
  CHUNK_SplitX("a|b", "|", kPlain, out, 1);
  EXPECT_EQ(out.LBound(), 1);
  EXPECT_EQ(out.UBound(), 2);
  // An empty text ignores the requested lower bound of 1 and gives one empty element at index 0,
  // so callers cannot rely on the bound they asked for.
  CHUNK_SplitX("", "|", kPlain, out, 1);
  EXPECT_EQ(out.LBound(), 0);
  EXPECT_EQ(out.UBound(), 0);
  EXPECT_EQ(out(0), "");
}

TEST(ChunkSplit, StepsRejectEmptySeparator) {
  VbArray<std::string> out;
  // CHUNK_SplitX reads an empty separator as a bar, but the steps beneath it raise error 7510, so
  // the default has to be filled in before they are called.
  EXPECT_EQ(ErrorOf([&] { CHUNK_SplitBrackets('{', '}', "{a}", "", out, 0, "", ""); }), 7510);
  EXPECT_EQ(ErrorOf([&] { CHUNK_SplitPlain("a", "", out, 0, ""); }), 7510);
}

TEST(ChunkSplit, TrailerSteps) {
  std::string token, body, t1, t2;
  EXPECT_TRUE(CHUNK_TakeEscTrailer("a|b!!c{{||{{!!", CHUNK_EscMark, token, body));
  EXPECT_EQ(token, "!!");
  EXPECT_EQ(body, "a|b!!c");
  // A plain trailer takes eight characters, the six of the mark and two for the token; this text
  // has seven.
  EXPECT_FALSE(CHUNK_TakeEscTrailer("{{||{{!", CHUNK_EscMark, token, body));
  EXPECT_TRUE(CHUNK_TakeBrTrailer("{a}{{!\"!#", '{', t1, t2, body));
  EXPECT_EQ(t1, "!\"");
  EXPECT_EQ(t2, "!#");
  EXPECT_EQ(body, "{a}");
  // Six characters are a trailer without a body: not taken.
  EXPECT_FALSE(CHUNK_TakeBrTrailer("{{!\"!#", '{', t1, t2, body));
}

// Random lists over an alphabet rich in separators, brackets, bangs and
// character 160 always read back as they were written.
TEST(ChunkRoundTrip, RandomListsReadBackUnchanged) {
  // A fixed seed repeats the same lists on each run, so a failure can be reproduced.
  std::mt19937 rng(20261214);
  // The bar and the bang are entered twice to make them more frequent, and the last entry puts a
  // whole trailer mark into a chunk, which random single characters would seldom form.
  const std::vector<std::string> alphabet = {"|", "|", ";", "-", ",", " ", "\\", "~", "{", "}", "[",
                                             "]", "!", "!", "\"", "#", "\xA0", "a", "x", "{{||{{"};
  auto random_chunk = [&] {
    std::string c;
    int n = std::uniform_int_distribution<int>(0, 8)(rng);
    for (int i = 0; i < n; ++i) c += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
    return c;
  };
  struct Mode {
    std::string sep;
    std::string exclude;
  };
  // Plain mode uses separators that cannot overlap themselves; a separator
  // such as "|~~|" is only unambiguous inside brackets.
  const std::vector<Mode> modes = {
      {"|", std::string(kPlain)},  {";", std::string(kPlain)}, {"|-", std::string(kPlain)},
      {", ", std::string(kPlain)}, {"~", std::string(kPlain)}, {"|", "{}"},
      {";", "{}"},                 {"|~~|", "{}"},             {"|", "[]"},
      {", ", "[]"},
  };
  for (const Mode& m : modes) {
    for (int round = 0; round < 400; ++round) {
      // At least one chunk, because joining an array without elements raises error 9.
      Chunks list(std::uniform_int_distribution<int>(1, 6)(rng));
      for (auto& c : list) c = random_chunk();
      std::string joined = CHUNK_JoinX(Arr(list), m.sep, m.exclude, 0, false);
      ASSERT_EQ(Split(joined, m.sep, m.exclude), list)
          << "sep " << m.sep << " mode " << m.exclude << " text " << joined;
      // Each chunk read alone is the chunk the split gives; past the last
      // one there is nothing.
      for (std::size_t i = 0; i <= list.size(); ++i) {
        ASSERT_EQ(CHUNK_GetX(static_cast<std::int32_t>(i + 1), joined, m.sep, m.exclude),
                  i < list.size() ? list[i] : std::string())
            << "chunk " << i + 1 << " sep " << m.sep << " mode " << m.exclude << " text " << joined;
      }
      // Adding the chunks one by one gives a list that reads the same.
      std::string built;
      for (const auto& c : list) {
        VbBool added = kFalse;
        built = CHUNK_AddItem(built, c, m.sep, m.exclude, kUqNone, kFalse, kFalse, added);
      }
      // Adding "" to an empty list leaves it empty, so a following "x" gives "x" and not "|x". A
      // list that starts with an empty chunk can therefore be rebuilt only if that is its sole
      // chunk.
      if (!(list.size() > 1 && list[0].empty())) {  // an empty list absorbs a first empty item
        ASSERT_EQ(Split(built, m.sep, m.exclude), list)
            << "sep " << m.sep << " mode " << m.exclude << " text " << built;
      }
    }
  }
}

// The in-place writer and reader against the array joiner and splitter, on
// random lists (longer than the separators the writer keeps without a heap
// list): the writer after bytes of its own, a record written as a chunk of
// another, and the reader with room for every chunk or only the first few.
TEST(ChunkRoundTrip, InPlaceWriterAndReaderAgreeWithTheArrayForms) {
  std::mt19937 rng(20261218);
  const std::vector<std::string> alphabet = {"|", "|", "-", "{", "!", "!", "\"", "#", "a", "{{||{{", "!\"|"};
  auto random_list = [&] {
    Chunks list(std::uniform_int_distribution<int>(1, 40)(rng));
    for (auto& c : list) {
      const int n = std::uniform_int_distribution<int>(0, 6)(rng);
      for (int i = 0; i < n; ++i) c += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
    }
    return list;
  };
  // The bytes before the record hold a bar and end just like a trailer, so a writer that looked at
  // or escaped anything before its own start would be noticed.
  const std::string prefix = "pre|fix{{||{{ab";
  for (int round = 0; round < 400; ++round) {
    const Chunks list = random_list(), inner = random_list();
    const std::string joined = CHUNK_Join(Arr(list), 0);

    std::string out = prefix;
    ChunkWriter writer(out);
    // Next opens a chunk and returns the text to append to. The caller writes raw characters and
    // leaves separators, escapes and trailer to the writer.
    for (const std::string& c : list) writer.Next().append(c);
    // Finish has to come before the text is used, since a trailer can be settled only when the
    // last chunk is complete.
    writer.Finish();
    ASSERT_EQ(out, prefix + joined) << round;

    // The inner list written inside the outer list's second chunk.
    Chunks outer = list;
    // Position 1 exists because random_list gives at least one chunk. To the outer list the joined
    // inner one is plain data, and its bars are escaped like those of any other chunk.
    outer.insert(outer.begin() + 1, CHUNK_Join(Arr(inner), 0));
    std::string nested;
    ChunkWriter outer_writer(nested);
    outer_writer.Next().append(list[0]);
    ChunkWriter inner_writer(outer_writer.Next());
    for (const std::string& c : inner) inner_writer.Next().append(c);
    // The inner record must be finished before the outer writer opens its next chunk, so that its
    // trailer still belongs to the second chunk.
    inner_writer.Finish();
    for (std::size_t i = 1; i < list.size(); ++i) outer_writer.Next().append(list[i]);
    outer_writer.Finish();
    ASSERT_EQ(nested, CHUNK_Join(Arr(outer), 0)) << round;

    const Chunks split = Split(joined);
    // Lists have at most 40 chunks, so 64 places hold them all, while 3 makes the reader stop when
    // its room is full.
    for (const std::size_t room : {std::size_t{64}, std::size_t{3}}) {
      std::vector<std::string_view> raw(room);
      std::string_view token;
      const std::size_t n = CHUNK_SplitRaw(joined, raw, token);
      ASSERT_EQ(n, std::min(room, split.size())) << joined;
      for (std::size_t i = 0; i < n; ++i) {
        std::string scratch;
        // The raw pieces still hold tokens. Each is decoded on its own, with scratch as the place
        // where a changed text can be built, so a reader pays only for the chunks it needs.
        EXPECT_EQ(CHUNK_Unescape(raw[i], token, scratch), split[i]) << joined;
      }
    }
  }
  std::vector<std::string_view> raw(4);
  // The stale content shows that reading an empty text also clears the token, so a token from an
  // earlier record cannot be used by mistake.
  std::string_view token = "stale";
  EXPECT_EQ(CHUNK_SplitRaw("", raw, token), 0u) << "the empty text has no chunks";
  EXPECT_EQ(token, "");
}

// ---------------------------------------------------------------------------
// Get and put.

TEST(ChunkGet, ReadsOneChunk) {
  struct Case {
    std::int32_t n;
    std::string text;
    std::string expected;
  } cases[] = {
      {2, "a|b|c", "b"}, {5, "a|b", ""},  {0, "a|b", ""},           {-1, "a|b", ""},
      {1, "", ""},       {3, "a|b|", ""}, {2, "a|b!!c{{||{{!!", "b|c"},
  };
  // Numbers of 0, below 0 or past the last chunk give an empty text and no error, the same answer
  // as for a chunk that is there but empty.
  for (const auto& c : cases) EXPECT_EQ(CHUNK_Get(c.n, c.text), c.expected) << c.n << " " << c.text;
  EXPECT_EQ(CHUNK_GetX(2, "a;b;c", ";", kPlain), "b");
  EXPECT_EQ(CHUNK_GetBr(2, "{a|b}|{c|d}"), "c|d");
  // The number is read from the front of the chunk, so "12.5abc" counts as 12.5.
  EXPECT_EQ(CHUNK_GetN(2, "x|12.5abc"), 12.5);
  EXPECT_EQ(CHUNK_GetBrN(1, "{7}|{8}"), 7);
  EXPECT_EQ(CHUNK_GetB(1, " 0 |x"), kFalse);
  EXPECT_EQ(CHUNK_GetB(2, " 0 |x"), kTrue);
  // The text before the first "=" of chunk 2 is converted. Where the mark is absent, the whole
  // chunk is used, and 2.5 then rounds to the even 2.
  EXPECT_EQ(CHUNK_NumBefore(2, "a|15=x", "=", kTrue), 15);
  EXPECT_EQ(CHUNK_NumBefore(1, "2.5", "=", kTrue), 2);
  EXPECT_EQ(CHUNK_NumAfterLast(1, "a.b.15", ".", kTrue), 15);
  EXPECT_EQ(CHUNK_NumAfterLast(1, "7", ".", kTrue), 7);
  // 5e12 does not fit a 32-bit integer, which raises error 6, overflow.
  EXPECT_EQ(ErrorOf([] { CHUNK_NumBefore(1, "5e12", "=", kTrue); }), 6);
}

TEST(ChunkPut, SetsChunkAndRecomputesTrailer) {
  struct Case {
    std::int32_t n;
    std::string text;
    std::string value;
    std::string expected;
  } cases[] = {
      {3, "", "x", "||x"},
      {2, "a|b|c", "y", "a|y|c"},
      {0, "a|b", "z", "a|b"},
      {2, "a|b", "c|d", "a|c!\"d{{||{{!\""},
      // The trailer goes when no chunk needs it any more.
      {2, "a|b!!c{{||{{!!", "e", "a|e"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    // Putting chunk 3 into an empty text adds the two empty ones before it, and number 0 changes
    // nothing. The whole list is written anew, so the token is chosen afresh and the trailer
    // appears or goes as the chunks require.
    CHUNK_Put(c.n, text, c.value);
    EXPECT_EQ(text, c.expected) << c.n << " " << c.text;
  }
  std::string br = "{a}|{b}";
  CHUNK_PutX(2, br, "|", "{}", "x}y");
  EXPECT_THAT(Split(br, "|", "{}"), ElementsAre("a", "x}y"));
}

// An object without a Tag property.
class NoTagObject : public platform::Object {
 public:
  std::string TypeName() const override { return "NoTag"; }

 protected:
  // Returning false says that the object lacks the property, which the tag functions turn into
  // error 438.
  bool GetProp(std::string_view, platform::PropArgs, platform::Value&) const override { return false; }
  bool SetProp(std::string_view, platform::PropArgs, const platform::Value&) override { return false; }
};

TEST(ChunkTags, FormAndObjectTags) {
  auto frm = std::make_shared<platform::Form>("frmChunkTags");
  frm->SetTag("BLOCKSSETFRM|12.5|x");
  EXPECT_EQ(CHUNK_GetFrmTag(1, *frm), "BLOCKSSETFRM");
  EXPECT_EQ(CHUNK_GetObjTag(3, *frm), "x");
  EXPECT_EQ(CHUNK_GetObjTagN(2, *frm), 12.5);
  // The tag has three chunks, so writing the fifth also creates an empty fourth. The bar inside
  // "a|b" is escaped and does not split the value.
  CHUNK_PutObjTag(5, *frm, "a|b");
  EXPECT_THAT(Split(frm->Tag()), ElementsAre("BLOCKSSETFRM", "12.5", "x", "", "a|b"));
  NoTagObject none;
  EXPECT_EQ(ErrorOf([&] { CHUNK_GetObjTag(1, none); }), 438);
  EXPECT_EQ(ErrorOf([&] { CHUNK_PutObjTag(1, none, "v"); }), 438);
}

// ---------------------------------------------------------------------------
// Typed splits and joins.

TEST(ChunkTyped, ConvertsChunksRoundingHalfToEven) {
  VbArray<std::int16_t> ints;
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Text without a
  // number counts as 0.
  CHUNK_SplitI("1|2.5|3.5|-2.5|x", ints, 1);
  EXPECT_EQ(ints.LBound(), 1);
  EXPECT_THAT(ints.Items(), ElementsAre(1, 2, 4, -2, 0));
  CHUNK_SplitI("", ints, 1);
  EXPECT_EQ(ints.LBound(), 0);
  EXPECT_THAT(ints.Items(), ElementsAre(0));
  EXPECT_EQ(ErrorOf([&] { CHUNK_SplitI("1|32768", ints, 0); }), 6);

  VbArray<std::int32_t> longs;
  // Values that are too large are capped at 2147483647, but those that are too small raise error
  // 6, so the two ends of the range behave differently.
  CHUNK_SplitL("3000000000|-7|0.5", longs, 0);
  EXPECT_THAT(longs.Items(), ElementsAre(2147483647, -7, 0));
  EXPECT_EQ(ErrorOf([&] { CHUNK_SplitL("-3000000000", longs, 0); }), 6);
  // The fast form splits at every bar, trailer included.
  CHUNK_SplitL("1|2{{||{{!\"", longs, 0, true);
  EXPECT_THAT(longs.Items(), ElementsAre(1, 2, 0, 0));
  CHUNK_SplitL("1|2{{||{{!\"", longs, 0, false);
  EXPECT_THAT(longs.Items(), ElementsAre(1, 2));

  VbArray<float> singles;
  CHUNK_SplitSng("1.5|-2", singles, 0);
  EXPECT_THAT(singles.Items(), ElementsAre(1.5f, -2.0f));

  VbArray<runtime::Variant> values;
  // A chunk becomes a Double only if all of it is a decimal number, spaces around it allowed.
  // Hexadecimal, empty and partly numeric chunks stay strings.
  CHUNK_SplitV(" 1.5 |-2e3|abc||&H10|12x", values, 1);
  ASSERT_EQ(values.Count(), 6);
  EXPECT_EQ(values(1).VarType(), runtime::vbDouble);
  EXPECT_EQ(values(1).ToDouble(), 1.5);
  EXPECT_EQ(values(2).ToDouble(), -2000);
  for (std::int32_t i : {3, 4, 5, 6}) EXPECT_EQ(values(i).VarType(), runtime::vbString) << i;
  EXPECT_EQ(values(5).Text(), "&H10");

  // The second argument is the array index to start at, so with a lower bound of 0 the first
  // element is left out here.
  EXPECT_EQ(CHUNK_JoinI(VbArray<std::int16_t>(0, {1, -2, 3}), 1), "-2|3");
  EXPECT_EQ(CHUNK_JoinL(VbArray<std::int32_t>(1, {2147483647, 0}), 1), "2147483647|0");
  EXPECT_EQ(CHUNK_Join(Arr({"a", "b|c"}), 0), "a|b!\"c{{||{{!\"");
}

// Whole numbers from chunks: half to even, error 6 when out of range.
TEST(ChunkTyped, WholeNumbersRoundHalfToEvenAndOverflow) {
  struct Case {
    std::string chunk;
    std::int32_t as_integer;  // 6 in `int_error` when it overflows
    std::int32_t int_error;
    std::int32_t as_long;  // through CHUNK_SplitL (capped above)
    std::int32_t long_error;
    std::int32_t num_before_error;  // CHUNK_NumBefore has no cap
  } cases[] = {
      {"0.5", 0, 0, 0, 0, 0},
      {"1.5", 2, 0, 2, 0, 0},
      {"2.5", 2, 0, 2, 0, 0},
      {"-0.5", 0, 0, 0, 0, 0},
      {"-1.5", -2, 0, -2, 0, 0},
      {"-2.5x", -2, 0, -2, 0, 0},
      {"32767.4", 32767, 0, 32767, 0, 0},
      {"32767.5", 0, 6, 32768, 0, 0},
      {"-32768.5", -32768, 0, -32768, 0, 0},
      {"-32769", 0, 6, -32769, 0, 0},
      {"2147483647.5", 0, 6, 2147483647, 0, 6},
      {"9e15", 0, 6, 2147483647, 0, 6},
      {"-2147483648.5", 0, 6, -2147483647 - 1, 0, 0},
      {"-2147483649", 0, 6, 0, 6, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chunk);
    VbArray<std::int16_t> ints;
    EXPECT_EQ(ErrorOf([&] { CHUNK_SplitI(c.chunk, ints, 0); }), c.int_error);
    // After an error the content of the array is not part of what is promised, so it is not looked
    // at.
    if (c.int_error == 0) {
      EXPECT_EQ(ints(0), c.as_integer);
    }
    VbArray<std::int32_t> longs;
    EXPECT_EQ(ErrorOf([&] { CHUNK_SplitL(c.chunk, longs, 0); }), c.long_error);
    if (c.long_error == 0) {
      EXPECT_EQ(longs(0), c.as_long);
    }
    EXPECT_EQ(ErrorOf([&] { CHUNK_NumBefore(1, c.chunk, "=", kTrue); }), c.num_before_error);
  }
}

TEST(ChunkTyped, MinMaxSeedsFromFirstElement) {
  struct Case {
    std::string text;
    std::int16_t min, max;
  } cases[] = {
      {"-5|-2", -5, -2}, {"3|9|1", 1, 9}, {"", 0, 0}, {"32767", 32767, 32767}, {"4", 4, 4},
  };
  for (const auto& c : cases) {
    // 99 occurs in none of the cases, so an empty text has to set both results to 0 itself.
    std::int16_t lo = 99, hi = 99;
    CHUNK_MinMaxI(c.text, lo, hi);
    EXPECT_EQ(lo, c.min) << c.text;
    EXPECT_EQ(hi, c.max) << c.text;
  }
}

TEST(ChunkTyped, Join14SkipsArgumentsNotGiven) {
  struct Case {
    Join14Request texts;
    std::string joined;
  } cases[] = {
      {{.first = "a", .second = "b"}, "a|b"},
      {{.first = "a", .second = "b", .further = {"|", "c"}}, "a|b|c"},
      {{.first = "a", .second = "|", .further = {"", "c|d"}}, "a||||c|d"},  // never escaped
      // Fourteen texts at most: a thirteenth further one is left out.
      {{.first = "0", .second = "1", .further = {"2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14"}},
       "0|1|2|3|4|5|6|7|8|9|10|11|12|13"},
  };
  for (const Case& c : cases) EXPECT_EQ(CHUNK_Join14(c.texts), c.joined) << c.joined;
}

// ---------------------------------------------------------------------------
// Searching and counting.

TEST(ChunkSearch, FindInListCountRejoin) {
  // Positions start at 1 and -1 means not found. The last argument decides whether case matters.
  EXPECT_EQ(CHUNK_Find("a|B|c", "b", kFalse), 2);
  EXPECT_EQ(CHUNK_Find("a|B|c", "b", kTrue), -1);
  // An empty list has no chunks to match, not even for an empty item, while the gap in "a||c" is a
  // chunk and is found at 2.
  EXPECT_EQ(CHUNK_Find("", "", kTrue), -1);
  EXPECT_EQ(CHUNK_Find("a||c", "", kTrue), 2);
  EXPECT_EQ(CHUNK_Find("a|b!!c{{||{{!!", "b|c", kTrue), 2);
  EXPECT_EQ(CHUNK_FindX("{x}|{y|z}", "Y|Z", "|", "{}", kFalse), 2);

  EXPECT_EQ(CHUNK_InList("b", "a|b|c", "|", kPlain, kTrue), kTrue);
  EXPECT_EQ(CHUNK_InList("b", "a|bb|c", "|", kPlain, kTrue), kFalse);
  EXPECT_EQ(CHUNK_InList("B", "a|b", "|", kPlain, kFalse), kTrue);
  EXPECT_EQ(CHUNK_InList("b", "{a}|{b}", "|", "{}", kTrue), kTrue);

  struct Case {
    std::string text;
    std::int32_t count;
  } counts[] = {
      {"", 0}, {"a", 1}, {"a|b|", 3},
      // The trailer's bars are no separators.
      {"a|b!!c{{||{{!!", 2}, {"{{||{{!\"", 1}, {"x|y|z{{||{{!\"", 3},
  };
  for (const auto& c : counts) EXPECT_EQ(CHUNK_Count(c.text), c.count) << c.text;

  // "a, bb" uses up the five characters, so ccc is replaced by the closing mark. A limit of 0
  // joins everything, and a first chunk longer than the limit is kept whole.
  EXPECT_EQ(CHUNK_Rejoin("a|bb|ccc", "|", kPlain, 5, ", ", "..."), "a, bb...");
  EXPECT_EQ(CHUNK_Rejoin("a|bb|ccc", "|", kPlain, 0, "+", "..."), "a+bb+ccc");
  EXPECT_EQ(CHUNK_Rejoin("abcdefgh", "|", kPlain, 3, ", ", "..."), "abcdefgh");
}

TEST(ChunkSearch, IsTrueTxtIsCaseSensitive) {
  struct Case {
    std::string text;
    VbBool expected;
  } cases[] = {
      {"", kFalse},     {"   ", kFalse},   {" 0 ", kFalse}, {"False", kFalse}, {" False ", kFalse},
      {"false", kTrue}, {"FALSE", kTrue},  {"1", kTrue},    {"-1", kTrue},     {"abc", kTrue},
      {"0.0", kTrue},   {"no", kTrue},     {"00", kTrue},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTrueTxt(c.text), c.expected) << "[" << c.text << "]";
  std::string sep;
  SepNbspBars(sep);
  EXPECT_EQ(sep, "\xA0||\xA0");
}

// ---------------------------------------------------------------------------
// Item lists.

class ChunkItems : public ::testing::Test {
 protected:
  void SetUp() override {
    // Boxes are recorded with their button code and answered at once with 1, so nothing waits for
    // a user.
    HostHooks().MB_Msg = [this](const std::string& msg, const std::string& buttons,
                                const std::string&, const std::string&, std::string&, std::string&,
                                std::string&, std::string&, std::string&, std::string&) {
      messages.push_back(msg + " [" + buttons + "]");
      return std::int32_t{1};
    };
  }
  // The callback holds a pointer to this fixture and the hooks outlive it, so it has to be
  // replaced before the fixture is destroyed.
  void TearDown() override { HostHooks() = SilentHostHooks(); }
  std::vector<std::string> messages;
};

TEST_F(ChunkItems, AddItemCases) {
  const std::string plain(kPlain);
  struct Case {
    const char* name;
    std::string list, item, sep, exclude;
    std::int16_t uq;
    VbBool first;
    std::string expected;
    VbBool added;
  } cases[] = {
      {"empty list", "", "x", "|", plain, kUqNone, kFalse, "x", kTrue},
      {"append", "a|b", "x", "|", plain, kUqNone, kFalse, "a|b|x", kTrue},
      {"first", "a|b", "x", "|", plain, kUqNone, kTrue, "x|a|b", kTrue},
      {"keeps old token", "a|b!!c{{||{{!!", "d|e", "|", plain, kUqNone, kFalse,
       "a|b!!c|d!!e{{||{{!!", kTrue},
      {"item holds the token", "a|b!\"c{{||{{!\"", "x!\"y", "|", plain, kUqNone, kFalse,
       "a|b!#c|x!\"y{{||{{!#", kTrue},
      {"needs a trailer", "a|b", "c|d", "|", plain, kUqNone, kFalse, "a|b|c!\"d{{||{{!\"", kTrue},
      {"ends like trailer", "a", "b{{||{{xy", ";", plain, kUqNone, kFalse, "a;b{{||{{xy{{||{{!\"",
       kTrue},
      {"whole chunks only", "a| b |c", "b", "|", plain, kUqExact, kFalse, "a| b |c|b", kTrue},
      {"refused exact", "a|b|c", "b", "|", plain, kUqExact, kFalse, "a|b|c", kFalse},
      {"case differs, exact", "a|B", "b", "|", plain, kUqExact, kFalse, "a|B|b", kTrue},
      {"case differs, ignoring", "a|B", "b", "|", plain, kUqIgnoreCase, kFalse, "a|B", kFalse},
      {"escaped item refused", "a|b!!c{{||{{!!", "b|c", "|", plain, kUqExact, kFalse,
       "a|b!!c{{||{{!!", kFalse},
      {"empty item, empty list", "", "", "|", plain, kUqExact, kFalse, "", kFalse},
      {"bracket", "{a}|{b}", "c", "|", "{}", kUqNone, kFalse, "{a}|{b}|{c}", kTrue},
      {"bracket escapes", "{a}|{b}", "c{d", "|", "{}", kUqNone, kFalse, "{a}|{b}|{c!\"d}{{!\"!#",
       kTrue},
      {"bracket keeps tokens", "{a!\"b}{{!\"!#", "x}", "|", "{}", kUqNone, kTrue,
       "{x!#}|{a!\"b}{{!\"!#", kTrue},
      {"bracket refused", "{a}|{b}", "b", "|", "{}", kUqExact, kFalse, "{a}|{b}", kFalse},
      {"bracket escaped refused", "{a!\"b}{{!\"!#", "a{b", "|", "{}", kUqExact, kFalse,
       "{a!\"b}{{!\"!#", kFalse},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 99 is neither true nor false, so the check proves that the flag is set in each case, refused
    // items included.
    VbBool added = 99;
    std::string out = CHUNK_AddItem(c.list, c.item, c.sep, c.exclude, c.uq, kFalse, c.first, added);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(added, c.added);
  }
  EXPECT_THAT(Split("{a}|{b}|{c!\"d}{{!\"!#", "|", "{}"), ElementsAre("a", "b", "c{d"));
  EXPECT_THAT(Split("a|b!#c|x!\"y{{||{{!#"), ElementsAre("a", "b|c", "x!\"y"));
  EXPECT_TRUE(messages.empty());
}

// Lists written with a token of two equal characters: an item holding that
// character gets a new token, so every chunk reads back as it was added.
TEST_F(ChunkItems, AddItemReplacesAnEqualCharacterTokenTheItemWouldConfuse) {
  struct Case {
    const char* name;
    std::string list, item, exclude;
    Chunks expected;
  } cases[] = {
      {"separator after the character", "a|b!!c{{||{{!!", "d!|e", std::string(kPlain), {"a", "b|c", "d!|e"}},
      {"separator before the character", "a|b!!c{{||{{!!", "d|!e", std::string(kPlain), {"a", "b|c", "d|!e"}},
      {"character alone", "a|b!!c{{||{{!!", "!", std::string(kPlain), {"a", "b|c", "!"}},
      {"bracket open", "{a!!b}|{c}{{!!!\"", "d!{e", "{}", {"a{b", "c", "d!{e"}},
      {"bracket close", "{a!!b}|{c}{{!!!\"", "}!", "{}", {"a{b", "c", "}!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VbBool added = kFalse;
    const std::string out = CHUNK_AddItem(c.list, c.item, "|", c.exclude, kUqNone, kFalse, kFalse, added);
    EXPECT_EQ(added, kTrue);
    // The chunks are compared and not the written text, so the choice of the new token is left
    // open here.
    EXPECT_EQ(Split(out, "|", c.exclude), c.expected) << out;
  }
}

TEST_F(ChunkItems, AddItemMessages) {
  VbBool added = kFalse;
  EXPECT_EQ(CHUNK_AddItem("a|b", "a", "|", kPlain, kUqExact, kTrue, kFalse, added), "a|b");
  // An unknown uniqueness option is reported even though messages are switched off, and the item
  // is then added without a check for duplicates.
  EXPECT_EQ(CHUNK_AddItem("a|b", "a", "|", kPlain, 7, kFalse, kFalse, added), "a|b|a");
  EXPECT_EQ(added, kTrue);
  EXPECT_THAT(messages, ElementsAre("Item already exists. List can contain unique items only. [0]",
                                    "Internal parameter err Chunks/0088 [0]"));
}

TEST_F(ChunkItems, AddItemsAndRemoveItem) {
  std::string list = "a";
  VbBool any = kFalse;
  // Items are put in front one at a time, so their order turns round: b gives b|a, the second a is
  // refused, and c gives c|b|a. The flag reports whether at least one was added.
  EXPECT_EQ(CHUNK_AddItems(list, "b|a|c", "|", kPlain, kUqExact, kFalse, kTrue, any), "c|b|a");
  EXPECT_EQ(any, kTrue);
  EXPECT_EQ(CHUNK_AddItems(list, "", "|", kPlain, kUqNone, kFalse, kFalse, any), "c|b|a");
  EXPECT_EQ(any, kFalse);
  // The first flag counts only when exactly True.
  list = "a";
  // True is -1 here, so a 1 does not count as true and the item goes to the end.
  CHUNK_AddItems(list, "b", "|", kPlain, kUqNone, kFalse, 1, any);
  EXPECT_EQ(list, "a|b");

  struct Case {
    std::string list, item, sep, exclude;
    VbBool case_flag;
    std::string expected, positions;
    VbBool found;
  } cases[] = {
      {"a|b|c|b", "b", "|", std::string(kPlain), kTrue, "a|c", "2|4", kTrue},
      {"a|b", "x", "|", std::string(kPlain), kTrue, "a|b", "", kFalse},
      {"", "", "|", std::string(kPlain), kTrue, "", "0", kTrue},
      {"b|b", "b", "|", std::string(kPlain), kTrue, "", "1|2", kTrue},
      {"A|b", "a", "|", std::string(kPlain), kTrue, "A|b", "", kFalse},
      {"A|b", "a", "|", std::string(kPlain), 1, "b", "1", kTrue},  // only -1 is exact
      {"x|y!!z{{||{{!!", "x", "|", std::string(kPlain), kTrue, "y!\"z{{||{{!\"", "1", kTrue},
      {"{a}|{b}|{c}", "b", "|", "{}", kTrue, "{a}|{c}", "2", kTrue},
  };
  for (const auto& c : cases) {
    std::string l = c.list;
    VbBool found = 99;
    std::string positions = "junk";
    CHUNK_RemoveItem(l, c.item, c.sep, c.exclude, c.case_flag, found, positions);
    EXPECT_EQ(l, c.expected) << c.list;
    EXPECT_EQ(positions, c.positions) << c.list;
    EXPECT_EQ(found, c.found) << c.list;
  }
}

TEST_F(ChunkItems, UpdInListAddsToOneElement) {
  L_ListS list(0, 1);
  L_PutS(list, 1, "a|b");
  UpdInListRequest req{.index = 1, .item = "c|d", .sep = "|", .exclude = std::string(kPlain), .uq_opt = kUqExact};
  // Starts with wrong values throughout, so the checks below prove that the call overwrites what
  // an earlier one left.
  UpdInListResult result{.index = -5, .out_of_space = true, .appended = true};
  CHUNK_UpdInList(list, req, result);
  EXPECT_EQ(result.changed, kTrue);
  EXPECT_EQ(result.index, 1);
  EXPECT_FALSE(result.out_of_space);
  EXPECT_THAT(Split(L_GetS(list, 1, "")), ElementsAre("a", "b", "c|d"));
  // A refused item leaves the element as it was, written back all the same.
  req.item = "a";
  CHUNK_UpdInList(list, req, result);
  EXPECT_EQ(result.changed, kFalse);
  EXPECT_THAT(Split(L_GetS(list, 1, "")), ElementsAre("a", "b", "c|d"));
  // An absent element starts from the default text; -1 appends.
  req = {.index = -1, .item = "y", .sep = "|", .exclude = std::string(kPlain), .uq_opt = kUqNone, .default_text = "x"};
  CHUNK_UpdInList(list, req, result);
  EXPECT_EQ(result.index, 2);
  EXPECT_TRUE(result.appended);
  EXPECT_EQ(L_GetS(list, 2, ""), "x|y");
}

TEST_F(ChunkItems, AppendKeepsTrailerRight) {
  struct Case {
    std::string list, item;
    Chunks expected;
  } cases[] = {
      {"", "x", {"x"}},
      {"a|b", "c", {"a", "b", "c"}},
      {"a|b!!c{{||{{!!", "d|e", {"a", "b|c", "d|e"}},
      {"a|b!!c{{||{{!!", "d", {"a", "b|c", "d"}},
      {"", "d|e", {"d|e"}},
      {"{{|", "{{xy", {"{{", "", "{{xy"}},  // quick form would end like a trailer
  };
  for (const auto& c : cases) {
    std::string l = c.list;
    CHUNK_Append(l, c.item);
    // The quick way of adding a bar and the item would turn "{{|" and "{{xy" into {{||{{xy, which
    // reads as an empty list with a trailer. Such a result has to be escaped in full.
    EXPECT_EQ(Split(l), c.expected) << c.list << " + " << c.item << " = " << l;
  }
  std::string l = "a|b";
  CHUNK_Append(l, "c");
  EXPECT_EQ(l, "a|b|c");
  // An item that is a piece of the list itself, with the list's room full
  // so that growing moves it.
  std::string whole(40, 'w');
  // Gives up spare room so that the append below has to move the text; a view into the old buffer
  // would then point to freed memory unless the item is copied in time.
  whole.shrink_to_fit();
  CHUNK_Append(whole, std::string_view(whole).substr(0, 40));
  EXPECT_EQ(whole, std::string(40, 'w') + "|" + std::string(40, 'w'));
}

}  // namespace
}  // namespace velto
