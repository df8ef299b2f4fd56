# The reference calls through the real .C host: outputs bit for bit, console output and the
# whole trace log byte for byte.
for (name in c("r01", "r02", "r03", "r04")) {
  test_that(paste("reference call", name, "is reproduced exactly from R"), {
    stem <- file.path(reference_dir(), name)
    expect_case_reproduced(stem)
  })
}
