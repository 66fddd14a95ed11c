/*
 * Attaches recording objects to a window's messages and checks who is called, in what order, whose
 * result comes back and what the window's properties hold meanwhile. The objects and the window's
 * own procedure write to one journal, so a single comparison shows the whole path of a message.
 * Attaching puts a dispatcher in front of the window's procedure and keeps the old one; detaching
 * the last object puts it back. The properties hold the objects' plain addresses, so a test
 * detaches its recorders before they go out of scope, unless the window has been destroyed.
 */
#include "toolbar/subclass.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/window.h"
#include "runtime/vb_error.h"

namespace velto {
namespace {

using platform::GetProp;
using platform::Hwnd;

// Records every call into one shared journal; answers with its own result and
// sets Handled as told.
struct Recorder : ISubclass {
  Recorder(std::string n, std::vector<std::string>* j, platform::LResult r, bool h)
      : name(std::move(n)), journal(j), result(r), handle(h) {}
  platform::LResult WindowProc(Hwnd, std::uint32_t msg, platform::WParam, platform::LParam,
                               bool& handled) override {
    // The second object must not see the true that the first one left, or it would seem to have
    // handled the message by doing nothing.
    EXPECT_FALSE(handled) << "Handled must start False for every object";
    journal->push_back(name + ":" + std::to_string(msg));
    handled = handle;
    return result;
  }
  std::string name;
  std::vector<std::string>* journal;
  platform::LResult result;
  bool handle;
};

class SubclassTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window's own procedure answers 77, a value that no recorder here returns, so the result
    // alone tells whether the message got through to it.
    hwnd_ = platform::CreateWindow("Test", "", [this](Hwnd, std::uint32_t msg, platform::WParam, platform::LParam) {
      journal_.push_back("prev:" + std::to_string(msg));
      return platform::LResult{77};
    });
  }
  void TearDown() override { platform::DestroyAllWindowsForTest(); }
  // Property names start with the handle in decimal. For handle 12, P("#78C") is "12#78C", the
  // number of objects on message 78, and P("#78#1") is "12#78#1", the first of them. The window's
  // own count has its letter in front: "C12".
  std::string P(const std::string& suffix) { return std::to_string(hwnd_) + suffix; }
  std::intptr_t Ptr(ISubclass* h) { return reinterpret_cast<std::intptr_t>(h); }

  Hwnd hwnd_ = 0;
  std::vector<std::string> journal_;
};

TEST_F(SubclassTest, OneObjectCarriesTheFourProperties) {
  Recorder a("a", &journal_, 5, true);
  SubclassAttach(&a, hwnd_, 78);
  EXPECT_NE(GetProp(hwnd_, P("")), 0);
  EXPECT_EQ(GetProp(hwnd_, "C" + P("")), 1);
  EXPECT_EQ(GetProp(hwnd_, P("#78C")), 1);
  EXPECT_EQ(GetProp(hwnd_, P("#78#1")), Ptr(&a));
  SubclassDetach(&a, hwnd_, 78);
  // GetProp gives 0 for a name that is not set, so this shows that all four properties are gone
  // and not merely out of date.
  for (const std::string& name : {P(""), "C" + P(""), P("#78C"), P("#78#1")}) {
    EXPECT_EQ(GetProp(hwnd_, name), 0) << name;
  }
  // The previous procedure is back.
  EXPECT_EQ(platform::SendMessage(hwnd_, 78), 77);
  EXPECT_EQ(journal_, std::vector<std::string>({"prev:78"}));
}

