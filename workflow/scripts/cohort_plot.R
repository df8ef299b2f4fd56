# The cohort's plots in one PNG, from the samples' segments files:
#   Rscript cohort_plot.R cohort.png A.segments.tsv B.segments.tsv ...
args <- commandArgs(trailingOnly = TRUE)
if (length(args) < 2L) stop("usage: cohort_plot.R OUTPUT.png SEGMENTS.tsv...", call. = FALSE)
if (!requireNamespace("copyhmm", quietly = TRUE)) {
  stop("the copyhmm R package is not installed; install it, or set r_library in the ",
       "workflow's config to the folder that holds it", call. = FALSE)
}
copyhmm::cohort_png(copyhmm::read_cohort_segments(args[-1L]), args[1L])
