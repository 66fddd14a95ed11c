// The key book behind both key sources: "held now" and "pressed since the
// last read" per key, as the asynchronous key state reads them, and the
// presses kept between two polls.
#include <gtest/gtest.h>

#include "platform/key_state.h"

namespace velto::platform {
namespace {

TEST(KeyStateTest, AsyncStateCarriesHeldNowAndPressedSinceTheLastRead) {
  TableKeyState keys;
  const auto state = [&](std::int32_t vk) { return static_cast<std::uint16_t>(keys.AsyncKeyState(vk)); };
  EXPECT_EQ(state(120), 0x0000);
  keys.Tap(120);  // over before anybody looked
  EXPECT_EQ(state(120), 0x0001);
  EXPECT_EQ(state(120), 0x0000);
  keys.SetDown(120, true);
  EXPECT_EQ(state(120), 0x8001);
  EXPECT_EQ(state(120), 0x8000);
  keys.SetDown(120, true);  // the keyboard's repeat
  EXPECT_EQ(state(120), 0x8000);
  keys.SetDown(120, false);
  EXPECT_EQ(state(120), 0x0000);
  // Each key has its own mark.
  keys.Tap(16);
  keys.Tap(17);
  EXPECT_EQ(state(17), 0x0001);
  EXPECT_EQ(state(16), 0x0001);
}

TEST(KeyStateTest, PressesKeepTheirMomentAndTheNewestWhenNobodyTakesThem) {
  TableKeyState keys;
  keys.SetForeground({7, 70});
  keys.SetDown(16, true);
  keys.Tap(65);
  keys.SetDown(16, false);
  keys.SetForeground({8, 80});
  std::vector<KeyStroke> presses = keys.TakePresses();
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[1].vk, 65);
  EXPECT_EQ(presses[1].held, (std::set<std::int32_t>{16, 65}));
  EXPECT_EQ(presses[1].foreground, (ForegroundWindowInfo{7, 70}));
  EXPECT_TRUE(keys.TakePresses().empty());
  for (std::int32_t vk = 1; vk <= static_cast<std::int32_t>(kMaxPendingPresses) + 6; ++vk) keys.Tap(vk);
  presses = keys.TakePresses();
  ASSERT_EQ(presses.size(), kMaxPendingPresses);
  EXPECT_EQ(presses.front().vk, 7);
  EXPECT_EQ(presses.back().foreground, (ForegroundWindowInfo{8, 80}));
}

}  // namespace
}  // namespace velto::platform
