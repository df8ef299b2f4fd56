# The plots of a segmentation and of a cohort: every view renders headless, bad views are refused
# naming the argument, and what a reader needs from them (copy numbers at their levels, a key
# in words, colours apart) holds.

png_signature <- as.raw(c(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a))

# Draws into a fresh PNG file and checks it is one with something in it.
expect_renders <- function(draw, label, width = 1000, height = 420) {
  path <- tempfile(fileext = ".png")
  type <- if (isTRUE(capabilities("cairo"))) "cairo" else getOption("bitmap.type")
  grDevices::png(path, width = width, height = height, type = type)
  device <- grDevices::dev.cur()
  on.exit(if (device %in% grDevices::dev.list()) grDevices::dev.off(device))
  expect_invisible(draw(), label = label)
  grDevices::dev.off(device)
  expect_identical(readBin(path, "raw", 8L), png_signature, label = label)
  expect_gt(file.size(path), 5000, label = label)
}

test_that("a segmentation draws the genome, one chromosome and a region, off-scale points too", {
  fit <- cached_fit("ratio", model = "ratio")
  views <- list(
    genome = function() plot(fit),
    chromosome = function() plot(fit, chrom = "chr2"),
    region = function() plot(fit, chrom = "chr1", from = 3e5, to = 8e5),
    "region to the end" = function() plot(fit, chrom = "chr2", from = 6e5),
    "narrow scale" = function() plot(fit, ylim = c(-0.2, 0.2), main = "clipped"),
    "narrow device" = function() plot(fit))
  for (name in names(views)) {
    expect_renders(views[[name]], name, width = if (name == "narrow device") 500 else 1000)
  }
  # The device's margins are left as they were.
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  mar <- graphics::par("mar")
  plot(fit, chrom = "chr1")
  expect_identical(graphics::par("mar"), mar)
})

test_that("windows past 2^30, integer coordinates whose sum overflows, are drawn", {
  g <- simulate_genome(data.frame(chrom = "chr1", windows = 40L, state = 1L), seed = 6L)
  g$start <- g$start + 2.1e9
  g$end <- g$end + 2.1e9
  fit <- segment_counts(g, progress = FALSE, log_file = tempfile(fileext = ".log"))
  expect_type(fit$windows$start, "integer")
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_silent(plot(fit))
  expect_silent(plot(fit, chrom = "chr1", from = 2.1001e9, to = 2.1003e9))
})

test_that("a bad view is refused naming its argument", {
  fit <- cached_fit("ratio", model = "ratio")
  cases <- list(
    list(list(chrom = "chr9"), "'chrom' is 'chr9', not a chromosome of the segmentation (chr1, chr2)"),
    list(list(chrom = c("chr1", "chr2")), "'chrom' must be a single chromosome name"),
    list(list(chrom = NA_character_), "'chrom' must be a single chromosome name"),
    list(list(from = 1e5), "'from' and 'to' select part of one chromosome: give 'chrom' as well"),
    list(list(chrom = "chr1", from = 5e5, to = 1e5), "'from' (500000) must be below 'to' (100000)"),
    list(list(chrom = "chr1", from = 2e5, to = 2e5), "'from' (200000) must be below 'to' (200000)"),
    list(list(chrom = "chr1", from = -1), "'from' must be a single non-negative position"),
    list(list(chrom = "chr1", to = "1e6"), "'to' must be a single non-negative position"),
    list(list(chrom = "chr1", from = 2e6), "'from' (2000000) is not before the end of chr1 (1100000)"),
    list(list(ylim = c(1, -1)), "'ylim' must be two finite numbers, the lower first"))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  for (case in cases) {
    expect_error(do.call(plot, c(list(fit), case[[1]])), case[[2]], fixed = TRUE)
  }
})

test_that("the copy-number axis puts each state at log2 of its level under the purity", {
  fit <- cached_fit("ratio", model = "ratio")
  fit$purity <- 0.5
  fit$deletion_level <- 0.04
  # Level purity K + 1 - purity; the deletion at its residual level instead of K = 0.
  expected <- log2(0.5 * ifelse(fit$K == 0, 0.04, fit$K) + 0.5)
  expect_identical(copyhmm:::state_log2_levels(fit), expected)
  expect_identical(copyhmm:::state_log2_levels(fit)[fit$K == 1], 0)
  expect_equal(copyhmm:::state_log2_levels(fit)[fit$K == 2], log2(1.5))
})

