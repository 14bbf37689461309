#include "material/example_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/conversions.h"
#include "base/guard.h"
#include "base/locale_info.h"
#include "base/number_format.h"
#include "base/processors.h"
#include "base/text_file.h"
#include "base/user_interface.h"

namespace {

const char* BoxText(ExampleKind kind) {
  return kind == ExampleKind::Learn ? "ReadDat" : "ReadTes";
}

int32_t Limit(ExampleKind kind) {
  return kind == ExampleKind::Learn ? MaxLearnExamples : MaxTestExamples;
}

ExampleTable& TableOf(TMaterial& m, ExampleKind kind) {
  return kind == ExampleKind::Learn ? m.LearnExamples : m.TestExamples;
}

// The character that ends an example file wherever it stands.
constexpr char kFileEnd = 26;
// The most threads a reading takes, and the least a thread is given: below a
// few hundred kilobytes starting it costs more than it parses.
constexpr int kMostThreads = 4;
constexpr size_t kPieceBytes = size_t{512} * 1024;
// Each reading round reads this many pieces a thread ahead, so that a large
// file is never held whole.
constexpr size_t kPiecesAhead = 4;

// What a piece of whole lines showed and counted, in order: each box or counted
// error after the rows the piece stored before its line.
struct Event {
  int32_t RowsBefore = 0;
  bool Counted = false;  // a counted error; else the box Text
  std::string Text;
};

// One piece of the file, parsed on its own as though its lines were read one
// after the other: the rows it stores, its events, and the failure that ended
// it, if any. A piece ends too at its own sixth counted error: the reading as a
// whole, which counts those of the pieces before as well, has stopped by then.
struct Piece {
  std::string_view Text;
  std::unique_ptr<double[]> Rows;  // RowCount rows of the material's width
  int32_t RowCount = 0;
  int32_t Room = 0;  // the rows Rows holds
  std::vector<Event> Events;
  std::exception_ptr Failure;
};

// What the lines are parsed against: the material's features as they stand
// when the reading begins, only read while the pieces are parsed.
// A name's first fifteen characters and its length in two words: two names
// shorter than sixteen characters are the same exactly when their keys are.
struct NameKey {
  uint64_t Low = 0;
  uint64_t High = 0;
  bool operator==(const NameKey&) const = default;
};
constexpr size_t kKeyedLength = 15;

// The key of `name`, whose characters may be read on up to `readable`: with
// sixteen characters there, they are read in two words at once.
inline NameKey KeyOf(std::string_view name, const char* readable) {
  const size_t n = std::min(name.size(), kKeyedLength);
  unsigned char bytes[16] = {};
  if constexpr (std::endian::native == std::endian::little) {
    if (readable - name.data() >= 16) {
      NameKey key;
      std::memcpy(&key.Low, name.data(), 8);
      std::memcpy(&key.High, name.data() + 8, 8);
      key.Low &= n >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * n)) - 1;
      key.High &= n >= 8 ? (uint64_t{1} << (8 * (n - 8))) - 1 : 0;
      key.High |= uint64_t{std::min<size_t>(name.size(), 255)} << 56;
      return key;
    }
  }
  for (size_t c = 0; c < n; ++c) bytes[c] = static_cast<unsigned char>(name[c]);
  NameKey key;
  for (int c = 7; c >= 0; --c) key.Low = (key.Low << 8) | bytes[c];
  for (int c = 14; c >= 8; --c) key.High = (key.High << 8) | bytes[c];
  key.High |= uint64_t{std::min<size_t>(name.size(), 255)} << 56;
  return key;
}

struct Field {
  bool Symbolic = false;
  double Min = 0;
  double Max = 0;
  std::vector<std::string_view> Names;  // the value names 1..n at 0..n-1
  // The first value of each key (KeyOf its name), hashed: a slot holds the
  // key and its value number, or value 0 when free.
  struct Slot {
    NameKey Key;
    double Value = 0;
  };
  std::vector<Slot> Slots;
  uint64_t Mask = 0;
  uint64_t Multiplier = 0;
  int Shift = 0;

