#pragma once
// The imaging suite's own database, proposed on a first start: the suite's registration names
// its program, whose INI file names the server folder, whose storage-engine file names the
// kind and holds its settings.

#include <string>

struct TAnalyserFiles;

// When the suite keeps its log on SQL Server, copies its "Config/StorageEngine.ini" over
// DbCfg.ini and returns "Ov3DbSqlServer"; else empty, and nothing is written. A failed copy is
// ignored. The copy is the user's file from then on, private when it is new.
std::string DiscoverSuiteDatabase(const TAnalyserFiles& files);
