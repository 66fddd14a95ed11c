/*
 * Checks the information block that sits between "<!--ORL" and "ORL-->" near the head of a
 * localised file, and the ini files kept beside the pages. Blocks are written through LclOutput or
 * spelt out as text, then read from a file with LCL_ReadInfoBlock or from memory with
 * LCL_ParseInfoBlock. Both fill a pair of matching key and value vectors, which LCL_InfoGet
 * searches. The later tests store content types, container pages, fetch errors and finished
 * requests, singly or held back in a batch. The tests build their files under the fixture's pages_
 * folder through prefix_, and a block written through LclOutput must be committed before it is
 * read.
 */
#include <sys/stat.h>

#include <algorithm>

#include "channel/lcl_block.h"
#include "channel/lcl_pageinfo.h"
#include "common/ini/ini.h"
#include "runtime/paths.h"
#include "tests/channel/lcl_test_support.h"

namespace velto::testing {
namespace {

using LclBlockTest = LclTest;

// Two flags are set and the rest keep their defaults, so the round trip sees both outcomes: EM and
// EFK are written as True, EP and EN as False.
ShowFlags Flags() {
  ShowFlags f;
  f.EM = kTrue;
  f.EFK = kTrue;
  return f;
}

TEST_F(LclBlockTest, WriteAndReadRoundTrip) {
  LclComponentLists lists;
  // An image recorded first and a frame second; one entry moves kinds.
  const auto img = lists.AddKind("IMG.SRC");
  // The order of the AddKind calls decides the order of ComponentTaglist in the block, whatever
  // order the entries come in.
  const auto frame = lists.AddKind("FRAME.SRC");
  lists.KindIndex[lists.AddEntry("C:\\p\\a.gif|http://h/a.gif")] = img;
  lists.KindIndex[lists.AddEntry("C:\\p\\f.htm|http://h/f.htm")] = frame;
  lists.KindIndex[lists.AddEntry("C:\\p\\b.gif|http://h/b.gif")] = img;
  const auto style = lists.AddKind("STYLE.background");
  // This is the text already added as an image, so AddEntry gives back the same index and the
  // assignment replaces its kind. The block then lists b.gif under STYLE.background alone, and
  // IMG.SRCMaxReqNo is 1, not 2.
  lists.KindIndex[lists.AddEntry("C:\\p\\b.gif|http://h/b.gif")] = style;
  LclOutput out(pages_ + "page.htm");
  // The writer puts the given head first and then the key lines, but not the closing line. The
  // caller adds that, which lets a page, a stub and a style sheet end the block in their own way.
  LCL_WriteInfoBlock(out, "<HTML>\r\n<!--ORL\r\n", lists, "http://h/page.htm", Flags(), true,
                     "gPAFN_DirPages");
  LCL_PutText(out, "\r\nORL-->\r\n<BODY>");
  std::string reason;
  ASSERT_TRUE(out.Commit(reason)) << reason;
  // The whole file is compared, so a line added, dropped or moved in the block shows up here.
  // Numbering starts again at 1 for each kind, and the MaxReqNo line follows the entries it
  // counts.
  EXPECT_EQ(Raw(pages_ + "page.htm"),
            "<HTML>\r\n<!--ORL\r\nCacheDir=C:\\Velto Data\\pages\\\r\nIs.Localised=True\r\n"
            "SelFromFramDoc.location.href=http://h/page.htm\r\nEM=True\r\nEP=False\r\nEN=False\r\n"
            "EFK=True\r\nHTruncated=True|1000000\r\n"
            "ComponentTaglist=IMG.SRC|FRAME.SRC|STYLE.background\r\n"
            "IMG.SRC1=C:\\p\\a.gif|http://h/a.gif\r\nIMG.SRCMaxReqNo=1\r\n"
            "FRAME.SRC1=C:\\p\\f.htm|http://h/f.htm\r\nFRAME.SRCMaxReqNo=1\r\n"
            "STYLE.background1=C:\\p\\b.gif|http://h/b.gif\r\nSTYLE.backgroundMaxReqNo=1\r\n"
            "\r\nORL-->\r\n<BODY>");
  std::vector<std::string> keys, values;
  ASSERT_TRUE(LCL_ReadInfoBlock(pages_ + "page.htm", keys, values, 100, false));
  EXPECT_EQ(LCL_InfoGet(keys, values, "HTruncated"), "True|1000000");
  EXPECT_EQ(LCL_InfoGet(keys, values, "FRAME.SRC1"), "C:\\p\\f.htm|http://h/f.htm");
  // A key that is not there gives an empty string, so a caller cannot tell it from a key stored
  // with an empty value.
  EXPECT_EQ(LCL_InfoGet(keys, values, "Absent"), "");
}

TEST_F(LclBlockTest, HostileValuesNeverAddLinesOrKeys) {
  LclComponentLists lists;
  // Written as it stands, this kind name would break its line in two and start a new one with the
  // key NewImgPAFN.
  const auto k = lists.AddKind("STYLE.a=b\r\nNewImgPAFN");
  // A second CacheDir line would matter because the last of two equal keys wins, so it would
  // replace the real folder for whoever reads the block.
  lists.KindIndex[lists.AddEntry("C:\\p\\x|http://h/x\r\nCacheDir=C:\\Windows\\")] = k;
  LclOutput out(pages_ + "p.htm");
  LCL_WriteInfoBlock(out, "<HTML>\r\n<!--ORL\r\n", lists, "http://h/\nIs.Container=True", Flags(),
                     false, "gPAFN_DirPages");
  LCL_PutText(out, "ORL-->\r\n");
  std::string reason;
  ASSERT_TRUE(out.Commit(reason));
  std::vector<std::string> keys, values;
  LCL_ReadInfoBlock(pages_ + "p.htm", keys, values, -1, false);
  // CacheDir still holds the folder the writer put there, which shows that the line break inside
  // the entry did not survive as one.
  EXPECT_EQ(LCL_InfoGet(keys, values, "CacheDir"), pages_);
  EXPECT_EQ(LCL_InfoGet(keys, values, "Is.Container"), "");
  EXPECT_EQ(LCL_InfoGet(keys, values, "NewImgPAFN"), "");
  // The line feed is written as %0A, so the address stays on one line and "Is.Container=True"
  // remains part of its value.
  EXPECT_EQ(LCL_InfoGet(keys, values, "SelFromFramDoc.location.href"), "http://h/%0AIs.Container=True");
  // Nothing in a value ends the comment around the block.
  EXPECT_EQ(LCL_BlockValue("http://h/a--><script>x()</script>*/"),
            "http://h/a--%3E%3Cscript%3Ex()%3C/script%3E%2A/");
}

TEST_F(LclBlockTest, OnlyTheBlockAtItsPlaceCounts) {
  // An empty cache_dir means that no block may be found. The last case mixes several rules: the
  // opening line may be in small letters with more words after it, bare line feeds end lines, the
  // second CacheDir replaces the first (d, then e), and f is ignored because it follows the
  // closing line.
  struct Case {
    std::string text;
    std::string cache_dir;
  } cases[] = {
      {"<!--ORL\r\nCacheDir=a\r\nORL-->\r\n", "a"},                            // image stub
      {"<HTML>\r\n<!--ORL\r\nCacheDir=b\r\nORL-->\r\n", "b"},                  // page
      {"\r\n/* \r\n<!--ORL\r\nCacheDir=c\r\nORL--> */\r\nbody{}", "c"},        // style sheet
      {"<HTML>\r\n<BODY>\r\ntext\r\n<!--ORL\r\nCacheDir=evil\r\nORL-->", ""},  // page's own text
      {"<html><body><!--ORL\r\nCacheDir=evil\r\n", ""},
      {"<!--orl more words\nCacheDir=d\nCacheDir=e\nORL-->\nCacheDir=f", "e"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> keys, values;
    // A limit of -1 reads to the end of the block, however many lines it has.
    LCL_ParseInfoBlock(c.text, keys, values, -1);
    EXPECT_EQ(LCL_InfoGet(keys, values, "CacheDir"), c.cache_dir) << c.text;
  }
  // A line limit cuts the block.
  std::vector<std::string> keys, values;
  // The opening line counts towards the limit: of the two lines allowed, the first is "<!--ORL"
  // and the second "A=1", so "B=2" is not reached.
  LCL_ParseInfoBlock("<!--ORL\r\nA=1\r\nB=2\r\nORL-->", keys, values, 2);
  EXPECT_EQ(LCL_InfoGet(keys, values, "A"), "1");
  EXPECT_EQ(LCL_InfoGet(keys, values, "B"), "");
}

TEST_F(LclBlockTest, KeysAreReadIgnoringLetterCase) {
  // Cclass is given twice in different letter case, with different values, to show both that the
  // two are one key and that the later value is kept.
  const std::string text =
      "<HTML>\r\n<!--ORL\r\nIS.LOCALISED=True\r\ncomponenttaglist=IMG.SRC\r\nL~1=http://h/\r\n"
      "Cclass=class=velto_cache \r\nCCLASS=last\r\nORL-->\r\n";
  std::vector<std::string> keys, values;
  LCL_ParseInfoBlock(text, keys, values, -1);
  const std::pair<const char*, const char*> cases[] = {
      {"Is.Localised", "True"}, {"is.localised", "True"},        {"ComponentTagList", "IMG.SRC"},
      {"cclass", "last"},       {"l~1", "http://h/"},          {"Is.Container", ""},
  };
  // The spelling asked for need not match the spelling in the text, nor the one the writer uses.
  // The last pair asks for a key the text does not have.
  for (const auto& [key, want] : cases) EXPECT_EQ(LCL_InfoGet(keys, values, key), want) << key;
  // A key spelt twice in two cases is one key.
  EXPECT_EQ(std::count_if(keys.begin(), keys.end(),
                          [](const std::string& k) { return k == "Cclass" || k == "CCLASS"; }),
            1);
}

// A block counts only where the engine writes it: a page whose block
// follows anything but its HTML tag line (or a sheet's comment opening)
// never reads as localised, and only a stub names a new image.
TEST_F(LclBlockTest, OnlyTheEnginesBlockPlacesCount) {
  // The body starts directly with the block's opening line, so whatever a case puts in front of it
  // decides alone whether the block is accepted.
  const std::string body =
      "<!--ORL\r\nIs.Localised=True\r\nNewImgPAFN=" + pages_ + "h\\x.gif\r\nComponentTaglist=IMG.SRC\r\n"
      "IMG.SRC1=" + pages_ + "h\\a.gif|http://h/a.gif\r\nORL-->\r\n<body>";
  // An empty localised value means the block must be passed over. new_image is judged apart from
  // it, because a page's block can be accepted while its NewImgPAFN line is still dropped.
  struct Case {
    const char* what;
    std::string text;
    const char* localised;
    bool new_image;
  } cases[] = {
      {"page", "<HTML>\r\n" + body, "True", false},
      {"page with attributes and text after its tag", "<html lang=\"en\" data-x=\"a>b\"> text\r\n" + body, "True",
       false},
      {"style sheet", "\r\n/* \r\n" + body, "True", false},
      {"image stub", "<!--ORL\r\nNewImgPAFN=" + pages_ + "h\\x.gif\r\nORL-->\r\n", "", true},
      {"after a document type", "<!DOCTYPE html>\r\n" + body, "", false},
      {"after the HTML and HEAD tags", "<html><head>\r\n" + body, "", false},
      {"after text", "hello\r\n" + body, "", false},
      {"after an unfinished HTML tag", "<html lang='en\r\n" + body, "", false},
      {"style form after other text", "x\r\n/* \r\n" + body, "", false},
      // A block on the first line is a stub's or a capture's: read whole.
      {"first line", body, "True", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys, values;
    LCL_ParseInfoBlock(c.text, keys, values, 100);
    EXPECT_EQ(LCL_InfoGet(keys, values, "Is.Localised"), c.localised) << c.what;
    // The component list has to appear or vanish together with Is.Localised. A block in the wrong
    // place gives none of its keys, not just fewer of them.
    EXPECT_EQ(LCL_InfoGet(keys, values, "ComponentTaglist").empty(), std::string(c.localised).empty())
        << c.what;
    // For the plain page the text does hold a NewImgPAFN line and its other keys are read, yet
    // this key must come back empty. With the same body on the first line it must be there.
    EXPECT_EQ(!LCL_InfoGet(keys, values, "NewImgPAFN").empty(), c.new_image) << c.what;
  }
  // The same from a file.
  prefix_.WriteFile(pages_ + "h\\got.htm", "<!DOCTYPE html>\r\n" + body);
  std::vector<std::string> keys, values;
  LCL_ReadInfoBlock(pages_ + "h\\got.htm", keys, values, 100, false);
  EXPECT_EQ(LCL_InfoGet(keys, values, "Is.Localised"), "");
  // The image path in the body lies inside the pages folder, so it is the place of the block, not
  // the path, that makes this answer empty.
  EXPECT_EQ(LCL_StubNewImage(pages_ + "h\\got.htm"), "");
}

// Readers and editors share one walk: the lines inside and the offset just
// after the closing line, where the editor puts the script guard.
TEST(LclFindInfoBlock, GivesTheLinesInsideAndWhereTheBlockEnds) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
    std::size_t after;
  } cases[] = {
      {"<HTML>\r\n<!--ORL\r\nA=1\r\n\r\nB=2\r\nORL-->\r\n<BODY>", {"A=1", "", "B=2"}, 37},
      {"<!--ORL\nA=1\nORL-->", {"A=1"}, 18},
      // Never closed: the lines are read, there is no end.
      {"<!--ORL\r\nA=1\r\nB=2", {"A=1", "B=2"}, std::string::npos},
      {"<HTML>\r\n<BODY>\r\n\r\n<!--ORL\r\nA=1\r\nORL-->\r\n", {}, std::string::npos},
      {"", {}, std::string::npos},
  };
  for (const auto& c : cases) {
    const LclBlockLines block = LCL_FindInfoBlock(c.text);
    std::vector<std::string> lines;
    // Each pair holds the start and end offsets of a line in the text that was passed in, without
    // its line end. The second number is therefore not a length, and the pairs mean nothing apart
    // from that text.
    for (const auto& [first, second] : block.Lines) lines.push_back(c.text.substr(first, second - first));
    EXPECT_EQ(lines, c.lines) << c.text;
    EXPECT_EQ(block.After, c.after) << c.text;
  }
}

// A limited read looks at the file's head only, yet gives what the whole
// text gives: long lines, long tails, blocks never closed, no block. The
// block of a file's bytes read already is the same.
TEST_F(LclBlockTest, LimitedReadOfALargeFileGivesTheWholeTextsBlock) {
  // Three heads of filler guarantee that the text runs past the first read, wherever the filler is
  // placed.
  const std::string big(3 * static_cast<std::size_t>(kLclBlockHeadBytes), 'x');
  std::string many_lines = "<!--ORL\r\n";
  // 150 lines of about 1000 bytes make a block of over 150,000 bytes that also has more lines than
  // the limit of 100, so the same text serves the limited and the unlimited case.
  for (int i = 0; i < 150; ++i) many_lines += "K" + std::to_string(i) + "=" + std::string(1000, 'v') + "\r\n";
  // The cases place the end of the first head in different spots: behind the block, inside a
  // value, inside the first line and between lines. In the last one the 14 bytes of the two
  // opening lines and the filler add up to exactly one head, so the file ends where the first read
  // does.
  struct Case {
    const char* what;
    std::string text;
    std::int32_t limit;
  } cases[] = {
      {"closed block, long tail", "<HTML>\r\n<!--ORL\r\nA=1\r\nB=2\r\nORL-->\r\n" + big, 100},
      {"a value longer than the head", "<!--ORL\r\nA=" + big + "\r\nB=2\r\nORL-->\r\n<p>tail", 100},
      {"first line longer than the head", "<HTML " + big + ">\r\n<!--ORL\r\nA=1\r\nORL-->\r\n" + big, 100},
      {"never closed, past the line limit", many_lines + big, 100},
      {"never closed, short file", "<!--ORL\r\nA=1\r\nB=2", 100},
      {"no block", "<HTML>\r\n<BODY>\r\n\r\ntext\r\n<!--ORL\r\nA=1\r\nORL-->\r\n" + big, 100},
      {"no line limit", many_lines + "ORL-->\r\n" + big, -1},
      {"as long as the first head", "<!--ORL\r\nA=1\r\n" + std::string(kLclBlockHeadBytes - 14, 'y'), 100},
  };
  for (const auto& c : cases) {
    prefix_.WriteFile(pages_ + "big.htm", c.text);
    std::vector<std::string> keys, values, want_keys, want_values, of_bytes_keys, of_bytes_values;
    // True says that the file had bytes to read, not that a block was found: the case without a
    // block must pass here too.
    ASSERT_TRUE(LCL_ReadInfoBlock(pages_ + "big.htm", keys, values, c.limit, false)) << c.what;
    // The expected keys come from parsing the complete text, so the limited read is held to the
    // parser's own answer and not to a list kept by hand.
    LCL_ParseInfoBlock(c.text, want_keys, want_values, c.limit);
    EXPECT_EQ(keys, want_keys) << c.what;
    EXPECT_EQ(values, want_values) << c.what;
    LCL_InfoBlockOfBytes(c.text, of_bytes_keys, of_bytes_values, c.limit);
    EXPECT_EQ(of_bytes_keys, want_keys) << c.what;
    EXPECT_EQ(of_bytes_values, want_values) << c.what;
  }
  std::vector<std::string> keys, values;
  prefix_.WriteFile(pages_ + "big.htm", "<!--ORL\r\nA=" + big + "\r\nORL-->\r\n");
  LCL_ReadInfoBlock(pages_ + "big.htm", keys, values, 100, false);
  // The comparisons above would also hold if both sides lost the long value in the same way, so
  // here it is checked in full.
  EXPECT_EQ(LCL_InfoGet(keys, values, "A"), big);
  EXPECT_FALSE(LCL_ReadInfoBlock(pages_ + "missing.htm", keys, values, 100, false));
  // A failed read also clears what the vectors held: the key A from the read before is gone, and
  // the one element left is the slot that is there even without keys.
  EXPECT_EQ(keys.size(), 1u);
}

// Only a regular file with bytes in it has a block to read: an empty file,
// a folder and a pipe (read without waiting for a writer) have none; a file
// exactly as long as the first read still gives its whole block.
TEST_F(LclBlockTest, OnlyARegularFileWithBytesHasABlockToRead) {
  prefix_.WriteFile(pages_ + "empty.htm", "");
  prefix_.MakeDir(pages_ + "folder.htm");
  // mkfifo takes a host path, hence the conversion. Opening a pipe for reading normally waits
  // until someone opens it for writing, and nobody does here, so a reader that waited would hang
  // the test.
  ASSERT_EQ(::mkfifo(runtime::ToNative(pages_ + "pipe.htm").c_str(), 0600), 0);
  for (const char* name : {"empty.htm", "folder.htm", "pipe.htm"}) {
    std::vector<std::string> keys, values;
    EXPECT_FALSE(LCL_ReadInfoBlock(pages_ + name, keys, values, 100, false)) << name;
    EXPECT_EQ(keys.size(), 1u) << name;
  }
  const std::string head = "<!--ORL\r\nA=1\r\nB=", tail = "\r\nORL-->";
  // The value fills what the other parts leave: 16 bytes stand before it and 8 after it, so it is
  // 24 bytes shorter than a head. The last byte of the closing line is then also the last byte of
  // the first read.
  const std::string b(static_cast<std::size_t>(kLclBlockHeadBytes) - head.size() - tail.size(), 'v');
  const std::string exact = head + b + tail;
  // This guards the sum above. If the texts around the value change without it, the case would no
  // longer test the boundary.
  ASSERT_EQ(exact.size(), static_cast<std::size_t>(kLclBlockHeadBytes));
  prefix_.WriteFile(pages_ + "exact.htm", exact);
  std::vector<std::string> keys, values;
  ASSERT_TRUE(LCL_ReadInfoBlock(pages_ + "exact.htm", keys, values, 100, false));
  EXPECT_EQ(LCL_InfoGet(keys, values, "A"), "1");
  EXPECT_EQ(LCL_InfoGet(keys, values, "B"), b);
}

TEST_F(LclBlockTest, ContainerBlockReadsBackItsImageCount) {
  std::vector<std::string> keys, values;
  // The HTML line is put in front because a container's block belongs after it, as in a page. The
  // address is passed first and the file second, but the entry reads the other way round: file,
  // bar, address.
  LCL_ParseInfoBlock("<HTML>\r\n" + LCL_ContainerBlock("http://h/i", "C:\\p\\i.gif"), keys, values, -1);
  EXPECT_EQ(LCL_InfoGet(keys, values, "IMG.SRCMaxReqNo"), "1");
  EXPECT_EQ(LCL_InfoGet(keys, values, "IMG.SRC1"), "C:\\p\\i.gif|http://h/i");
  EXPECT_EQ(LCL_InfoGet(keys, values, "Is.Container"), "True");
}

TEST_F(LclBlockTest, StubAndEntryPathsAreNotTrusted) {
  prefix_.WriteFile(pages_ + "h\\a", LCL_ImageStub(pages_ + "h\\a.GIF"));
  // a.GIF itself is not made in this test. The path is accepted for where it lies, not because a
  // file is there.
  EXPECT_EQ(LCL_StubNewImage(pages_ + "h\\a"), pages_ + "h\\a.GIF");
  prefix_.WriteFile(pages_ + "h\\b", LCL_ImageStub("C:\\Windows\\win.ini"));
  EXPECT_EQ(LCL_StubNewImage(pages_ + "h\\b"), "");
  // The text begins with the pages folder, but the two steps up lead out of "h" and then out of
  // the pages folder itself. A plain comparison of the beginning would accept it, so the steps
  // must be resolved first.
  prefix_.WriteFile(pages_ + "h\\c", LCL_ImageStub(pages_ + "h\\..\\..\\x"));
  EXPECT_EQ(LCL_StubNewImage(pages_ + "h\\c"), "");
  EXPECT_EQ(LCL_EntryLocalFile("C:\\Windows\\win.ini|http://h/a.gif", "gPAFN_DirPages"),
            pages_ + "h\\a.gif");
}

TEST_F(LclBlockTest, WantedComponentsFollowTheFetchFlags) {
  ShowFlags none;
  ShowFlags all;
  all.FetchImages = all.FetchOther = all.FetchScripts = kTrue;
  // with_none is the answer when none of the three fetch flags is set. Kinds marked true there are
  // wanted regardless of the flags, so turning fetching off does not drop frames or linked sheets.
  struct Case {
    const char* kind;
    bool with_none;
  } cases[] = {{"HTML", true},        {"FRAME.SRC", true},     {"LINK.HREF", true},
               {"INPUT.SRC", false},  {"IMG.USEMAP", false},   {"SCRIPT.SRC", false},
               {"IMG.SRC", false},    {"BODY.BACKGROUND", false}, {"META.REFRESH", true},
               {"STYLE.@import", true}, {"OBJECT.SRC", true}};
  for (const auto& c : cases) {
    EXPECT_EQ(LCL_IsWantedComponent(c.kind, none), c.with_none) << c.kind;
    EXPECT_TRUE(LCL_IsWantedComponent(c.kind, all)) << c.kind;
  }
}

TEST_F(LclBlockTest, PageInformationFileKeepsTypesContainersAndErrors) {
  const std::string a = pages_ + "h\\a.htm";
  const std::string b = pages_ + "h\\b.gif";
  // The ini file is kept in the same folder as the pages it describes, so the folder is made
  // before anything is put.
  prefix_.MakeDir(pages_ + "h");
  LCL_PutContentType(a, "text/html");
  LCL_PutContentType(b, "image/GIF");
  LCL_PutContainerPage(b, pages_ + "h\\~_container\\b.gif.html");
  // The ini path depends on the folder alone. Both a.htm and b.gif keep their entries in this one
  // file, told apart by file name.
  EXPECT_EQ(LCL_PageInfoIniPath(a), pages_ + "h\\~!err.ini");
  EXPECT_EQ(LCL_GetContentType(a), "text/html");
  EXPECT_EQ(LCL_GetContentType(b), "image/GIF");
  EXPECT_EQ(LCL_GetContainerPage(b), pages_ + "h\\~_container\\b.gif.html");
  EXPECT_EQ(LCL_GetContainerPage(a), "");
  // A page without a stored error reads as a record with LastErr 0, so callers need no separate
  // check for a missing one.
  EXPECT_EQ(LCL_GetFetchErr(a).LastErr, 0);
  LclFetchErrRecord r;
  r.LastErr = 7;
  // An ini value occupies one line, but this header holds line breaks, quotes and an equals sign.
  // It has to be encoded when put and decoded when read, and must come back byte for byte.
  r.HttpHdr = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nX: a=\"b\"\r\n\r\n";
  r.HTTPReply = 200;
  r.Bytes = "10|12";
  LCL_PutFetchErr(a, r);
  const auto back = LCL_GetFetchErr(a);
  EXPECT_EQ(back.LastErr, 7);
  EXPECT_EQ(back.HttpHdr, r.HttpHdr);
  EXPECT_EQ(back.HTTPReply, 200);
  EXPECT_EQ(back.Bytes, "10|12");
}

TEST_F(LclBlockTest, ContentTypesOfABatchAreReadAtOnceAndWrittenWhenItCloses) {
  const std::string a = pages_ + "t\\a.htm";
  const std::string b = pages_ + "t\\b.gif";
  const std::string ini = pages_ + "t\\~!err.ini";
  prefix_.MakeDir(pages_ + "t");
  {
    // Batches nest, and closing the inner one writes nothing while the outer is open. Code that
    // opens its own batch can therefore be called inside a larger one.
    LclContentTypeBatch outer;
    {
      LclContentTypeBatch inner;
      LCL_PutContentType(a, "text/html");
      LCL_PutContentType(b, "image/gif");
      // A second put for the same file replaces the one still waiting, so image/png is what the
      // reads below must give.
      LCL_PutContentType(b, "image/png");
    }
    // Kept until the outer batch closes, and read from there meanwhile.
    EXPECT_FALSE(prefix_.Exists(ini));
    EXPECT_EQ(LCL_GetContentType(b), "image/png");
  }
  EXPECT_EQ(LCL_GetContentType(a), "text/html");
  EXPECT_EQ(LCL_GetContentType(b), "image/png");
  // No type where none is stored writes nothing; a stored type is cleared.
  LCL_PutContentType(pages_ + "t\\c.htm", "");
  // The name itself must be missing, not just its value: an empty type for an unknown file may not
  // leave an empty entry behind.
  EXPECT_EQ(prefix_.ReadFile(ini).find("c.htm"), std::string::npos);
  LCL_PutContentType(b, "");
  EXPECT_EQ(LCL_GetContentType(b), "");
}

// A batch that spans folders, with both bookkeeping files in some of them
// (their writes share one hold of the folder's lock): each file receives
// exactly its own entries, in the order they were put.
TEST_F(LclBlockTest, BatchOverSeveralFoldersWritesEachFileItsOwnEntries) {
  prefix_.MakeDir(pages_ + "t");
  prefix_.MakeDir(pages_ + "u");
  const std::string t = pages_ + "t\\", u = pages_ + "u\\";
  {
    // The puts go back and forth between the folders and between the two files of each, so entries
    // sorted into the wrong file or order would show.
    const LclContentTypeBatch batch;
    LCL_PutContentType(t + "a.htm", "text/html");
    LCL_PutPageInfo(LCL_FinishedIniPath(t + "a.htm"), "LocalisedFrom", "a.htm", IniValue("1|http://h/a"));
    LCL_PutContentType(u + "b.gif", "image/gif");
    LCL_PutPageInfo(LCL_FinishedIniPath(t + "c.htm"), "LocalisedFrom", "c.htm", IniValue("3|http://h/c"));
    LCL_PutPageInfo(LCL_FinishedIniPath(u + "b.gif"), "LocalisedFrom", "b.gif", IniValue("2|http://h/b"));
  }
  // The file "x" does not exist; its name only supplies the folder. The full contents are
  // compared, so an entry meant for another file would fail the test as surely as a lost one.
  EXPECT_EQ(prefix_.ReadFile(LCL_PageInfoIniPath(t + "x")), "[ContentType]\r\na.htm=text/html\r\n");
  EXPECT_EQ(prefix_.ReadFile(LCL_FinishedIniPath(t + "x")),
            "[LocalisedFrom]\r\na.htm=1|http://h/a\r\nc.htm=3|http://h/c\r\n");
  EXPECT_EQ(prefix_.ReadFile(LCL_PageInfoIniPath(u + "x")), "[ContentType]\r\nb.gif=image/gif\r\n");
  EXPECT_EQ(prefix_.ReadFile(LCL_FinishedIniPath(u + "x")), "[LocalisedFrom]\r\nb.gif=2|http://h/b\r\n");
}

// A large folder's two bookkeeping files each grow at their end as pages
// are finished (a content type and the request a page came from, in one
// batch): every entry is appended to the file in place, never by a
// replaced file, and the bytes are the file's before and the entry's line.
TEST_F(LclBlockTest, EntriesOfALargeFolderAreAppendedToBothFilesInPlace) {
  const std::string folder = pages_ + "big\\";
  const std::string info = LCL_PageInfoIniPath(folder + "x"), finished = LCL_FinishedIniPath(folder + "x");
  EXPECT_EQ(finished, folder + "~!lmdone.ini");
  // These strings serve twice: they are the starting contents of the two files, and they grow with
  // each put to give the contents expected next.
  std::string types = "[ContentType]\r\n", requests = "[LocalisedFrom]\r\n";
  for (int i = 0; i < 2000; ++i) {
    types += "p" + std::to_string(i) + ".htm=text/html\r\n";
    requests += "p" + std::to_string(i) + ".htm=" + std::to_string(i) + "|http://h/p" + std::to_string(i) + "\r\n";
  }
  prefix_.WriteFile(info, types);
  prefix_.WriteFile(finished, requests);
  // A file replaced by a freshly written copy gets another inode number, while one written in
  // place keeps its own, so the number tells the two apart even when the bytes are equal. EXPECT
  // is used because ASSERT returns without a value and cannot stand in a lambda that returns one.
  auto inode = [&](const std::string& file) {
    struct stat st {};
    EXPECT_EQ(::stat(prefix_.NativeExact(file).c_str(), &st), 0);
    return st.st_ino;
  };
  const auto info_inode = inode(info), finished_inode = inode(finished);
  // The names p2000 to p2002 are new to both files, so there is no entry to change and the line
  // can go at the end.
  for (int i = 2000; i < 2003; ++i) {
    SCOPED_TRACE(i);
    const std::string name = "p" + std::to_string(i) + ".htm";
    {
      const LclContentTypeBatch batch;
      LCL_PutContentType(folder + name, "text/html");
      LCL_PutPageInfo(finished, "LocalisedFrom", name, IniValue(std::to_string(i) + "|http://h/" + name));
    }
    // The expected text grows by just the new line, so a reordered or reformatted older entry
    // would be noticed as well.
    types += name + "=text/html\r\n";
    requests += name + "=" + std::to_string(i) + "|http://h/" + name + "\r\n";
    EXPECT_EQ(prefix_.ReadFile(info), types);
    EXPECT_EQ(prefix_.ReadFile(finished), requests);
    // The number is compared with the one taken before the first put, so a replacement in any of
    // the three rounds is caught.
    EXPECT_EQ(inode(info), info_inode);
    EXPECT_EQ(inode(finished), finished_inode);
  }
}

}  // namespace
}  // namespace velto::testing
