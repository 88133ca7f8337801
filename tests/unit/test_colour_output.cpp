#include <string>

#include "door_test_fixture.h"
#include "driver/local_console.h"
#include "terminal/colour_output.h"

namespace {

using door_test::DoorTest;
const std::string kEsc = "\x1b";

struct PaletteEntry {
  void (*print)(std::string&);
  FixedColour colour;
  const char* sgr;
  int foreground, background;
};

// The door's palette as the sysop's documentation lists it.
const PaletteEntry kPalette[] = {
    {PrintBrightWhite, FixedColour::BrightWhite, "1;37;40", 15, 0},
    {PrintYellow, FixedColour::Yellow, "1;33;40", 14, 0},
    {PrintBrightGreen, FixedColour::BrightGreen, "1;32;40", 10, 0},
    {PrintBrightCyan, FixedColour::BrightCyan, "1;36;40", 11, 0},
    {PrintBrightCyanOnBlue, FixedColour::BrightCyanOnBlue, "1;36;44", 11, 1},
    {PrintBrightBlue, FixedColour::BrightBlue, "1;34;40", 9, 0},
    {PrintBrightMagenta, FixedColour::BrightMagenta, "1;35;40", 13, 0},
    {PrintBrightRed, FixedColour::BrightRed, "1;31;40", 12, 0},
    {PrintBrightWhiteOnBlue, FixedColour::BrightWhiteOnBlue, "1;37;44", 15, 1},
    {PrintBrightWhiteOnRed, FixedColour::BrightWhiteOnRed, "1;37;41", 15, 4},
    {PrintBlackOnWhite, FixedColour::BlackOnWhite, "0;30;47", 0, 15},
    {PrintBrightBlueOnGreen, FixedColour::BrightBlueOnGreen, "1;34;42", 1, 2},
    {PrintBlueOnWhite, FixedColour::BlueOnWhite, "0;34;47", 1, 7},
    {PrintGreyOnWhite, FixedColour::GreyOnWhite, "1;30;47", 8, 15},
    {PrintRedOnWhite, FixedColour::RedOnWhite, "0;31;47", 4, 15},
    {PrintBoldOnWhite, FixedColour::BoldOnWhite, "0;1;47", 15, 15},
    {PrintYellowOnBlue, FixedColour::YellowOnBlue, "1;33;44", 14, 1},
    {PrintYellowOnWhite, FixedColour::YellowOnWhite, "1;33;47", 14, 15},
};

class ColourOutput : public DoorTest {};

TEST_F(ColourOutput, EachFixedColourSendsItsSgrAndShowsItsLocalPair) {
  ConnectCaller("TRUE");
  for (const auto& entry : kPalette) {
    SCOPED_TRACE(entry.sgr);
    std::string text = "Hi";
    entry.print(text);
    EXPECT_EQ(text, "");
    EXPECT_EQ(Sent(), kEsc + "[" + entry.sgr + "mHi");
  }
}

TEST_F(ColourOutput, EmptyTextWithAnsiStillSendsPrefixAndColour) {
  ConnectCaller("TRUE");
  NewLine("");
  EXPECT_EQ(Sent(), "\n\r" + kEsc + "[1;37;40m");
  std::string empty;
  PrintYellow(empty);
  EXPECT_EQ(Sent(), kEsc + "[1;33;40m");
}

TEST_F(ColourOutput, OnlyTheExactFlagTrueSendsColour) {
  for (const char* flag : {"FALSE", "true", "", "TRUE "}) {
    SCOPED_TRACE(flag);
    ConnectCaller(flag);
    Session.RemotePrefix = "P";
    PrintBrightRed("text");
    EXPECT_EQ(Sent(), "Ptext");
    NewLine("line");
    EXPECT_EQ(Sent(), "\n\rline");
  }
}

TEST_F(ColourOutput, LocalOnlySendsNothingButStillEmptiesEverything) {
  ConnectCaller("TRUE");
  for (float localOnly : {1.0f, 2.0f}) {
    Session.LocalOnly = localOnly;
    Session.RemotePrefix = "\n\r";
    Session.AnsiAttr = "1;33;40";
    std::string text = "hidden";
    ColourPrint(text, 14, 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(Session.RemotePrefix, "");
    EXPECT_EQ(Session.AnsiAttr, "");
    ClearScreen();
    MoveCursor(3, 4);
    EraseLastChar();
    EXPECT_EQ(Sent(), "");
  }
}

TEST_F(ColourOutput, PrintingTheSameVariableTwicePrintsItOnce) {
  ConnectCaller("FALSE");
  Session.OutText = "once";
  PrintYellow(Session.OutText);
  PrintYellow(Session.OutText);
  NewLine(Session.OutText);
  EXPECT_EQ(Sent(), "once\n\r");
  EXPECT_EQ(Session.OutText, "");
}

TEST_F(ColourOutput, ClearScreenForPlainAndAnsiCallers) {
  ConnectCaller("FALSE");
  Session.LineCount = 9;
  ClearScreen();
  EXPECT_EQ(Sent(), "\n\n\n");
  EXPECT_EQ(Session.LineCount, 0);

  ConnectCaller("TRUE");
  ClearScreen();
  EXPECT_EQ(Sent(), kEsc + "[1;37;40m" + kEsc + "[2J" + kEsc + "[H" + kEsc + "[0m");
  EXPECT_EQ(Session.RemotePrefix, "");
  EXPECT_EQ(Session.AnsiAttr, "");
}

TEST_F(ColourOutput, MoveCursorSendsItsSequenceWhateverTheAnsiFlag) {
  ConnectCaller("FALSE");
  MoveCursor(1, 1);
  EXPECT_EQ(Sent(), kEsc + "[1;1;H");
  MoveCursor(5, 10);
  EXPECT_EQ(Sent(), kEsc + "[5;10;H");
  std::string parameters = "2J";
  SendAnsi(parameters);
  EXPECT_EQ(Sent(), kEsc + "[2J");
}

TEST_F(ColourOutput, EraseLastCharSendsBackspaceSpaceBackspace) {
  ConnectCaller("TRUE");
  EraseLastChar();
  EXPECT_EQ(Sent(), "\b \b");
}

// Terminals of the xterm kind fill a row they scroll in with the background of the moment; the
// sysop's new row is black, so the caller's background is black at every line feed.
TEST_F(ColourOutput, TheCallersBackgroundIsBlackAtEveryLineFeed) {
  const std::string kBlackBg = kEsc + "[40m", kBlueBg = kEsc + "[44m";
  const struct {
    const char* what;
    const char* ansiFlag;
    void (*prints)();
    std::string sent;
  } cases[] = {
      {"a heading on blue, then the line ends", "TRUE",
       [] {
         PrintBrightWhiteOnBlue("Head");
         NewLine("");
       },
       kEsc + "[1;37;44mHead" + kBlackBg + "\n\r" + kEsc + "[1;37;40m"},
      {"on black nothing changes", "TRUE",
       [] {
         PrintYellow("x");
         NewLine("");
       },
       kEsc + "[1;33;40mx\n\r" + kEsc + "[1;37;40m"},
      {"text after a line feed on blue is blue again", "TRUE",
       [] { PrintBrightWhiteOnBlue("a\nb"); },
       kEsc + "[1;37;44ma" + kBlackBg + "\n" + kBlueBg + "b"},
      {"so is text after a colour that leaves the background alone", "TRUE",
       [] {
         PrintBrightWhiteOnBlue("a\n");
         Session.AnsiAttr = "1;33";
         ColourPrint(Session.OutText = "b", 14, 1);
       },
       kEsc + "[1;37;44ma" + kBlackBg + "\n" + kEsc + "[1;33m" + kBlueBg + "b"},
      {"a colour inside the text counts too (a text file's own)", "TRUE",
       [] { PrintBrightWhite("\x1b[44ma\nb"); },
       kEsc + "[1;37;40m" + kBlueBg + "a" + kBlackBg + "\n" + kBlueBg + "b"},
      {"a caller without colours gets no colours", "FALSE",
       [] {
         PrintBrightWhiteOnBlue("Head");
         NewLine("");
       },
       "Head\n\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetSessionState();
    ConnectCaller(c.ansiFlag);
    c.prints();
    EXPECT_EQ(Sent(), c.sent);
  }
}

// A print made while another is being sent (what a way out does from inside a held send) goes
// out whole, and the first print then goes on with its own bytes.
bool PrintOnceWhileHeld() {
  static bool printed = false;
  if (printed) return false;
  printed = true;
  hw::testing::CallerSends(1, "\x11");  // the caller lets the door go again
  std::string notice = "notice";
  PrintBrightWhite(notice);
  return true;  // and the held byte is given up
}

TEST_F(ColourOutput, APrintInsideAnotherKeepsBothTexts) {
  ConnectCaller("FALSE");
  SetCarrierMode(1);
  CallerTypes("\x13");  // XOFF: the first byte is held
  SendWaitBreakHook = PrintOnceWhileHeld;
  std::string text = "abcdefghijklmnopqrstuvwxyz";
  PrintBrightWhite(text);
  SendWaitBreakHook = nullptr;
  EXPECT_EQ(Sent(), "noticebcdefghijklmnopqrstuvwxyz");
}

TEST_F(ColourOutput, PressEnterPromptIsFivePiecesWithoutALineBreak) {
  ConnectCaller("TRUE");
  Session.OutText = "left over";
  PressEnterPrompt(Session.OutText);
  EXPECT_EQ(Session.OutText, "");
  EXPECT_EQ(Sent(), kEsc + "[1;37;40mPress " + kEsc + "[1;32;40m[" + kEsc + "[1;33;40mEnter" +
                        kEsc + "[1;32;40m]" + kEsc + "[1;36;40m to continue...");
}

}  // namespace

namespace {

using door_test::DoorTest;

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }
int Attribute(int foreground, int background) { return background * 16 + foreground; }

class LocalScreen : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    Session.LocalOnly = 1;
    LocalSetWindow(1, 23);
  }
};

