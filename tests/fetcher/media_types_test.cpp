/*
 * Checks which media types may be downloaded under given settings. Rules builds a rule set from an
 * in-memory map that stands in for the settings file, and Expect compares its verdict for a list
 * of content types. The last test goes through a real file instead and so changes the rule set
 * shared by the whole program, which it has to put back.
 */
#include "fetcher/media_types.h"

#include "runtime/paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace velto {
namespace {

using Settings = std::map<std::pair<std::string, std::string>, std::string>;

MediaTypeRules Rules(const Settings& settings) {
  // A missing key is reported as nullopt and not as an empty text, so the builder can tell an
  // absent setting from an empty one.
  return BuildMediaTypeRules([&](const std::string& section, const std::string& key) -> std::optional<std::string> {
    auto it = settings.find({section, key});
    if (it == settings.end()) return std::nullopt;
    return it->second;
  });
}

struct Verdict {
  const char* content_type;
  bool allowed;
};

void Expect(const MediaTypeRules& rules, std::initializer_list<Verdict> verdicts) {
  for (const Verdict& v : verdicts) {
    // The content type is added to the message because a failure would otherwise point only at
    // this shared loop.
    EXPECT_EQ(DCS_MediaTypeAllowed(rules, v.content_type), v.allowed) << v.content_type;
  }
}

TEST(MediaTypes, MissingSettingsAllowEverything) {
  Expect(Rules({}), {{"text/html", true}, {"application/zip", true}, {"", true}});
}

TEST(MediaTypes, SubtypeExceptionInvertsItsType) {
  const Settings base = {{{"Media Types Dflt", "download"}, "True"},
                         {{"Media Types Dflt", "CDSTypes"}, "application"},
                         {{"application", "CDSSubTypeExcpns"}, "pdf"}};
  Settings refuse_type = base;
  refuse_type[{"application", "download"}] = "False";
  refuse_type[{"application/pdf", "download"}] = "1";
  // Parameters are cut off at the semicolon, but a blank before it stays. "application/pdf ;
  // name=x" therefore misses the pdf exception and gets the False of application.
  Expect(Rules(refuse_type), {{"text/html", true},
                              {"image/gif", true},
                              {"application/zip", false},
                              {"application/pdf", true},
                              {"application/pdf; name=x", true},
                              {"application/pdf ; name=x", false},
                              {"APPLICATION/PDF", true}});

  // The type's own flag equals the default, yet it is listed for its exception.
  Settings allow_type = base;
  allow_type[{"application", "download"}] = "yes";
  allow_type[{"application/pdf", "download"}] = "0";
  const MediaTypeRules rules = Rules(allow_type);
  EXPECT_EQ(rules.types, std::vector<std::string>{"application"});
  Expect(rules, {{"application/zip", true}, {"application/pdf", false}});
}

TEST(MediaTypes, ListedTypesWithoutExceptions) {
  const MediaTypeRules rules = Rules({{{"Media Types Dflt", "download"}, "False"},
                                      {{"Media Types Dflt", "CDSTypes"}, "image|image"},
                                      {{"image", "download"}, "True"},
                                      {{"image", "CDSSubTypeExcpns"}, "png"}});
  // image/png's own section is missing: it takes the default (False), which
  // differs from image's flag, so png is an exception.
  EXPECT_EQ(rules.types.size(), 1u);
  // A type listed twice is kept once. Types that are not listed, and the empty one, fall back to
  // the default False.
  Expect(rules, {{"image/gif", true}, {"image/png", false}, {"text/html", false}, {"", false}});
}

TEST(MediaTypes, LoadedFromTheRequestQueueFile) {
  char templ[] = "/tmp/velto_media_XXXXXX";
  ASSERT_NE(::mkdtemp(templ), nullptr);
  const std::string native = std::string(templ) + "/DC_ReqURL.ini";
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before it is loaded.
  std::ofstream(native, std::ios::binary) << "[Media Types Dflt]\r\ndownload=False\r\nCDSTypes=text\r\n"
                                             "[text]\r\ndownload=True\r\n";
  DCS_LoadMediaTypes(runtime::ToWindows(native));
  Expect(DCS_MediaTypeRules(), {{"text/html", true}, {"image/gif", false}});
  // Puts back default rules, or later tests in the same process would see the ones loaded here.
  DCS_MediaTypeRules() = MediaTypeRules();
  std::filesystem::remove_all(templ);
}

}  // namespace
}  // namespace velto
