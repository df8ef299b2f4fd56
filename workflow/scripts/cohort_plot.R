# The cohort's plots in one PNG, from the samples' segments files, each sample's purity from its
# parameters file written beside its row (blank for the specified model, which has none):
#   Rscript cohort_plot.R cohort.png A.segments.tsv B.segments.tsv ... --params A.params.tsv ...
args <- commandArgs(trailingOnly = TRUE)
split <- match("--params", args)
if (length(args) < 2L || is.na(split) || split == 2L) {
  stop("usage: cohort_plot.R OUTPUT.png SEGMENTS.tsv... --params PARAMS.tsv...", call. = FALSE)
}
segments <- args[2L:(split - 1L)]
params <- args[-seq_len(split)]
if (length(params) != length(segments)) {
  stop("cohort_plot.R: one parameters file per segments file is needed", call. = FALSE)
}
if (!requireNamespace("copyhmm", quietly = TRUE)) {
  stop("the copyhmm R package is not installed; install it, or set r_library in the ",
       "workflow's config to the folder that holds it", call. = FALSE)
}
cohort <- copyhmm::read_cohort_segments(segments)
purity <- vapply(params, function(f) {
  p <- utils::read.delim(f, colClasses = c(model = "character", purity = "numeric"), nrows = 1L)
  if (p$model[1] == "ratio") p$purity[1] else NA_real_
}, double(1))
# A sample's ID is that of its segments; one without segments has none to annotate.
ids <- vapply(segments, function(f) {
  id <- utils::read.delim(f, colClasses = c(ID = "character"), nrows = 1L)$ID
  if (length(id) == 0L) NA_character_ else id
}, character(1))
known <- !is.na(ids)
copyhmm::cohort_png(cohort, args[1L],
                    annotations = data.frame(sample = ids[known], purity = purity[known]))
