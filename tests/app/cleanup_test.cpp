#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "channel/fetcherr.h"
#include "channel/lcl_names.h"
#include "common/core/showflags.h"
#include "pages/pg_check.h"
#include "pages/sets_settings.h"
#include "pages/uau_table.h"
#include "runtime/text.h"
#include "tests/app/app_fixture.h"

namespace velto::testing {
namespace {

class CleanupTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    INI_PutV("Main", "DelVCache", true, MainIni(), kIniWriteDefault);
    INI_PutV("Main", "DelVCache Days", 30, MainIni(), kIniWriteDefault);
    CLN_SetFolders();
    UAU_Init();
  }
  // Writes a file and sets its last access and last change `*_days_ago`.
  void File(const std::string& rel, double access_days_ago, double change_days_ago) {
    const std::string path = Pages() + rel;
    prefix_.WriteFile(path, "data");
    Age(prefix_.NativeExact(path), access_days_ago, change_days_ago);
  }
  static void Age(const std::string& native, double access_days_ago, double change_days_ago) {
    const std::time_t now = std::time(nullptr);
    timespec t[2];
    t[0].tv_sec = now - static_cast<std::time_t>(access_days_ago * 86400);
    t[0].tv_nsec = 0;
    t[1].tv_sec = now - static_cast<std::time_t>(change_days_ago * 86400);
    t[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, native.c_str(), t, AT_SYMLINK_NOFOLLOW);
  }
  static std::string Pages() { return "C:\\Velto Data\\pages\\"; }
  bool Has(const std::string& rel) const { return prefix_.Exists(Pages() + rel); }
};

TEST_F(CleanupTest, DeletesExactlyTheOldFilesNobodyNeeds) {
  const std::string req_rel = CLN_State().request_folder.substr(Pages().size());
  File("old.htm", 40, 40);
  File("sub\\old2.htm", 40, 40);
  File("recent.htm", 1, 1);
  File("fetching.htm.###", 40, 40);
  File("pending.htm", 40, 40);
  File(req_rel + "req.htm", 40, 40);
  prefix_.MakeDir(Pages() + "empty");
  // A file still being written: opened for writing, changed a moment ago.
  File("writing.htm", 40, 0);
  const int fd = ::open(prefix_.NativeExact(Pages() + "writing.htm").c_str(), O_WRONLY | O_APPEND);
  // A link to a file outside the folder.
  prefix_.WriteFile("C:\\outside\\target.htm", "keep");
  Age(prefix_.NativeExact("C:\\outside\\target.htm"), 40, 40);
  std::filesystem::create_symlink(prefix_.NativeExact("C:\\outside\\target.htm"),
                                  prefix_.NativeExact(Pages() + "link.htm"));
  Age(prefix_.NativeExact(Pages() + "link.htm"), 40, 40);
  // A page waiting in the request queue.
  DC_State().client_id = "Hoard1";
  std::string id;
  DC_QueueURLReq(1, Pages() + "pending.htm.###", "http://example.invalid/", DCReqOpts{}, false, false, "", "",
                 false, kDCReqChannel, id);

  EXPECT_TRUE(CLN_DelOldCache());
  if (fd >= 0) ::close(fd);

  EXPECT_FALSE(Has("old.htm"));
  EXPECT_FALSE(Has("sub\\old2.htm"));
  EXPECT_FALSE(Has("sub"));
  EXPECT_FALSE(Has("empty"));
  EXPECT_TRUE(Has("recent.htm"));
  EXPECT_TRUE(Has("fetching.htm.###"));
  EXPECT_TRUE(Has("pending.htm"));
  EXPECT_TRUE(Has(req_rel + "req.htm"));
  EXPECT_TRUE(Has("writing.htm"));
  EXPECT_TRUE(Has("link.htm"));
  EXPECT_TRUE(prefix_.Exists("C:\\outside\\target.htm"));
  EXPECT_FALSE(CLN_State().CleanupRunning);

  // Days 0: everything read today or earlier goes, but never a file in use,
  // the root or the current request folder.
  INI_PutV("Main", "DelVCache Days", 0, MainIni(), kIniWriteDefault);
  File("recent.htm", 0, 1.0 / 24);
  File(req_rel + "req.htm", 40, 40);
  std::filesystem::remove(prefix_.NativeExact(Pages() + req_rel + "req.htm"));
  EXPECT_TRUE(CLN_DelOldCache());
  EXPECT_FALSE(Has("recent.htm"));
  EXPECT_TRUE(Has("writing.htm"));
  EXPECT_TRUE(prefix_.Exists(CLN_State().request_folder));
  EXPECT_TRUE(prefix_.Exists(Pages()));
}

