// A thread's console capture: it takes that thread's output and errors apart, an inner capture
// takes them until it ends, and other threads still write to the console.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/console.h"
#include "core/console_capture.h"

namespace {

using copyhmm::ConsoleCapture;
using copyhmm::console_error;
using copyhmm::console_print;

TEST(ConsoleCapture, KeepsEachThreadsTextApartAndRestoresTheOuterCapture) {
    testing::internal::CaptureStdout();
    ConsoleCapture outer;
    console_print("a ");
    {
        ConsoleCapture inner;
        console_print("b ");
        console_error("refused\n");
        std::thread other([] { console_print("elsewhere\n"); });
        other.join();
        EXPECT_EQ(inner.output, "b ");
        EXPECT_EQ(inner.errors, "refused\n");
    }
    console_print("c\n");
    EXPECT_EQ(outer.output, "a c\n");
    EXPECT_EQ(outer.errors, "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "elsewhere\n");
}

TEST(ConsoleCapture, WritesToTheConsoleOnceNoCaptureLives) {
    {
        ConsoleCapture gone;
        console_print("held\n");
    }
    EXPECT_EQ(ConsoleCapture::current(), nullptr);
    testing::internal::CaptureStdout();
    console_print("written\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "written\n");
}

}  // namespace