  uint64_t SlotOf(const NameKey& key) const {
    return (((key.Low ^ (key.High * 0x9E3779B97F4A7C15u)) * Multiplier) >> Shift) & Mask;
  }
};

struct Layout {
  int32_t FeatureCount = 0;
  int Width = 1;
  char Separator = '.';
  int32_t Limit = 0;          // the rows the table takes
  std::vector<Field> Fields;  // the class, then the features 1..FeatureCount
};

// At most a quarter of the slots are taken; of a few hash functions the first
// that puts no two keys in one slot is kept, so that most searches look at one
// slot only.
void HashNames(Field& field) {
  size_t slots = 16;
  while (slots < 4 * field.Names.size()) slots *= 2;
  field.Mask = slots - 1;
  static constexpr uint64_t kMultipliers[] = {
      0x9E3779B97F4A7C15u, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u, 0xD6E8FEB86659FD93u,
      0xFF51AFD7ED558CCDu, 0xC4CEB9FE1A85EC53u, 0x94D049BB133111EBu, 0xBF58476D1CE4E5B9u};
  for (const uint64_t multiplier : kMultipliers) {
    for (const int shift : {40, 48, 32, 24}) {
      field.Multiplier = multiplier;
      field.Shift = shift;
      field.Slots.assign(slots, {});
      bool clash = false;
      for (size_t v = 0; v < field.Names.size(); ++v) {
        const NameKey key = KeyOf(field.Names[v], field.Names[v].data() + field.Names[v].size());
        for (uint64_t s = field.SlotOf(key);; s = (s + 1) & field.Mask) {
          Field::Slot& slot = field.Slots[s];
          if (slot.Value == 0) {
            slot = {key, static_cast<double>(v + 1)};
            break;
          }
          if (slot.Key == key) break;
          clash = true;
        }
      }
      if (!clash) return;
    }
  }
}

Layout LayoutOf(const TMaterial& m, ExampleKind kind, const LocaleInfo& locale) {
  Layout layout;
  layout.Limit = Limit(kind);
  layout.FeatureCount = m.FeatureCount < 0 ? 0 : m.FeatureCount;
  layout.Width = layout.FeatureCount + 1;
  layout.Separator = locale.DecimalSeparator;
  // A material wider than the feature table is refused at its first taken line.
  const int32_t fields = std::min<int32_t>(layout.FeatureCount, MaxFeatures);
  layout.Fields.resize(static_cast<size_t>(fields) + 1);
  for (int32_t i = 0; i <= fields; ++i) {
    const TFeature& f = m.Features[i];
    Field& field = layout.Fields[i];
    field.Symbolic = f.Kind == 's';
    field.Min = f.Min;
    field.Max = f.Max;
    const int32_t n = std::min<int32_t>(f.NValues, MaxValues);
    for (int32_t v = 1; v <= n; ++v) field.Names.emplace_back(f.Values[v]);
    HashNames(field);
  }
  return layout;
}

// The first ',' from `from` on: a field is a few characters, too few to pay
// for a call.
size_t FindComma(std::string_view text, size_t from) {
  for (size_t i = from; i < text.size(); ++i)
    if (text[i] == ',') return i;
  return std::string_view::npos;
}

// Parses the lines of one piece into it.
class PieceReader {
 public:
  PieceReader(const Layout& layout, Piece& piece) : layout_(layout), piece_(piece) {}

  void Read() {
    try {
      ReadLines();
    } catch (const ReadingStopped&) {
    } catch (...) {
      piece_.Failure = std::current_exception();
    }
  }

