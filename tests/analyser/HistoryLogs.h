#pragma once
// A logs folder about patient 4711 of clinic 1 and its image 901 on two computers: the patient
// added, opened and (in clinic 2, another patient) deleted, the image added, moved here from
// patient 12 and deleted. History tests load it with edits that select almost nothing.

#include <string>

#include "support/TempDir.h"

inline void WriteHistoryLogs(const TempDir& dir, const std::string& folder = "logs") {
  const std::string header = "Log file created: 2020-02-01\r\n";
  dir.Write(folder + "/[WS07] 2020-02.log",
            header + "TS=2020-02-01 08:00:00\tCN=WS07\tUN=anna\tOP=ADDPAT\tID1=1:4711\r\n" +
                "TS=2020-02-03 08:00:00\tCN=WS07\tUN=anna\tOP=ADDIMG\tID1=1:4711:901\r\n" +
                "TS=2020-02-05 08:00:00\tCN=WS07\tUN=anna\tOP=DELPAT\tID1=2:4711\r\n");
  dir.Write(folder + "/[WS08] 2020-02.log",
            header + "TS=2020-02-02 08:00:00\tCN=WS08\tUN=bert\tOP=OPENPAT\tID1=1:4711\r\n" +
                "TS=2020-02-04 08:00:00\tCN=WS08\tUN=bert\tOP=MOVETOIMG\tID1=1:12:901\r\n" +
                "TS=2020-02-06 08:00:00\tCN=WS08\tUN=bert\tOP=DELIMG\tID1=1:4711:901\r\n");
}
