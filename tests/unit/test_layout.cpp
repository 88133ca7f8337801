/*
 * Checks that a reset session has its table's row and slot counts and its fixed title strings.
 */
#include <gtest/gtest.h>

#include "session/session_state.h"

TEST(SessionRecord, TableHasTwoRowsOfSixtyOneSlots) {
  ResetSessionState();
  EXPECT_EQ(Session.SessionTable.size(), 2u);
  EXPECT_EQ(Session.SessionTable[CallerLines].size(), 61u);
  EXPECT_EQ(Session.Title, "Cyclescope");
  EXPECT_EQ(Session.Version, "Ver. 1.0e");
  EXPECT_EQ(Session.BaseName, "TRIWAVES");
}
