/*
 * Builds the names of temporaries and clears away those whose maker is gone. remove_leftovers
 * lists the target's folder, picks the entries named as stem names them, and has owner_of read the
 * process back out of the name, so stem and owner_of must change together. An entry goes only if
 * it comes from this host, from a process that no longer runs, and belongs to the current user.
 */
#include "output/temporaries.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace copyhmm {

namespace {

// FNV-1a of the machine's name, as eight hex digits.
std::string host_tag() {
    // The last byte stays zero, so a name cut short is still terminated. If the call fails, the
    // empty name is hashed.
    char name[256] = {0};
    if (::gethostname(name, sizeof name - 1) != 0) name[0] = 0;
    std::uint32_t h = 2166136261u;
    for (const char *c = name; *c; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 16777619u;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(h));
    return text;
}

std::string stem(const std::string &target, const char *kind) {
    return target + kind + host_tag() + "." + std::to_string(::getpid()) + ".";
}

// The process of a leftover's name "HOST.PID.N" when HOST is this machine's, else 0.
long owner_of(const std::string &rest, const std::string &host) {
    if (rest.compare(0, host.size() + 1, host + ".") != 0) return 0;
    const char *p = rest.c_str() + host.size() + 1;
    char *after = nullptr;
    const long pid = std::strtol(p, &after, 10);
    // Only digits, at least one, may follow the process number: "HOST.41.7" gives 41, but
    // "HOST.41." and "HOST.41.7.bak" give 0 and are left alone.
    if (after == p || *after != '.' || pid <= 0) return 0;
    const char *n = after + 1;
    if (*n == 0) return 0;
    for (; *n; ++n)
        if (*n < '0' || *n > '9') return 0;
    return pid;
}

// Signal 0 is not delivered and only tests whether the process exists. A process of another user
// fails with EPERM, which means it is alive, so ESRCH alone counts as dead.
bool dead(long pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// A folder of files only (as a trace's parts are), then the folder.
void remove_folder(const std::string &path) {
    if (DIR *d = ::opendir(path.c_str())) {
        while (const dirent *e = ::readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") ::unlink((path + "/" + name).c_str());
        }
        ::closedir(d);
    }
    ::rmdir(path.c_str());
}

}  // namespace

std::string temporary_file_stem(const std::string &target) { return stem(target, ".tmp."); }

std::string temporary_folder_stem(const std::string &target) { return stem(target, ".parts."); }

void remove_leftovers(const std::string &target) {
    const std::size_t slash = target.rfind('/');
    // The slash stays in dir, so a target in the root folder gives "/" and not an empty name.
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) return;
    DIR *d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    const std::string host = host_tag();
    while (const dirent *e = ::readdir(d)) {
        const std::string name = e->d_name;
        for (const char *kind : {".tmp.", ".parts."}) {
            const std::string prefix = base + kind;
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            const long pid = owner_of(name.substr(prefix.size()), host);
            const std::string path = (slash == std::string::npos ? "" : dir) + name;
            struct stat st;
            // The 0 of an unreadable name is ruled out before dead, because kill would take it as
            // the caller's whole process group. lstat does not follow links, so a symbolic link is
            // neither a file nor a folder below and stays.
            if (pid == 0 || pid == ::getpid() || !dead(pid) || ::lstat(path.c_str(), &st) != 0 ||
                st.st_uid != ::geteuid())
                continue;
            if (S_ISREG(st.st_mode)) ::unlink(path.c_str());
            else if (S_ISDIR(st.st_mode)) remove_folder(path);
        }
    }
    ::closedir(d);
}

}  // namespace copyhmm
