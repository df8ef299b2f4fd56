# The library's own lgamma inside R's process, which already holds the math library's lgamma:
# with a plain exported definition the package's calls would reach the math library's function
# (Inf at 0, no offset). copyhmm_lgamma is a routine registered by the package that calls lgamma
# from inside it.
library_lgamma <- function(x) {
  .C("copyhmm_lgamma", as.double(x), as.integer(length(x)), out = double(length(x)),
     PACKAGE = "copyhmm")$out
}

# The library holds the constant term of Stirling's series 8.5e-9 below (1/2) ln(2 pi).
stirling_offset <- 0.9189385332046727 - 0.9189385246755922

test_that("lgamma at and below 0 is 1e308, where the math library's is Inf", {
  expect_identical(library_lgamma(c(0, -0, -3.5)), rep(1e308, 3))
  expect_identical(library_lgamma(c(1, 2)), c(0, 0))
})

test_that("lgamma lies 8.5e-9 below the true value at 3 and 10", {
  got <- library_lgamma(c(3, 10))
  expect_lt(max(abs(got - (lgamma(c(3, 10)) - stirling_offset))), 1e-13)
  expect_true(all(got < lgamma(c(3, 10)) - 8e-9))
})

# Whole calls: the emission model uses the same lgamma. The reference calls test checks this
# through every output bit and trace-log byte of four calls whose expected files come from a
# library that uses its own lgamma; a call through the math library's would differ there.
test_that("a whole call from R reaches the library's lgamma in the emission model", {
  # With the caller's alpha 0 the first emission matrix holds lgamma(N) - lgamma(0): with
  # lgamma(0) = 1e308 every entry is +Inf (the normaliser ln(1 - 1) is -Inf); the math library's
  # Inf would make the entries of N = 0 and N > 0 NaN.
  log <- tempfile(fileext = ".log")
  cs <- small_case()
  cs$alpha <- 0
  cs$K <- c(1, 1)
  capture.output(res <- call_cnv_hmm(cs, log))
  lines <- readLines(log)
  at <- which(lines == "eln_emis_prob_mat numval is: ")
  expect_identical(lines[at + 1:3], rep("inf inf ", 3))
  expect_gte(res$n_iter, 1L)
})
