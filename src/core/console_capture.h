// A thread's console text held back: while a ConsoleCapture lives on a thread, the library's
// console_print and console_error on that thread append to it rather than write, so that a
// scheduler running fits on several threads can hand each fit's notes to its caller, who
// alone may write to a host's console (R's is not safe to call from other threads).
#ifndef COPYHMM_CORE_CONSOLE_CAPTURE_H
#define COPYHMM_CORE_CONSOLE_CAPTURE_H

#include <string>

namespace copyhmm {

class ConsoleCapture {
public:
    ConsoleCapture() : previous_(current()) { current() = this; }
    ~ConsoleCapture() { current() = previous_; }
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    std::string output, errors;

    // The capture living on the calling thread, the latest made; null when there is none.
    static ConsoleCapture *&current() {
        static thread_local ConsoleCapture *capture = nullptr;
        return capture;
    }

private:
    ConsoleCapture *previous_;
};

// Whether text was taken by the calling thread's capture (as output, or as an error).
inline bool console_captured(const char *text, bool error) {
    ConsoleCapture *capture = ConsoleCapture::current();
    if (capture == nullptr) return false;
    (error ? capture->errors : capture->output) += text;
    return true;
}

}  // namespace copyhmm

#endif
