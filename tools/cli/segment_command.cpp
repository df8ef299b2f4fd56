#include "commands.h"
#include "errors.h"
namespace cli {
const char *const kSegmentHelp = "usage: copyhmm segment\n";
int segment_command(const std::vector<std::string> &) { throw WorkError("not yet"); }
}
