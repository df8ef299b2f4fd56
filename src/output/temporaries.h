// Names of the temporary files and folders that outputs are written under, and the removal of
// those an earlier run left behind when it was killed (SIGKILL, a power cut) before it could
// remove them itself.
//
// A temporary name is TARGET.tmp.HOST.PID.N (a file) or TARGET.parts.HOST.PID.N (a folder): HOST
// eight hex digits of the machine's name, PID the process that made it. Before a new output is
// made, every such file or folder beside it whose HOST is this machine's and whose process no
// longer runs is removed: no process can be writing it any more. Files of other machines (a
// shared file system) and of live processes are left alone.
#ifndef COPYHMM_OUTPUT_TEMPORARIES_H
#define COPYHMM_OUTPUT_TEMPORARIES_H

#include <string>

namespace copyhmm {

// "TARGET.tmp.HOST.PID." and "TARGET.parts.HOST.PID.": a number completes the name.
std::string temporary_file_stem(const std::string &target);
std::string temporary_folder_stem(const std::string &target);

// Removes the leftovers of dead processes of this machine beside target (see above); a file
// that cannot be removed is left as it is.
void remove_leftovers(const std::string &target);

}  // namespace copyhmm

#endif
