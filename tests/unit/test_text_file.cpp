#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/text_file.h"
#include "file_size_limit.h"
#include "scratch_directory.h"

namespace {

using Lines = std::vector<std::string>;

class TextFile : public ::testing::Test {
 protected:
  ScratchDirectory dir_;
};

struct LineEndCase {
  const char* name;
  std::string bytes;
  Lines lines;
};

TEST_F(TextFile, ReadsEveryKindOfLineEnd) {
  const LineEndCase cases[] = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF alone", "one\ntwo\n", {"one", "two"}},
      {"CR alone", "one\rtwo\r", {"one", "two"}},
      {"last line without an end", "one\r\ntwo", {"one", "two"}},
      {"empty file", "", {}},
      {"one empty line", "\r\n", {""}},
      {"empty lines kept", "a\n\nb\r\rc\r\n\r\nd", {"a", "", "b", "", "c", "", "d"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"mixed", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"binary bytes kept",
       std::string("x\0y\xff\x1b[2J", 8) + "\n",
       {std::string("x\0y\xff\x1b[2J", 8)}},
  };
  for (const LineEndCase& c : cases) {
    WriteFile("T.TXT", c.bytes);
    Lines lines{"stale"};
    EXPECT_EQ(ReadTextLines("T.TXT", lines), 0) << c.name;
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

// The reader takes the file in chunks; a CR LF split between two of them is still one line end.
TEST_F(TextFile, CrLfAcrossAReadChunkIsOneLineEnd) {
  for (std::size_t length : {65535u, 65536u, 131071u}) {
    WriteFile("T.TXT", std::string(length, 'a') + "\r\nb");
    Lines lines;
    ASSERT_EQ(ReadTextLines("T.TXT", lines), 0);
    ASSERT_EQ(lines.size(), 2u) << length;
    EXPECT_EQ(lines[0].size(), length);
    EXPECT_EQ(lines[1], "b");
  }
}

TEST_F(TextFile, ReadsAOneMegabyteLine) {
  WriteFile("T.TXT", "A=1\r\n" + std::string(1 << 20, 'x') + "\r\nB=2");
  Lines lines;
  ASSERT_EQ(ReadTextLines("T.TXT", lines), 0);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].size(), 1u << 20);
  EXPECT_EQ(lines[2], "B=2");
}

TEST_F(TextFile, ReadFailuresGiveTheirCodes) {
  std::filesystem::create_directory("ADIR");
  Lines lines{"stale"};
  EXPECT_EQ(ReadTextLines("MISSING.TXT", lines), kErrFileNotFound);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(ReadTextLines("NODIR/MISSING.TXT", lines), kErrPathNotFound);
  EXPECT_EQ(ReadTextLines("ADIR", lines), kErrPathFileAccess);
}

// A failure is also kept in words: the file as it was named, in its own case, and the reason.
TEST_F(TextFile, AFailureNamesTheFileAndTheReason) {
  std::filesystem::create_directory("ADir");
  WriteFile("Read.Me", "a\r\n");
  const struct {
    std::function<int()> op;
    std::string words;
  } cases[] = {
      {[] {
         Lines l;
         return ReadTextLines("node1/Dor.Sys", l);
       },
       "node1/Dor.Sys: No such file or directory"},
      {[] {
         Lines l;
         return ReadTextLines("ADir", l);
       },
       "ADir: is a directory"},
      {[] {
         Lines l;
         return ReadTextLines("/dev/null", l);
       },
       "/dev/null: is not a regular file"},
      {[] { return AppendTextLine("ADir/x/LOG.ERR", "r"); },
       "ADir/x/LOG.ERR: No such file or directory"},
      {[] { return CheckReadable("Read.Me"); }, ""},
      {[] { return CheckReadable("Gone.Ins"); }, "Gone.Ins: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    EXPECT_EQ(c.op() != 0, !c.words.empty());
    EXPECT_EQ(LastFileFailure(), c.words);
  }
}

TEST_F(TextFile, AppendAddsCrLfLinesAndKeepsWhatWasThere) {
  EXPECT_EQ(AppendTextLine("LOG.ERR", "first"), 0);
  EXPECT_EQ(AppendTextLine("LOG.ERR", "second"), 0);
  EXPECT_EQ(ReadFile("LOG.ERR"), "first\r\nsecond\r\n");
}

TEST_F(TextFile, AppendToAnUnwritablePlaceFailsWithACode) {
  std::filesystem::create_directory("LOG.ERR");
  EXPECT_EQ(AppendTextLine("LOG.ERR", "x"), kErrPathFileAccess);
  EXPECT_EQ(AppendTextLine("NODIR/LOG.ERR", "x"), kErrPathNotFound);
  EXPECT_EQ(AppendTextLine("/dev/full", "x"), kErrPathFileAccess);  // a device is no log
  WriteFile("FULL.ERR", "first\r\n");
  FileSizeLimit full(10);
  EXPECT_EQ(AppendTextLine("FULL.ERR", "a record too long to fit"), kErrDiskFull);
  EXPECT_EQ(ReadFile("FULL.ERR"), "first\r\n") << "no half record is left";
}

TEST_F(TextFile, AnAppendStartsALineOfItsOwn) {
  WriteFile("LOG.ERR", "cut short");
  EXPECT_EQ(AppendTextLine("LOG.ERR", "next"), 0);
  EXPECT_EQ(ReadFile("LOG.ERR"), "cut short\r\nnext\r\n");
}

// A link to a log elsewhere is the sysop's choice and is followed; a link that points nowhere
// must not make the door create a file wherever it points.
TEST_F(TextFile, AppendFollowsALinkButCreatesNothingThroughADanglingOne) {
  std::filesystem::create_directory("logs");
  WriteFile("logs/board.err", "old\r\n");
  std::filesystem::create_symlink("logs/board.err", "LINKED.ERR");
  EXPECT_EQ(AppendTextLine("LINKED.ERR", "new"), 0);
  EXPECT_EQ(ReadFile("logs/board.err"), "old\r\nnew\r\n");
  std::filesystem::create_symlink("logs/made.err", "DANGLING.ERR");
  EXPECT_EQ(AppendTextLine("DANGLING.ERR", "x"), kErrFileNotFound);
  EXPECT_EQ(LastFileFailure(), "DANGLING.ERR: is a symbolic link to nothing: no log is made there");
  EXPECT_FALSE(std::filesystem::exists("logs/made.err"));
  EXPECT_TRUE(std::filesystem::is_symlink("DANGLING.ERR"));
}

// A FIFO would hold the door at its open or its read; a device never ends. Neither is read,
// written or created over, and nothing waits.
TEST_F(TextFile, OnlyARegularFileIsReadOrWritten) {
  ASSERT_EQ(mkfifo("PIPE.SYS", 0600), 0);
  std::filesystem::create_symlink("/dev/zero", "ZERO.SYS");
  Lines lines;
  for (const char* name : {"PIPE.SYS", "ZERO.SYS"}) {
    EXPECT_EQ(ReadTextLines(name, lines), kErrPathFileAccess) << name;
    EXPECT_EQ(TouchTextFile(name), kErrPathFileAccess) << name;
    EXPECT_EQ(AppendTextLine(name, "x"), kErrPathFileAccess) << name;
  }
}

TEST_F(TextFile, ReadsNoMoreThanTheReaderKeeps) {
  WriteFile("BIG.SYS", std::string(300000, 'x') + "\r\nsecond\r\nthird\r\n");
  Lines lines;
  EXPECT_EQ(ReadTextLines("BIG.SYS", lines, {.maxLines = 2, .maxLineBytes = 10}), 0);
  EXPECT_EQ(lines, (Lines{"xxxxxxxxxx", "second"}));
}

// In pieces, a line longer than a piece comes as several; nothing is dropped and a line of
// exactly a piece is not followed by an empty one.
TEST_F(TextFile, LongLinesComeInPieces) {
  const LineEndCase cases[] = {
      {"shorter", "abc\r\n", {"abc"}},
      {"exactly a piece", "abcd\r\nef", {"abcd", "ef"}},
      {"two pieces and the rest", "abcdefghij\nk", {"abcd", "efgh", "ij", "k"}},
      {"exactly two pieces, no end", "abcdefgh", {"abcd", "efgh"}},
      {"empty lines kept", "\r\nabcde\r\r\n", {"", "abcd", "e", ""}},
  };
  for (const LineEndCase& c : cases) {
    WriteFile("T.TXT", c.bytes);
    Lines pieces;
    EXPECT_EQ(ForEachTextPiece("T.TXT", 4,
                               [&](const std::string& p) {
                                 pieces.push_back(p);
                                 return true;
                               }),
              0)
        << c.name;
    EXPECT_EQ(pieces, c.lines) << c.name;
  }
  WriteFile("T.TXT", "abcdefghij\r\n");
  Lines first;
  EXPECT_EQ(ForEachTextPiece("T.TXT", 4,
                             [&](const std::string& p) {
                               first.push_back(p);
                               return false;
                             }),
            0);
  EXPECT_EQ(first, Lines{"abcd"}) << "the receiver stops the reading";
}

TEST_F(TextFile, TouchCreatesEmptyAndLeavesAnExistingFileAlone) {
  EXPECT_EQ(TouchTextFile("NEW.CFG"), 0);
  EXPECT_TRUE(std::filesystem::exists("NEW.CFG"));
  EXPECT_EQ(ReadFile("NEW.CFG"), "");
  WriteFile("OLD.CFG", "A=1\r\nB");
  EXPECT_EQ(TouchTextFile("OLD.CFG"), 0);
  EXPECT_EQ(ReadFile("OLD.CFG"), "A=1\r\nB");
  EXPECT_EQ(TouchTextFile("NODIR/NEW.CFG"), kErrPathNotFound);
}

// As on DOS: the sysop may have spelt the door's files in any case, and the door must use that
// file instead of creating a second one beside it.
TEST_F(TextFile, DoorFilesAreFoundWhateverTheirCase) {
  WriteFile("triwaves.cfg", "A=1\n");
  std::filesystem::create_directory("sub");
  WriteFile("sub/Triwaves.Err", "old\r\n");

  EXPECT_EQ(FindFileAnyCase("TRIWAVES.cfg"), "triwaves.cfg");
  EXPECT_EQ(FindFileAnyCase("sub/TRIWAVES.ERR"), "sub/Triwaves.Err");
  EXPECT_EQ(FindFileAnyCase("TRIWAVES.INS"), "TRIWAVES.INS");  // none: the name as given

  EXPECT_EQ(TouchTextFile("TRIWAVES.CFG"), 0);
  EXPECT_EQ(AppendTextLine("sub/TRIWAVES.ERR", "new"), 0);
  Lines lines;
  EXPECT_EQ(ReadTextLines("TRIWAVES.CFG", lines), 0);
  EXPECT_EQ(lines, Lines{"A=1"});
  EXPECT_EQ(ReadFile("sub/Triwaves.Err"), "old\r\nnew\r\n");
  EXPECT_EQ(FilesIn("."), (Lines{"sub", "triwaves.cfg"}));  // no TRIWAVES.CFG was made
  EXPECT_EQ(FilesIn("sub"), Lines{"Triwaves.Err"});  // nor a TRIWAVES.ERR
}

TEST_F(TextFile, ExactNameWinsOverOtherSpellings) {
  WriteFile("TRIWAVES.ERR", "exact");
  WriteFile("triwaves.err", "other");
  EXPECT_EQ(FindFileAnyCase("TRIWAVES.ERR"), "TRIWAVES.ERR");
  EXPECT_EQ(FindFileAnyCase("Triwaves.err"), "TRIWAVES.ERR");  // alphabetically first
}

// The sysop's files are often another user's, readable by the door and no more (installed as
// root, the door run as the BBS's user): every reader opens them for reading alone, even when
// their names are found in another case.
TEST_F(TextFile, FilesTheDoorMayOnlyReadAreRead) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to read as another user";
  WriteFile("DOOR.SYS", "COM1:\r\n2400\r\n");
  WriteFile("TRIWAVES.INS", "Page one\r\n");
  for (const char* name : {"DOOR.SYS", "TRIWAVES.INS"}) chmod(name, 0444);
  chmod(".", 0755);
  const struct {
    const char* reader;
    std::function<int()> read;
  } readers[] = {
      {"lines",
       [] {
         Lines lines;
         return ReadTextLines("DOOR.SYS", lines);
       }},
      {"lines in another case",
       [] {
         Lines lines;
         return ReadTextLines("door.sys", lines);
       }},
      {"pieces",
       [] {
         return ForEachTextPiece("TRIWAVES.INS", 80, [](const std::string&) { return true; });
       }},
      {"readable", [] { return CheckReadable("triwaves.ins"); }},
  };
  for (const auto& r : readers) {
    const pid_t reader = fork();
    if (reader == 0) {
      const bool nobody = setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
      _exit(nobody ? r.read() : 255);
    }
    int status = -1;
    waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kErrNone)
        << r.reader << ": code " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
}

TEST(ErrorCodes, ErrnoMapsToTheClassicCodes) {
  const std::pair<int, int>
      table[] =
          {
              {ENOENT, 53},       {EIO, 57},     {ENOSPC, 61}, {EDQUOT, 61},
              {EACCES, 70},       {EPERM, 70},   {EROFS, 70},  {EISDIR, 75},
              {ENAMETOOLONG, 75}, {ENOTDIR, 76}, {0, 75},  // asked only after a failure: never reads as success
          };
  for (const auto& [err, code] : table) EXPECT_EQ(ErrorCodeFromErrno(err), code) << err;
}

}  // namespace
