# The entry's rulings through .C, in a child R process so that its standard error can be read:
# inputs outside the model's limits give one line on standard error, n_iter 0, nothing on
# standard output and no trace log; a trace log that cannot be opened is reported once and the
# call still returns its results and prints "done. ".
rejected_call <- function(change) {
  run_child_r(c(
    sprintf("log <- %s", deparse(tempfile(fileext = ".log"))),
    "cs <- small_case()",
    change,
    "result <- list(out = call_cnv_hmm(cs, log), log_exists = file.exists(log))"))
}

rejected_cases <- list(
  list(name = "fewer than 2 states", argument = "'n_states'",
       change = c("cs$S <- 1L", "cs$K <- 1", "cs$p_mat <- 0", "cs$weights <- 0")),
  list(name = "no observations", argument = "'n_obs'",
       change = c("cs$T <- 0L", "cs$sample <- integer(0)", "cs$control <- integer(0)",
                  "cs$pos <- double(0)")))

for (case in rejected_cases) {
  test_that(paste("a call with", case$name, "is rejected"), {
    child <- rejected_call(case$change)
    expect_identical(child$status, 0L)
    expect_identical(child$result$out$n_iter, 0L)
    expect_false(child$result$log_exists)
    expect_identical(child$stdout, character(0))
    expect_length(child$stderr, 1)
    expect_match(child$stderr, paste0("^CNV_HMM_func_1: .*", case$argument))
  })
}

test_that("a trace log that cannot be opened is reported and the call still runs", {
  missing <- file.path(tempfile("no-such-dir"), "trace.log")
  child <- run_child_r(c(
    "cs <- small_case()",
    sprintf("good <- call_cnv_hmm(cs, %s)", deparse(tempfile(fileext = ".log"))),
    sprintf("result <- list(good = good, without = call_cnv_hmm(cs, %s))", deparse(missing))))
  expect_identical(child$status, 0L)
  expect_identical(child$stderr, sprintf(
    "CNV_HMM_func_1: cannot open trace log '%s': No such file or directory; continuing without it",
    missing))
  expect_identical(child$stdout, c("done. ", "done. "))
  outputs <- c("states_guess", "n_iter", "alpha_beta_diff", "alpha_out", "beta_out", "r_out")
  expect_identical(child$result$without[outputs], child$result$good[outputs])
  expect_gte(child$result$without$n_iter, 1L)
  expect_false(file.exists(missing))
})
