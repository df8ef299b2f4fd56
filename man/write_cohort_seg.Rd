\name{write_cohort_seg}
\alias{write_cohort_seg}
\alias{cohort_segments}
\alias{read_cohort_segments}
\alias{cohort_frequency}
\alias{cohort_png}
\alias{plot.copyhmm_cohort}
\alias{plot.copyhmm_cohort_segments}
\title{A cohort's segments in one file, and its plots}
\description{
\code{write_cohort_seg} writes the segments of every sample of a cohort into one IGV
\file{.seg} file, with one header and the samples' IDs in the \code{ID} column: the library
merges the files that \code{\link{write_seg}} writes, as \command{copyhmm cohort-seg} does, so
the file is byte for byte the one the program makes from the same samples.

\code{cohort_segments} gives the samples' segment tables as one table (class
\code{copyhmm_cohort_segments}); \code{read_cohort_segments} reads the same table from the
\file{PREFIX.segments.tsv} files of \command{copyhmm segment} or \code{\link{write_segments}}:
the columns \code{ID} to \code{copy_number} first, then \code{copy_estimate}, \code{subclonal},
\code{cellular_fraction} and \code{confidence} (\code{NA} for a file written before them),
then any other column of any file as \code{read.delim} reads it (\code{NA} for the files
without it).
\code{cohort_frequency} splits the genome at every segment boundary of any sample and gives,
per piece, the share of samples gained there (copy ratio above 1) and lost (below 1).

\code{plot} draws one of two views, along the genome (the chromosomes one after another with
their boundaries marked, Mb ticks restarting on each), of one chromosome (\code{chrom}) or of a
region of one (\code{chrom}, \code{from}, \code{to}), in Mb: \code{type = "samples"}, a row
per sample coloured by copy number (0 navy, 1 blue, 2 light grey, 3 amber, 4 red, 5 or more
purple, the colours of \code{\link{plot.copyhmm_segmentation}}), with the samples'
\code{annotations} in columns to the right, or \code{type = "frequency"}, the share of samples
gained (above the axis) and lost (below). The key and the title stand above the data; the
margins are widened where the labels and annotations need it and restored afterwards.
\code{cohort_png} draws both views of the genome into a PNG file, with the cairo device where R
has it, so that no display is needed.
}
\usage{
write_cohort_seg(x, file)
cohort_segments(x)
read_cohort_segments(files)
cohort_frequency(x)
cohort_png(x, file, width = 1600, annotations = NULL)
\method{plot}{copyhmm_cohort}(x, type = c("samples", "frequency"), ...)
\method{plot}{copyhmm_cohort_segments}(x, type = c("samples", "frequency"), chrom = NULL,
     from = NULL, to = NULL, annotations = NULL, main = NULL, ...)
}
\arguments{
  \item{x}{a result of \code{\link{segment_cohort}}; for the plots and \code{cohort_frequency}
    also a table of \code{cohort_segments} or \code{read_cohort_segments}.}
  \item{file}{the path to write.}
  \item{files}{paths of segments files, one or more samples each.}
  \item{width}{the PNG's width in pixels; its height grows with the number of samples.}
  \item{type}{the view.}
  \item{chrom, from, to}{one chromosome to show, by name, and the region of it (bases from 0,
    by default all of it), as in \code{\link{plot.copyhmm_segmentation}}; \code{NULL} shows
    the genome.}
  \item{annotations}{\code{NULL}, or what to write beside each sample's label in the samples'
    view: a data frame with a column \code{sample} (the samples' IDs) and one column per
    annotation, its name written above it (for instance
    \code{data.frame(sample = c("T1", "T2"), purity = c(0.6, 0.9), sex = c("F", "M"))}), or a
    vector named by sample. Numbers are shown to 3 significant digits; samples it does not name
    are left blank, and a name that is not a sample of the cohort is refused.}
  \item{main}{the title; by default it names the view and the chromosome or region.}
  \item{...}{further arguments to \code{\link[graphics]{plot}}; for
    \code{plot.copyhmm_cohort}, to \code{plot.copyhmm_cohort_segments}.}
}
\value{\code{write_cohort_seg} and \code{cohort_png} return \code{file}, the plots \code{x},
invisibly. \code{cohort_frequency} returns a data frame with the columns \code{chrom},
\code{start}, \code{end}, \code{gain} and \code{loss}.}
\examples{
layout <- function(s) data.frame(chrom = c("chr1", "chr1", "chr2"), windows = c(20L, 15L, 20L),
                                 state = s)
genomes <- list(T1 = simulate_genome(layout(c(1L, 2L, 1L)), seed = 1L),
                T2 = simulate_genome(layout(c(1L, 1L, 0L)), seed = 2L))
\donttest{
cohort <- segment_cohort(genomes)
write_cohort_seg(cohort, tempfile(fileext = ".seg"))
head(cohort_frequency(cohort))
cohort_png(cohort, tempfile(fileext = ".png"),
           annotations = data.frame(sample = c("T1", "T2"), purity = c(0.6, 0.9)))
png(tempfile(fileext = ".png"), width = 1000, height = 400)
plot(cohort, chrom = "chr1", annotations = c(T2 = "relapse"))
dev.off()
}
}
