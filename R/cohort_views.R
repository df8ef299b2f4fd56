# A cohort's views: its segments in one .seg file (the library's merge of the per-sample files
# that the seg writer makes, as 'copyhmm cohort-seg' does), and two plots along the genome: the
# samples' copy numbers, and the share of samples gained or lost.

#' @export
write_cohort_seg <- function(x, file) {
  if (!inherits(x, "copyhmm_cohort")) fail("'x' must be a result of segment_cohort()")
  if (!is.character(file) || length(file) != 1L || is.na(file) || !nzchar(file)) {
    fail("'file' must be a single file path")
  }
  parts <- file.path(tempfile("copyhmm-seg-"), paste0(seq_along(x), ".seg"))
  dir.create(dirname(parts[1]))
  on.exit(unlink(dirname(parts[1]), recursive = TRUE))
  for (i in seq_along(x)) write_seg(x[[i]], parts[i])
  res <- .C("copyhmm_cohort_seg", length(parts), as.character(parts),
            as.character(path.expand(file)), error = raw(error_bytes), PACKAGE = "copyhmm")
  stop_if_refused(res$error)
  invisible(file)
}

# The segments of a cohort as one table of class "copyhmm_cohort_segments": ID chrom loc.start
# loc.end num.mark seg.mean state copy_ratio copy_number, the samples in the cohort's order.
#' @export
cohort_segments <- function(x) {
  if (inherits(x, "copyhmm_cohort_segments")) return(x)
  if (!inherits(x, "copyhmm_cohort")) fail("'x' must be a result of segment_cohort()")
  s <- do.call(rbind, lapply(unclass(x), `[[`, "segments"))
  as_cohort_segments(s, names(x))
}

# The same table from the segments files that 'copyhmm segment' writes (PREFIX.segments.tsv).
#' @export
read_cohort_segments <- function(files) {
  if (!is.character(files) || length(files) == 0L || anyNA(files)) {
    fail("'files' must name one or more segments files")
  }
  classes <- c(ID = "character", chrom = "character", loc.start = "numeric",
               loc.end = "numeric", num.mark = "integer", seg.mean = "numeric",
               state = "integer", copy_ratio = "numeric", copy_number = "integer")
  parts <- lapply(files, function(f) {
    if (!file.exists(f)) fail("segments file '%s' does not exist", f)
    t <- utils::read.delim(f, colClasses = classes, na.strings = "NA", quote = "",
                           comment.char = "", check.names = FALSE)
    if (!identical(names(t), names(classes))) {
      fail("segments file '%s' does not have the columns %s", f, paste(names(classes), collapse = " "))
    }
    t
  })
  s <- do.call(rbind, parts)
  as_cohort_segments(s, unique(s$ID))
}

as_cohort_segments <- function(s, ids) {
  rownames(s) <- NULL
  structure(s, class = c("copyhmm_cohort_segments", "data.frame"), ids = ids)
}

# Where each chromosome starts on one axis for the whole genome: chromosomes in the order they
# first appear, each as long as the furthest segment end of any sample.
genome_axis <- function(s) {
  chroms <- unique(s$chrom)
  lengths <- vapply(chroms, function(ch) max(s$loc.end[s$chrom == ch]), double(1))
  list(chroms = chroms, lengths = lengths,
       offset = stats::setNames(c(0, cumsum(lengths))[seq_along(chroms)], chroms),
       total = sum(lengths))
}

draw_genome_axis <- function(axis) {
  graphics::abline(v = axis$offset[-1L], col = "grey30", lwd = 0.8)
  graphics::axis(1, at = axis$offset + axis$lengths / 2, labels = axis$chroms, tick = FALSE,
                 cex.axis = 0.75, las = if (length(axis$chroms) > 12L) 2 else 1)
}

# Copy number 0 to 5 and more: losses in blues, two copies light grey, gains from orange to
# dark red.
copy_number_colours <- c("#08306b", "#4292c6", "grey88", "#fdae61", "#f46d43", "#a50026")

copy_number_colour <- function(cn) {
  ifelse(is.na(cn), "white", copy_number_colours[pmin(cn, 5L) + 1L])
}

#' @export
plot.copyhmm_cohort <- function(x, type = c("samples", "frequency"), ...) {
  plot(cohort_segments(x), type = type, ...)
  invisible(x)
}

#' @export
plot.copyhmm_cohort_segments <- function(x, type = c("samples", "frequency"), main = NULL, ...) {
  type <- match.arg(type)
  if (nrow(x) == 0L) fail("the cohort has no segments to plot")
  if (type == "samples") plot_samples(x, main, ...) else plot_frequency(x, main, ...)
  invisible(x)
}

