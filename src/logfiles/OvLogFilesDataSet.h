#pragma once
// Forward-only result set over the files of a log folder: files in index order, lines in
// file order, filtered. The files are parsed in pieces on worker threads, ahead of the
// reader. With more matching messages than MaxCount, it holds the MaxCount messages with the
// smallest TimeStamp (equal times: the earlier delivered), or for the newest end the largest
// (equal times: the later delivered), still in delivery order. A file
// that cannot be read (no permission, gone during the query) is left out and named by
// SkippedParts; the other files' messages are delivered.

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/KrnInterfacedObject.h"
#include "logfiles/OvLogChunkPipeline.h"
#include "logfiles/OvLogFileChunks.h"
#include "logfiles/OvLogFileFormat.h"
#include "logfiles/OvLogFilesIndex.h"
#include "logfiles/OvLogFilesSelection.h"
#include "logfiles/OvLogSmallestMessages.h"
#include "logmodel/V3DbLogConnection.h"

// What the result set says while it works before its first row, and of a folder without files.
inline constexpr const char* SIndexingLogFiles = "Indexing log files...";
inline constexpr const char* SReadingLogFiles = "Reading log files: %d messages read";
inline constexpr const char* SNoLogFiles =
    "No log files in %s: the files read there are named *.log, such as \"[WS01] 2026-11.log\"";

class TOvLogFilesDataSet : public TKrnInterfacedObject,
                           public IV3DbDataSet,
                           public IV3DbIncompleteDataSet,
                           public IV3DbResultNotes {
 public:
  using TProgress = std::function<void(const std::string&)>;
  // filters, codes and index must outlive the result set. progress hears where the
  // construction is (indexing, reading before the first row); it is not kept beyond.
  TOvLogFilesDataSet(const TDbSelectFilters* filters, const TFunctionCodeMap& codes,
                     TOvLogFilesIndex& index, int32_t maxCount,
                     TSelectEnd end = TSelectEnd::Earliest, TProgress progress = {});
  ~TOvLogFilesDataSet() override;
  void AfterConstruction() override;

  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  bool Eof() override { return current_ == nullptr; }
  void ReadInto(TObject* target) override;
  void Next() override;
  int32_t Count() override { return -1; }
  std::vector<std::string> SkippedParts() override { return skipped_; }
  std::vector<std::string> ResultNotes() override { return notes_; }

 private:
  struct TPiece {
    int file;
    int part;
    int parts;
  };

  void PlanPieces();
  TOvLogChunkPipeline::TParser MakeParser() const;
  void ParsePiece(TOvLogLineReader& reader, TDbLogMessage& work, std::string& buffer, int piece,
                  TOvParsedChunk& out, const std::atomic<bool>& stop) const;
  // The chunk's file could not be read: named once among the skipped parts.
  void NoteUnread(const TOvParsedChunk& chunk);
  void StreamNext();
  void SelectSmallest();
  void SelectedNext();
  void ShowChosen();
  void End();
  [[noreturn]] void Fail(std::exception_ptr error);

  const TFunctionCodeMap& codes_;
  TOvLogFilesIndex& index_;
  int32_t maxCount_;
  TSelectEnd end_;
  int32_t delivered_ = 0;

  std::vector<std::string> files_;    // the usable files, in index order
  std::vector<char> checksComputer_;  // per usable file: its messages must name the computer
  std::vector<std::string> skipped_;
  std::vector<std::string> notes_;
  TProgress progress_;
  std::vector<TPiece> pieces_;
  int64_t mostMessages_ = 0;  // at most one message per two bytes of the used files
  std::unique_ptr<TOvLogChunkPipeline> pipeline_;
  const TDbLogMessage* current_ = nullptr;

  // Reading piece after piece (the matching messages fit the count).
  std::unique_ptr<TOvParsedChunk> piece_;
  size_t inPiece_ = 0;

  // Reading the chosen messages (more may match than the count).
  std::unique_ptr<TOvSmallestMessages> chosen_;
  size_t inChosen_ = 0;
  std::exception_ptr chosenError_;
  // Workers leave out messages beyond this (see TOvSmallestMessages::Beyond): they cannot be
  // chosen any more.
  std::atomic<TDateTime> bound_;

  TOvLogFilesSelection selection_;
  std::string userHint_;  // the user's name in ASCII lower case, to pass over lines without it
};
