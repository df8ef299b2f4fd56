# Genes called from a segmentation: the library's rule (the segment covering most of each gene,
# half-open coordinates), the same one 'copyhmm genes' runs on a segment table.

#' @export
gene_calls <- function(fit, genes) {
  if (!inherits(fit, "copyhmm_segmentation")) fail("'fit' must be a result of segment_counts()")
  g <- gene_table(genes)
  s <- fit$segments
  res <- .C("copyhmm_gene_calls", nrow(s), as.character(s$chrom), as.double(s$loc.start),
            as.double(s$loc.end), nrow(g), g$chrom, as.double(g$start), as.double(g$end),
            segment = integer(nrow(g)), spans = integer(nrow(g)), error = raw(error_bytes),
            NAOK = TRUE, PACKAGE = "copyhmm")
  stop_if_refused(res$error)
  row <- ifelse(res$segment > 0L, res$segment, NA_integer_)
  coords <- whole_coordinates(g$start, g$end)
  data.frame(gene = g$name, chrom = g$chrom, start = coords$start, end = coords$end,
             copy_number = s$copy_number[row], copy_ratio = s$copy_ratio[row],
             seg.mean = s$seg.mean[row], segment = row, loc.start = s$loc.start[row],
             loc.end = s$loc.end[row], spans_breakpoint = res$spans == 1L,
             stringsAsFactors = FALSE)
}

# The genes as columns chrom, start, end (doubles) and name, from a data frame or a BED file
# read by the library.
gene_table <- function(genes) {
  if (is.character(genes)) {
    if (length(genes) != 1L || is.na(genes) || !nzchar(genes)) {
      fail("'genes' must be a data frame or a single BED file path")
    }
    return(native_gene_bed(path.expand(genes)))
  }
  if (!is.data.frame(genes)) fail("'genes' must be a data frame or a single BED file path")
  missing <- setdiff(c("chrom", "start", "end", "name"), names(genes))
  if (length(missing) > 0L) {
    fail("'genes' has no column %s", paste0("'", missing, "'", collapse = ", "))
  }
  for (column in c("start", "end")) {
    if (!is.numeric(genes[[column]])) fail("'genes' column '%s' must be numeric", column)
  }
  data.frame(chrom = as.character(genes$chrom), start = as.double(genes$start),
             end = as.double(genes$end), name = as.character(genes$name),
             stringsAsFactors = FALSE)
}

native_gene_bed <- function(path) {
  size <- .C("copyhmm_gene_bed_size", path, n = integer(1), bytes = integer(1),
             error = raw(error_bytes), PACKAGE = "copyhmm")
  stop_if_refused(size$error)
  n <- size$n
  res <- .C("copyhmm_gene_bed_read", path, names = raw(size$bytes), start = double(n),
            end = double(n), error = raw(error_bytes), PACKAGE = "copyhmm")
  stop_if_refused(res$error)
  fields <- if (n == 0L) character(0) else strsplit(rawToChar(res$names), "\t", fixed = TRUE)[[1]]
  # An empty name leaves an empty field, which strsplit() drops only at the end.
  fields <- c(fields, rep("", 2L * n - length(fields)))
  data.frame(chrom = fields[seq(2L, by = 2L, length.out = n)], start = res$start,
             end = res$end, name = fields[seq(1L, by = 2L, length.out = n)],
             stringsAsFactors = FALSE)
}
