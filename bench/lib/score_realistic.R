# The scores of bench/realistic_bams.sh: per tumour and window size, each build's windows whose
# copy number is right (truth.tsv; 2 copies elsewhere, chrX of the male P3 1) and segments,
# beside DNAcopy's segments on log2 ratios less a robust loess on GC, CNVkit's (`cnvkit batch`,
# its own GC correction; NA when it did not run) and the truth's. Per build also:
#   agree10  share of autosomal windows whose segment level (2^seg.mean, over the median
#            window's) is within 10% of the GC-corrected DNAcopy segment level (likewise over
#            its median; DNAcopy does not know the sexes, so chrX is left out);
#   cor_gc   the correlation of the windows' segment levels (log2) with their GC, beside that
#            of the true copy numbers (cor_gc_truth: the events' own GC).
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

# DNAcopy's segments, and each window's segment level (log2; NA for a window it did not get).
dnacopy_segments <- function(table) {
  used <- table$sample > 0 & table$control > 0 & !is.na(table$gc)
  w <- table[used, ]
  lr <- log2(w$sample / w$control)
  lr <- lr - median(lr)
  fit <- loess(lr ~ gc, data = data.frame(lr = lr, gc = w$gc), family = "symmetric", span = 0.3)
  cna <- CNA(lr - predict(fit), w$chrom, w$start, data.type = "logratio")
  set.seed(1)
  out <- segment(smooth.CNA(cna), verbose = 0)$output
  list(n = nrow(out), level = window_levels(table, out$chrom, out$loc.start, out$loc.end + 1,
                                             out$seg.mean))
}

# Each window's level from segments given by chromosome, first start and end (exclusive).
window_levels <- function(w, chrom, first, last, level) {
  out <- rep(NA_real_, nrow(w))
  for (i in seq_along(chrom)) {
    k <- w$chrom == chrom[i] & w$start >= first[i] & w$start < last[i]
    out[k] <- level[i]
  }
  out
}

cnvkit_segments <- function(p, bin) {
  path <- file.path(work, "cnvkit", sprintf("%s_%s", p, bin), sprintf("%s_T.cns", p))
  if (!file.exists(path)) return(NA_integer_)
  nrow(read.delim(path))
}

rows <- list()
for (bin in bins) for (p in c("P1", "P3", "P2")) {
  table <- read.delim(file.path(work, sprintf("%s_%s.tsv", p, bin)), stringsAsFactors = FALSE)
  cn <- true_copies(table, paste0(p, "_T"))
  dnacopy <- dnacopy_segments(table)
  row <- data.frame(sample = p, bin = bin, true_segments = length(rle(paste(table$chrom, cn))$lengths),
                    dnacopy_segments = dnacopy$n, cnvkit_segments = cnvkit_segments(p, bin),
                    cor_gc_truth = round(cor(log2(pmax(cn, 0.5))[!is.na(table$gc)],
                                             table$gc[!is.na(table$gc)]), 3))
  for (b in seq_len(n_builds) - 1L) {
    prefix <- file.path(work, sprintf("out%d.%s_%s", b, p, bin))
    w <- read.delim(paste0(prefix, ".windows.tsv"), stringsAsFactors = FALSE)
    ok <- !is.na(w$copy_number)
    row[[sprintf("right_%d", b)]] <- round(mean(w$copy_number[ok] == cn[ok]), 3)
    seg <- read.delim(paste0(prefix, ".segments.tsv"), stringsAsFactors = FALSE)
    row[[sprintf("segments_%d", b)]] <- nrow(seg)
    level <- window_levels(table, seg$chrom, seg$loc.start, seg$loc.end, seg$seg.mean)
    both <- !is.na(level) & !is.na(dnacopy$level) & !table$chrom %in% c("chrX", "chrY")
    ours <- 2^(level[both] - median(level[both]))
    peer <- 2^(dnacopy$level[both] - median(dnacopy$level[both]))
    row[[sprintf("agree10_%d", b)]] <- round(mean(abs(ours / peer - 1) <= 0.1), 3)
    on_gc <- !is.na(level) & !is.na(table$gc)
    row[[sprintf("cor_gc_%d", b)]] <- round(cor(level[on_gc], table$gc[on_gc]), 3)
  }
  rows[[length(rows) + 1L]] <- row
}
options(width = 200)
print(do.call(rbind, rows), row.names = FALSE)
