# simulate_genome(): the plain model by default, and each feature of real libraries doing what
# it says to the counts and to the truth columns.

two_chromosomes <- c(chr1 = 6000, chr2 = 4000)

test_that("the default genome is the plain Gamma-Poisson draw, draw for draw", {
  layout <- data.frame(chrom = c("chr1", "chr1", "chr2"), windows = c(300L, 100L, 200L),
                       state = c(1L, 3L, 0L))
  g <- simulate_genome(layout, depth = 40, c0 = 0.8, shape = 5, seed = 9L)
  K <- default_multipliers(4L)
  state <- rep(layout$state, layout$windows)
  set.seed(9L)
  lambda <- stats::rgamma(600, shape = 5, rate = 5 / 40)
  expect_identical(g$control, stats::rpois(600, lambda))
  expect_identical(g$sample, stats::rpois(600, 0.8 * K[state + 1L] * lambda))
  expect_identical(g$true_state, state)
  expect_identical(g$true_copy_number, 2 * K[state + 1L])
  expect_identical(attributes(g)[c("c0", "purity")], list(c0 = 0.8, purity = 1))
})

test_that("purity mixes the tumour's levels with the normal cells' level", {
  for (purity in c(1, 0.6, 0.3)) {
    g <- simulate_genome(two_chromosomes, depth = 200, c0 = 1.5, purity = purity, seed = 3L)
    expect_identical(attr(g, "purity"), purity)
    levels <- sort(unique(g$true_copy_ratio))
    expect_identical(levels, c(0.5, 1, 1.5, 2))
    seen <- vapply(levels, function(k) {
      at <- g$true_copy_ratio == k
      sum(g$sample[at]) / sum(g$control[at])
    }, double(1))
    expect_equal(seen, 1.5 * (purity * levels + 1 - purity), tolerance = 0.01,
                 label = sprintf("sample/control per level at purity %g", purity))
  }
})

test_that("a finite size adds negative-binomial noise drawn apart for sample and control", {
  # With a nearly constant depth, the counts' variance is mu + mu^2 / size and the sample and
  # control of a window are uncorrelated.
  g <- simulate_genome(c(chr1 = 20000), depth = 100, shape = 1e8, size = 10, event_share = 0,
                       seed = 4L)
  expect_equal(var(g$control), 100 + 100^2 / 10, tolerance = 0.05)
  expect_equal(var(g$sample), 120 + 120^2 / 10, tolerance = 0.05)
  expect_lt(abs(cor(g$sample, g$control)), 0.03)
  poisson <- simulate_genome(c(chr1 = 20000), depth = 100, shape = 1e8, event_share = 0, seed = 4L)
  expect_equal(var(poisson$control), 100, tolerance = 0.05)
})

test_that("the depth wave is smooth, of the asked amplitude and shared by both libraries", {
  g <- simulate_genome(two_chromosomes, depth = 1e5, shape = 1e8, bias = 0.3, event_share = 0,
                       seed = 5L)
  log_depth <- log(g$control)
  expect_equal(sd(log_depth), 0.3, tolerance = 0.1)
  expect_gt(cor(log_depth[-1], log_depth[-length(log_depth)]), 0.9)
  expect_equal(mean(g$control), 1e5, tolerance = 0.01)
  expect_lt(sd(log(g$sample / g$control)), 0.01)
})

test_that("GC bias: a gc column of realistic fractions that each library's depth follows by its own slope", {
  expect_false("gc" %in% names(simulate_genome(two_chromosomes, seed = 11L)))
  g <- simulate_genome(two_chromosomes, depth = 1e4, shape = 1e8, gc_slope = c(-1.4, 1.6),
                       event_share = 0, seed = 11L)
  expect_identical(names(g)[1:6], c("chrom", "start", "end", "sample", "control", "gc"))
  expect_true(all(g$gc >= 0.25 & g$gc <= 0.7))
  expect_equal(mean(g$gc), 0.41, tolerance = 0.05)
  expect_gt(sd(g$gc), 0.045)
  expect_lt(sd(g$gc), 0.075)
  expect_gt(cor(g$gc[-1], g$gc[-nrow(g)]), 0.7)
  slope <- function(counts) unname(stats::coef(stats::lm(log(counts) ~ g$gc))[2])
  expect_equal(c(slope(g$sample), slope(g$control)), c(-1.4, 1.6), tolerance = 0.05)
  expect_equal(c(mean(g$sample), mean(g$control)), c(1.2e4, 1e4), tolerance = 0.01)
  # Without slopes the column comes alone: the depths do not follow it.
  flat <- simulate_genome(two_chromosomes, depth = 1e4, shape = 1e8, gc_slope = c(0, 0),
                          event_share = 0, seed = 11L)
  expect_identical(flat$gc, g$gc)
  expect_lt(sd(log(flat$control)), 0.02)
})

