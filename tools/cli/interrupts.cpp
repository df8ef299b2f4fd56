#include "interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <thread>
#include <vector>

namespace cli {

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<std::string> paths;
};

Registry &registry() {
    static Registry r;
    return r;
}

sigset_t interrupt_signals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    return set;
}

[[noreturn]] void wait_and_clean_up(sigset_t signals) {
    int sig = 0;
    while (sigwait(&signals, &sig) != 0) {
    }
    Registry &r = registry();
    r.mutex.lock();  // held to the end: the list stays as it is while its paths are removed
    for (auto it = r.paths.rbegin(); it != r.paths.rend(); ++it)
        if (::unlink(it->c_str()) != 0) ::rmdir(it->c_str());
    ::_exit(128 + sig);
}

struct InterruptCleanup final : copyhmm::TemporaryFileWatcher {
    void created(const std::string &temp_path) override { remove_on_interrupt(temp_path); }
    void gone(const std::string &temp_path) override { forget_on_interrupt(temp_path); }
};

}  // namespace

void watch_interrupts() {
    // Past a file-size limit (ulimit -f) a write fails with EFBIG instead of ending the program,
    // so that the failure is reported and the temporary files are removed.
    ::signal(SIGXFSZ, SIG_IGN);
    const sigset_t signals = interrupt_signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(wait_and_clean_up, signals).detach();
}

void remove_on_interrupt(const std::string &path) {
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.paths.push_back(path);
}

void forget_on_interrupt(const std::string &path) {
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = std::find(r.paths.begin(), r.paths.end(), path);
    if (it != r.paths.end()) r.paths.erase(it);
}

copyhmm::TemporaryFileWatcher &interrupt_cleanup() {
    static InterruptCleanup cleanup;
    return cleanup;
}

}  // namespace cli
