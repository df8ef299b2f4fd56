// Progress notes on standard error, one whole line per note, silenced by --quiet; warnings,
// which --quiet does not silence. Notes may
// come from several threads at once; each line is written whole.
#ifndef COPYHMM_CLI_PROGRESS_H
#define COPYHMM_CLI_PROGRESS_H

#include <mutex>
#include <string>

namespace cli {

class Progress {
public:
    Progress(std::string command, bool quiet) : command_(std::move(command)), quiet_(quiet) {}
    // Writes "copyhmm <command>: <text>" and a newline.
    void note(const std::string &text);
    // Writes "copyhmm <command>: warning: <text>" and a newline, with or without --quiet.
    void warn(const std::string &text);
    bool quiet() const { return quiet_; }

private:
    void write_line(const std::string &text);
    std::string command_;
    bool quiet_;
    std::mutex mutex_;
};

}  // namespace cli

#endif
