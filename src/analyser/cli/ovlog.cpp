// ovlog: the analyser's command line.
#include <iostream>
#include <string_view>

namespace {

constexpr const char* kUsage =
    "usage: ovlog COMMAND [options]\n"
    "\n"
    "Commands:\n"
    "  query SOURCE [options]   load messages and print them\n"
    "  write --folder PATH      insert JSON Lines messages from standard input\n"
    "  export SOURCE --into DIR export loaded messages into a new log folder\n"
    "  index --folder PATH      print the folder index of a log folder\n"
    "  kinds                    list the registered database kinds\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  std::cerr << kUsage;
  return 2;
}
