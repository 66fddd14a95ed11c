/*
 * Switches the toolbar and context menu parts on and off inside the temporary prefix that
 * AppFixture lays out. Both parts share one host manifest, so the tests follow it from the first
 * add to the last removal, and check that a failed add leaves neither manifest nor part. The
 * browser hook is called repeatedly, to see that it picks up parts and keys set since the last
 * call.
 */
#include "app/addin_setup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "keys/keys_map.h"
#include "runtime/paths.h"
#include "tests/app/app_fixture.h"
#include "web/browser_host.h"
#include "web/json.h"

namespace velto::testing {
namespace {

using AddInSetupTest = AppFixture;

TEST_F(AddInSetupTest, ManifestExistsExactlyWhileAPartIsAdded) {
  // The host program the manifest names, as the installation links it.
  prefix_.WriteFile("C:\\Program Files\\Velto\\velto-ietoolbar", "#!/bin/sh\n");
  const std::string manifest = runtime::ToNative(ADDIN_ManifestFile());
  std::string reason;
  ASSERT_TRUE(ADDIN_SetToolbar(true, reason)) << reason;
  ASSERT_TRUE(std::filesystem::exists(manifest));
  // A search from position 0 backwards can match only at the front, so 0 means the path begins
  // with the prefix root.
  EXPECT_EQ(manifest.rfind(prefix_.root(), 0), 0u) << "written inside the prefix: " << manifest;
  web::JsonValue m;
  std::string text;
  {
    std::ifstream in(manifest);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_TRUE(web::JsonParse(text, m, reason)) << text;
  EXPECT_EQ(m.Get("name").AsString(), kAddInHostName);
  EXPECT_EQ(m.Get("type").AsString(), "stdio");
  EXPECT_EQ(m.Get("path").AsString(), prefix_.drive_c() + "/Program Files/Velto/velto-ietoolbar");
  EXPECT_EQ(m.Get("allowed_origins").At(0).AsString(), std::string("chrome-extension://") + kAddInExtensionId + "/");

  // The context menu is added before the toolbar goes, so the first removal leaves the manifest
  // one user and the second leaves it none.
  ASSERT_TRUE(ADDIN_SetContext(true, reason)) << reason;
  ASSERT_TRUE(ADDIN_SetToolbar(false, reason)) << reason;
  EXPECT_FALSE(ADDIN_ToolbarPresent());
  EXPECT_TRUE(ADDIN_ContextPresent());
  EXPECT_TRUE(std::filesystem::exists(manifest)) << "the context menu still needs the host";
  ASSERT_TRUE(ADDIN_SetContext(false, reason)) << reason;
  EXPECT_FALSE(std::filesystem::exists(manifest));
}

// The fixture installs with --no-programs and this test writes no host file, so the add fails and
// its reason names the missing program.
TEST_F(AddInSetupTest, WithoutTheHostProgramAddingIsNotDone) {
  std::string reason;
  EXPECT_FALSE(ADDIN_SetToolbar(true, reason));
  EXPECT_NE(reason.find("velto-ietoolbar"), std::string::npos) << reason;
  EXPECT_FALSE(std::filesystem::exists(runtime::ToNative(ADDIN_ManifestFile())));
  EXPECT_FALSE(ADDIN_ToolbarPresent()) << "a failed add is not recorded";
  const std::string report = IESETUP_ReportText("Add IE Toolbar Now", false, "IE Toolbar", false, reason);
  EXPECT_EQ(report.rfind("Add IE Toolbar Now NOT completed successfully.\r\r" + reason + "\r\rNB Some changes", 0), 0u)
      << report;
}

TEST_F(AddInSetupTest, TheBrowserLoadsTheExtensionWithThePartsAddedAndTheKeysItGuards) {
  prefix_.WriteFile("C:\\Program Files\\Velto\\velto-ietoolbar", "#!/bin/sh\n");
  prefix_.MakeDir("C:\\Program Files\\Velto\\extension");
  // BrowserHost is shared by the whole process. Its launch settings go back before the ASSERT, so
  // a failed check cannot leave the hook installed for later tests.
  const web::BrowserLaunch saved = web::BrowserHost::Get().Launch();
  ADDIN_InstallBrowserHook();
  const auto hook = web::BrowserHost::Get().Launch().extension;
  web::BrowserHost::Get().SetLaunch(saved);
  ASSERT_TRUE(hook);
  // Nothing added: loaded all the same for its key guard, with neither part.
  web::BrowserExtension ext = hook();
  EXPECT_TRUE(ext.load);
  EXPECT_EQ(ext.id, kAddInExtensionId);
  EXPECT_FALSE(ext.storage.Get("toolbar").AsBool(true));
  EXPECT_FALSE(ext.storage.Get("context").AsBool(true));
  std::string reason;
  ASSERT_TRUE(ADDIN_SetContext(true, reason)) << reason;
  ext = hook();
  EXPECT_TRUE(ext.load);
  EXPECT_EQ(ext.folder, prefix_.drive_c() + "/Program Files/Velto/extension");
  EXPECT_FALSE(ext.storage.Get("toolbar").AsBool(true));
  EXPECT_TRUE(ext.storage.Get("context").AsBool(false));
  // The keys Velto owns in the browser go along, for the extension's guard.
  KEYS_State().KeyMap.ReDim(33, 123, kKeysScreenBrowser);
  KEYS_State().KeyMap.Set(118, kKeysScreenBrowser, 0, "EZ|True");
  KEYS_State().KeyMap.Set(89, kKeysScreenBrowser, 3, "EIL|True");
  KEYS_State().KeyMap.Set(119, kKeysScreenSet, 0, "-ShwNxt|True");
  ext = hook();
  // Key 119 was set for another screen and must not appear. The other two come by rising key code,
  // not in the order set: 89 with last index 3 gives "89:3", then 118 with 0 gives "118:0".
  const web::JsonValue& keys = ext.storage.Get("keys");
  ASSERT_EQ(keys.Size(), 2u);
  EXPECT_EQ(keys.At(0).AsString(), "89:3");
  EXPECT_EQ(keys.At(1).AsString(), "118:0");
  KEYS_State().reset();
}

TEST(AddInReport, Texts) {
  // Without the fixture, the text constants have to be set up here.
  TXT_InitConsts();
  EXPECT_EQ(IESETUP_ReportText("Add IE Toolbar Now", true, "IE Toolbar", false),
            "Add IE Toolbar Now Done.\r\rChanges will apply to NEW Internet Explorer Windows.\r\r"
            "Close any existing IE windows to see changed IE Toolbar");
  // A true fourth argument brings in the sentence about items that may have been added; the failed
  // add above passes false.
  const std::string partial = IESETUP_ReportText("Add IE Context Menu Items Now", false, "IE context menu items", true);
  EXPECT_EQ(partial.rfind("Add IE Context Menu Items Now NOT completed successfully.\r\rSome IE context menu items may "
                          "have been added",
                          0),
            0u)
      << partial;
  EXPECT_NE(partial.find("Close any existing IE windows to see changed IE context menu items"), std::string::npos);
}

}  // namespace
}  // namespace velto::testing