test_that("a control wave is smooth, of the asked log2 amplitude, and the control's alone", {
  g <- simulate_genome(two_chromosomes, depth = 1e5, shape = 1e8, control_wave = 0.2,
                       event_share = 0, seed = 12L)
  wave <- log2(1.2 * g$control / g$sample)
  for (ch in names(two_chromosomes)) {
    at <- wave[g$chrom == ch]
    expect_gt(diff(range(at)), 0.25)
    expect_lt(diff(range(at)), 0.42)
    expect_gt(cor(at[-1], at[-length(at)]), 0.99)
  }
  expect_lt(sd(log(g$sample)), 0.01)
  expect_equal(mean(g$control), 1e5, tolerance = 0.01)
})

test_that("noisy and low-mappability windows change the depth of both libraries", {
  g <- simulate_genome(c(chr1 = 20000), depth = 1e4, shape = 1e8, noisy = 0.1,
                       low_mappability = 0.05, event_share = 0, seed = 6L)
  low <- g$control < 0.07 * 1e4 & g$control > 0.03 * 1e4
  expect_equal(mean(low), 0.05, tolerance = 0.2)
  moved <- abs(log(g$control / 1e4)) > 0.1
  expect_gt(mean(moved), 0.1)
  expect_lt(mean(moved), 0.15)
  expect_lt(max(abs(log(g$sample / (1.2 * g$control)))), 0.3)
})

test_that("outliers change the sample alone and leave the truth as it was", {
  plain <- simulate_genome(two_chromosomes, seed = 7L)
  g <- simulate_genome(two_chromosomes, outliers = 0.01, seed = 7L)
  expect_identical(g$true_copy_ratio, plain$true_copy_ratio)
  ratio <- g$sample / (1.2 * g$true_copy_ratio * g$control)
  far <- abs(log2(ratio)) > 1.2
  expect_equal(mean(far), 0.01, tolerance = 0.25)
  expect_gt(mean(ratio[far] > 1), 0.35)
  expect_gt(mean(ratio[far] < 1), 0.35)
})

test_that("homozygous deletions are short runs at copy number 0 with a few mismapped reads", {
  g <- simulate_genome(two_chromosomes, depth = 100, homdel = 0.05, seed = 8L)
  deleted <- g$true_copy_ratio == 0
  expect_equal(mean(deleted), 0.05, tolerance = 0.02)
  expect_true(all(g$true_copy_number[deleted] == 0))
  expect_true(all(is.na(g$true_state[deleted])))
  runs <- rle(paste(g$chrom, deleted))
  expect_lte(max(runs$lengths[grepl("TRUE", runs$values)]), 60)
  expect_equal(mean(g$sample[deleted]), 0.02 * 1.2 * 100, tolerance = 0.15)
  expect_equal(mean(g$control[deleted]), 100, tolerance = 0.05)
  # In an impure sample the normal cells still show.
  impure <- simulate_genome(two_chromosomes, homdel = 0.05, purity = 0.6, seed = 8L)
  at <- impure$true_copy_ratio == 0
  expect_equal(sum(impure$sample[at]) / sum(impure$control[at]), 1.2 * 0.4, tolerance = 0.03)
})

