#include "logfiles/OvLogFilesDataSet.h"

#include <chrono>
#include <cstring>
#include <limits>
#include <utility>

#include "core/KrnError.h"
#include "core/KrnFormat.h"
#include "core/KrnText.h"

namespace {

// Whether name (ASCII, lower case) starts at line[at], ignoring case.
bool NameAt(std::string_view line, size_t at, std::string_view name) {
  if (at + name.size() > line.size()) return false;
  for (size_t k = 0; k < name.size(); ++k)
    if (AsciiLower(line[at + k]) != name[k]) return false;
  return true;
}

// False only when line cannot give a user name equal to name (ASCII, lower case) ignoring
// case: an ASCII line in which no "=" is followed by it (a tagged item's value starts right
// after its first "="; legacy lines carry no user). Other lines may hold letters whose case
// folding gives ASCII ones, so they are read. This look replaces reading most lines of a
// query for one user.
bool MayHold(std::string_view line, std::string_view name) {
  unsigned char high = 0;
  for (size_t at = 0; at < line.size(); ++at) {
    const auto c = static_cast<unsigned char>(line[at]);
    high |= c;
    if (c == '=' && NameAt(line, at + 1, name)) return true;
  }
  return (high & 0x80) != 0;
}

// Lines between two looks at the stop flag: a stopped worker ends within a millisecond.
constexpr int kLinesPerStopCheck = 1024;

}  // namespace

TOvLogFilesDataSet::TOvLogFilesDataSet(const TDbSelectFilters* filters,
                                       const TFunctionCodeMap& codes, TOvLogFilesIndex& index,
                                       int32_t maxCount, TSelectEnd end, TProgress progress)
    : codes_(codes),
      index_(index),
      maxCount_(maxCount),
      end_(end),
      progress_(std::move(progress)),
      bound_((end == TSelectEnd::Newest ? -1 : 1) * std::numeric_limits<TDateTime>::infinity()),
      selection_(filters) {
  // Lines without the user's name are passed over unread.
  const std::string& user = selection_.UserFolded();
  if (!user.empty() && IsAscii(user)) userHint_ = user;
}

// The workers stop first: they read the fields declared after the pipeline too.
TOvLogFilesDataSet::~TOvLogFilesDataSet() {
  pipeline_.reset();
}

void TOvLogFilesDataSet::AfterConstruction() {
  TKrnInterfacedObject::AfterConstruction();
  if (maxCount_ <= 0) return;
  // The folder is rescanned once, when the query starts: changes made while it is read are
  // seen by the next query. Files it cannot read are left out, and named.
  if (progress_) progress_(SIndexingLogFiles);
  index_.Update();
  for (const TOvLogFilesIndex::TUnreadable& u : index_.Unreadable()) skipped_.push_back(u.Reason);
  if (index_.KnownCount() == 0 && skipped_.empty())
    notes_.push_back(Format(SNoLogFiles, {index_.Root()}));
  PlanPieces();
  const int threads = TOvLogChunkPipeline::ThreadsFor(static_cast<int>(pieces_.size()));
  pipeline_ = std::make_unique<TOvLogChunkPipeline>(
      static_cast<int>(pieces_.size()), [this] { return MakeParser(); }, threads, 2 * threads + 2);
  if (mostMessages_ <= maxCount_) {
    StreamNext();
  } else {
    SelectSmallest();
  }
  progress_ = nullptr;
}

int32_t TOvLogFilesDataSet::QueryInterface(const TGUID& iid, void** obj) {
  return QueryInterfaceOf<IV3DbDataSet, IV3DbIncompleteDataSet, IV3DbResultNotes>(this, iid, obj);
}

void TOvLogFilesDataSet::ReadInto(TObject* target) {
  auto* m = dynamic_cast<TDbLogMessage*>(target);
  if (!m) RaiseInvalidCast();
  if (current_) m->Assign(*current_);
}

void TOvLogFilesDataSet::Next() {
  if (Eof()) return;
  if (chosen_)
    SelectedNext();
  else
    StreamNext();
}

void TOvLogFilesDataSet::PlanPieces() {
  for (int i = 0; i < index_.KnownCount(); ++i) {
    const TOvLogFileInfo& info = *index_.Items(i);
    if (!selection_.FileIsUsable(info)) continue;
    const int file = static_cast<int>(files_.size());
    files_.push_back(info.FileName);
    checksComputer_.push_back(selection_.ChecksComputerOf(info) ? 1 : 0);
    const int parts = LogChunkCount(info.FileSize);
    for (int p = 0; p < parts; ++p) pieces_.push_back({file, p, parts});
    // A message takes a line of at least one character and its line break.
    mostMessages_ += (info.FileSize + 1) / 2;
  }
}

