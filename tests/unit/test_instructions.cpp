// The paged instructions: the first page holds 20 lines, later ones 22; E ends the reading; the
// generic pause follows unless exactly two lines followed the last page prompt; then the
// releases banner for five seconds.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "biorhythm/title_menu.h"
#include "biorhythm_fixture.h"
#include "scratch_directory.h"
#include "driver/door_clock.h"
#include "terminal/error_handler.h"

namespace {

// Each test runs in a directory of its own, where the door looks for its files.
class Instructions : public BiorhythmScreen {
 protected:
  static void WriteInstructions(int lines) {
    std::ofstream file("TRIWAVES.INS", std::ios::binary | std::ios::trunc);
    for (int i = 1; i <= lines; ++i) file << "Line " << i << "\r\n";
  }

  // The rows above the generic pause that follows the last page, wherever the idle warnings
  // that come after it have scrolled them.
  static std::vector<std::string> RowsAboveThePause(int count) {
    for (int row = count + 1; row <= 23; ++row) {
      if (Row(row) == "Press [Enter] to continue...") return Rows(row - count, row - 1);
    }
    return {};
  }

 private:
  ScratchDirectory scratch_;
};

TEST_F(Instructions, PagePromptsAndTheGenericPauseTakeExactlyTheirKeys) {
  struct Case {
    int lines;
    const char* keys;
  } cases[] = {
      {0, ""},  // no page prompt, no pause
      {1, "\r"},  // the generic pause only
      {20, "\r\r"},  // page prompt after the last line, then the pause on a clear screen
      {22, "\r"},  // prompt after line 20; lines 21 and 22 need no pause
      {21, "\r\r"},  // one line after the prompt: the pause again
      {42, "\r\r\r"},  // 20 + 22 lines: two prompts, then the pause
      {45, "\r\r\r"},  // two prompts and the pause after lines 43 to 45
      {45, "e\r\r"},  // E at the first prompt ends the file; the pause still follows
      {45, "\r E \r\r"},  // or at the second
  };
  for (const Case& c : cases) {
    SetUp();
    WriteInstructions(c.lines);
    Type(c.keys);
    SCOPED_TRACE(std::to_string(c.lines) + " lines");
    EXPECT_NO_THROW(ShowInstructions());
    EXPECT_TRUE(KeysAllTaken());
  }
}

// Where the pages break, seen on the screen the generic pause leaves behind: no key is typed
// there, so the door idles out with that screen in place.
TEST_F(Instructions, PagesBreakAfterLineTwentyAndThenEveryTwentyTwo) {
  struct Case {
    int lines;
    const char* keys;  // for the page prompts
    std::vector<std::string> top;  // the rows the pause finds
  } cases[] = {
      {20, "\r", {"Press [Enter] to continue..."}},  // the pause on the cleared screen
      {21, "\r", {"Line 21", "Press [Enter] to continue..."}},
      {45, "\r\r", {"Line 43", "Line 44", "Line 45", "Press [Enter] to continue..."}},
  };
  for (const Case& c : cases) {
    SetUp();
    WriteInstructions(c.lines);
    Type(c.keys);
    SCOPED_TRACE(std::to_string(c.lines) + " lines");
    EXPECT_THROW(ShowInstructions(), DoorExited);
    EXPECT_EQ(Rows(1, static_cast<int>(c.top.size())), c.top);
  }
}

TEST_F(Instructions, PagePromptFollowsTheTwentiethLine) {
  WriteInstructions(45);
  EXPECT_THROW(ShowInstructions(), DoorExited);  // nobody answers the page prompt
  // The idle warnings that follow scroll the page up; find the prompt wherever it went.
  int prompt = 0;
  for (int row = 2; row <= 23 && prompt == 0; ++row)
    if (Row(row) == "Press ENTER to continue... or E to end.") prompt = row;
  ASSERT_NE(prompt, 0);
  EXPECT_EQ(Row(prompt - 1), "Line 20");
  EXPECT_EQ(Attr(prompt - 1, 1), kCyanAttr);
  EXPECT_EQ(Attr(prompt, 1), kYellowAttr);
  EXPECT_EQ(Attr(prompt, 7), kWhiteAttr);  // ENTER
  EXPECT_EQ(Attr(prompt, 12), kYellowAttr);
  EXPECT_EQ(Attr(prompt, 31), kWhiteAttr);  // E
  EXPECT_EQ(Attr(prompt, 33), kYellowAttr);
}

// No count of lines: the pages go on to the file's last line.
TEST_F(Instructions, ALongFileIsShownToItsLastLine) {
  WriteInstructions(2500);
  Type(std::string(113, '\r'));  // the page prompts after lines 20, 42, ... 2484
  EXPECT_THROW(ShowInstructions(), DoorExited);  // nobody answers the pause after the last page
  std::vector<std::string> last;  // the last page's end (its start scrolled off by then)
  for (int line = 2493; line <= 2500; ++line) last.push_back("Line " + std::to_string(line));
  EXPECT_EQ(RowsAboveThePause(8), last);
  EXPECT_TRUE(KeysAllTaken());
}

// A line longer than any real file's (a megabyte) is shown whole, its rest as a line of its own.
TEST_F(Instructions, AnOverLongLineIsShownInPieces) {
  const std::size_t piece = 1 << 20;
  {
    std::ofstream file("TRIWAVES.INS", std::ios::binary);
    file << "First\r\n" << std::string(piece, 'x') << "TAIL\r\nLast\r\n";
  }
  EXPECT_THROW(ShowInstructions(), DoorExited);
  EXPECT_EQ(RowsAboveThePause(4),
            (std::vector<std::string>{std::string(80, 'x'), std::string(piece % 80, 'x'), "TAIL",
                                      "Last"}));
}

TEST_F(Instructions, BannerStaysFiveSecondsOnACentredLine) {
  WriteInstructions(0);
  const double before = ClockSeconds();
  ShowInstructions();
  EXPECT_GE(ClockSeconds() - before, 5.0);
  EXPECT_EQ(Row(11), std::string(21, ' ') + " Watch for future Owlbright Releases");
  EXPECT_EQ(Attr(11, 22), kWhiteOnBlueAttr);
  EXPECT_EQ(Attr(11, 58), kWhiteOnBlueAttr);
}

TEST_F(Instructions, LinesAreShownUnchangedInCyan) {
  {
    std::ofstream file("TRIWAVES.INS", std::ios::binary);
    file << "  Indented <P> line;with;semicolons  \r\nSecond\r\n";
  }
  // Stop at the generic pause: no key there, so the door idles out with the lines on screen.
  EXPECT_THROW(ShowInstructions(), DoorExited);
  EXPECT_EQ(Row(1), "  Indented <P> line;with;semicolons");
  EXPECT_EQ(Row(2), "Second");
  EXPECT_EQ(Attr(1, 3), kCyanAttr);
  EXPECT_EQ(Row(3), "Press [Enter] to continue...");
}

TEST_F(Instructions, TheFileIsFoundInAnyLetterCase) {
  {
    std::ofstream file("triwaves.ins", std::ios::binary);
    file << "lower-case name\r\n";
  }
  EXPECT_THROW(ShowInstructions(), DoorExited);
  EXPECT_EQ(Row(1), "lower-case name");
}

TEST_F(Instructions, AMissingFileIsLoggedAndEndsTheDoorCleanly) {
  InstallErrorHandler();
  try {
    ShowInstructions();
    ADD_FAILURE() << "the door went on without its instructions";
  } catch (const DoorExited& exit) { EXPECT_EQ(exit.status, 0); }
  SwitchOffErrorHandling();
  std::ifstream log("TRIWAVES.ERR");
  std::string record;
  std::getline(log, record);
  EXPECT_EQ(record.rfind("Cyclescope ERROR 53", 0), 0u) << record;
}

}  // namespace

namespace {

// The file the door ships: plain ASCII lines of at most 79 characters ended by CR LF, more than
// one page of them.
TEST(ShippedInstructions, ArePlainCrLfLinesLongerThanAPage) {
  const auto path =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "TRIWAVES.INS";
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << path;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  int lines = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    ++lines;
    EXPECT_LE(line.size(), 79u) << "line " << lines;
    for (unsigned char c : line) EXPECT_TRUE(c >= 32 && c < 127) << "line " << lines;
  }
  EXPECT_EQ(start, text.size());  // no bare CR or LF anywhere
  EXPECT_GT(lines, 22);
}

}  // namespace
