#include "base/run_log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/guard.h"
#include "base/recording_ui.h"
#include "base/test_support.h"

using testing_support::CrLfLines;
using testing_support::ReadFile;

TEST(RunLog, WriteMessageGoesToTheLogWhenOpenAndAlwaysToMemo2) {
  testing_support::TempDir dir;
  RunLog log;
  RecordingUi ui;
  WriteMessage(log, ui, "Load C45 material");  // log not open: Memo2 only
  log.LogOpen = true;
  log.Open(dir.File("a.log"));
  WriteMessage(log, ui, "12 dat-examples available");
  log.Close();
  EXPECT_EQ(ReadFile(dir.File("a.log")), "12 dat-examples available\r\n");
  EXPECT_EQ(ui.Lines(Memo::Memo2),
            (std::vector<std::string>{"Load C45 material", "12 dat-examples available"}));
}

TEST(RunLog, AnExistingLogIsAppendedTo) {
  testing_support::TempDir dir;
  testing_support::WriteFile(dir.File("a.log"), "old\r\n");
  RunLog log;
  log.Open(dir.File("a.log"));
  log.Write("x ");
  log.WriteLine("y");
  log.Close();
  EXPECT_EQ(ReadFile(dir.File("a.log")), "old\r\nx y\r\n");
}

TEST(RunLog, AFailingWriteIsReportedToTheCallerAndTheLineMissesMemo2) {
  RunLog log;
  RecordingUi ui;
  // LogOpen alone makes WriteMessage try the log, and the write throws before AddLine is reached.
  log.LogOpen = true;  // set, but the file never opened
  EXPECT_THROW(WriteMessage(log, ui, "line"), std::exception);
  EXPECT_TRUE(ui.Lines(Memo::Memo2).empty());
  EXPECT_THROW(log.Open("/nonexistent-folder/x.log"), std::exception);
  EXPECT_FALSE(log.IsFileOpen());
}

TEST(RunLog, AFullDiskShowsAsAFailure) {
  RunLog log;
  // On Linux this device opens normally and refuses the data written to it, so Open succeeds and
  // the error comes later.
  log.Open("/dev/full");
  EXPECT_THROW(
      {
        for (int i = 0; i < 100000; ++i) log.WriteLine("Generation 12");
        log.Close();
      },
      std::exception);
}

TEST(RunLog, LinesFromTwoThreadsStayWhole) {
  testing_support::TempDir dir;
  RunLog log;
  log.Open(dir.File("t.log"));
  // A torn line would mix the two letters or have the wrong length, and so equal neither text.
  const std::string a(300, 'a'), b(300, 'b');
  auto writer = [&](const std::string& text) {
    for (int i = 0; i < 2000; ++i) log.WriteLine(text);
  };
  std::thread t1(writer, a), t2(writer, b);
  t1.join();
  t2.join();
  log.Close();
  const auto lines = CrLfLines(ReadFile(dir.File("t.log")));
  ASSERT_EQ(lines.size(), 4000u);
  for (const auto& l : lines) ASSERT_TRUE(l == a || l == b);
}

// The disk is full, and later has room again: a failing flush, a failing write
// and a failing reopening each give their Failure, and once there is room the
// next write goes on in the same file.
TEST(RunLog, AfterAFullDiskTheNextWriteOpensTheFileAgain) {
  testing_support::TempDir dir;
  const std::string path = dir.File("a.log");
  testing_support::WriteFile(path, "old\r\n");
  RunLog log;
  enum { Full, Unopenable, Room } disk = Full;
  std::vector<std::string> opened;
  // Records the name asked for even when it opens the full device instead, so the list shows which
  // path the log wanted.
  log.OpenFile = [&](const std::string& name) -> std::FILE* {
    opened.push_back(name);
    if (disk == Unopenable) return nullptr;
    return std::fopen(disk == Full ? "/dev/full" : name.c_str(), "ab");
  };
  log.Open(path);
  // These 20 bytes fit in the buffer, so the write succeeds and the flush is what fails.
  log.WriteLine("lost in the buffer");
  EXPECT_THROW(log.Flush(), Failure);
  EXPECT_FALSE(log.IsFileOpen());
  EXPECT_THROW(log.WriteLine(std::string(100000, 'x')), Failure);  // beyond the buffer
  disk = Unopenable;
  try {
    // A failed reopening leaves reopen_ set, which lets the write after it try again.
    log.WriteLine("not written");
    ADD_FAILURE() << "no failure";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.what(), "cannot open the run log " + path);
  }
  disk = Room;
  log.Write("written ");
  log.WriteLine("again");
  log.Close();
  // The four openings are Open itself, the oversized write, the refused one and the one that finds
  // room. The write after Close adds none.
  EXPECT_EQ(opened, std::vector<std::string>(4, path));
  EXPECT_EQ(ReadFile(path), "old\r\nwritten again\r\n");
  EXPECT_THROW(log.WriteLine("after the close"), Failure);
  EXPECT_EQ(opened.size(), 4u);
}

// A file that can take no more (here the process's file size limit, as on a
// full disk) keeps only whole lines: the part of a line the failing write
// left is cut off again.
TEST(RunLog, AFailingWriteLeavesNoCutLine) {
  testing_support::TempDir dir;
  const std::string path = dir.File("run.log");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    RunLog log;
    log.Open(path);
    try {
      for (int i = 0; i < 100; ++i) {
        log.WriteLine("line " + std::to_string(1000 + i) + " of the learning run, whole");
        if (i % 7 == 6) log.Flush();
      }
      log.Close();
    } catch (const Failure&) {
      std::_Exit(0);
    }
    std::_Exit(1);  // the limit was never reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the file took every line";
  const std::string text = ReadFile(path);
  ASSERT_FALSE(text.empty());
  EXPECT_LE(text.size(), 1000U);
  EXPECT_EQ(text.size() % 38, 0U) << "a cut line: " << text.substr(text.size() - 20);
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}