TOvLogChunkPipeline::TParser TOvLogFilesDataSet::MakeParser() const {
  struct TWork {
    explicit TWork(const TFunctionCodeMap& codes) : reader(codes) {}
    TOvLogLineReader reader;
    TDbLogMessage message;
    std::string buffer;
  };
  auto work = std::make_shared<TWork>(codes_);
  return [this, work](int piece, TOvParsedChunk& out, const std::atomic<bool>& stop) {
    ParsePiece(work->reader, work->message, work->buffer, piece, out, stop);
  };
}

void TOvLogFilesDataSet::ParsePiece(TOvLogLineReader& reader, TDbLogMessage& work,
                                    std::string& buffer, int piece, TOvParsedChunk& out,
                                    const std::atomic<bool>& stop) const {
  const TPiece& p = pieces_[static_cast<size_t>(piece)];
  std::string_view text;
  try {
    text = ReadLogChunk(files_[static_cast<size_t>(p.file)], p.part, p.parts, buffer);
  } catch (const EKrnError& e) {
    out.Unread = e.what();
    return;
  }
  const TDateTime bound = bound_.load(std::memory_order_relaxed);
  const bool checkComputer = checksComputer_[static_cast<size_t>(p.file)] != 0;
  size_t pos = 0;
  std::string_view line;
  for (int n = 1; NextLogLine(text, pos, line); ++n) {
    if (n % kLinesPerStopCheck == 0 && stop.load(std::memory_order_relaxed)) return;
    if (!userHint_.empty() && !MayHold(line, userHint_)) continue;
    if (!reader.ReadLine(line, work) || !selection_.Accepts(work, checkComputer)) continue;
    if (TOvSmallestMessages::Beyond(end_, work.TimeStamp, bound)) continue;
    out.Messages.emplace_back().Assign(work);
  }
}

void TOvLogFilesDataSet::End() {
  current_ = nullptr;
  piece_.reset();
  chosen_.reset();
  pipeline_.reset();
}

void TOvLogFilesDataSet::Fail(std::exception_ptr error) {
  End();
  std::rethrow_exception(error);
}

void TOvLogFilesDataSet::NoteUnread(const TOvParsedChunk& chunk) {
  // The pieces of one file fail alike: the file is named once.
  if (!chunk.Unread.empty() && (skipped_.empty() || skipped_.back() != chunk.Unread))
    skipped_.push_back(chunk.Unread);
}

void TOvLogFilesDataSet::StreamNext() {
  if (current_) ++delivered_;
  // The count holds even when the files grew past what the query started with.
  if (delivered_ >= maxCount_) return End();
  if (piece_ && inPiece_ + 1 < piece_->Messages.size()) {
    current_ = &piece_->Messages[++inPiece_];
    return;
  }
  current_ = nullptr;
  for (;;) {
    if (piece_) pipeline_->Recycle(std::move(piece_));
    piece_ = pipeline_->Take();
    if (!piece_) return End();
    if (piece_->Error) Fail(piece_->Error);
    NoteUnread(*piece_);
    if (!piece_->Messages.empty()) break;
  }
  inPiece_ = 0;
  current_ = &piece_->Messages[0];
}

void TOvLogFilesDataSet::SelectSmallest() {
  chosen_ = std::make_unique<TOvSmallestMessages>(static_cast<size_t>(maxCount_), end_);
  // Every message is read before the first row: say how far, from the first piece on and then
  // a few times a second.
  using TClock = std::chrono::steady_clock;
  TClock::time_point shown;
  int64_t read = 0;
  for (uint64_t piece = 0;; ++piece) {
    std::unique_ptr<TOvParsedChunk> p = pipeline_->Take();
    if (!p) break;
    // What could be read before an error is chosen from; the error follows the choice.
    if (p->Error) {
      chosenError_ = p->Error;
      break;
    }
    NoteUnread(*p);
    for (size_t i = 0; i < p->Messages.size(); ++i) chosen_->Offer(p->Messages[i], piece << 32 | i);
    bound_.store(chosen_->Bound(), std::memory_order_relaxed);
    read += static_cast<int64_t>(p->Messages.size());
    if (progress_ && TClock::now() - shown >= std::chrono::milliseconds(250)) {
      shown = TClock::now();
      progress_(Format(SReadingLogFiles, {read}));
    }
    pipeline_->Recycle(std::move(p));
  }
  pipeline_.reset();
  chosen_->Finish();
  inChosen_ = 0;
  ShowChosen();
}

void TOvLogFilesDataSet::SelectedNext() {
  chosen_->Release(inChosen_++);
  ShowChosen();
}

void TOvLogFilesDataSet::ShowChosen() {
  if (inChosen_ < chosen_->Count()) {
    current_ = &chosen_->At(inChosen_);
    return;
  }
  End();
  if (chosenError_) Fail(std::exchange(chosenError_, nullptr));
}