TEST_F(LocalScreen, EachFixedColourShowsItsLocalPair) {
  int column = 1;
  for (const auto& entry : kPalette) {
    std::string text = "#";
    entry.print(text);
    EXPECT_EQ(hw::testing::ScreenAttribute(1, column),
              Attribute(entry.foreground, entry.background))
        << entry.sgr;
    ++column;
  }
  EXPECT_EQ(hw::testing::ScreenRowText(1), Padded(std::string(18, '#')));
}

TEST_F(LocalScreen, ControlBytesInATextShowAsGlyphsAndCrStartsALine) {
  PrintYellow(std::string("a\x1b[2J\x07\x08\nb\rc", 11));
  EXPECT_EQ(hw::testing::ScreenRowText(1), Padded(std::string("a\x1b[2J\x07\x08\nb", 9)));
  EXPECT_EQ(hw::testing::ScreenRowText(2), Padded("c"));
}

TEST_F(LocalScreen, NewLineEndsTheLineAfterTheText) {
  NewLine("one");
  NewLine("");
  PrintBrightRed("three");
  EXPECT_EQ(hw::testing::ScreenRowText(1), Padded("one"));
  EXPECT_EQ(hw::testing::ScreenRowText(2), Padded(""));
  EXPECT_EQ(hw::testing::ScreenRowText(3), Padded("three"));
  EXPECT_EQ(hw::testing::ScreenAttribute(1, 1), Attribute(15, 0));
}

