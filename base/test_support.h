#pragma once

// Helpers shared by the tests: scratch folders, files, line-ending variants,
// a stream that fails part way, the examples of the repository and the real
// data sets.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "base/locale_info.h"

namespace testing_support {

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "geseco-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    path_ = made ? made : pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits text written with CR LF line ends into its lines.
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      if (start < text.size()) lines.push_back(text.substr(start));
      return lines;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
}

// One way of ending the lines of a file, applied to its lines.
struct LineEndingVariant {
  const char* Name;
  std::string (*Join)(const std::vector<std::string>& lines);
};

// LF, CR LF, a stray lone CR inside each line (dropped by the readers), no
// final line end, and a Ctrl-Z after the last line followed by junk that must
// not be read.
inline std::vector<LineEndingVariant> LineEndingVariants() {
  return {
      {"LF",
       [](const std::vector<std::string>& l) {
         std::string s;
         for (const auto& x : l) s += x + "\n";
         return s;
       }},
      {"CRLF",
       [](const std::vector<std::string>& l) {
         std::string s;
         for (const auto& x : l) s += x + "\r\n";
         return s;
       }},
      {"LoneCR",
       [](const std::vector<std::string>& l) {
         std::string s;
         for (const auto& x : l)
           s += (x.empty() ? x : x.substr(0, 1) + "\r" + x.substr(1)) + "\r\n";
         return s;
       }},
      {"NoFinalLineEnd",
       [](const std::vector<std::string>& l) {
         std::string s;
         for (size_t i = 0; i < l.size(); ++i) s += l[i] + (i + 1 < l.size() ? "\n" : "");
         return s;
       }},
      {"CtrlZ",
       [](const std::vector<std::string>& l) {
         std::string s;
         for (const auto& x : l) s += x + "\r\n";
         return s + "\x1a" + "junk, after, the, end\r\n";
       }},
  };
}

// The small data sets kept in the repository's examples/ folder.
inline std::string ExamplesDir() {
  return GESECO_EXAMPLES_DIR;
}

// The real data sets, a folder outside the repository chosen when the build is
// configured; the tests that need it are skipped when it is not there.
inline std::string DatasetsDir() {
  return GESECO_DATASETS_DIR;
}

inline bool HaveDatasets() {
  std::error_code ec;
  return std::filesystem::is_directory(DatasetsDir(), ec);
}

// Why a test of the real data sets did not run.
inline std::string NoDatasets() {
  return "the real data sets are not at " + DatasetsDir() +
         "; configure with -DGESECO_DATASETS_DIR=FOLDER to run this test on a copy elsewhere";
}

// The names of the real data sets (one folder each); none when the folder is
// missing.
inline std::vector<std::string> DatasetNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(DatasetsDir(), ec))
    if (entry.is_directory() && entry.path().filename() != "arff")
      names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Copies the material `name` (nam, dat, tes) of folder from/name into dir;
// returns the stem there.
inline std::string CopyMaterial(const std::string& from, const std::string& name,
                                const std::string& dir) {
  for (const char* ext : {".nam", ".dat", ".tes"}) {
    std::filesystem::copy_file(from + "/" + name + "/" + name + ext, dir + "/" + name + ext,
                               std::filesystem::copy_options::overwrite_existing);
  }
  return dir + "/" + name;
}

inline std::string CopyDataset(const std::string& name, const std::string& dir) {
  return CopyMaterial(DatasetsDir(), name, dir);
}

inline std::string CopyExample(const std::string& name, const std::string& dir) {
  return CopyMaterial(ExamplesDir(), name, dir);
}

// A stream buffer that gives `text` and then fails to read: the device error
// of a file that breaks off part way.
class FailingBuf : public std::streambuf {
 public:
  explicit FailingBuf(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 protected:
  int_type underflow() override { throw std::runtime_error("device error"); }

 private:
  std::string text_;
};

// While it lives, no file the process writes may grow beyond `bytes`: a write
// past the limit fails part way, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

// The names in a folder, sorted: what a test expects to find there, and
// nothing left over.
inline std::vector<std::string> FolderEntries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A point locale whose clock always gives the same stamp.
inline LocaleInfo FixedLocale(char separator = '.') {
  LocaleInfo l;
  l.DecimalSeparator = separator;
  l.DateTimeNow = [] { return std::string("22-12-2026  10:11:12"); };
  return l;
}

}  // namespace testing_support
