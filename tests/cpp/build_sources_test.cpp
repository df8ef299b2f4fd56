// CMake and R build the library from the same sources: src/Makevars's OBJECTS are CMake's
// COPYHMM_SOURCES, with R's glue (console_r) in place of core/console_stdio and
// core/out_of_memory_exit and the routine registration (init) added; and every source file of the library's layers is listed.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kRoot = COPYHMM_SOURCE_DIR;

// A file that cannot be opened reads as an empty string, which then shows up as an empty list or a
// missing file in the tests.
std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> words(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// "src/core/alloc.cpp" -> "core/alloc"; anything else is kept whole, so that it shows up.
std::string stem(const std::string &path, const std::string &prefix, const std::string &suffix) {
    // The length test comes before the subtractions, which would wrap around on a word shorter
    // than prefix and suffix together. "src/core/alloc.cpp" has 18 characters and keeps 18 - 4 - 4
    // = 10 from position 4.
    if (path.rfind(prefix, 0) != 0 || path.size() < prefix.size() + suffix.size() ||
        path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
        return path;
    return path.substr(prefix.size(), path.size() - prefix.size() - suffix.size());
}

std::vector<std::string> cmake_sources() {
    const std::string text = slurp(kRoot + "/CMakeLists.txt");
    const std::string opening = "set(COPYHMM_SOURCES";
    const std::size_t from = text.find(opening);
    if (from == std::string::npos) return {};
    // The list ends at the first closing parenthesis, so one inside it, even in a CMake comment,
    // would cut it short.
    const std::size_t to = text.find(')', from);
    std::vector<std::string> out;
    for (const std::string &w : words(text.substr(from + opening.size(), to - from - opening.size())))
        out.push_back(stem(w, "src/", ".cpp"));
    return out;
}

std::vector<std::string> makevars_objects() {
    std::istringstream in(slurp(kRoot + "/src/Makevars"));
    std::string line, joined;
    bool inside = false;
    // Joins the continued lines of the first assignment: "OBJECTS = a.o \" followed by "b.o"
    // yields a.o and b.o. The backslash must be the very last character, so a space after it ends
    // the list.
    while (std::getline(in, line)) {
        if (!inside && line.rfind("OBJECTS", 0) == 0) {
            inside = true;
            line = line.substr(line.find('=') + 1);
        }
        if (!inside) continue;
        const bool continued = !line.empty() && line.back() == '\\';
        joined += " " + (continued ? line.substr(0, line.size() - 1) : line);
        if (!continued) break;
    }
    std::vector<std::string> out;
    for (const std::string &w : words(joined)) out.push_back(stem(w, "", ".o"));
    return out;
}

// Every .cpp under dir (relative to src/), its subfolders included.
void add_sources(const std::string &dir, std::set<std::string> &out) {
    // A path that cannot be opened as a folder adds nothing. This also covers a plain file without
    // a dot in its name, which the loop below takes for a subfolder.
    DIR *d = opendir((kRoot + "/src/" + dir).c_str());
    if (d == nullptr) return;
    while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cpp") == 0)
            out.insert(dir + "/" + name.substr(0, name.size() - 4));
        else if (name.find('.') == std::string::npos)
            add_sources(dir + "/" + name, out);
    }
    closedir(d);
}

// A folder absent from these names is not searched, so its sources in CMake's list would fail the
// comparison.
std::set<std::string> layer_sources() {
    std::set<std::string> out;
    for (const char *layer :
         {"core", "hmm", "fit", "entry", "table", "models", "pipeline", "output", "genes", "panel",
          "capi"})
        add_sources(layer, out);
    return out;
}

// A set swallows repeated entries, so the sizes are compared: 3 names with one repeated give a set
// of 2.
std::set<std::string> unique(const std::vector<std::string> &v, const char *what) {
    std::set<std::string> s(v.begin(), v.end());
    EXPECT_EQ(s.size(), v.size()) << what << " lists a file twice";
    return s;
}

TEST(BuildSources, MakevarsBuildsWhatCMakeBuildsWithRsGlue) {
    const std::set<std::string> cmake = unique(cmake_sources(), "COPYHMM_SOURCES");
    const std::set<std::string> r = unique(makevars_objects(), "OBJECTS");
    ASSERT_FALSE(cmake.empty()) << "no COPYHMM_SOURCES in CMakeLists.txt";
    ASSERT_FALSE(r.empty()) << "no OBJECTS in src/Makevars";

    std::set<std::string> want = cmake;
    // erase returns 0 for an absent name, so a renamed or dropped file is reported by name and not
    // only as a difference between the sets.
    EXPECT_EQ(want.erase("core/console_stdio"), 1u) << "CMake builds no core/console_stdio.cpp";
    EXPECT_EQ(want.erase("core/out_of_memory_exit"), 1u)
        << "CMake builds no core/out_of_memory_exit.cpp";
    want.insert("console_r");
    want.insert("init");
    EXPECT_EQ(r, want);
}

TEST(BuildSources, ListEverySourceOfTheLibrarysLayers) {
    const std::vector<std::string> listed = cmake_sources();
    const std::set<std::string> cmake(listed.begin(), listed.end());
    const std::set<std::string> on_disk = layer_sources();
    // With a wrong root folder both sets would be empty and compare equal.
    ASSERT_FALSE(on_disk.empty());
    EXPECT_EQ(cmake, on_disk);
    // These two lie directly in src/, outside the searched layers, so they are checked apart. An
    // empty file fails here just as an absent one does.
    for (const char *r_only : {"console_r.cpp", "init.c"})
        EXPECT_FALSE(slurp(kRoot + "/src/" + r_only).empty()) << r_only << " is missing";
}

}  // namespace
