// The cohort .seg writer: an ID may be in one input only, wherever the inputs that repeat it
// stand, and a refused input leaves the earlier merged file as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/cohort_seg.h"
#include "output_scratch_folder.h"

namespace {

using copyhmm_test::read_file;
using copyhmm_test::RecordingWatcher;
using copyhmm_test::ScratchFolder;
using copyhmm_test::write_file;

const std::string kHeader = "ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean\n";
const std::string kEarlier = "an earlier merge\n";

// Inputs a.seg (ID A), b.seg (ID B), a_again.seg (ID A), bad.seg (no header), nul.seg (a NUL
// inside its ID) in a folder that holds an earlier cohort.seg.
class CohortSeg : public ::testing::Test {
protected:
    void SetUp() override {
        write_file(dir.file("a.seg"), kHeader + "A\tchr1\t0\t300\t3\t0.5\nA\tchr2\t0\t95\t1\t-1\n");
        write_file(dir.file("b.seg"), kHeader + "B\tchr1\t0\t300\t3\tNA\n");
        write_file(dir.file("a_again.seg"), kHeader + "A\tchr3\t0\t10\t1\t0\n");
        write_file(dir.file("bad.seg"), "chrom\tstart\n");
        write_file(dir.file("nul.seg"), kHeader + std::string("C\0x\tchr1\t0\t300\t3\t0.5\n", 21));
        write_file(output(), kEarlier);
    }
    std::vector<std::string> inputs(std::initializer_list<const char *> names) const {
        std::vector<std::string> paths;
        for (const char *name : names) paths.push_back(dir.file(name));
        return paths;
    }
    std::string output() const { return dir.file("cohort.seg"); }

    ScratchFolder dir;
};

TEST_F(CohortSeg, MergesUnderOneHeaderThroughAWatchedTemporaryFile) {
    RecordingWatcher watcher;
    copyhmm::merge_seg_files(inputs({"b.seg", "a.seg"}), output(), &watcher);
    EXPECT_EQ(read_file(output()), kHeader + "B\tchr1\t0\t300\t3\tNA\n" +
                                       "A\tchr1\t0\t300\t3\t0.5\nA\tchr2\t0\t95\t1\t-1\n");
    ASSERT_EQ(watcher.calls.size(), 2u);
    EXPECT_EQ(watcher.calls[0].rfind("created " + output() + ".tmp.", 0), 0u) << watcher.calls[0];
    EXPECT_EQ(watcher.calls[1], "gone " + watcher.calls[0].substr(8));
}

TEST_F(CohortSeg, RefusesAnInputAfterOthersWereCopiedAndKeepsTheEarlierFile) {
    const struct {
        std::vector<std::string> inputs;
        std::string message;
    } cases[] = {
        // The repeated ID is not in the input just before.
        {inputs({"a.seg", "b.seg", "a_again.seg"}),
         "seg file '" + dir.file("a_again.seg") + "', line 2: ID 'A' is already in seg file '" +
             dir.file("a.seg") + "'"},
        {inputs({"a.seg", "b.seg", "bad.seg"}),
         "seg file '" + dir.file("bad.seg") + "', line 1: expected the header of a .seg file"},
        {inputs({"a.seg", "nul.seg"}),
         "seg file '" + dir.file("nul.seg") + "', line 2: the line holds a NUL byte"},
    };
    const auto before = dir.listing();
    for (const auto &c : cases) {
        RecordingWatcher watcher;
        try {
            copyhmm::merge_seg_files(c.inputs, output(), &watcher);
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
        EXPECT_EQ(dir.listing(), before) << c.message;
        EXPECT_EQ(read_file(output()), kEarlier) << c.message;
        ASSERT_EQ(watcher.calls.size(), 2u) << c.message;
        EXPECT_EQ(watcher.calls[1], "gone " + watcher.calls[0].substr(8));
    }
}

}  // namespace
