\name{write_seg}
\alias{write_seg}
\alias{write_segments}
\alias{write_windows}
\title{Write segments and windows to standard files}
\description{
\code{write_seg} writes the segments in the IGV \file{.seg} format: a tab-separated table with
the columns \code{ID}, \code{chrom}, \code{loc.start}, \code{loc.end}, \code{num.mark} and
\code{seg.mean}. \code{write_segments} writes every column of \code{$segments}, and
\code{write_windows} every column of \code{$windows} (\code{NA} for windows without reads), as
tab-separated tables with a header. Numbers are written with 17 significant digits, so the
tables read back exactly. Each file is written beside its target and renamed into place: a
failed write leaves nothing half written.
}
\usage{
write_seg(x, file)
write_segments(x, file)
write_windows(x, file)
}
\arguments{
  \item{x}{a result of \code{\link{segment_counts}}.}
  \item{file}{the path to write.}
}
\value{\code{file}, invisibly.}
\examples{
g <- simulate_genome(data.frame(chrom = "chr1", windows = c(20L, 15L, 20L),
                                state = c(1L, 2L, 1L)))
\donttest{
fit <- segment_counts(g)
write_seg(fit, tempfile(fileext = ".seg"))
}
}