// A window destroyed while still subclassed takes its kept previous
// procedure with it (the procedure still sees WM_DESTROY first).
TEST_F(SubclassTest, DestroyingASubclassedWindowFreesTheKeptProcedure) {
  // The window procedure captures a copy of this pointer, so the use count tells whether the
  // procedure is still alive: 2 while it is kept, 1 once it is freed.
  auto token = std::make_shared<int>(0);
  const Hwnd w = platform::CreateWindow("Test", "", [this, token](Hwnd, std::uint32_t msg, platform::WParam,
                                                                  platform::LParam) {
    journal_.push_back("prev:" + std::to_string(msg));
    return platform::LResult{0};
  });
  Recorder a("a", &journal_, 5, true);
  SubclassAttach(&a, w, 78);
  EXPECT_EQ(token.use_count(), 2);
  ASSERT_TRUE(platform::DestroyWindow(w));
  // The recorder is attached to message 78 alone, so WM_DESTROY passes it by and the kept
  // procedure is the one entry in the journal.
  EXPECT_EQ(journal_, std::vector<std::string>({"prev:" + std::to_string(platform::WM_DESTROY)}));
  EXPECT_EQ(token.use_count(), 1);
  // Detaching from the destroyed window changes nothing and frees nothing twice.
  SubclassDetach(&a, w, 78);
  EXPECT_EQ(token.use_count(), 1);
}

TEST_F(SubclassTest, TwoMessagesShareOneDispatcherAndCount) {
  Recorder a("a", &journal_, 5, true);
  SubclassAttach(&a, hwnd_, 273);
  const std::intptr_t prev = GetProp(hwnd_, P(""));
  SubclassAttach(&a, hwnd_, 78);
  // Were the dispatcher installed a second time, the kept procedure would be the dispatcher itself
  // and a message passed on would come back to it.
  EXPECT_EQ(GetProp(hwnd_, P("")), prev) << "the dispatcher is installed once";
  EXPECT_EQ(GetProp(hwnd_, "C" + P("")), 2);
  SubclassDetach(&a, hwnd_, 273);
  EXPECT_EQ(GetProp(hwnd_, "C" + P("")), 1);
  // The dispatcher is still in place for message 78 here; 273 has no object left and so falls
  // through to the window's procedure.
  EXPECT_EQ(platform::SendMessage(hwnd_, 273), 77) << "273 goes straight on";
  SubclassDetach(&a, hwnd_, 78);
  EXPECT_EQ(GetProp(hwnd_, P("")), 0);
  EXPECT_EQ(GetProp(hwnd_, "C" + P("")), 0);
  EXPECT_EQ(platform::SendMessage(hwnd_, 78), 77);
}

TEST_F(SubclassTest, OnlyTheLastObjectsHandledDecides) {
  struct Case {
    bool first_handles, second_handles;
    platform::LResult result;
    std::vector<std::string> journal;
  };
  // Both objects are called in the order they were attached, whatever the first one answers. In
  // the third case a sets Handled and returns 1, but b leaves it False, so the previous procedure
  // runs as well and its 77 is the result.
  const Case cases[] = {
      {false, true, 2, {"a:78", "b:78"}},
      {true, true, 2, {"a:78", "b:78"}},
      {true, false, 77, {"a:78", "b:78", "prev:78"}},
      {false, false, 77, {"a:78", "b:78", "prev:78"}},
  };
  for (const Case& c : cases) {
    journal_.clear();
    // New recorders for each case, with results 1 and 2 to tell them apart. They are detached at
    // the end of the pass because they die there.
    Recorder a("a", &journal_, 1, c.first_handles), b("b", &journal_, 2, c.second_handles);
    SubclassAttach(&a, hwnd_, 78);
    SubclassAttach(&b, hwnd_, 78);
    EXPECT_EQ(platform::SendMessage(hwnd_, 78), c.result);
    EXPECT_EQ(journal_, c.journal);
    // A message without objects goes to the previous procedure unchanged.
    journal_.clear();
    EXPECT_EQ(platform::SendMessage(hwnd_, 12345), 77);
    EXPECT_EQ(journal_, std::vector<std::string>({"prev:12345"}));
    SubclassDetach(&a, hwnd_, 78);
    SubclassDetach(&b, hwnd_, 78);
  }
}

