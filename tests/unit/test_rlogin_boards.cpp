// The boards allowed to call over rlogin: TRIWAVES.boards as read, and the caller each hand-over
// names in either field order, with and without a list.
#include <gtest/gtest.h>

#include <string>

#include "scratch_directory.h"
#include "session/rlogin_boards.h"

namespace {

RloginBoardsFile TwoBoards() {
  RloginBoardsFile file;
  file.boardsListed = true;
  file.boards = {{"DPTAG", "s3cret", "30"}, {"SYNC", "hunter2", ""}};
  return file;
}

struct ChoiceCase {
  const char* name;
  std::string client, server;
  bool allowed;
  std::string board, caller, minutes;
};

const ChoiceCase kListed[] = {
    {"password first", "s3cret", "Alice", true, "DPTAG", "Alice", "30"},
    {"RFC 1282 order", "Alice", "hunter2", true, "SYNC", "Alice", ""},
    {"tagged name, the tag in any case", "s3cret", "[dptag]Carol", true, "DPTAG", "Carol", "30"},
    {"a tag naming another board than the password's", "hunter2", "[DPTAG]Carol", false, "", "",
     ""},
    {"a tagged field is never the password", "Alice", "[SYNC]hunter2", false, "", "", ""},
    {"wrong password", "wrong", "Alice", false, "", "", ""},
    {"the password cut short", "s3cre", "Alice", false, "", "", ""},
    {"the password and more", "s3cret!", "Alice", false, "", "", ""},
    {"the password in another case", "S3CRET", "Alice", false, "", "", ""},
    {"empty fields", "", "", false, "", "", ""},
};

TEST(RloginBoards, ListedBoardsAndEitherFieldOrder) {
  for (const ChoiceCase& c : kListed) {
    SCOPED_TRACE(c.name);
    const RloginCallerChoice choice = ChooseRloginCaller(TwoBoards(), c.client, c.server);
    EXPECT_EQ(choice.allowed, c.allowed);
    EXPECT_EQ(choice.board, c.board);
    EXPECT_EQ(choice.name, c.caller);
    EXPECT_EQ(choice.minutes, c.minutes);
  }
}

const ChoiceCase kAnyone[] = {
    {"password first: the server user", "s3cret", "Bob", true, "", "Bob", ""},
    {"no server user: the client user", "bob", "", true, "", "bob", ""},
    {"a tag names the board", "pw", "[DP]Carol", true, "DP", "Carol", ""},
    {"a tagged client user", "[DP]Carol", "", true, "DP", "Carol", ""},
    {"brackets that are no tag", "pw", "[]x", true, "", "[]x", ""},
};

TEST(RloginBoards, WithoutAListAnyoneMayCall) {
  for (const ChoiceCase& c : kAnyone) {
    SCOPED_TRACE(c.name);
    const RloginCallerChoice choice = ChooseRloginCaller(RloginBoardsFile{}, c.client, c.server);
    EXPECT_EQ(choice.allowed, c.allowed);
    EXPECT_EQ(choice.board, c.board);
    EXPECT_EQ(choice.name, c.caller);
  }
}

TEST(RloginBoards, AListNothingCanUseOrAFileNotReadLetsNobodyIn) {
  RloginBoardsFile mistyped;
  mistyped.boardsListed = true;  // BOARD lines there, none usable
  EXPECT_FALSE(ChooseRloginCaller(mistyped, "s3cret", "Alice").allowed);
  RloginBoardsFile unreadable;
  unreadable.readable = false;
  EXPECT_FALSE(ChooseRloginCaller(unreadable, "s3cret", "Alice").allowed);
}

TEST(RloginBoards, SamePassword) {
  EXPECT_TRUE(SamePassword("abc", "abc"));
  EXPECT_FALSE(SamePassword("abc", "abd"));
  EXPECT_FALSE(SamePassword("abc", "ab"));
  EXPECT_FALSE(SamePassword("ab", "abc"));
  EXPECT_FALSE(SamePassword(std::string("ab\0", 3), "ab"));
  EXPECT_FALSE(SamePassword("", ""));  // an empty password lets nobody in
}

TEST(RloginBoards, FileIsReadAndItsMistakesNamedWithoutTheirWords) {
  ScratchDirectory dir;
  WriteFile("TRIWAVES.boards",
            "; boards that may call\r\n"
            "nodes = 20\r\n"
            "BOARD=dptag s3cret;x 30\r\n"
            "board=SYNC hunter2\r\n"
            "BOARD=lonely pass-word-one\tfast\r\n"
            "BOARD=onlyaname\r\n"
            "PASSWORD=topsecret\r\n"
            "NODES=0\r\n");
  const RloginBoardsFile file = ReadRloginBoards("TRIWAVES.boards");
  EXPECT_TRUE(file.readable);
  EXPECT_TRUE(file.boardsListed);
  EXPECT_EQ(file.nodes, 20);
  ASSERT_EQ(file.boards.size(), 2U);
  EXPECT_EQ(file.boards[0].name, "DPTAG");
  EXPECT_EQ(file.boards[0].password, "s3cret;x");
  EXPECT_EQ(file.boards[0].minutes, "30");
  EXPECT_EQ(file.boards[1].minutes, "");
  ASSERT_EQ(file.problems.size(), 4U);
  EXPECT_EQ(file.problems[0],
            "TRIWAVES.boards line 5: BOARD's minutes are a number from 1 to 9999, ignored");
  EXPECT_EQ(file.problems[2], "TRIWAVES.boards line 7: unknown key, ignored");
  for (const std::string& problem : file.problems) {
    EXPECT_EQ(problem.find("pass-word-one"), std::string::npos);
    EXPECT_EQ(problem.find("topsecret"), std::string::npos);
  }
}

TEST(RloginBoards, NoFileMeansAnyoneAndAnUnreadableOneNobody) {
  ScratchDirectory dir;
  const RloginBoardsFile none = ReadRloginBoards("TRIWAVES.boards");
  EXPECT_TRUE(none.readable);
  EXPECT_FALSE(none.boardsListed);
  EXPECT_EQ(none.nodes, kDefaultRloginNodes);
  EXPECT_TRUE(none.problems.empty());
  std::filesystem::create_directory("TRIWAVES.boards");  // there, and no file to read
  const RloginBoardsFile unreadable = ReadRloginBoards("TRIWAVES.boards");
  EXPECT_FALSE(unreadable.readable);
  ASSERT_EQ(unreadable.problems.size(), 1U);
  EXPECT_NE(unreadable.problems[0].find("no board may call"), std::string::npos);
}

}  // namespace
