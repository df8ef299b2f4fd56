test_that("c0 stays right when a quarter of the genome is gained", {
  cases <- list(
    list("a quarter gained", c(750L, 250L), c(1L, 2L), 100, TRUE),
    list("a quarter gained, a sixth lost", c(300L, 250L, 300L, 150L), c(1L, 2L, 1L, 0L), 100,
         FALSE),
    list("three tenths doubled", c(700L, 300L), c(1L, 3L), 100, TRUE),
    list("a quarter gained, shallow", c(750L, 250L), c(1L, 2L), 30, TRUE),
    list("a third gained, shallow", c(333L, 667L), c(2L, 1L), 30, TRUE))
  for (case in cases) {
    layout <- data.frame(chrom = "chr1", windows = case[[2]], state = case[[3]])
    g <- simulate_genome(layout, depth = case[[4]], c0 = 0.8, seed = 3L)
    expect_equal(copyhmm_defaults(g, model = "specified")$c0, 0.8, tolerance = 0.03,
                 label = case[[1]])
    # What a ratio of totals would have given instead.
    if (case[[5]]) expect_gt(abs(sum(g$sample) / sum(g$control) / 0.8 - 1), 0.1, label = case[[1]])
  }
})

test_that("c0 stays right when the tallest peak of the log ratios is a gained state", {
  # Doubled windows have twice the sample reads, so their log ratios form a narrower, taller
  # peak than the more common normal windows.
  layout <- data.frame(chrom = "chr1", windows = c(450L, 400L, 150L), state = c(1L, 3L, 0L))
  g <- simulate_genome(layout, depth = 60, c0 = 1.2, seed = 4L)
  expect_gt(copyhmm:::native_estimate_c0(g$sample, g$control), 2 * 1.2 * 0.95)
  expect_equal(copyhmm_defaults(g, model = "specified")$c0, 1.2, tolerance = 0.03)
})

test_that("the defaults are the library's documented ones", {
  expect_identical(default_multipliers(), c(0.5, 1, 1.5, 2))
  expect_identical(default_multipliers(3), c(0.5, 1, 1.5))
  expect_error(default_multipliers(1), "'n_states' must be a whole number of at least 2")
  d <- copyhmm_defaults(tiny_genome(), model = "specified")
  expect_identical(d$model, "specified")
  expect_identical(d$K, c(0.5, 1, 1.5, 2))
  expect_identical(d[c("purity", "dispersion")], list(purity = 1, dispersion = 0))
  expect_identical(d$r, 0.5)
  expect_identical(d$weights, c(0, 0, 0, 0))
  expect_identical(d$p_mat, matrix(0.2 / 3, 4, 4) - diag(0.2 / 3, 4))
  expect_identical(d$unit, 1e5)
  expect_true(d$alpha > 0 && d$alpha < 150 && d$beta > 0 && d$beta < 100)
})

test_that("given multipliers replace the model's states in the plan", {
  d <- copyhmm_defaults(tiny_genome(), model = "specified", K = c(0.5, 1, 2))
  expect_identical(d$K, c(0.5, 1, 2))
  expect_identical(dim(d$p_mat), c(3L, 3L))
  expect_identical(d$weights, c(0, 0, 0))
})

test_that("the R code and the compiled library are the same version", {
  expect_identical(copyhmm:::native_version(), as.character(utils::packageVersion("copyhmm")))
})