test_that("the key names copies in the singular and plural, and the off-scale triangles", {
  fit <- cached_fit("ratio", model = "ratio")
  shown <- match(c(0, 0.5, 1, 1.5), fit$K)
  key <- copyhmm:::state_key(fit, shown, copyhmm:::state_colours(fit$K),
                             c(above = TRUE, below = FALSE))
  expect_identical(key$legend, c("0 copies (ratio 0)", "1 copy (ratio 0.5)",
                                 "2 copies (ratio 1)", "3 copies (ratio 1.5)",
                                 "above the scale"))
  expect_identical(key$pch, c(20L, 20L, 20L, 20L, 24L))
})

test_that("segments below 0.9 confidence, or without one, are drawn dashed and keyed so", {
  s <- data.frame(confidence = c(0.95, 0.9, 0.89, NA))
  expect_identical(copyhmm:::doubtful_segments(s, s), c(FALSE, FALSE, TRUE, TRUE))
  # A model without posteriors (all NA) marks none.
  none <- data.frame(confidence = rep(NA_real_, 3))
  expect_identical(copyhmm:::doubtful_segments(none, none), rep(FALSE, 3))
  fit <- cached_fit("ratio", model = "ratio")
  shown <- match(c(0.5, 1), fit$K)
  key <- copyhmm:::state_key(fit, shown, copyhmm:::state_colours(fit$K),
                             c(above = FALSE, below = TRUE), doubtful = TRUE)
  expect_identical(key$legend, c("1 copy (ratio 0.5)", "2 copies (ratio 1)", "below the scale",
                                 "confidence < 0.9"))
  expect_identical(key$pch, c(20L, 20L, 25L, NA))
  expect_identical(key$lty, c(0L, 0L, 0L, 2L))
  fit$segments$confidence[1] <- 0.5
  png <- tempfile(fileext = ".png")
  expect_identical(segmentation_png(fit, png, width = 640, height = 320), png)
})

test_that("every state of the default ladders has a colour far from every other's", {
  for (model in c("ratio", "specified")) {
    K <- copyhmm:::native_model_states(model)
    lab <- grDevices::convertColor(t(grDevices::col2rgb(copyhmm:::state_colours(K))) / 255,
                                   from = "sRGB", to = "Lab")
    distance <- as.matrix(stats::dist(lab))
    expect_gt(min(distance[upper.tri(distance)]), 20, label = model)
  }
  cohort <- grDevices::convertColor(t(grDevices::col2rgb(copyhmm:::copy_number_colours())) / 255,
                                    from = "sRGB", to = "Lab")
  expect_gt(min(stats::dist(cohort)), 20)
})

test_that("the cohort's views draw one chromosome, a region and the samples' annotations", {
  co <- cached_cohort("serial")
  annotations <- data.frame(sample = c("C", "A"), purity = c(0.62, 0.9),
                            sex = c("female", "male"))
  views <- list(
    "annotated" = function() plot(co, annotations = annotations),
    "named vector" = function() plot(co, annotations = c(B = "relapse")),
    "chromosome" = function() plot(co, chrom = "chr1"),
    "region, frequency" = function() plot(co, type = "frequency", chrom = "chr1", from = 1e5,
                                          to = 4e5))
  for (name in names(views)) expect_renders(views[[name]], name)
  path <- tempfile(fileext = ".png")
  expect_identical(cohort_png(co, path, annotations = annotations), path)
  expect_identical(readBin(path, "raw", 8L), png_signature)
})

test_that("bad annotations or views of a cohort are refused naming the argument", {
  co <- cached_cohort("serial")
  cases <- list(
    list(list(annotations = data.frame(id = "A", purity = 1)),
         "'annotations' must have a column 'sample' and one or more columns to show"),
    list(list(annotations = data.frame(sample = "A")),
         "'annotations' must have a column 'sample' and one or more columns to show"),
    list(list(annotations = c("male", "female")),
         "'annotations' must be a data frame with a column 'sample' or a vector named by sample"),
    list(list(annotations = c(A = 1, Z = 2)), "'annotations' names 'Z', not a sample of the cohort"),
    list(list(annotations = c(A = 1, A = 2)), "'annotations' names sample 'A' twice"),
    list(list(type = "frequency", annotations = c(A = 1)),
         "'annotations' are drawn beside the samples: type = \"samples\""),
    list(list(chrom = "chrX"), "'chrom' is 'chrX', not a chromosome of the cohort (chr1, chr2, chr3)"),
    list(list(chrom = "chr2", from = 2e5, to = 1e5), "'from' (200000) must be below 'to' (100000)"))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  for (case in cases) {
    expect_error(do.call(plot, c(list(co), case[[1]])), case[[2]], fixed = TRUE)
  }
})
