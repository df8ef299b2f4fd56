// The threads an output is formatted or compressed on: as many as asked, but no more than the
// machine's processors, since each holds a few pieces or blocks of the file in memory and more
// threads than processors would only add to that.
#ifndef COPYHMM_OUTPUT_WRITING_THREADS_H
#define COPYHMM_OUTPUT_WRITING_THREADS_H

#include <algorithm>
#include <thread>

namespace copyhmm {

inline int writing_threads(int requested) {
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(1, std::min(requested, std::max(processors, 1)));
}

}  // namespace copyhmm

#endif
