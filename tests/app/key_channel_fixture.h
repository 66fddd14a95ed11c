// The scheduler fixture with the key request channel's state fresh: its
// tables, hooks, client settings and key map reset on both sides of each
// test, and one fake browser window ("http://a/", "A") as the browser.
#pragma once

#include "browse/chkky_state.h"
#include "keys/chkky_reg.h"
#include "keys/chkky_tables.h"
#include "keys/keys_map.h"
#include "keys/kreq_client.h"
#include "tests/app/app_fixture.h"
#include "testing/ie_access_fake.h"

namespace velto::testing {

class KeyChannelFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    ResetChannel();
    web::IE_SetAccess(&fake_);
    window_ = fake_.AddWindow("http://a/", "A");
  }
  void TearDown() override {
    web::IE_SetAccess(nullptr);
    ResetChannel();
    AppFixture::TearDown();
  }
  web::FakeIeAccess fake_;
  web::BrowserRef window_;

 private:
  static void ResetChannel() {
    CHKKY_State().reset();
    CHKKY_Hooks().reset();
    CHKKY_Tables().reset();
    CHKKY_Client() = ChkClientSettings();
    KEYS_State().reset();
  }
};

}  // namespace velto::testing