 private:
  void ReadLines() {
    const char* at = piece_.Text.data();
    const char* const end = at + piece_.Text.size();
    const size_t width = static_cast<size_t>(layout_.Width);
    const int32_t most = piece_.Room;
    // A piece without CRs or blanks (the most) spares each line the search.
    const bool anyCr = piece_.Text.find('\r') != std::string_view::npos;
    anyBlank_ = piece_.Text.find(' ') != std::string_view::npos;
    while (at < end && rows_ < most) {
      const auto* lineEnd = static_cast<const char*>(std::memchr(at, '\n', end - at));
      const char* stop = lineEnd != nullptr ? lineEnd : end;
      std::string_view line(at, stop - at);
      at = lineEnd != nullptr ? lineEnd + 1 : end;
      // Every CR is out of the line: the one before the LF ends it, any other is
      // dropped.
      if (anyCr && !line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (anyCr && line.find('\r') != std::string_view::npos) {
        withoutCr_.assign(line);
        withoutCr_.erase(std::remove(withoutCr_.begin(), withoutCr_.end(), '\r'), withoutCr_.end());
        line = withoutCr_;
        readable_ = withoutCr_.data() + withoutCr_.size();
      } else {
        readable_ = end;
      }
      // A line is taken when it is longer than FeatureCount characters (as
      // read) and is no comment.
      if (static_cast<int64_t>(line.size()) <= layout_.FeatureCount || line.empty() ||
          line[0] == '#')
        continue;
      bool fieldMissing = false;
      if (Take(line, piece_.Rows.get() + static_cast<size_t>(rows_) * width, fieldMissing))
        piece_.RowCount = ++rows_;
      if (fieldMissing) Count();
    }
  }

  void Show(std::string text) { piece_.Events.push_back({rows_, false, std::move(text)}); }

  void Count() {
    piece_.Events.push_back({rows_, true, {}});
    if (StoppedReading(++errors_)) throw ReadingStopped{};
  }

  // The number of the value `name` of field `entry` (a name is looked up by its
  // first MaxNameLength characters); 0, reported, when the field has no such
  // value.
  double ValueOf(int32_t entry, std::string_view name) {
    const std::string_view wanted = name.substr(0, MaxNameLength);
    const Field& field = layout_.Fields[entry];
    // The first name of the key is the one looked for when the key holds the
    // whole name; else it is checked, and when it is another the names after
    // it are.
    const NameKey key = KeyOf(wanted, readable_);
    for (uint64_t s = field.SlotOf(key); field.Slots[s].Value != 0; s = (s + 1) & field.Mask) {
      const Field::Slot& slot = field.Slots[s];
      if (!(slot.Key == key)) continue;
      if (wanted.size() <= kKeyedLength) return slot.Value;
      for (auto v = static_cast<size_t>(slot.Value) - 1; v < field.Names.size(); ++v)
        if (field.Names[v] == wanted) return static_cast<double>(v + 1);
      break;
    }
    return NotFound(wanted);
  }

  // Out of line, so that the search above stays small.
  [[gnu::noinline]] double NotFound(std::string_view wanted) {
    Show("Attribute name " + std::string(wanted) + " not in NAM-file!");
    Count();
    return 0;
  }

  bool ToNumber(std::string_view field, double& value) const {
    return TryStrToMaterialFloat(field, layout_.Separator, value);
  }

  void RangeError(int32_t feature, std::string_view line) {
    Show("Out of Min-Max range error of feature " + FormatInt(feature) + ": " + std::string(line));
    Count();
  }

  // Reads one taken line into buffer[0..FeatureCount]; true when it is stored.
  // A line with too few fields is not, and its error is counted after the
  // line's boxes.
  bool Take(std::string_view line, double* buffer, bool& fieldMissing) {
    const int32_t featureCount = layout_.FeatureCount;
    if (featureCount > MaxFeatures) Fail("the example buffer does not fit the material");
    auto convertingError = [&] {
      Show("Converting error during processing line " + std::string(line));
      Count();
      return false;
    };
    // 1 - Blanks out; the rest is cut field by field. A line without blanks
    // is read as it is.
    std::string_view rest = line;
    if (anyBlank_ && line.find(' ') != std::string_view::npos) {
      withoutBlanks_.assign(line);
      withoutBlanks_.erase(std::remove(withoutBlanks_.begin(), withoutBlanks_.end(), ' '),
                           withoutBlanks_.end());
      rest = withoutBlanks_;
      readable_ = withoutBlanks_.data() + withoutBlanks_.size();
    }
    bool taken = true;
    size_t start = 0;
    // 2 - The feature fields, each ended by a ','; when one is missing, so are
    // all after it.
    for (int32_t i = 1; i <= featureCount; ++i) {
      const Field& f = layout_.Fields[i];
      // A short number ended by its ',' is read in the one pass that finds it.
      if (!f.Symbolic) {
        double value = 0;
        const char* const stop =
            ReadShortNumber(rest.data() + start, rest.data() + rest.size(), value);
        if (stop != nullptr && stop < rest.data() + rest.size() && *stop == ',') {
          start = static_cast<size_t>(stop - rest.data()) + 1;
          buffer[i] = value;
          if (value < f.Min || value > f.Max) RangeError(i, line);
          continue;
        }
      }
      const size_t comma = FindComma(rest, start);
      if (comma == std::string_view::npos) {
        fieldMissing = true;
        taken = false;
        break;
      }
      // A symbolic field is looked up by its first MaxFieldLength characters; a
      // number is read whole, as a cut one would be another number.
      const std::string_view field = rest.substr(start, comma - start);
      start = comma + 1;
      if (f.Symbolic) {
        buffer[i] = ValueOf(i, field.substr(0, MaxFieldLength));
        continue;
      }
      double value = 0;
      if (!ToNumber(field, value)) return convertingError();
      buffer[i] = value;
      if (value < f.Min || value > f.Max) RangeError(i, line);
    }
    // 3 - The class field is all the rest of the line.
    const Field& classes = layout_.Fields[0];
    const std::string_view classField = rest.substr(start);
    if (classes.Symbolic) {
      buffer[0] = ValueOf(0, classField);
      return taken;
    }
    double value = 0;
    if (!ToNumber(classField, value)) return convertingError();
    buffer[0] = value;
    if (value < classes.Min || value > classes.Max) {
      Show("Out of Min-Max range error in line " + std::string(classField));
      Count();
    }
    return taken;
  }

  const Layout& layout_;
  Piece& piece_;
  int32_t rows_ = 0;
  int32_t errors_ = 0;
  bool anyBlank_ = true;
  // How far the characters of the line being parsed may be read.
  const char* readable_ = nullptr;
  std::string withoutCr_;
  std::string withoutBlanks_;
};

// A taken line is longer than FeatureCount characters and ends with a line
// end, but the last: rows for that many lines are room enough (and the room not
// written is never touched). Rows beyond the table's limit are never taken, nor
// is anything after them shown: the piece ends there.
void MakeRoom(const Layout& layout, Piece& piece) {
  const auto width = static_cast<size_t>(layout.Width);
  piece.Room = static_cast<int32_t>(
      std::min<size_t>(piece.Text.size() / (width + 1) + 1, static_cast<size_t>(layout.Limit)));
  piece.Rows.reset(new double[static_cast<size_t>(piece.Room) * width]);
}

// Parses the pieces, the first on this thread and each other on one of its own.
void ParsePieces(const Layout& layout, std::vector<Piece>& pieces) {
  // The rows are taken here, from this thread's heap, where the memory of one
  // reading is kept for the next.
  for (Piece& piece : pieces) MakeRoom(layout, piece);
  // Room for every thread first: once one runs, nothing may leave this
  // function before it is joined.
  std::vector<std::thread> helpers;
  helpers.reserve(pieces.size());
  for (size_t p = 1; p < pieces.size(); ++p) {
    try {
      helpers.emplace_back([&layout, &piece = pieces[p]] { PieceReader(layout, piece).Read(); });
    } catch (...) {
      // Without another thread (none to be had, or no memory for one) the
      // pieces left are parsed here.
      for (size_t q = p; q < pieces.size(); ++q) PieceReader(layout, pieces[q]).Read();
      break;
    }
  }
  if (!pieces.empty()) PieceReader(layout, pieces[0]).Read();
  for (std::thread& helper : helpers) helper.join();
}

// Takes a parsed piece into the table as reading its lines there would: the
// rows and events in order, up to the table's limit, and the sixth counted
// error ends the reading at once. False when the table is full.
bool TakePiece(TMaterial& m, ExampleTable& table, int32_t limit, const Piece& piece,
               UserInterface& ui) {
  const auto width = static_cast<size_t>(table.Width());
  int32_t stored = 0;
  // Stores the rows before `row`, as far as the table takes them; false when
  // it is full, and no line is read any more.
  auto storeUpTo = [&](int32_t row) {
    const int32_t n = std::min(row - stored, limit - table.Count());
    if (n > 0) {
      table.AppendRows(piece.Rows.get() + static_cast<size_t>(stored) * width, n);
      stored += n;
    }
    return table.Count() < limit;
  };
  for (const Event& event : piece.Events) {
    if (!storeUpTo(event.RowsBefore)) return false;
    if (event.Counted)
      CountError(m, ui);
    else
      ui.ShowError(event.Text);
  }
  if (!storeUpTo(piece.RowCount)) return false;
  if (piece.Failure) std::rethrow_exception(piece.Failure);
  return true;
}

// Cuts `text`, whole lines, into at most `most` pieces of at least `least`
// bytes each, each ending at a line end.
std::vector<Piece> CutIntoPieces(std::string_view text, size_t most, size_t least) {
  const size_t count = std::clamp<size_t>(text.size() / std::max<size_t>(least, 1), 1, most);
  std::vector<Piece> pieces;
  pieces.reserve(count);
  size_t from = 0;
  for (size_t p = 1; p <= count && from < text.size(); ++p) {
    size_t to = text.size();
    if (p < count) {
      const size_t aim = std::max(from, text.size() / count * p);
      const size_t lineEnd = text.find('\n', aim);
      if (lineEnd != std::string_view::npos) to = lineEnd + 1;
    }
    pieces.emplace_back().Text = text.substr(from, to - from);
    from = to;
  }
  return pieces;
}

// The text of a file read round after round, whole lines at a time; a line
// cut by the end of a round goes into the next.
class ReadAhead {
 public:
  ReadAhead(std::istream& in, size_t roundBytes) : in_(in), roundBytes_(roundBytes) {}