// What the loaded sets still need survives however old it is: the files the
// page check put in the page table (a listed page, its image and its style
// sheet) and the request files a loaded set lists. Old files nobody needs go.
TEST_F(CleanupTest, KeepsTheFilesOfListedPagesAndLoadedSets) {
  INI_PutV("Main", "DelHoard", true, MainIni(), kIniWriteDefault);
  INI_PutV("Main", "DelHoard Days", 30, MainIni(), kIniWriteDefault);
  const std::string req_rel = CLN_State().request_folder.substr(Pages().size());
  // A page with an image and a style sheet, all in the cache, checked as a
  // set does when it lists the page: the page is localised on the spot and
  // its components go into the table.
  const auto local = [](const std::string& url) {
    std::string scheme, norm, fragment;
    VbBool is_file = kFalse;
    return LCL_LocalFileForURL(url, scheme, is_file, norm, fragment, std::string(kLclPagesToken), kFalse, kFalse);
  };
  const std::string page = local("http://h.test/a.htm");
  const std::string image = local("http://h.test/p.png");
  const std::string style = local("http://h.test/s.css");
  prefix_.WriteFile(page, "<html><head><link rel=\"stylesheet\" href=\"s.css\"></head>"
                          "<body><img src=\"p.png\"></body></html>");
  prefix_.WriteFile(image, std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, 'x'));
  prefix_.WriteFile(style, "p { color: red }");
  UAU_InstallCheck();
  std::string seen, comp;
  PageCheckRequest check{"http://h.test/a.htm", "HTML", {}, 0, -1, std::string(kLclPagesToken), "", false};
  check.opts.EM = check.opts.FetchImages = check.opts.FetchOther = kTrue;
  PageCheckResult checked;
  checked.page = -1;
  PG_Check(seen, check, comp, checked);
  ASSERT_EQ(checked.present, kTrue);
  const std::int32_t listed = checked.page;
  UAU_AddListed(listed);
  for (const std::string& f : {page, image, style}) Age(prefix_.NativeExact(f), 40, 40);
  File("h.test\\unlisted.htm", 40, 40);
  // Set 1 is loaded, set 2 is not; a third request file belongs to no set.
  const std::string req = CLN_State().request_folder;
  File(req_rel + "R1.INI", 40, 40);
  File(req_rel + "R2.INI", 40, 40);
  File(req_rel + "R3.INI", 40, 40);
  const std::string sets = SET_SetsIni();
  INI_PutV("Main", "SetsLdd", "1", sets, kIniWriteDefault);
  INI_PutV("1", "SrcPAFNs4Hoardix", "C:\\elsewhere\\R0.INI|" + runtime::LCase(req) + "r1.ini", sets, kIniWriteDefault);
  INI_PutV("2", "SrcPAFNs4Hoardix", req + "R2.INI", sets, kIniWriteDefault);

  EXPECT_TRUE(CLN_DelOldCache());

  for (const std::string& f : {page, image, style}) EXPECT_TRUE(prefix_.Exists(f)) << f;
  EXPECT_FALSE(Has("h.test\\unlisted.htm"));
  EXPECT_TRUE(Has(req_rel + "R1.INI"));
  EXPECT_FALSE(Has(req_rel + "R2.INI"));
  EXPECT_FALSE(Has(req_rel + "R3.INI"));
}

TEST_F(CleanupTest, DeadClientsAreMarkedAndTheListEmptied) {
  const std::string req = DC_State().req_queue;
  INI_PutV("Main", "CDSwwwgetClients", "{HoardA}|{HoardB}", MainIni(), kIniWriteDefault);
  INI_PutV("Main", "HoardA", "q", req, kIniWriteDefault);
  INI_PutV("Dead", "HoardOld", true, req, kIniWriteDefault);
  // With a request still unread, [Dead] keeps its old entries.
  std::string id;
  DC_QueueURLReq(1, "C:\\x.###", "http://example.invalid/", DCReqOpts{}, false, false, "", "", false,
                 kDCReqChannel, id);
  START_DropDeadClients();
  EXPECT_EQ(INI_GetV("Dead", "HoardA", req, INI_MissingMode::kEmpty), "True");
  EXPECT_EQ(INI_GetV("Dead", "HoardB", req, INI_MissingMode::kEmpty), "True");
  EXPECT_EQ(INI_GetV("Dead", "HoardOld", req, INI_MissingMode::kEmpty), "True");
  EXPECT_EQ(INI_GetV("Main", "HoardA", req, INI_MissingMode::kEmpty), "");
  EXPECT_EQ(INI_GetV("Main", "CDSwwwgetClients", MainIni(), INI_MissingMode::kEmpty), "");
}

}  // namespace
}  // namespace velto::testing
