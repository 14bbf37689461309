#include "base/text_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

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
  EXPECT_EQ(ReadAll("\r", true), std::vector<std::string>{""});  // a lone CR is dropped
  EXPECT_EQ(ReadAll("\r\r\n", true), std::vector<std::string>{""});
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
  const std::string withNul("a\0b\n", 4);
  EXPECT_EQ(ReadAll(withNul, true), std::vector<std::string>{std::string("a\0b", 3)});
  EXPECT_EQ(ReadAll(std::string(1 << 20, 'x'), true).at(0).size(), size_t(1) << 20);
}

TEST(LineReader, FoldersAndMissingFilesCannotBeOpened) {
  testing_support::TempDir dir;
  EXPECT_FALSE(CanOpenForReading(""));
  EXPECT_FALSE(CanOpenForReading(dir.Path()));
  EXPECT_FALSE(CanOpenForReading(dir.File("missing.nam")));
  // A pipe nobody writes into would block the open; a device is no material.
  ASSERT_EQ(::mkfifo(dir.File("pipe.nam").c_str(), 0600), 0);
  EXPECT_FALSE(CanOpenForReading(dir.File("pipe.nam")));
  EXPECT_FALSE(CanOpenForReading("/dev/zero"));
  testing_support::WriteFile(dir.File("x.nam"), "a.\n");
  EXPECT_TRUE(CanOpenForReading(dir.File("x.nam")));
}