  // Reads the next round; the whole lines read are Lines().
  void Next() {
    // The line cut by the last round moves to the front.
    const size_t held = size_ - whole_;
    if (held > 0) std::memmove(data_.get(), data_.get() + whole_, held);
    size_ = held;
    whole_ = 0;
    if (capacity_ < held + roundBytes_) {
      // Not zeroed: the characters are read into it. A long line makes it
      // grow by half at least, not a round at a time.
      const size_t capacity = std::max(held + roundBytes_, capacity_ + capacity_ / 2);
      std::unique_ptr<char[]> larger(new char[capacity]);
      if (held > 0) std::memcpy(larger.get(), data_.get(), held);
      data_ = std::move(larger);
      capacity_ = capacity;
    }
    try {
      while (size_ < held + roundBytes_) {
        char* const to = data_.get() + size_;
        const size_t n = ReadSome(in_, to, held + roundBytes_ - size_);
        if (n == 0) {
          ended_ = true;
          break;
        }
        // Nothing after the file's end character is read.
        if (const void* z = std::memchr(to, kFileEnd, n)) {
          size_ += static_cast<size_t>(static_cast<const char*>(z) - to);
          ended_ = true;
          break;
        }
        size_ += n;
      }
    } catch (...) {
      // The lines read whole before a failing read are taken first, then the
      // failure; the line it cut is lost.
      failure_ = std::current_exception();
      ended_ = true;
    }
    whole_ = size_;
    if (!ended_ || failure_) {
      const std::string_view read(data_.get(), size_);
      const size_t lastEnd = read.rfind('\n');
      whole_ = lastEnd == std::string_view::npos ? 0 : lastEnd + 1;
    }
  }