# One row per sample (the first at the top), each segment a box coloured by its copy number.
plot_samples <- function(s, main, ...) {
  ids <- attr(s, "ids")
  axis <- genome_axis(s)
  row <- length(ids) - match(s$ID, ids) + 1L
  left <- axis$offset[s$chrom] + s$loc.start
  right <- axis$offset[s$chrom] + s$loc.end
  graphics::plot(NA, xlim = c(0, axis$total), ylim = c(0.5, length(ids) + 0.5), xaxs = "i",
                 yaxs = "i", xaxt = "n", yaxt = "n", xlab = "chromosome", ylab = "",
                 main = if (is.null(main)) "Copy number by sample" else main, ...)
  graphics::rect(left, row - 0.45, right, row + 0.45, col = copy_number_colour(s$copy_number),
                 border = NA)
  # Past 60 samples the labels would overlap: every k-th one is named.
  shown <- seq(1L, length(ids), by = max(1L, ceiling(length(ids) / 60)))
  graphics::axis(2, at = length(ids) - shown + 1L, labels = ids[shown], las = 1, cex.axis = 0.75,
                 tick = FALSE)
  draw_genome_axis(axis)
  graphics::mtext("copy number", side = 3, line = 0.3, adj = 0, cex = 0.7)
  graphics::legend(axis$total * 0.08, length(ids) + 0.5, xpd = TRUE, horiz = TRUE, bty = "n",
                   cex = 0.7, fill = copy_number_colours, border = NA, yjust = 0,
                   legend = c("0", "1", "2", "3", "4", "5+"))
}

# Per piece of the genome between consecutive segment boundaries of any sample: the share of
# samples with a gain there (copy ratio above 1) and with a loss (below 1).
#' @export
cohort_frequency <- function(x) {
  s <- cohort_segments(x)
  n <- length(attr(s, "ids"))
  pieces <- lapply(unique(s$chrom), function(ch) {
    on <- s[s$chrom == ch, ]
    cuts <- sort(unique(c(on$loc.start, on$loc.end)))
    # The segments of one sample do not overlap, so the samples covering each piece are the
    # segments begun and not yet ended there.
    share <- function(keep) {
      delta <- tabulate(match(on$loc.start[keep], cuts), length(cuts)) -
        tabulate(match(on$loc.end[keep], cuts), length(cuts))
      cumsum(delta)[-length(cuts)] / n
    }
    known <- !is.na(on$copy_ratio)
    data.frame(chrom = ch, start = cuts[-length(cuts)], end = cuts[-1L],
               gain = share(known & on$copy_ratio > 1), loss = share(known & on$copy_ratio < 1),
               stringsAsFactors = FALSE)
  })
  do.call(rbind, pieces)
}

# Gains above the axis, losses below it.
plot_frequency <- function(s, main, ...) {
  axis <- genome_axis(s)
  f <- cohort_frequency(s)
  f$from <- axis$offset[f$chrom] + f$start
  f$to <- axis$offset[f$chrom] + f$end
  graphics::plot(NA, xlim = c(0, axis$total), ylim = c(-1, 1), xaxs = "i", xaxt = "n",
                 yaxt = "n", xlab = "chromosome", ylab = "",
                 main = if (is.null(main)) "Gains and losses across the cohort" else main, ...)
  graphics::rect(f$from, 0, f$to, f$gain, col = "#d7301f", border = NA)
  graphics::rect(f$from, -f$loss, f$to, 0, col = "#2171b5", border = NA)
  graphics::axis(2, at = c(-1, -0.5, 0, 0.5, 1), labels = c("100%", "50%", "0", "50%", "100%"),
                 las = 1, cex.axis = 0.75)
  graphics::mtext("share of samples", side = 2, line = 3.5, cex = 0.8)
  graphics::abline(h = 0, col = "grey50")
  draw_genome_axis(axis)
  graphics::legend(0, 1, legend = c("gained", "lost"), fill = c("#d7301f", "#2171b5"),
                   border = NA, bty = "n", cex = 0.7, horiz = TRUE, yjust = 0, xpd = TRUE)
}

# Both views, one above the other, into a PNG file; cairo where R has it, so that no display
# is needed.
#' @export
cohort_png <- function(x, file, width = 1600) {
  s <- cohort_segments(x)
  n <- length(attr(s, "ids"))
  # Pixels: a row per sample, thinner past 160 samples; the frequency panel.
  heights <- c(140 + min(24 * n, 3840), 300)
  type <- if (isTRUE(capabilities("cairo"))) "cairo" else getOption("bitmap.type")
  grDevices::png(file, width = width, height = sum(heights), res = 120, type = type)
  device <- grDevices::dev.cur()
  on.exit(if (device %in% grDevices::dev.list()) grDevices::dev.off(device))
  graphics::layout(matrix(1:2, 2L), heights = heights)
  graphics::par(mar = c(3, 7, 3, 1), mgp = c(1.8, 0.5, 0))
  plot(s, type = "samples")
  plot(s, type = "frequency")
  invisible(file)
}
