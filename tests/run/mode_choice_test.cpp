// The mode's strategy: chosen at start-up and where the switch changes, held by the session, and
// chosen again at use when the switch was set without the choice.
#include <gtest/gtest.h>

#include "core/session.h"
#include "engines/web_engines.h"
#include "net/modes.h"
#include "run/startup.h"
#include "support/fakes.h"

namespace wd {
namespace {

TEST(ModeChoice, StartUpAndTheSwitchChooseAndASwitchSetDirectlyIsCaughtAtUse) {
  test::MemoryStore store;
  store.write("option", "web", "True");
  Session s;
  s.settings = &store;
  ASSERT_EQ(s.mode, nullptr);
  start_up(s);
  ASSERT_TRUE(s.web_mode);
  EXPECT_EQ(s.mode, &todays_web());  // chosen before anything used it

  s.web_mode = false;
  web_mode_changed(s);
  EXPECT_EQ(s.mode, &classic_mode());

  s.web_mode = true;  // no choice made
  EXPECT_EQ(s.mode, &classic_mode());
  EXPECT_EQ(&mode(s), &todays_web());
  EXPECT_EQ(s.mode, &todays_web());

  for (bool web : {false, true}) {
    Session fresh;
    fresh.web_mode = web;
    EXPECT_EQ(mode(fresh).web(), web);
  }
}

}  // namespace
}  // namespace wd
