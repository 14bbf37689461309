#include "material/loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

#include "base/atomic_file.h"
#include "base/guard.h"
#include "base/heap.h"
#include "base/number_format.h"
#include "base/text_file.h"
#include "base/user_interface.h"
#include "material/example_reader.h"
#include "material/names_reader.h"

namespace {

void ShowMemory(UserInterface& ui) {
  ui.SetText(Edit::LoaderEdit1, FormatInt(HeapInUse()));
}

// The box after a reading with errors.
std::string ErrorBox(const std::string& file, int32_t errors) {
  return StoppedReading(errors) ? "Reading " + file + " stopped after too many errors."
                                : "Error reading " + file;
}

// Why a file that cannot be opened for reading cannot, or "" when there is no
// such file.
std::string WhyUnreadable(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? "" : std::generic_category().message(errno);
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (S_ISFIFO(st.st_mode)) return "it is a named pipe";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device";
  if (!S_ISREG(st.st_mode)) return "it is no regular file";
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd >= 0) {
    ::close(fd);
    return "it cannot be opened for reading";
  }
  return errno == EACCES ? "there is no permission to read it"
                         : std::generic_category().message(errno);
}

// One learning or test file: what differs between the two.
struct ExampleFile {
  int FilterIndex;
  const char* Extension;
  std::string TMaterial::*File;
  int32_t (*Read)(TMaterial&, const std::string&, const LocaleInfo&, UserInterface&);
  Edit NameEdit;
  const char* CountLine;
  int32_t (TMaterial::*Count)() const;
  ExampleTable TMaterial::*Table;
};

const ExampleFile kDat = {2,
                          ".dat",
                          &TMaterial::DatFile,
                          ReadDat,
                          Edit::DatNameE,
                          " dat-elements readed.",
                          &TMaterial::LearnCount,
                          &TMaterial::LearnExamples};
const ExampleFile kTes = {3,
                          ".tes",
                          &TMaterial::TesFile,
                          ReadTes,
                          Edit::TesNameE,
                          " tes-elements readed.",
                          &TMaterial::TestCount,
                          &TMaterial::TestExamples};

void AddCountLine(const TMaterial& m, const ExampleFile& x, UserInterface& ui) {
  ui.AddLine(Memo::LoaderMemo1, FormatInt((m.*x.Count)()) + x.CountLine);
}

// The width of the examples of the feature table as it stands.
int ExampleWidth(const TMaterial& m) {
  return std::max<int32_t>(m.FeatureCount, 0) + 1;
}

// A learning or test file that is there but cannot be read: its box, and its
// table holds no examples, so that no earlier material's examples stay under
// the names file read last. False when there is no such file at all.
bool ReportUnreadable(TMaterial& m, const ExampleFile& x, const std::string& path,
                      UserInterface& ui) {
  const std::string why = WhyUnreadable(path);
  if (why.empty()) return false;
  ui.ShowError("Error reading " + path + ": " + why + ".");
  (m.*x.Table).Clear(ExampleWidth(m));
  (m.*x.File).clear();
  return true;
}

// The box after a reading of a learning or test file with errors. After a
// reading that stopped neither table keeps examples: nothing is learned or
// tested on material whose reading broke off.
void ReportErrors(TMaterial& m, const std::string& file, int32_t errors, UserInterface& ui) {
  ui.ShowError(ErrorBox(file, errors));
  if (!StoppedReading(errors)) return;
  m.LearnExamples.Clear(ExampleWidth(m));
  m.TestExamples.Clear(ExampleWidth(m));
}

// The learning or test file of the names file's stem; false when it was read
// with errors or cannot be read, which ends the handler.
bool ReadSameStem(TMaterial& m, const ExampleFile& x, const LocaleInfo& locale, UserInterface& ui) {
  // 1 - Without such a file the examples, the path and the edit stay.
  const std::string path = m.Stem + x.Extension;
  if (!Exist(path, ui)) return !ReportUnreadable(m, x, path, ui);
  // 2 - Read it.
  std::string& file = m.*x.File;
  file = path;
  const int32_t errors = x.Read(m, file, locale, ui);
  ShowMemory(ui);
  if (errors > 0) {
    ReportErrors(m, file, errors, ui);
    file.clear();
    return false;
  }
  // 3 - Show what was read.
  ui.SetText(x.NameEdit, file);
  AddCountLine(m, x, ui);
  return true;
}

