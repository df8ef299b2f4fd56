\name{as_granges}
\alias{as_granges}
\title{A segmentation's segments or windows as a GRanges}
\description{
Gives the segments or the windows of a result of \code{\link{segment_counts}} as a
\code{GRanges} of the Bioconductor package \pkg{GenomicRanges} (which must be installed), with
every other column of the table as a metadata column.
}
\usage{
as_granges(x, what = c("segments", "windows"))
}
\arguments{
  \item{x}{a result of \code{\link{segment_counts}}.}
  \item{what}{\code{"segments"} (\code{x$segments}: \code{ID}, \code{num.mark},
    \code{seg.mean}, \code{state}, \code{copy_ratio}, \code{copy_number},
    \code{confidence}) or \code{"windows"} (\code{x$windows}: \code{sample}, \code{control},
    \code{state}, \code{copy_ratio}, \code{copy_number}, \code{log2_ratio},
    \code{posterior}).}
}
\details{
The tables count from 0 with half-open ranges: a window from \code{start} to \code{end} holds
the positions after \code{start} up to \code{end}, as in BED files. A GRanges counts from 1
with closed ranges, so each range becomes \code{[start + 1, end]} (its width is
\code{end - start}); \code{\link{segment_counts}} takes such a GRanges of windows back,
subtracting 1 from its starts. The chromosomes' order (\code{seqlevels}) is the table's, not
sorted by name; no strand is set and the chromosome lengths are left unknown. A GRanges holds
coordinates up to 2147483647; a table reaching beyond is refused.
}
\value{A \code{GRanges} with one range per row of the table.}
\seealso{\code{\link{segment_counts}}, \code{\link{write_seg}}}
\examples{
g <- simulate_genome(data.frame(chrom = c("chr1", "chr1", "chr2"),
                                windows = c(20L, 15L, 20L), state = c(1L, 2L, 1L)))
\donttest{
fit <- segment_counts(g)
if (requireNamespace("GenomicRanges", quietly = TRUE)) {
  segments <- as_granges(fit)
  windows <- as_granges(fit, "windows")
  again <- segment_counts(windows)  # the same windows, the same segments
}
}
}
