# The golden whole calls through the real .C host: outputs bit for bit, console output and the
# whole trace log byte for byte, as the C++ runner produced them.
golden <- c("g01_two_states_short", "g02_three_states_t31_zero_counts",
            "g03_four_states_gaps_repeats_weights", "g04_five_states_caller_diagonal",
            "g05_six_states_low_depth_zero_multiplier", "g06_three_states_long_irregular")
for (name in golden) {
  test_that(paste("golden call", name, "is reproduced exactly from R"), {
    stem <- file.path(fixtures_dir(), name)
    expect_case_reproduced(stem)
  })
}
