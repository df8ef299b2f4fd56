#include "trace_parts.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "errors.h"
#include "interrupts.h"

namespace cli {

TraceParts::TraceParts(const std::string &final_path, std::size_t n_parts) {
    std::string templ = final_path + ".parts.XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr)
        throw WorkError("cannot create output file '" + final_path + "': " + std::strerror(errno));
    dir_ = templ;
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
