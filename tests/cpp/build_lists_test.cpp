// CMake and R's src/Makevars build the same library sources.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string slurp(const std::string &path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// "core/alloc" for every "src/core/alloc.cpp" of CMake's COPYHMM_SOURCES.
std::set<std::string> cmake_sources() {
    const std::string text = slurp(std::string(COPYHMM_SOURCE_DIR) + "/CMakeLists.txt");
    const std::size_t from = text.find("set(COPYHMM_SOURCES");
    std::istringstream block(text.substr(from, text.find(')', from) - from));
    std::set<std::string> names;
    for (std::string word; block >> word;)
        if (word.rfind("src/", 0) == 0 && word.size() > 8)
            names.insert(word.substr(4, word.size() - 8));
    return names;
}

// "core/alloc" for every "core/alloc.o" of Makevars' OBJECTS.
std::set<std::string> makevars_objects() {
    const std::string text = slurp(std::string(COPYHMM_SOURCE_DIR) + "/src/Makevars");
    const std::size_t from = text.find("OBJECTS =");
    std::istringstream block(text.substr(from));
    std::set<std::string> names;
    for (std::string word; block >> word;) {
        if (word.size() > 2 && word.compare(word.size() - 2, 2, ".o") == 0)
            names.insert(word.substr(0, word.size() - 2));
        else if (word != "\\" && word != "OBJECTS" && word != "=")
            break;
    }
    return names;
}

TEST(BuildLists, CMakeAndMakevarsBuildTheSameSources) {
    std::set<std::string> cmake = cmake_sources();
    std::set<std::string> r = makevars_objects();
    ASSERT_FALSE(cmake.empty());
    // R swaps the standard-stream console for its own, and adds the routine registration.
    EXPECT_EQ(cmake.erase("core/console_stdio"), 1u);
    EXPECT_EQ(r.erase("console_r"), 1u);
    EXPECT_EQ(r.erase("init"), 1u);
    EXPECT_EQ(cmake, r);
}

}  // namespace