// The Dat and Tes buttons: any learning or test file.
void ChooseExampleFile(TMaterial& m, const ExampleFile& x, const LocaleInfo& locale,
                       UserInterface& ui) {
  Guard(ui, "DatMatClick", [&] {
    const std::string path = ui.ChooseFile(FileDialog::LoaderOpenDialog1, x.FilterIndex);
    if (!Exist(path, ui)) {
      if (!path.empty() && ReportUnreadable(m, x, path, ui)) ui.SetText(x.NameEdit, "");
      return;
    }
    std::string& file = m.*x.File;
    file = path;
    const int32_t errors = x.Read(m, file, locale, ui);
    if (errors > 0) {
      ReportErrors(m, file, errors, ui);
      file.clear();
      ui.SetText(x.NameEdit, "");
      return;
    }
    AddCountLine(m, x, ui);
    ui.SetText(x.NameEdit, file);
    ShowMemory(ui);
  });
}

}  // namespace

bool Exist(const std::string& path, UserInterface& ui) {
  bool exists = false;
  Guard(ui, "Exist", [&] { exists = !path.empty() && CanOpenForReading(path); });
  return exists;
}

void LoaderFormCreate(UserInterface& ui) {
  ShowMemory(ui);
}

void NamNameBClick(TMaterial& m, const LocaleInfo& locale, UserInterface& ui) {
  bool goOn = true;
  // 1 - The names file.
  Guard(ui, "DatMatClick load names", [&] {
    m.NamFile = ui.ChooseFile(FileDialog::LoaderOpenDialog1, 1);
    // An import killed while it put its files in place is finished first.
    if (!m.NamFile.empty()) CompleteReplacement(ReplacementJournal(m.NamFile));
    if (!Exist(m.NamFile, ui)) {
      m.NamFile.clear();
      goOn = false;
      return;
    }
    const int32_t errors = ReadNames(m, m.NamFile, locale, ui);
    ShowMemory(ui);
    if (errors > 0) {
      ui.ShowError(ErrorBox(m.NamFile, errors));
      m.NamFile.clear();
      goOn = false;
      return;
    }
    // A file without a taken line (only comments, say) leaves nothing to read
    // the examples with: every line of them would be a converting error.
    if (m.FeatureCount < 0) {
      ui.ShowError("Error reading " + m.NamFile + ": " + NoClassNoFeature + ".");
      m.NamFile.clear();
      goOn = false;
      return;
    }
    ShowNames(m, ui);
    ui.SetText(Edit::NamNameE, m.NamFile);
    m.Stem = m.NamFile.substr(0, m.NamFile.size() - std::min<size_t>(4, m.NamFile.size()));
    ui.SetEnabled(Button::DatMatB, true);
    ui.SetEnabled(Button::TesMatB, true);
    // The export needs a names file read without error.
    ui.SetEnabled(Button::TranslateToAnn, true);
  });
  if (!goOn) return;
  // 2 - The learning file of the same stem; after an error the test file is
  // not read.
  Guard(ui, "DatMatClick load DAT", [&] { goOn = ReadSameStem(m, kDat, locale, ui); });
  if (!goOn) return;
  // 3 - The test file of the same stem.
  Guard(ui, "DatMatClick load TES", [&] { ReadSameStem(m, kTes, locale, ui); });
}

void DatMatBClick(TMaterial& m, const LocaleInfo& locale, UserInterface& ui) {
  ChooseExampleFile(m, kDat, locale, ui);
}

void TesMatBClick(TMaterial& m, const LocaleInfo& locale, UserInterface& ui) {
  ChooseExampleFile(m, kTes, locale, ui);
}

void ShowNames(const TMaterial& m, UserInterface& ui) {
  ui.AddLine(Memo::LoaderMemo1, "Names:");
  const int32_t last = std::min<int32_t>(m.FeatureCount, MaxFeatures);
  for (int32_t entry = 0; entry <= last; ++entry) {
    const TFeature& f = m.Features[entry];
    std::string line = f.Name + ": ";
    for (int32_t v = 1; v <= std::min<int32_t>(f.NValues, MaxValues); ++v)
      line += f.Values[v] + ", ";
    ui.AddLine(Memo::LoaderMemo1, line);
  }
  ui.AddLine(Memo::LoaderMemo1, "");
}

LoadCounts LoadMaterial(const TMaterial& m, UserInterface& ui) {
  ui.ShowLoaderDialog();
  return {m.LearnCount(), m.TestCount()};
}
