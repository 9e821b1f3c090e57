/*
 * Holds the name in a function-local static behind one mutex, so readers get a whole copy while
 * another thread sets it.
 */
#include "logmodel/DbClientName.h"

#include <mutex>

namespace {

std::mutex mutex;
std::string& Name() {
  static std::string name = "Orvanta Log Analyser";
  return name;
}

}  // namespace

std::string DbClientName() {
  std::lock_guard<std::mutex> lock(mutex);
  return Name();
}

void SetDbClientName(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex);
  Name() = name;
}
