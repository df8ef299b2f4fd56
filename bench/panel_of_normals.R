# Benchmark (not a test): a tumour with known events segmented against different controls, by
# copyhmm and by DNAcopy on the same log ratios. The controls:
#
#   matched        the tumour's own normal, sequenced in its batch: the same batch wave;
#   unmatched      one normal of another batch, with a wave of its own;
#   panel sum      5 normals, each with its own wave, pooled by pool_normals(rule = "sum")
#                  (what `copyhmm count --pool sum`, the default, writes);
#   panel median   the same 5 normals by pool_normals(rule = "median") (`--pool median`);
#   mixed ...      5 normals of unequal depths (0.4x to 2.5x), each with its own wave, one of them
#                  carrying a germline gain of its own (1.5x over 3% of the genome), by either rule.
#   ... sum/5      the sum divided by the number of normals and rounded: the sum at the magnitude of
#                  one normal, as the median rule writes it, to tell the effect of the pool's
#                  magnitude on the fit from that of its rule.
#
#   Rscript bench/panel_of_normals.R [--seeds 3] [--cores 3] [--amplitude 0.2]
#
# Each library's count in a window is Poisson about depth x locus bias x its batch wave x copy
# ratio. The locus bias (log-normal, sd 0.15) is shared by every library, as mappability and GC
# content are; a batch wave is 1 + amplitude * s(position), s a sum of three sinusoids along the
# genome (periods of 150 to 1500 windows, random phases) scaled to [-1, 1]. The tumour (depth
# 100, purity 1) carries 10 events: losses (0.5), gains (1.5) and amplifications (2), of 80 to
# 1200 windows, on a genome of 6 chromosomes and 20,000 windows.
#
# Per control, the median over seeds of:
#   right        share of windows whose called copy ratio is the true one;
#   recall, prec breakpoints matched within 3 windows;
#   segs/true    runs of equal called ratio, and of true ratio, summed over chromosomes.
# copyhmm (segment_counts) gets the window table, with its defaults ("copyhmm") and with the true
# purity given ("copyhmm p=1"), which leaves the control's effect apart from the purity the
# waves mislead the default estimate into. DNAcopy gets
# log2((s + 0.5) / (c0 (c + 0.5))) with c0 the sample-to-control ratio of the true normal windows,
# smoothed (smooth.CNA) and segmented with its defaults, each segment mean mapped to the nearest
# true level (which flatters it).
#
# Needs the installed copyhmm package and DNAcopy (Debian: r-bioc-dnacopy).
suppressPackageStartupMessages({
  library(copyhmm)
  library(DNAcopy)
})

argv <- commandArgs(trailingOnly = TRUE)
option <- function(name, default) {
  at <- match(name, argv)
  if (is.na(at)) return(default)
  if (at == length(argv)) stop(sprintf("option %s needs a value", name), call. = FALSE)
  as.numeric(argv[at + 1L])
}
known <- c("--seeds", "--cores", "--amplitude")
unknown <- setdiff(argv[startsWith(argv, "--")], known)
if (length(unknown)) stop(sprintf("unknown option %s", unknown[1]), call. = FALSE)
seeds <- as.integer(option("--seeds", 3))
cores <- as.integer(option("--cores", 3))
amplitude <- option("--amplitude", 0.2)

chromosomes <- c(chr1 = 5000, chr2 = 4200, chr3 = 3600, chr4 = 3000, chr5 = 2400, chr6 = 1800)
n_windows <- sum(chromosomes)
depth <- 100
levels <- c(0.5, 1.5, 2)

# --- the genome ---
batch_wave <- function() {
  x <- seq_len(n_windows)
  s <- Reduce(`+`, lapply(1:3, function(k) {
    sin(2 * pi * x / stats::runif(1, 150, 1500) + stats::runif(1, 0, 2 * pi))
  }))
  1 + amplitude * s / max(abs(s))
}

# Non-overlapping events of random lengths placed on the genome, none across chromosomes.
place_events <- function(n, lengths, chrom) {
  ratio <- rep(1, n_windows)
  placed <- 0L
  while (placed < n) {
    len <- sample(lengths, 1L)
    at <- sample.int(n_windows - len, 1L)
    span <- at:(at + len - 1L)
    if (any(ratio[span] != 1) || length(unique(chrom[span])) > 1L) next
    ratio[span] <- sample(levels, 1L)
    placed <- placed + 1L
  }
  ratio
}

library_counts <- function(d, bias, wave, ratio) stats::rpois(n_windows, d * bias * wave * ratio)

simulate_panel <- function() {
  chrom <- rep(names(chromosomes), chromosomes)
  start <- unlist(lapply(chromosomes, function(n) (seq_len(n) - 1) * 1e4), use.names = FALSE)
  bias <- stats::rlnorm(n_windows, 0, 0.15)
  truth <- place_events(10L, 80:1200, chrom)
  tumour_wave <- batch_wave()
  normal <- function(d = depth, ratio = 1) library_counts(d, bias, batch_wave(), ratio)
  own_gain <- rep(1, n_windows)
  own_gain[sample.int(n_windows - 600L, 1L) + 0:599] <- 1.5
  list(windows = data.frame(chrom = chrom, start = start, end = start + 1e4,
                            sample = library_counts(depth, bias, tumour_wave, truth)),
       truth = truth,
       controls = list(
         matched = library_counts(depth, bias, tumour_wave, 1),
         unmatched = normal(),
         panel = sapply(1:5, function(j) normal()),
         mixed = sapply(1:5, function(j) normal(depth * c(0.4, 0.8, 1, 1.5, 2.5)[j],
                                                if (j == 5) own_gain else 1))))
}