test_that("a male sample against a female control halves chrX and has chrY alone", {
  layout <- data.frame(chrom = c("chr1", "chrX", "chrY"), windows = c(3000L, 2000L, 500L),
                       state = 1L)
  g <- simulate_genome(layout, male = TRUE, seed = 9L)
  by_chrom <- function(v) tapply(v, g$chrom, function(x) x[1])
  expect_identical(as.vector(by_chrom(g$true_copy_ratio)), c(1, 0.5, NA))
  expect_identical(as.vector(by_chrom(g$true_copy_number)), c(2, 1, 1))
  x <- g$chrom == "chrX"
  y <- g$chrom == "chrY"
  expect_equal(sum(g$sample[x]) / sum(g$control[x]), 0.6, tolerance = 0.02)
  expect_equal(mean(g$control[y]), 0.02 * 100, tolerance = 0.1)
  expect_equal(mean(g$sample[y]), 0.5 * 1.2 * 100, tolerance = 0.05)
  expect_error(simulate_genome(two_chromosomes, male = TRUE), "'male' needs a chromosome named chrX")
})

test_that("random layouts follow their background, share and start, and depend on the seed only", {
  sizes <- c(chr1 = 8000, chr2 = 6000, chr3 = 4000, chr4 = 2000)
  gained <- vapply(1:8, function(seed) {
    mean(simulate_genome(sizes, background = 2L, event_share = 0.23, seed = seed)$true_state == 2L)
  }, double(1))
  expect_equal(mean(gained), 0.77, tolerance = 0.05)
  starts <- simulate_genome(sizes, start_aberrant = TRUE, seed = 10L)
  expect_true(all(tapply(starts$true_state, starts$chrom, `[`, 1) != 1L))
  flat <- simulate_genome(sizes, event_share = 0, seed = 10L)
  expect_true(all(flat$true_state == 1L))
  plain <- simulate_genome(sizes, seed = 10L)
  noisy <- simulate_genome(sizes, depth = 5, bias = 0.3, size = 10, purity = 0.5, seed = 10L)
  expect_identical(noisy$true_copy_ratio, plain$true_copy_ratio)
  expect_false(identical(noisy$sample, plain$sample))
  runs <- rle(paste(plain$chrom, plain$true_state))$lengths
  expect_gte(min(runs[-cumsum(table(factor(plain$chrom, names(sizes))))]), 20)
})

test_that("bad arguments are refused, naming the argument", {
  layout <- data.frame(chrom = "chr1", windows = 10L, state = 1L)
  cases <- list(
    list(list(depth = -1), "'depth' must be a single positive"),
    list(list(depth = 0), "'depth' must be a single positive"),
    list(list(window = 0), "'window' must be a single positive"),
    list(list(c0 = -2), "'c0' must be a single positive"),
    list(list(empty = 1.5), "'empty' must be a single number from 0 to 1"),
    list(list(homdel = -0.1), "'homdel' must be a single number from 0 to 1"),
    list(list(outliers = 2), "'outliers' must be a single number from 0 to 1"),
    list(list(purity = 1.2), "'purity' must be a single number from 0 to 1"),
    list(list(noisy = NA_real_), "'noisy' must be a single number from 0 to 1"),
    list(list(low_mappability = c(0.1, 0.2)), "'low_mappability' must be a single number"),
    list(list(size = 0), "'size' must be a single positive number"),
    list(list(bias = -0.3), "'bias' must be a single non-negative"),
    list(list(gc_slope = 1), "'gc_slope' must be NULL or two finite numbers"),
    list(list(gc_slope = c(NA, 1)), "'gc_slope' must be NULL or two finite numbers"),
    list(list(control_wave = -0.1), "'control_wave' must be a single non-negative"),
    list(list(male = NA), "'male' must be TRUE or FALSE"),
    list(list(K = c(0.5, 2)), "'K'\\[2\\] is state 1"),
    list(list(layout = c(8000, 10)), "'layout' must be a data frame of runs or a named vector"),
    list(list(layout = c(chr1 = 100), event_share = 1.5), "'event_share' must be a single number"),
    list(list(layout = c(chr1 = 100), background = 7L), "'background' must be a state from 0 to 3"),
    list(list(layout = c(chr1 = 100), event_windows = c(50, 10)), "'event_windows' must give"),
    list(list(layout = data.frame(chrom = "chr1", windows = 0L, state = 1L)),
         "'layout' must give at least 1 window"))
  for (case in cases) {
    args <- list(layout = layout)
    args[names(case[[1]])] <- case[[1]]
    expect_error(do.call(simulate_genome, args), case[[2]], label = case[[2]])
  }
})