TEST_F(LocalScreen, ClearScreenBlanksTheWindowButNotTheStatusRows) {
  LocalLocate(24, 1);
  LocalPrint("status");
  LocalLocate(5, 5);
  PrintYellow("text");
  ClearScreen();
  EXPECT_EQ(hw::testing::ScreenRowText(5), Padded(""));
  EXPECT_EQ(hw::testing::ScreenRowText(24).substr(0, 6), "status");
  EXPECT_EQ(LocalCursorRow(), 1);
  EXPECT_EQ(LocalCursorColumn(), 1);
  PrintYellow("x");
  EXPECT_EQ(hw::testing::ScreenRowText(1), Padded("x"));
}

TEST_F(LocalScreen, EraseLastCharBlanksTheCellBeforeTheCursor) {
  PrintBrightWhite("abc");
  EraseLastChar();
  PrintBrightWhite("d");
  EXPECT_EQ(hw::testing::ScreenRowText(1), Padded("abd"));
}

TEST_F(LocalScreen, EraseLastCharFollowsAnAnswerBackOverTheWrap) {
  PrintBrightWhite(std::string(81, 'w'));  // the answer wrapped onto row 2
  EraseLastChar();
  EraseLastChar();
  EXPECT_EQ(hw::testing::ScreenRowText(1), std::string(79, 'w') + " ");
  EXPECT_EQ(hw::testing::ScreenRowText(2), Padded(""));
  EXPECT_EQ(LocalCursorRow(), 1);
  EXPECT_EQ(LocalCursorColumn(), 80);
}

TEST_F(LocalScreen, EraseLastCharAfterAFullRowErasesItsLastCell) {
  PrintBrightWhite(std::string(80, 'w'));  // the cursor waits at column 80 to wrap
  EraseLastChar();
  EXPECT_EQ(hw::testing::ScreenRowText(1), std::string(79, 'w') + " ");
  LocalLocate(1, 1);
  EraseLastChar();  // nothing before the top left corner: nothing changes
  EXPECT_EQ(hw::testing::ScreenRowText(1)[0], 'w');
}

TEST_F(LocalScreen, MoveCursorPlacesTheLocalCursor) {
  MoveCursor(5, 10);
  EXPECT_EQ(LocalCursorRow(), 5);
  EXPECT_EQ(LocalCursorColumn(), 10);
}

}  // namespace
