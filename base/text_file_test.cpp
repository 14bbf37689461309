#include "base/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "base/guard.h"
#include "base/test_support.h"

namespace {

std::vector<std::string> ReadAll(const std::string& text, bool ctrlZEnds) {
  std::istringstream in(text);
  LineReader reader(in, ctrlZEnds);
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(line)) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(LineReader, EveryLineEndingVariantGivesTheSameLines) {
  const std::vector<std::string> lines = {"good, bad.", "", "outlook: sunny, rain.", "\tx"};
  for (const auto& variant : testing_support::LineEndingVariants())
    EXPECT_EQ(ReadAll(variant.Join(lines), true), lines) << variant.Name;
}

TEST(LineReader, EdgeCases) {
  EXPECT_TRUE(ReadAll("", true).empty());
  // The CR counts as input although it is dropped, so the end of the file after it still yields
  // one empty line.
  EXPECT_EQ(ReadAll("\r", true), std::vector<std::string>{""});  // a lone CR is dropped
  EXPECT_EQ(ReadAll("\r\r\n", true), std::vector<std::string>{""});
  // The literal is split because a hex escape takes in all hex digits that follow: "\x1aa" would
  // be one escape, not character 26 and an "a".
  EXPECT_TRUE(ReadAll("\x1a"
                      "a\n",
                      true)
                  .empty());
  EXPECT_EQ(ReadAll("ab\x1a"
                    "cd\n",
                    true),
            std::vector<std::string>{"ab"});
  // Without the Ctrl-Z rule the character is an ordinary one.
  EXPECT_EQ(ReadAll("ab\x1a"
                    "cd\n",
                    false),
            std::vector<std::string>{"ab\x1a"
                                     "cd"});
  // The explicit length 4 is needed because construction from a plain literal would stop at the
  // NUL.
  const std::string withNul("a\0b\n", 4);
  EXPECT_EQ(ReadAll(withNul, true), std::vector<std::string>{std::string("a\0b", 3)});
  EXPECT_EQ(ReadAll(std::string(1 << 20, 'x'), true).at(0).size(), size_t(1) << 20);
}

TEST(LineReader, KeepsOnlyThePartOfALineAskedFor) {
  std::istringstream in("abcdef\r\nxy\n\r\n" + std::string(1 << 20, 'z'));
  LineReader reader(in, false);
  std::string line;
  // Pairs of kept text and full length: with keep 3, "abcdef" gives "abc" but LastLength 6.
  const std::vector<std::pair<std::string, size_t>> expected = {
      {"abc", 6}, {"xy", 2}, {"", 0}, {"zzz", size_t(1) << 20}};
  for (const auto& [kept, length] : expected) {
    ASSERT_TRUE(reader.Next(line, 3));
    EXPECT_EQ(line, kept);
    EXPECT_EQ(reader.LastLength(), length);
  }
  EXPECT_FALSE(reader.Next(line, 3));
}

TEST(LineReader, FoldersAndMissingFilesCannotBeOpened) {
  testing_support::TempDir dir;
  EXPECT_FALSE(CanOpenForReading(""));
  // A folder can be opened read-only, so it is the file type check after the open that refuses it.
  EXPECT_FALSE(CanOpenForReading(dir.Path()));
  EXPECT_FALSE(CanOpenForReading(dir.File("missing.nam")));
  // A pipe nobody writes into would block the open; a device is no material.
  ASSERT_EQ(::mkfifo(dir.File("pipe.nam").c_str(), 0600), 0);
  EXPECT_FALSE(CanOpenForReading(dir.File("pipe.nam")));
  EXPECT_FALSE(CanOpenForReading("/dev/zero"));
  testing_support::WriteFile(dir.File("x.nam"), "a.\n");
  EXPECT_TRUE(CanOpenForReading(dir.File("x.nam")));
}

// The file read is the one that was checked, even when the path names another
// file, or a pipe nobody writes into, by the time it is read.
TEST(InputFile, ReadsTheFileItChecked) {
  testing_support::TempDir dir;
  const std::string path = dir.File("m.dat");
  // 100 KiB is more than the 64 KiB buffer, so at least one further read from the descriptor takes
  // place after the path has been swapped.
  const std::string checked = std::string(size_t{100} * 1024, 'c') + "\nlast line\n";
  for (const char* swap : {"another file", "a pipe"}) {
    SCOPED_TRACE(swap);
    testing_support::WriteFile(path, checked);
    InputFile file;
    ASSERT_TRUE(file.Open(path));
    // Removing the name leaves the contents readable through the descriptor that is still open.
    std::filesystem::remove(path);
    if (std::string(swap) == "a pipe") {
      ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    } else {
      testing_support::WriteFile(dir.File("other.dat"), "other\n");
      ASSERT_EQ(std::rename(dir.File("other.dat").c_str(), path.c_str()), 0);
    }
    LineReader reader(file.Stream(), false);
    std::string line;
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, std::string(size_t{100} * 1024, 'c'));
    ASSERT_TRUE(reader.Next(line));
    EXPECT_EQ(line, "last line");
    EXPECT_FALSE(reader.Next(line));
    // Clears the swapped-in file or pipe, so that the next write to this path makes a regular
    // file.
    std::filesystem::remove(path);
  }
  // What cannot be opened leaves nothing open, and a new Open starts afresh.
  InputFile file;
  EXPECT_FALSE(file.Open(dir.Path()));
  EXPECT_FALSE(file.IsOpen());
  testing_support::WriteFile(path, "again\n");
  ASSERT_TRUE(file.Open(path));
  std::string line;
  LineReader reader(file.Stream(), false);
  EXPECT_TRUE(reader.Next(line));
  EXPECT_EQ(line, "again");
  // Open drops the previous file before it tries the new path, so a failure here also closes the
  // file that was open.
  EXPECT_FALSE(file.Open(dir.File("missing.dat")));
  EXPECT_FALSE(file.IsOpen());
}