control_columns <- function(p) {
  list(matched = p$controls$matched, unmatched = p$controls$unmatched,
       `panel sum` = pool_normals(p$controls$panel, "sum"),
       `panel sum/5` = round(pool_normals(p$controls$panel, "sum") / 5),
       `panel median` = pool_normals(p$controls$panel, "median"),
       `mixed sum` = pool_normals(p$controls$mixed, "sum"),
       `mixed sum/5` = round(pool_normals(p$controls$mixed, "sum") / 5),
       `mixed median` = pool_normals(p$controls$mixed, "median"))
}

# --- scoring ---
change_points <- function(chrom, ratio) {
  n <- length(ratio)
  which(c(FALSE, abs(ratio[-1] - ratio[-n]) > 1e-6 & chrom[-1] == chrom[-n]))
}

share_within <- function(from, to, d = 3L) {
  if (!length(from)) return(NA_real_)
  if (!length(to)) return(0)
  mean(vapply(from, function(b) min(abs(to - b)) <= d, logical(1)))
}

scored <- function(chrom, truth, called) {
  tb <- change_points(chrom, truth)
  cb <- change_points(chrom, called)
  n_chrom <- length(unique(chrom))
  c(right = mean(abs(called - truth) < 1e-6), recall = share_within(tb, cb),
    precision = share_within(cb, tb), segments = length(cb) + n_chrom,
    true_segments = length(tb) + n_chrom)
}

# --- the two segmenters ---
copyhmm_calls <- function(w, ...) {
  log <- tempfile("panel-bench-", fileext = ".log")
  on.exit(unlink(log))
  segment_counts(w, progress = FALSE, log_file = log, ...)$windows$copy_ratio
}

# DNAcopy's permutation tests draw random numbers: seeded per call, the same whatever ran before.
dnacopy_calls <- function(w, truth, seed) {
  set.seed(seed)
  c0 <- sum(w$sample[truth == 1]) / sum(w$control[truth == 1])
  cna <- CNA(log2((w$sample + 0.5) / (c0 * (w$control + 0.5))), w$chrom, w$start,
             data.type = "logratio", sampleid = "tumour", presorted = TRUE)
  out <- segment(smooth.CNA(cna), verbose = 0)$output
  at <- log2(c(1, levels))
  rep(c(1, levels)[vapply(out$seg.mean, function(m) which.min(abs(at - m)), integer(1))],
      out$num.mark)
}

evaluate <- function(seed) {
  set.seed(seed)
  p <- simulate_panel()
  rows <- list()
  for (name in names(controls <- control_columns(p))) {
    w <- cbind(p$windows, control = controls[[name]])
    kept <- w$sample + w$control > 0
    w <- w[kept, ]
    truth <- p$truth[kept]
    for (method in c("copyhmm", "copyhmm p=1", "DNAcopy")) {
      called <- switch(method, copyhmm = copyhmm_calls(w),
                       `copyhmm p=1` = copyhmm_calls(w, purity = 1),
                       DNAcopy = dnacopy_calls(w, truth, seed))
      rows[[length(rows) + 1L]] <- data.frame(control = name, method = method, seed = seed,
                                              t(scored(w$chrom, truth, called)))
    }
  }
  do.call(rbind, rows)
}

started <- proc.time()[["elapsed"]]
raw <- do.call(rbind, parallel::mclapply(seq_len(seeds), evaluate, mc.cores = cores))
numbers <- c("right", "recall", "precision", "segments", "true_segments")
med <- aggregate(raw[numbers], raw[c("control", "method")], stats::median)
order_of <- c("matched", "unmatched", "panel sum", "panel sum/5", "panel median", "mixed sum",
              "mixed sum/5", "mixed median")
med <- med[order(match(med$control, order_of),
                 match(med$method, c("copyhmm", "copyhmm p=1", "DNAcopy"))), ]
f <- function(v, d) formatC(v, format = "f", digits = d)
cat(sprintf(paste0("tumour with 10 events, %d windows; batch waves +-%.0f%%; %d seed(s), ",
                   "medians; copyhmm %s, DNAcopy %s\n"),
            n_windows, 100 * amplitude, seeds, utils::packageVersion("copyhmm"),
            utils::packageVersion("DNAcopy")))
print(data.frame(control = ifelse(duplicated(med$control), "", med$control), method = med$method,
                 right = f(med$right, 3), recall = f(med$recall, 3), prec = f(med$precision, 3),
                 `segs/true` = paste0(f(med$segments, 0), "/", f(med$true_segments, 0)),
                 check.names = FALSE), row.names = FALSE, right = FALSE)
cat(sprintf("%.0f s wall on %d core(s)\n", proc.time()[["elapsed"]] - started, cores))
