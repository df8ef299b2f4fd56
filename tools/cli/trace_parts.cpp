#include "trace_parts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "errors.h"
#include "interrupts.h"
#include "output/temporaries.h"

namespace cli {

namespace {

// A name of this process is taken only by a folder it left behind; the next number is tried.
constexpr int kLastAttempt = 100;

}  // namespace

TraceParts::TraceParts(const OutputFile &trace, std::size_t n_parts) {
    const char *tmp = std::getenv("TMPDIR");
    const std::string final_path = trace.path();
    const std::string beside =
        trace.direct() ? std::string(tmp && *tmp ? tmp : "/tmp") + "/copyhmm-trace" : final_path;
    // Mode 0700: the parts are private until they are joined into the trace log.
    copyhmm::remove_leftovers(beside);
    const std::string stem = copyhmm::temporary_folder_stem(beside);
    for (int attempt = 0; dir_.empty(); ++attempt) {
        const std::string name = stem + std::to_string(attempt);
        if (::mkdir(name.c_str(), 0700) == 0)
            dir_ = name;
        else if (errno != EEXIST || attempt == kLastAttempt)
            throw WorkError("cannot create output file '" + final_path + "': " +
                            std::strerror(errno));
    }
    remove_on_interrupt(dir_);
    for (std::size_t i = 0; i < n_parts; ++i) {
        paths_.push_back(dir_ + "/" + std::to_string(i + 1) + ".log");
        remove_on_interrupt(paths_.back());
    }
}

TraceParts::~TraceParts() {
    for (const auto &p : paths_) {
        ::unlink(p.c_str());
        forget_on_interrupt(p);
    }
    ::rmdir(dir_.c_str());
    forget_on_interrupt(dir_);
}

void TraceParts::join_into(OutputFile &out) const {
    char buffer[1 << 16];
    for (const auto &p : paths_) {
        std::FILE *in = std::fopen(p.c_str(), "rb");
        if (in == nullptr) {
            if (errno == ENOENT) continue;  // a chromosome without a call writes no trace
            throw WorkError("cannot read trace log part '" + p + "': " + std::strerror(errno));
        }
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, out.stream());
        const bool failed = std::ferror(in) != 0;
        std::fclose(in);
        if (failed) throw WorkError("cannot read trace log part '" + p + "'");
    }
}

}  // namespace cli
