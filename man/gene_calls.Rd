\name{gene_calls}
\alias{gene_calls}
\title{Copy numbers of genes}
\description{
Gives each gene the copy number of the segment that covers most of it. Coordinates are
0-based and half-open, as in BED files and the segment tables: a gene that ends where a segment
starts does not overlap it. A gene overlapping more than one segment spans a breakpoint; it
takes the segment covering most of it (the first of equal ones). A gene that overlaps no
segment (between or beyond them, or on a chromosome without any) gets \code{NA}.

The rule is the library's, the one \command{copyhmm genes} runs on \file{PREFIX.segments.tsv}:
the same genes and segments give the same table.
}
\usage{
gene_calls(fit, genes)
}
\arguments{
  \item{fit}{a result of \code{\link{segment_counts}}.}
  \item{genes}{a data frame with columns \code{chrom}, \code{start}, \code{end} and
    \code{name}, or the path of a BED file (chrom, start, end, name, tab-separated; more
    columns and \code{#}, \code{track} and \code{browser} lines are ignored; plain or
    gzip-compressed). Each start must be below its end.}
}
\value{A data frame with a row per gene, in the order given: \code{gene}, \code{chrom},
\code{start}, \code{end}, then the segment's \code{copy_number}, \code{copy_ratio},
\code{seg.mean}, \code{segment} (its row in \code{fit$segments}), \code{loc.start} and
\code{loc.end}, all \code{NA} for a gene without one, and \code{spans_breakpoint}.}
\seealso{\code{\link{write_vcf}}}
\examples{
g <- simulate_genome(data.frame(chrom = "chr1", windows = c(20L, 15L, 20L),
                                state = c(1L, 2L, 1L)))
\donttest{
fit <- segment_counts(g)
gene_calls(fit, data.frame(chrom = "chr1", start = c(0, 900000), end = c(5000, 1100000),
                           name = c("A", "B")))
}
}
