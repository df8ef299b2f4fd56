// Whose lgamma the other libraries of a process get. The library's own lgamma is for its own
// code: htslib's references to the math library's lgamma, inside the copyhmm program (which
// holds a copy of the library's objects) and inside a program linking the shared library, must
// not bind to it. Read from the dynamic linker's record of every binding made at start.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Where each reference to lgamma was bound: "binding file A [0] to B [0]: normal symbol
// `lgamma'" gives "A -> B".
std::vector<std::string> lgamma_bindings(const std::string &program) {
    const std::string command =
        "LD_BIND_NOW=1 LD_DEBUG=bindings '" + program + "' --version 2>&1 >/dev/null";
    std::FILE *p = popen(command.c_str(), "r");
    std::vector<std::string> found;
    if (p == nullptr) return found;
    char line[1024];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        const std::string text = line;
        if (text.find("normal symbol `lgamma'") == std::string::npos) continue;
        const std::size_t from = text.find("binding file "), to = text.find(" to ");
        if (from == std::string::npos || to == std::string::npos) continue;
        const std::size_t from_end = text.find(" [", from), to_end = text.find(" [", to + 4);
        found.push_back(text.substr(from + 13, from_end - from - 13) + " -> " +
                        text.substr(to + 4, to_end - to - 4));
    }
    pclose(p);
    return found;
}

std::string file_name(const std::string &path) { return path.substr(path.find_last_of('/') + 1); }

class LgammaBinding : public ::testing::TestWithParam<const char *> {};

TEST_P(LgammaBinding, OfHtslibIsNeverTheLibrarysOwn) {
#ifdef COPYHMM_SANITIZED
    // The sanitizers' runtime interposes lgamma and finds the function it forwards to by its
    // plain name, the first exported: the shared library's, loaded before the math library.
    if (std::string(GetParam()) == LGAMMA_HOST)
        GTEST_SKIP() << "the sanitizers' runtime forwards lgamma to the first library exporting it";
#endif
    const std::vector<std::string> bindings = lgamma_bindings(GetParam());
    ASSERT_FALSE(bindings.empty()) << "htslib's reference to lgamma was not reported";
    const std::string program = file_name(GetParam()), library = file_name(COPYHMM_LIBRARY);
    for (const std::string &b : bindings) {
        const std::string target = file_name(b.substr(b.find(" -> ") + 4));
        EXPECT_NE(target, program) << b;
        EXPECT_EQ(target.rfind(library, 0), std::string::npos) << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, LgammaBinding, ::testing::Values(COPYHMM_CLI, LGAMMA_HOST),
                         [](const auto &info) {
                             return info.index == 0 ? "TheCopyhmmProgram" : "AProgramLinkingTheLibrary";
                         });

}  // namespace
