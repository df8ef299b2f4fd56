\name{write_seg}
\alias{write_seg}
\alias{write_segments}
\alias{write_windows}
\alias{write_params}
\title{Write segments, windows and fitted parameters to standard files}
\description{
\code{write_seg} writes the segments in the IGV \file{.seg} format: a tab-separated table with
the columns \code{ID}, \code{chrom}, \code{loc.start}, \code{loc.end}, \code{num.mark} and
\code{seg.mean}. \code{write_segments} writes every column of \code{$segments},
\code{write_windows} every column of \code{$windows} (\code{NA} for windows without reads), and
\code{write_params} one row per chromosome: \code{chrom}, \code{windows}, \code{fitted},
\code{model}, the fitted \code{alpha}, \code{beta}, \code{r} and \code{dispersion},
\code{n_iter}, \code{alpha_beta_diff}, \code{at_cap} (\code{NA} for a chromosome without
reads), then the genome's \code{c0}, \code{purity}, \code{unit} and starting values
\code{alpha_start}, \code{beta_start}, \code{r_start}. All are tab-separated tables with a
header.

Each format has one writer, in the library, which the command-line program uses too, so the
files are byte for byte those of \command{copyhmm segment} on the same table and settings.
Reals are written with 17 significant digits, so that they read back to the same number;
coordinates and counts as integers. Each file is written beside its target and renamed into
place: a failed write leaves whatever was there before, and its error names the path. A
\code{file} ending in \file{.gz} is written gzip-compressed in BGZF blocks, which
\command{gzip -d}, \command{bgzip} and \command{tabix} read and \code{segment_counts()} reads
back. \code{\link{write_vcf}} and \code{\link{write_bed}} write the segments for variant and
interval tools.
}
\usage{
write_seg(x, file)
write_segments(x, file)
write_windows(x, file)
write_params(x, file)
}
\arguments{
  \item{x}{a result of \code{\link{segment_counts}}.}
  \item{file}{the path to write.}
}
\value{\code{file}, invisibly. An \code{id} that is empty or holds a tab or line end is
refused.}
\examples{
g <- simulate_genome(data.frame(chrom = "chr1", windows = c(20L, 15L, 20L),
                                state = c(1L, 2L, 1L)))
\donttest{
fit <- segment_counts(g)
write_seg(fit, tempfile(fileext = ".seg"))
write_segments(fit, tempfile(fileext = ".tsv"))
write_windows(fit, tempfile(fileext = ".tsv"))
write_params(fit, tempfile(fileext = ".tsv"))
}
}
