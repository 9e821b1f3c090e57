// Fetches every row of one select through the Firebird kind's own client layer, reading each
// column as text, and prints the seconds it took: the floor that bench_network.sh sets a load
// beside (the same rows without their text blob).
//
//   bench_firebird_fetch SERVER DATABASE USER PASSWORD SQL

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "firebird/FirebirdDbComponent.h"
#include "firebird/FirebirdStatement.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s SERVER DATABASE USER PASSWORD SQL\n", argv[0]);
    return 2;
  }
  try {
    TFirebirdDbComponent db;
    db.Server = argv[1];
    db.Database = argv[2];
    db.Username = argv[3];
    db.Password = argv[4];
    const auto start = std::chrono::steady_clock::now();
    db.StartTransaction(true);
    auto statement = db.NewStatement(argv[5]);
    auto rows = statement->Open(db.ReadTransaction(), {});
    size_t count = 0, bytes = 0;
    while (rows->Next()) {
      for (int i = 0; i < rows->ColumnCount(); ++i) bytes += rows->AsText(i).size();
      ++count;
    }
    rows.reset();
    statement.reset();
    db.Commit();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %zu %zu\n", seconds, count, bytes);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
