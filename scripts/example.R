# Segments the bundled example genome and writes the results.
#
#   Rscript scripts/example.R [OUTDIR] [CORES]
#
# Prints a short summary (segments found, fitted parameters, agreement with the true states)
# and writes OUTDIR/example.seg (IGV), OUTDIR/example_segments.tsv, OUTDIR/example_windows.tsv
# and OUTDIR/example.png. OUTDIR defaults to a new temporary folder, CORES to 2.
suppressPackageStartupMessages(library(copyhmm))

args <- commandArgs(trailingOnly = TRUE)
outdir <- if (length(args) >= 1L) args[1] else tempfile("copyhmm-example-")
cores <- if (length(args) >= 2L) as.integer(args[2]) else 2L
dir.create(outdir, showWarnings = FALSE, recursive = TRUE)

path <- system.file("extdata", "example_windows.tsv", package = "copyhmm")
truth <- utils::read.delim(path, colClasses = c(chrom = "character"))
fit <- segment_counts(path, id = "example", cores = cores, progress = TRUE,
                      log_file = file.path(outdir, "example.trace.log"))
print(summary(fit))

called <- !is.na(fit$windows$state)
agree <- mean(fit$windows$state[called] == truth$true_state[called])
true_breaks <- sum(diff(truth$true_state[called]) != 0 & truth$chrom[called][-1] == truth$chrom[called][-sum(called)])
cat(sprintf("\nAgreement with the true states: %.2f%% of %d windows with reads\n", 100 * agree,
            sum(called)))
cat(sprintf("Segments found: %d (the simulated genome has %d)\n", nrow(fit$segments),
            true_breaks + length(unique(truth$chrom))))

write_seg(fit, file.path(outdir, "example.seg"))
write_segments(fit, file.path(outdir, "example_segments.tsv"))
write_windows(fit, file.path(outdir, "example_windows.tsv"))
grDevices::png(file.path(outdir, "example.png"), width = 1400, height = 500)
plot(fit)
invisible(grDevices::dev.off())
cat(sprintf("\nWrote example.seg, example_segments.tsv, example_windows.tsv, example.png and example.trace.log to %s\n",
            outdir))