  std::string_view Lines() const { return {data_.get(), whole_}; }
  bool Ended() const { return ended_; }
  void RethrowFailure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  std::istream& in_;
  size_t roundBytes_;
  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
  size_t size_ = 0;
  size_t whole_ = 0;
  bool ended_ = false;
  std::exception_ptr failure_;
};

// The lines of an example file into its table.
void ReadLines(TMaterial& m, ExampleKind kind, std::istream& in, const LocaleInfo& locale,
               UserInterface& ui, const ReadingSplit& split) {
  if (!Guard(ui, BoxText(kind), [&] {
        // 1 - The old records go; an example holds the class and the features.
        m.ErrorCount = 0;
        ExampleTable& table = TableOf(m, kind);
        const Layout layout = LayoutOf(m, kind, locale);
        table.Clear(layout.Width);
        const int threads =
            split.Threads > 0 ? split.Threads : std::min(kMostThreads, AllowedProcessors());
        const size_t pieceBytes = split.PieceBytes > 0 ? split.PieceBytes : kPieceBytes;
        const size_t roundBytes = pieceBytes * kPiecesAhead * static_cast<size_t>(threads);
        // 2 - Round after round: read ahead, parse the whole lines read, take
        // them in order, until the end, a full table or too many errors. A line
        // cut by the end of a round goes into the next.
        ReadAhead text(in, roundBytes);
        while (!text.Ended()) {
          text.Next();
          std::vector<Piece> pieces = CutIntoPieces(text.Lines(), threads, pieceBytes);
          ParsePieces(layout, pieces);
          for (const Piece& piece : pieces)
            if (!TakePiece(m, table, Limit(kind), piece, ui)) return;
          text.RethrowFailure();
        }
      }))
    CountError(m, ui);
}

int32_t ReadFile(TMaterial& m, ExampleKind kind, const std::string& path, const LocaleInfo& locale,
                 UserInterface& ui) {
  InputFile file;
  if (!file.Open(path)) {
    // The table keeps its examples; the error adds to the earlier count.
    return RunReading(m, [&] {
      ui.ShowError(BoxText(kind));
      CountError(m, ui);
    });
  }
  return ReadExamplesFrom(m, kind, file.Stream(), locale, ui);
}

}  // namespace

int32_t ReadDat(TMaterial& m, const std::string& path, const LocaleInfo& locale,
                UserInterface& ui) {
  return ReadFile(m, ExampleKind::Learn, path, locale, ui);
}

int32_t ReadTes(TMaterial& m, const std::string& path, const LocaleInfo& locale,
                UserInterface& ui) {
  return ReadFile(m, ExampleKind::Test, path, locale, ui);
}

int32_t ReadExamplesFrom(TMaterial& m, ExampleKind kind, std::istream& in, const LocaleInfo& locale,
                         UserInterface& ui) {
  return ReadExamplesFrom(m, kind, in, locale, ui, ReadingSplit{});
}

int32_t ReadExamplesFrom(TMaterial& m, ExampleKind kind, std::istream& in, const LocaleInfo& locale,
                         UserInterface& ui, const ReadingSplit& split) {
  // A reading stopped after too many errors keeps the examples stored before.
  return RunReading(m, [&] { ReadLines(m, kind, in, locale, ui, split); });
}
