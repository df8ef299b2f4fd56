# Writes inst/extdata/example_windows.tsv: a simulated genome of four chromosomes in 50 kb
# windows, with gains, losses and an amplification, and the true state of every window.
#
#   Rscript inst/scripts/make_example_data.R [output.tsv]
#
# Needs the installed copyhmm package, whose simulate_genome() draws the counts: mean control
# depth Gamma distributed around 100 reads (shape 20), sample counts Poisson with mean
# c0 * K[state] * depth with c0 = 1.2, and 1% of windows without reads (unmappable).
library(copyhmm)

layout <- data.frame(
  chrom = c("chr1", "chr1", "chr1", "chr1", "chr2", "chr2", "chr2",
            "chr3", "chr3", "chr3", "chr3", "chr3", "chr4"),
  windows = c(180L, 120L, 200L, 100L, 220L, 160L, 120L, 90L, 60L, 150L, 40L, 160L, 400L),
  state = c(1L, 2L, 1L, 0L, 1L, 0L, 1L, 1L, 3L, 1L, 2L, 1L, 1L))

out <- commandArgs(trailingOnly = TRUE)
out <- if (length(out) > 0L) out[1] else file.path("inst", "extdata", "example_windows.tsv")
genome <- simulate_genome(layout, window = 50000, depth = 100, c0 = 1.2, empty = 0.01,
                          seed = 20261222L)
for (name in c("start", "end")) genome[[name]] <- sprintf("%.0f", genome[[name]])
utils::write.table(genome[c("chrom", "start", "end", "sample", "control", "true_state")], out,
                   sep = "\t", quote = FALSE, row.names = FALSE)
cat(sprintf("wrote %d windows on %d chromosomes to %s\n", nrow(genome),
            length(unique(genome$chrom)), out))
