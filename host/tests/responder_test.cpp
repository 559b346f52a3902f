// A request's answer: exactly one outcome, events only before it.
#include <gtest/gtest.h>

#include "fakes.h"

using nlohmann::json;

TEST(Responder, ExactlyOneOutcomeAndNoEventsAfterIt) {
  RecordingResponder r;
  r.event({{"progress", 1}});
  r.succeed(1);
  r.fail("late");
  r.succeed(2);
  r.event({{"progress", 2}});
  EXPECT_EQ(r.outcomes, (std::vector<json>{{{"ok", true}, {"value", 1}}}));
  EXPECT_EQ(r.events, (std::vector<json>{{{"progress", 1}}}));
}