TEST_F(SubclassTest, DetachingTheFirstMovesTheSecondDown) {
  Recorder a("a", &journal_, 1, true), b("b", &journal_, 2, true), stranger("s", &journal_, 0, true);
  SubclassAttach(&a, hwnd_, 78);
  SubclassAttach(&b, hwnd_, 78);
  SubclassDetach(&stranger, hwnd_, 78);  // not attached: nothing changes
  EXPECT_EQ(GetProp(hwnd_, P("#78C")), 2);
  SubclassDetach(&a, hwnd_, 78);
  EXPECT_EQ(GetProp(hwnd_, P("#78C")), 1);
  // The slots stay without a gap: with a in slot 1 and b in slot 2, removing a moves b to slot 1
  // and clears slot 2, in step with the count of 1.
  EXPECT_EQ(GetProp(hwnd_, P("#78#1")), Ptr(&b));
  EXPECT_EQ(GetProp(hwnd_, P("#78#2")), 0);
  EXPECT_EQ(GetProp(hwnd_, "C" + P("")), 1);
  SubclassDetach(&b, hwnd_, 78);
}

TEST_F(SubclassTest, RefusalsLeaveTheWindowAsItWas) {
  Recorder a("a", &journal_, 1, true);
  SubclassAttach(&a, hwnd_, 78);
  // Runs the call and gives the error's distance from the base number, or 0 when nothing was
  // raised, so a refusal can be compared with the plain codes.
  const auto code_of = [](auto&& f) {
    try {
      f();
    } catch (const runtime::VbError& e) {
      return e.Number() - kSubclassErrBase;
    }
    return 0;
  };
  EXPECT_EQ(code_of([&] { SubclassAttach(&a, hwnd_, 78); }), kSubclassErrAlreadyHandled);
  // The refused second attach must not have raised either count, or one detach would no longer be
  // enough to restore the window.
  EXPECT_EQ(GetProp(hwnd_, P("#78C")), 1);
  EXPECT_EQ(GetProp(hwnd_, "C" + P("")), 1);
  EXPECT_EQ(code_of([&] { SubclassAttach(&a, 987654, 78); }), kSubclassErrInvalidWindow);
  SubclassDetach(&a, hwnd_, 78);
}

TEST(SubclassErrors, NumbersSourcesAndTexts) {
  // The expected sources are built from this name, followed by ".WindowProc".
  platform::App().EXEName = "velto-ietoolbar";
  struct Case {
    std::int32_t code;
    std::int32_t number;
    const char* text;
    const char* source;
  };
  // Codes from the subclass range are added to 0x80040000: 13081 is 0x3319, which gives
  // 0x80043319, a negative number once it is signed. 5000 is moved up in the same way but has no
  // text, while 1000 comes through unchanged, with neither text nor source.
  const Case cases[] = {
      {13081, static_cast<std::int32_t>(0x80040000u + 13081), "Can't subclass window", "velto-ietoolbar.WindowProc"},
      {13082, static_cast<std::int32_t>(0x80040000u + 13082), "Message already handled by another class",
       "velto-ietoolbar.WindowProc"},
      {13083, static_cast<std::int32_t>(0x80040000u + 13083), "Invalid window", "velto-ietoolbar.WindowProc"},
      {13084, static_cast<std::int32_t>(0x80040000u + 13084), "Can't modify external window",
       "velto-ietoolbar.WindowProc"},
      {5000, static_cast<std::int32_t>(0x80040000u + 5000), "", "velto-ietoolbar.WindowProc"},
      {1000, 1000, "", ""},
  };
  for (const Case& c : cases) {
    try {
      RaiseSubclassError(c.code);
      // Reached when the call returns normally; without it a code that raises nothing would pass
      // unnoticed.
      ADD_FAILURE() << "no error for " << c.code;
    } catch (const runtime::VbError& e) {
      EXPECT_EQ(e.Number(), c.number) << c.code;
      EXPECT_EQ(e.Description(), c.text) << c.code;
      EXPECT_EQ(e.Source(), c.source) << c.code;
    }
  }
}

}  // namespace
}  // namespace velto
