// The shared library exports exactly the functions that the public headers declare, under
// their plain names, and nothing else: no C++ symbol, no helper, no symbol of a dependency.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> header_functions() {
    std::string header, line;
    for (const char *file : {"/include/copyhmm.h", "/include/copyhmm_segment.h"}) {
        std::ifstream in(std::string(COPYHMM_SOURCE_DIR) + file);
        while (std::getline(in, line))
            if (line.rfind("#", 0) != 0) header += line + "\n";  // preprocessor lines define macros
    }
    // "COPYHMM_API <return type> <name>(" on one line; the type may hold '*' and spaces.
    const std::regex declaration(R"(\bCOPYHMM_API\s+[A-Za-z_][A-Za-z0-9_\s\*]*?\b([A-Za-z_][A-Za-z0-9_]*)\s*\()");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(header.begin(), header.end(), declaration);
         it != std::sregex_iterator(); ++it)
        names.insert((*it)[1].str());
    return names;
}

constexpr const char *kVersion = "COPYHMM_0";

std::set<std::string> exported_symbols(std::string &raw) {
    const std::string cmd = std::string("nm -D --defined-only ") + COPYHMM_LIBRARY;
    std::FILE *p = popen(cmd.c_str(), "r");
    std::set<std::string> names;
    if (p == nullptr) return names;
    char line[512];
    while (std::fgets(line, sizeof line, p) != nullptr) {
        raw += line;
        std::istringstream fields(line);
        std::string address, type, name;
        if (!(fields >> address >> type >> name)) continue;
        if (type == "A" && name == kVersion) continue;  // the version's own definition
        // Every export carries the library's version as its default one: name@@COPYHMM_0.
        const std::size_t at = name.find('@');
        EXPECT_EQ(at == std::string::npos ? "" : name.substr(at), std::string("@@") + kVersion)
            << name;
        names.insert(name.substr(0, at));
    }
    pclose(p);
    return names;
}

TEST(Exports, AreExactlyTheFunctionsOfThePublicHeader) {
    const std::set<std::string> declared = header_functions();
    // At least the families of allocation (19), extended logarithms (7), helpers (9),
    // inference (6), estimation (11) and the entry point.
    ASSERT_GE(declared.size(), 53u);
    for (const char *name : {"lgamma", "CNV_HMM_func_1", "malloc_or_exit", "elnP_klt_mat_func",
                             "optimize_lik_hood_beta", "free_dstrarray"})
        EXPECT_EQ(declared.count(name), 1u) << name;

    std::string raw;
    const std::set<std::string> exported = exported_symbols(raw);
    ASSERT_FALSE(exported.empty()) << "nm printed nothing for " << COPYHMM_LIBRARY;
    for (const std::string &name : declared)
        EXPECT_EQ(exported.count(name), 1u) << name << " is not exported";
    for (const std::string &name : exported)
        EXPECT_EQ(declared.count(name), 1u) << name << " is exported but not declared";
    // Every export is a function in the text section.
    std::istringstream lines(raw);
    std::string address, type, name;
    while (lines >> address >> type >> name)
        if (name != kVersion) EXPECT_EQ(type, "T") << name;
}

}  // namespace
