\name{write_vcf}
\alias{write_vcf}
\alias{write_bed}
\title{Write the segments as a VCF or BED file}
\description{
\code{write_vcf} writes a VCF 4.2 file with one record per segment whose copy number is not 2:
\code{POS} is the segment's first base counted from 1 (\code{loc.start + 1}), \code{REF} is
\code{N}, \code{ALT} \code{<DEL>} (copy number below 2) or \code{<DUP>} (above), and
\code{INFO} holds \code{IMPRECISE} (the breakpoints are known to a window), \code{SVTYPE},
\code{END} (\code{loc.end}), \code{SVLEN} (the segment's length, negative for a deletion),
\code{CN} (the copy number), \code{FOLD_CHANGE_LOG} (the segment's \code{seg.mean}, its mean
log2 ratio) and \code{NUMMARK} (\code{num.mark}). The one sample column is named by the
\code{id} given to \code{\link{segment_counts}}, with \code{GT:CN}: \code{GT} is \code{1/1}
for copy number 0 and \code{0/1} otherwise. \code{QUAL} is the segment's \code{confidence}
phred-scaled, \eqn{-10 \log_{10}(1 - confidence)} to the nearest whole number and at most 99,
\code{.} where it has none; \code{FILTER} is \code{.}. The
header defines every field and names each chromosome of the table as a contig, its length the
end of its last window; it holds no date, so the same segments give the same bytes.

\code{write_bed} writes every segment, normal ones included, as a BED line: chromosome,
\code{loc.start}, \code{loc.end} (0-based and half-open, as in the tables) and the name
\code{CN=} with the copy number; there is no header or track line.

Both are the library's writers, which \command{copyhmm segment} uses for
\file{PREFIX.vcf} and \file{PREFIX.bed}, so the files are byte for byte the program's on the
same table and settings. A \code{file} ending in \file{.gz} is written gzip-compressed in BGZF
blocks, ready for \command{tabix -p vcf} or \command{tabix -p bed}.
}
\usage{
write_vcf(x, file)
write_bed(x, file)
}
\arguments{
  \item{x}{a result of \code{\link{segment_counts}}.}
  \item{file}{the path to write.}
}
\value{\code{file}, invisibly.}
\seealso{\code{\link{write_seg}}, \code{\link{gene_calls}}}
\examples{
g <- simulate_genome(data.frame(chrom = "chr1", windows = c(20L, 15L, 20L),
                                state = c(1L, 2L, 1L)))
\donttest{
fit <- segment_counts(g)
write_vcf(fit, tempfile(fileext = ".vcf"))
write_bed(fit, tempfile(fileext = ".bed.gz"))
}
}
