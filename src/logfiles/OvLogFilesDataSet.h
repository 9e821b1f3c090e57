#pragma once
// Forward-only result set over the files of a log folder: files in index order, lines in
// file order, filtered; at most MaxCount messages.

#include <cstdint>
#include <string>

#include "core/KrnInterfacedObject.h"
#include "logfiles/OvLogFileFormat.h"
#include "logfiles/OvLogFilesIndex.h"
#include "logfiles/OvLogFilesSelection.h"
#include "logmodel/V3DbLogConnection.h"

class TOvLogFilesDataSet : public TKrnInterfacedObject, public IV3DbDataSet {
 public:
  // filters, codes and index must outlive the result set.
  TOvLogFilesDataSet(const TDbSelectFilters* filters, const TFunctionCodeMap& codes,
                     TOvLogFilesIndex& index, int32_t maxCount);
  void AfterConstruction() override;

  int32_t QueryInterface(const TGUID& iid, void** obj) override;
  bool Eof() override;
  void ReadInto(TObject* target) override;
  void Next() override;
  int32_t Count() override { return -1; }

 private:
  void MoveToUsableFile();
  bool SearchNextMatch();
  void LoadFile(const TOvLogFileInfo& info);

  TOvLogFilesIndex& index_;
  int32_t maxCount_;
  int32_t delivered_ = 0;
  bool exhausted_ = false;
  int fileIndex_ = 0;
  std::string content_;
  size_t linePos_ = 0;
  TDbLogMessage message_;
  TOvLogLineReader reader_;
  TOvLogFilesSelection selection_;
};

// Next line of buf from pos (lines end at CR, LF or CR LF); false at the end.
bool NextLogLine(const std::string& buf, size_t& pos, std::string_view& line);