TEST(InputFile, AReadThatFailsIsAFailure) {
  InputFile file;
  ASSERT_TRUE(file.Open("/proc/self/mem"));  // a regular file whose first bytes cannot be read
  LineReader reader(file.Stream(), false);
  std::string line;
  // The buffer's underflow throws a runtime_error, which Next catches and turns into a Failure.
  EXPECT_THROW(reader.Next(line), Failure);
}

// Files read through InputFile, whose characters the reader takes a run at a
// time, give the lines a string stream gives character by character: with
// line ends, lone CRs and Ctrl-Z around the buffer's refills, and lines kept
// only in part.
TEST(LineReader, AFileGivesTheLinesOfTheSameTextInAStream) {
  testing_support::TempDir dir;
  const std::string path = dir.File("lines.dat");
  const size_t block = size_t{64} * 1024;  // the file's buffer
  const std::string a(block - 1, 'a'), b(block, 'b');
  const std::string texts[] = {
      "",
      "\r",
      "\r\r\n",
      "x",
      "one\ntwo\r\nthree\rfour\n\n",
      std::string("ab\x1a") + "cd\n",
      a + "\r\n" + "next\n",
      a + "\r" + "x\n",
      a + "\n\r\n" + b,
      b + "\x1a" + "after\n",
      a + "\x1a\n",
      a + "b\rc" + a + "\n" + a + "\r",
  };
  for (const std::string& text : texts)
    for (const bool ctrlZEnds : {false, true})
      for (const size_t keep : {std::string::npos, size_t{2}, block}) {
        SCOPED_TRACE(std::to_string(text.size()) + " characters, keep " + std::to_string(keep) +
                     (ctrlZEnds ? ", Ctrl-Z ends" : ""));
        testing_support::WriteFile(path, text);
        InputFile file;
        ASSERT_TRUE(file.Open(path));
        std::istringstream in(text);
        LineReader fromFile(file.Stream(), ctrlZEnds), fromStream(in, ctrlZEnds);
        std::string line, expected;
        for (int n = 0;; ++n) {
          const bool more = fromStream.Next(expected, keep);
          ASSERT_EQ(fromFile.Next(line, keep), more) << "line " << n;
          if (!more) break;
          ASSERT_EQ(line, expected) << "line " << n;
          ASSERT_EQ(fromFile.LastLength(), fromStream.LastLength()) << "line " << n;
        }
      }
}
