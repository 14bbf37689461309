#include "base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "base/guard.h"
#include "base/test_support.h"

using testing_support::FileSizeLimit;
using testing_support::FolderEntries;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

namespace {

const std::string kEarlier = std::string(150, 'e') + "\r\n";

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

}  // namespace

TEST(AtomicFile, ReplacesTheTargetWholeAndKeepsItsPermissions) {
  TempDir dir;
  const std::string target = dir.File("m.rls");
  WriteFile(target, kEarlier);
  ::chmod(target.c_str(), 0640);
  const std::string big(size_t{200} * 1024, 'b');  // more than one buffer
  {
    AtomicFile file(target);
    file.Write("first\r\n");
    file.Write(big);
    file.Write("last\r\n");
    // Nothing reaches the target before the commit.
    EXPECT_EQ(ReadFile(target), kEarlier);
    file.Commit();
  }
  EXPECT_EQ(ReadFile(target), "first\r\n" + big + "last\r\n");
  EXPECT_EQ(ModeOf(target), 0640u);
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"m.rls"});

  // A new file, and a link: the file the link names is replaced; either only
  // flushed to the system, then to the disk by itself.
  std::filesystem::create_symlink("m.rls", dir.File("link.rls"));
  for (const char* name : {"new.rls", "link.rls"}) {
    AtomicFile file(dir.File(name));
    file.Write(name);
    file.Commit(Durability::System);
    EXPECT_TRUE(SyncToDisk(dir.File(name))) << name;
  }
  EXPECT_FALSE(SyncToDisk(dir.File("missing.rls")));
  EXPECT_EQ(ReadFile(dir.File("new.rls")), "new.rls");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.rls")));
  EXPECT_EQ(ReadFile(target), "link.rls");
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"link.rls", "m.rls", "new.rls"}));
}

// Whatever fails, the earlier file stays byte for byte and no temporary is left.
TEST(AtomicFile, AFailureLeavesTheEarlierFileAndNoTemporary) {
  struct Case {
    const char* Name;
    std::function<void(AtomicFile&, const TempDir&)> Act;
  };
  const std::vector<Case> cases = {
      // The disk fills inside the second buffer, and at the commit's last bytes.
      {"WriteFailsPartWay",
       [](AtomicFile& f, const TempDir&) {
         FileSizeLimit limit(rlim_t{100} * 1024);
         f.Write(std::string(size_t{300} * 1024, 'x'));
         f.Commit();
       }},
      {"CommitFailsPartWay",
       [](AtomicFile& f, const TempDir&) {
         FileSizeLimit limit(100);
         f.Write(std::string(4096, 'x'));
         f.Commit();
       }},
      // The rename fails: a folder took the target's name meanwhile.
      {"RenameFails",
       [](AtomicFile& f, const TempDir& dir) {
         f.Write("new");
         std::filesystem::remove(dir.File("m.rls"));
         std::filesystem::create_directories(dir.File("m.rls/inside"));
         f.Commit();
       }},
      // Dropped without a commit: a failure elsewhere in the writer.
      {"NotCommitted", [](AtomicFile& f, const TempDir&) { f.Write("half"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const std::string target = dir.File("m.rls");
    WriteFile(target, kEarlier);
    bool failed = false;
    try {
      AtomicFile file(target);
      EXPECT_EQ(file.TemporaryPath().rfind(dir.Path() + "/", 0), 0u);
      c.Act(file, dir);
    } catch (const Failure&) {
      failed = true;
    }
    EXPECT_EQ(failed, std::string(c.Name) != "NotCommitted");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"m.rls"});
    if (std::filesystem::is_regular_file(target)) {
      EXPECT_EQ(ReadFile(target), kEarlier);
    }
  }
}

TEST(AtomicFile, RefusesWhatItCannotReplace) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("folder.rls"));
  std::filesystem::create_symlink("/dev/null", dir.File("device.rls"));
  for (const std::string& path :
       {dir.File("folder.rls"), dir.File("device.rls"), std::string("/dev/null"),
        dir.File("missing/x.rls"), std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_THROW(AtomicFile file(path), Failure);
  }
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"device.rls", "folder.rls"}));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}

// A writer of a set of files that stopped among the renames: the next reader
// finishes them from the journal, so that the set is the new one throughout.
TEST(AtomicFile, ASetCutOffAmongItsRenamesIsCompletedFromTheJournal) {
  TempDir dir;
  const std::vector<std::string> targets = {dir.File("m.dat"), dir.File("m.tes"),
                                            dir.File("m.nam")};
  for (const std::string& target : targets) WriteFile(target, "old");
  const std::string journal = ReplacementJournal(targets.back());
  // The writer, a child: its second rename fails (a folder took that name
  // after the file was opened), so it stops with one file new and two old.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::vector<std::unique_ptr<AtomicFile>> files;
    std::vector<AtomicFile*> all;
    for (const std::string& target : targets) {
      files.push_back(std::make_unique<AtomicFile>(target));
      files.back()->Write("new " + target);
      all.push_back(files.back().get());
    }
    std::filesystem::remove(targets[1]);
    std::filesystem::create_directory(targets[1]);
    try {
      CommitTogether(all, journal);
    } catch (const Failure&) {
      std::_Exit(0);
    }
    std::_Exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the rename did not fail";
  EXPECT_EQ(ReadFile(targets[0]), "new " + targets[0]);
  EXPECT_EQ(ReadFile(targets[2]), "old");
  std::filesystem::remove(targets[1]);
  const std::string written = ReadFile(journal);

  // A journal that names a file outside the program's form, or whose writer
  // still runs, is left as it is.
  std::string foreign = written;
  const std::string temporaryOfTes = dir.Path() + "/.m.tes.tmp";
  foreign.replace(foreign.find(temporaryOfTes), temporaryOfTes.size(), dir.Path() + "/other.tmp");
  std::string running = written;
  const size_t pidAt = running.find_first_of("0123456789");
  running.replace(pidAt, running.find('\n') - pidAt, std::to_string(::getppid()));
  for (const std::string& text : {foreign, running}) {
    WriteFile(journal, text);
    EXPECT_FALSE(CompleteReplacement(journal));
    EXPECT_FALSE(std::filesystem::exists(targets[1]));
    EXPECT_EQ(ReadFile(targets[2]), "old");
  }

  WriteFile(journal, written);
  EXPECT_TRUE(CompleteReplacement(journal));
  for (const std::string& target : targets) EXPECT_EQ(ReadFile(target), "new " + target);
  EXPECT_EQ(FolderEntries(dir.Path()), (std::vector<std::string>{"m.dat", "m.nam", "m.tes"}));
  EXPECT_FALSE(CompleteReplacement(journal)) << "nothing left to complete";
}
