#pragma once

#include <string>
#include <string_view>
#include <vector>

// A file written whole or not at all. The text goes to a temporary file in the
// target's folder, which takes the target's name only once every byte of it
// was written, flushed (see Durability) and closed without error; until then, and
// after any failure, the target holds what it held before. A temporary that
// was not committed is removed.
//
// An existing target keeps its permissions; a link is followed and the file it
// names is replaced. A target that exists but is no regular file (a folder, a
// device, a pipe) or that may not be written is a Failure, as is every write,
// flush, close or rename that fails.
// How far a committed file is flushed before it takes the target's name: to
// the disk, or only to the system, which writes it out in its own time. A file
// replaced again and again during a run takes the second way, and is flushed
// to the disk by SyncToDisk once the run is over.
enum class Durability { Disk, System };

class AtomicFile {
 public:
  explicit AtomicFile(const std::string& path);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  void Write(std::string_view text);
  // Writes out the rest and flushes the temporary file, without putting it in
  // place: a failure to write comes here, so that several files can be made
  // complete before any of them replaces its target.
  void Prepare(Durability durability = Durability::Disk);
  // Puts the whole file in place of the target (preparing it first).
  void Commit(Durability durability = Durability::Disk);

  // The temporary file's name (for the tests).
  const std::string& TemporaryPath() const { return temporary_; }

  // Puts several files in place together (see ReplacementJournal).
  friend void CommitTogether(const std::vector<AtomicFile*>& files, const std::string& journal);

 private:
  void Drain();
  void Discard();

  std::string target_;
  std::string temporary_;
  std::string buffer_;
  int fd_ = -1;
  bool prepared_ = false;
};

// Removes the temporary files that writers of `path` which are no longer
// running left beside it (a writer killed before it could clean up).
void RemoveStaleTemporaries(const std::string& path);

// Replaces the file at `path` by `text` through an AtomicFile: whole or not at
// all. A failure is a Failure, and the file holds what it held before. A
// device or a pipe at `path` is written to as it stands.
void WriteWholeFile(const std::string& path, std::string_view text,
                    Durability durability = Durability::Disk);

// Flushes the file at path to the disk; false when it cannot be opened or
// flushed.
bool SyncToDisk(const std::string& path);

// Files that only make sense together (a names file and its example files)
// are replaced through a journal beside the first of them: once every one is
// complete on the disk, the journal lists each temporary with its target, the
// renames follow and the journal goes. A writer killed during the renames
// leaves the journal, and CompleteReplacement, called by the next writer or
// reader of the set before it touches a file, finishes the renames: a reader
// never sees one file of the new set beside another of the old.
std::string ReplacementJournal(const std::string& firstPath);

// Prepares every file, writes the journal, puts each file in place and removes
// the journal. A failure before the journal is written leaves every target as
// it was; a failed rename after it leaves the journal for CompleteReplacement.
void CommitTogether(const std::vector<AtomicFile*>& files, const std::string& journal);

// Finishes the replacement a writer that is no longer running began, if its
// journal is there: each temporary still present takes its target's name, and
// the journal is removed. A journal of a writer still running is left alone.
// Only entries of this program's form are followed: a temporary named for its
// target, in the target's folder. True when a replacement was completed.
bool CompleteReplacement(const std::string& journal);
