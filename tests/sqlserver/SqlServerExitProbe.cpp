// sqlserver_exit_probe PORT: ends the program while a connect of the SQL Server kind waits in
// another thread for the server on 127.0.0.1:PORT (one that never answers). Exits with 7 when
// nothing of the kind or its driver holds up the way out.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "core/KrnInterfacedObject.h"
#include "sqlserver/SqlServerDacDb.h"
#include "sqlserver/SqlServerSettings.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  static TOv3MsSqlDacSettings settings(nullptr);
  settings.DataSource = "127.0.0.1";
  settings.Port = std::atoi(argv[1]);
  settings.InitialCatalog = "master";
  settings.LoginTimeout = 60;
  std::thread([] {
    std::unique_ptr<TSqlServerDacDb> db(KrnNew<TSqlServerDacDb>(nullptr));
    db->SetSettings(&settings, false);
    try {
      db->Connect();
    } catch (...) {
    }
  }).detach();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return 7;
}
