# pool_normals(): the library's rule for a panel of normals, from R's forms of a panel.

# Depths 11.5, 21.5 and 5.5 (the mean of each normal's two middle counts), panel 11.5: window 4
# holds 40, 11.23 and 12.55, median 12.55 -> 13.
three_normals <- cbind(N1 = c(10, 12, 11, 40), N2 = c(20, 22, 24, 21), N3 = c(5, 6, 5, 6))

pool_cases <- list(
  list(name = "three normals, median by default", counts = three_normals, rule = NULL,
       pooled = c(10L, 12L, 11L, 13L)),
  list(name = "three normals summed", counts = three_normals, rule = "sum",
       pooled = c(35L, 40L, 40L, 67L)),
  # Depths 4 and 4: the mean of the two middle ones, halves to the even count.
  list(name = "two normals of one depth", counts = list(c(2, 5, 3, 6), c(3, 4, 4, 5)),
       rule = "median", pooled = c(2L, 4L, 4L, 6L)),
  list(name = "one normal, without reads", counts = data.frame(n = c(0, 0, 0)),
       rule = "median", pooled = c(0L, 0L, 0L)),
  list(name = "the largest counts", counts = list(c(2147483647, 1), c(2147483647, 1),
                                                  c(2147483647, 1)),
       rule = "median", pooled = c(2147483647L, 1L)))

for (case in pool_cases) {
  test_that(paste("pool_normals:", case$name), {
    pooled <- if (is.null(case$rule)) pool_normals(case$counts) else
      pool_normals(case$counts, case$rule)
    expect_identical(pooled, case$pooled)
  })
}

test_that("a matrix, a data frame and a list of the same normals pool alike", {
  expected <- pool_normals(three_normals)
  expect_identical(pool_normals(as.data.frame(three_normals)), expected)
  expect_identical(pool_normals(lapply(1:3, function(j) three_normals[, j])), expected)
  expect_identical(pool_normals(matrix(as.integer(three_normals), ncol = 3)), expected)
})

refusal_cases <- list(
  list(name = "an unknown rule", counts = three_normals, rule = "mean",
       message = "'rule' must be \"median\" or \"sum\", not \"mean\""),
  list(name = "two rules", counts = three_normals, rule = c("sum", "median"),
       message = "'rule' must be \"median\" or \"sum\""),
  list(name = "a vector", counts = c(1, 2, 3), rule = "sum",
       message = "'counts' must be a matrix, a data frame or a list"),
  list(name = "no normal", counts = list(), rule = "sum", message = "'counts' holds no normal"),
  list(name = "normals of different lengths", counts = list(1:3, 1:2), rule = "sum",
       message = "'counts' normal 2 has 2 windows, normal 1 has 3"),
  list(name = "text", counts = data.frame(a = 1:2, b = c("1", "2")), rule = "sum",
       message = "'counts' normal 2 must be numeric, got character"),
  list(name = "a missing count", counts = cbind(c(1, NA), c(1, 2)), rule = "median",
       message = "window 2, column 'normal 1': NA/NaN is not a number"),
  list(name = "a fraction", counts = cbind(c(1, 2), c(1.5, 2)), rule = "sum",
       message = "window 1, column 'normal 2': 1.5 is not a whole count from 0 to 2147483647"),
  list(name = "a sum too large", counts = cbind(2147483647, 1), rule = "sum",
       message = "window 1: the summed count 2147483648 is above 2147483647"),
  list(name = "a normal without reads", counts = cbind(c(1, 2), c(0, 0)), rule = "median",
       message = "normal 2 has no reads in any window"))

for (case in refusal_cases) {
  test_that(paste("pool_normals refuses", case$name), {
    expect_error(pool_normals(case$counts, case$rule), case$message, fixed = TRUE)
  })
}

# A flat genome against five normals, one of them with a gain of its own: the median pool leaves
# the normal's gain out of the tumour's log ratios, the sum does not.
test_that("the median pool of a panel keeps one normal's gain out of the segments", {
  set.seed(7)
  n <- 400
  depth <- c(100, 80, 120, 90, 110)
  normals <- sapply(depth, function(d) rpois(n, d))
  normals[151:250, 2] <- rpois(100, 80 * 6)
  tumour <- rpois(n, 100)
  fit <- function(control) {
    segment_counts(chrom = rep("1", n), start = (seq_len(n) - 1) * 1e4, end = seq_len(n) * 1e4,
                   sample = tumour, control = control)
  }
  by_median <- fit(pool_normals(normals))
  by_sum <- fit(pool_normals(normals, "sum"))
  expect_true(all(by_median$windows$copy_ratio == 1))
  expect_true(any(by_sum$windows$copy_ratio[151:250] < 1))
})
