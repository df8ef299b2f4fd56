# The scores of bench/realistic_bams.sh: per tumour and window size, each build's windows whose
# copy number is right (truth.tsv; 2 copies elsewhere, chrX of the male P3 1) and segments,
# beside DNAcopy's segments on log2 ratios less a robust loess on GC, and the truth's.
suppressPackageStartupMessages(library(DNAcopy))
args <- commandArgs(TRUE)
work <- args[1]
n_builds <- as.integer(args[2])
bins <- args[-(1:2)]
truth <- read.delim(file.path(work, "sim", "truth.tsv"), stringsAsFactors = FALSE)

true_copies <- function(w, sample) {
  cn <- rep(2L, nrow(w))
  t <- truth[truth$sample == sample, ]
  for (i in seq_len(nrow(t))) {
    k <- w$chrom == t$chrom[i] & w$start >= t$start[i] & w$end <= t$end[i]
    cn[k] <- as.integer(sub(" .*", "", t$cn[i]))
  }
  cn
}

dnacopy_segments <- function(w) {
  w <- w[w$sample > 0 & w$control > 0 & !is.na(w$gc), ]
  lr <- log2(w$sample / w$control)
  lr <- lr - median(lr)
  fit <- loess(lr ~ gc, data = data.frame(lr = lr, gc = w$gc), family = "symmetric", span = 0.3)
  cna <- CNA(lr - predict(fit), w$chrom, w$start, data.type = "logratio")
  set.seed(1)
  nrow(segment(smooth.CNA(cna), verbose = 0)$output)
}

rows <- list()
for (bin in bins) for (p in c("P1", "P3", "P2")) {
  table <- read.delim(file.path(work, sprintf("%s_%s.tsv", p, bin)), stringsAsFactors = FALSE)
  cn <- true_copies(table, paste0(p, "_T"))
  row <- data.frame(sample = p, bin = bin, true_segments = length(rle(paste(table$chrom, cn))$lengths),
                    dnacopy_segments = dnacopy_segments(table))
  for (b in seq_len(n_builds) - 1L) {
    prefix <- file.path(work, sprintf("out%d.%s_%s", b, p, bin))
    w <- read.delim(paste0(prefix, ".windows.tsv"), stringsAsFactors = FALSE)
    ok <- !is.na(w$copy_number)
    row[[sprintf("right_%d", b)]] <- round(mean(w$copy_number[ok] == cn[ok]), 3)
    row[[sprintf("segments_%d", b)]] <- nrow(read.delim(paste0(prefix, ".segments.tsv")))
  }
  rows[[length(rows) + 1L]] <- row
}
options(width = 200)
print(do.call(rbind, rows), row.names = FALSE)
