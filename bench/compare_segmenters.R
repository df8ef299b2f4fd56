# Benchmark (not a test): copyhmm against DNAcopy's circular binary segmentation on simulated
# genomes with known states. Reports wall time, the fraction of windows assigned their true copy
# ratio, and breakpoint recall and precision within 3 windows.
#
#   Rscript bench/compare_segmenters.R [GENOMES] [CORES] [SEED] [DEPTH]
#
# DEPTH is the mean control count per window (default 30, where noise makes calls hard).
#
# Needs the installed copyhmm package and DNAcopy (Debian: apt-get install r-bioc-dnacopy).
# DNAcopy segments the same log2 ratios copyhmm reports (half counts, copyhmm's c0); each of its
# segments is called the multiplier nearest to 2^seg.mean in log2 terms.
suppressPackageStartupMessages(library(copyhmm))
if (!requireNamespace("DNAcopy", quietly = TRUE)) {
  stop("DNAcopy is not installed; on Debian: apt-get install r-bioc-dnacopy", call. = FALSE)
}
args <- as.integer(commandArgs(trailingOnly = TRUE))
genomes <- if (length(args) >= 1L) args[1] else 3L
cores <- if (length(args) >= 2L) args[2] else 2L
seed <- if (length(args) >= 3L) args[3] else 1L
depth <- if (length(args) >= 4L) args[4] else 30L
K <- default_multipliers(4L)

# Four chromosomes of 250 to 400 windows, each with 0 to 4 changes to random states, segments
# of at least 15 windows.
random_layout <- function() {
  rows <- lapply(sprintf("chr%d", 1:4), function(ch) {
    n <- sample(250:400, 1)
    changes <- sample(0:4, 1)
    cuts <- sort(sample(seq(15, n - 15, by = 15), changes))
    lens <- diff(c(0, cuts, n))
    states <- integer(length(lens))
    states[1] <- 1L
    for (i in seq_along(lens)[-1]) states[i] <- sample(setdiff(0:3, states[i - 1]), 1)
    data.frame(chrom = ch, windows = lens, state = states)
  })
  do.call(rbind, rows)
}

# Breakpoints as indices into the windows with reads: i where window i starts a new run.
breakpoints <- function(chrom, value) {
  n <- length(value)
  which(c(FALSE, value[-1] != value[-n] & chrom[-1] == chrom[-n]))
}

within <- function(from, to, d = 3) {
  if (length(from) == 0L) return(NA_real_)
  mean(vapply(from, function(b) any(abs(to - b) <= d), logical(1)))
}

score <- function(chrom, true_ratio, called_ratio, found) {
  truth <- breakpoints(chrom, true_ratio)
  c(accuracy = mean(called_ratio == true_ratio), recall = within(truth, found),
    precision = within(found, truth))
}

run_copyhmm <- function(g) {
  seconds <- system.time(fit <- segment_counts(g, cores = cores, progress = FALSE))[["elapsed"]]
  w <- fit$windows[!is.na(fit$windows$state), ]
  list(fit = fit, seconds = seconds, ratio = w$copy_ratio,
       found = breakpoints(w$chrom, rep(seq_len(nrow(fit$segments)), fit$segments$num.mark)))
}

run_dnacopy <- function(w) {
  seconds <- system.time({
    cna <- DNAcopy::CNA(w$log2_ratio, w$chrom, w$start, data.type = "logratio",
                        sampleid = "sim", presorted = TRUE)
    seg <- DNAcopy::segment(cna, verbose = 0)
  })[["elapsed"]]
  out <- seg$output
  called <- K[vapply(out$seg.mean, function(m) which.min(abs(log2(pmax(K, 1e-9)) - m)),
                     integer(1))]
  list(seconds = seconds, ratio = rep(called, out$num.mark),
       found = breakpoints(w$chrom, rep(seq_len(nrow(out)), out$num.mark)))
}

set.seed(seed)
rows <- list()
for (i in seq_len(genomes)) {
  g <- simulate_genome(random_layout(), depth = depth, c0 = 1.2, empty = 0.01, seed = seed + i)
  hmm <- run_copyhmm(g)
  w <- hmm$fit$windows[!is.na(hmm$fit$windows$state), ]
  truth <- g$true_copy_ratio[!is.na(hmm$fit$windows$state)]
  cbs <- run_dnacopy(w)
  rows[[length(rows) + 1L]] <- data.frame(
    genome = i, windows = nrow(g), method = c("copyhmm", "DNAcopy CBS"),
    seconds = c(hmm$seconds, cbs$seconds),
    rbind(score(w$chrom, truth, hmm$ratio, hmm$found), score(w$chrom, truth, cbs$ratio, cbs$found)))
}
result <- do.call(rbind, rows)
print(result, row.names = FALSE, digits = 4)
cat("\nMeans by method:\n")
means <- aggregate(cbind(seconds, accuracy, recall, precision) ~ method, result, mean)
print(means, row.names = FALSE, digits = 4)
cat(sprintf("\ncopyhmm on %d cores; DNAcopy serial; %d genomes, seed %d, depth %d\n", cores,
            genomes, seed, depth))
