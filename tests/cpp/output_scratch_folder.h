// The output tests' scratch folder and the watcher that records what it is told.
#ifndef COPYHMM_TESTS_OUTPUT_SCRATCH_FOLDER_H
#define COPYHMM_TESTS_OUTPUT_SCRATCH_FOLDER_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "output/atomic_file.h"

namespace copyhmm_test {

// A fresh folder, removed with its contents when the object goes.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string templ = ::testing::TempDir() + "copyhmm_output_XXXXXX";
        if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = templ;
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // The names in the folder, sorted.
    std::vector<std::string> listing() const {
        std::vector<std::string> names;
        for (const auto &e : std::filesystem::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

inline void write_file(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every call in order, "created PATH" or "gone PATH"; a created file must exist when told.
struct RecordingWatcher final : copyhmm::TemporaryFileWatcher {
    std::vector<std::string> calls;
    void created(const std::string &temp_path) override {
        EXPECT_TRUE(std::filesystem::exists(temp_path)) << temp_path;
        calls.push_back("created " + temp_path);
    }
    void gone(const std::string &temp_path) override { calls.push_back("gone " + temp_path); }
};

}  // namespace copyhmm_test

#endif
