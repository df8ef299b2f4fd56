\name{read_segmentation}
\alias{read_segmentation}
\alias{segmentation_png}
\title{The program's segmentation read back into R, and a segmentation's plot as a PNG file}
\description{
\code{read_segmentation} reads the tables that \command{copyhmm segment -o PREFIX} writes
(\file{PREFIX.windows.tsv}, \file{PREFIX.segments.tsv} and \file{PREFIX.params.tsv}) into a
\code{copyhmm_segmentation}, so that \code{plot}, \code{summary} and the writers show exactly the
states and segments the program called. Written back with \code{\link{write_seg}},
\code{\link{write_segments}}, \code{\link{write_windows}} and \code{\link{write_params}}, it
gives the program's files byte for byte.

The tables do not list the states' copy ratios: they are the model's default states, with
the states the ratio model adds above them for amplifications (as few as the windows' states
and copy ratios show), unless
\code{states} gives the ones the run was given with \option{--states}; every window's state and
copy ratio are checked against them, and a window they do not explain is refused, naming it.
Nor do the tables hold the genome-wide dispersion, whether c0 and purity were estimated or
given, or the trace log: these are \code{NA}. The ratio model's level of a homozygous deletion
is not known either (\code{deletion_level} is \code{NULL}), so \code{plot} marks no level for 0
copies on its copy-number axis. The windows' \code{posterior} and the segments'
\code{confidence} are read back; tables written before these columns existed are read too,
with them \code{NA}, and further columns after a segment table's own are kept.

\code{segmentation_png} draws \code{plot(x, ...)} into a PNG file, with the cairo device where
R has it, so that no display is needed. \command{copyhmm plot PREFIX -o FILE.png} runs both
through \command{Rscript}.
}
\usage{
read_segmentation(prefix, states = NULL)
segmentation_png(x, file, width = 1600, height = 800, ...)
}
\arguments{
  \item{prefix}{the \option{-o PREFIX} of \command{copyhmm segment}.}
  \item{states}{\code{NULL} for the model's default states, or the copy ratios the run was
    given with \option{--states}, in the same order.}
  \item{x}{a segmentation, from \code{\link{segment_counts}} or \code{read_segmentation}.}
  \item{file}{the PNG file to write.}
  \item{width, height}{its size in pixels, at least 100 each.}
  \item{...}{arguments of \code{\link{plot.copyhmm_segmentation}}, such as \code{chrom},
    \code{from}, \code{to} and \code{ylim}.}
}
\value{\code{read_segmentation} returns a \code{copyhmm_segmentation}; \code{segmentation_png}
returns \code{file}, invisibly.}
\examples{
counts <- system.file("extdata", "example_windows.tsv", package = "copyhmm")
\donttest{
fit <- segment_counts(counts, progress = FALSE)
prefix <- file.path(tempdir(), "example")
write_segments(fit, paste0(prefix, ".segments.tsv"))
write_windows(fit, paste0(prefix, ".windows.tsv"))
write_params(fit, paste0(prefix, ".params.tsv"))
x <- read_segmentation(prefix)
segmentation_png(x, tempfile(fileext = ".png"), chrom = "chr2")
}
}
