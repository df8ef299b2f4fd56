# Bioconductor's GRanges in and out. The window tables count from 0 with half-open ranges
# (start, end]; a GRanges counts from 1 with closed ranges [start, end], so a window's first base
# is start + 1 there and its last base end in both.

need_genomic_ranges <- function(what) {
  if (!requireNamespace("GenomicRanges", quietly = TRUE)) {
    fail("%s needs the Bioconductor package GenomicRanges, which is not installed", what)
  }
}

#' @export
as_granges <- function(x, what = c("segments", "windows")) {
  if (!inherits(x, "copyhmm_segmentation")) fail("'x' must be a result of segment_counts()")
  what <- match.arg(what)
  need_genomic_ranges("as_granges()")
  t <- x[[what]]
  fields <- if (what == "segments") c("loc.start", "loc.end") else c("start", "end")
  if (any(t[[fields[2]]] > .Machine$integer.max)) {
    fail("the %s reach coordinate %s, beyond the 2147483647 a GRanges holds", what,
         coordinates_text(max(t[[fields[2]]])))
  }
  gr <- GenomicRanges::makeGRangesFromDataFrame(
    t, keep.extra.columns = TRUE, ignore.strand = TRUE, seqnames.field = "chrom",
    start.field = fields[1], end.field = fields[2], starts.in.df.are.0based = TRUE)
  # The chromosomes in the table's order, where the constructor sorts them by name.
  chroms <- unique(t$chrom)
  info <- GenomicRanges::seqinfo(gr)
  GenomicRanges::seqinfo(gr, new2old = match(chroms, names(info))) <- info[chroms]
  gr
}

# The window columns of a GRanges with metadata columns 'sample' and 'control'; its strand and
# other metadata columns are not read.
granges_columns <- function(x) {
  need_genomic_ranges("a GRanges as 'x'")
  meta <- GenomicRanges::mcols(x)
  missing <- setdiff(c("sample", "control"), names(meta))
  if (length(missing) > 0L) {
    fail("'x' (a GRanges) lacks metadata column%s %s", if (length(missing) > 1L) "s" else "",
         paste0("'", missing, "'", collapse = ", "))
  }
  list(chrom = as.character(GenomicRanges::seqnames(x)), start = GenomicRanges::start(x) - 1,
       end = GenomicRanges::end(x), sample = as.vector(meta$sample),
       control = as.vector(meta$control))
}
