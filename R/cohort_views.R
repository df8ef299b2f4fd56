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
# loc.end num.mark seg.mean state copy_ratio copy_number copy_estimate subclonal
# cellular_fraction confidence, the samples in the cohort's order.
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
  parts <- lapply(files, function(f) {
    if (!file.exists(f)) fail("segments file '%s' does not exist", f)
    line <- readLines(f, n = 1L, warn = FALSE)
    header <- if (length(line) == 1L) strsplit(line, "\t", fixed = TRUE)[[1]] else character(0)
    classes <- segments_file_classes(header)
    if (is.null(classes)) {
      fail("segments file '%s' does not have the columns %s first (then optionally %s)", f,
           paste(names(segments_base_classes), collapse = " "),
           paste(names(segments_optional_classes), collapse = " "))
    }
    utils::read.delim(f, colClasses = classes, na.strings = "NA", quote = "", comment.char = "",
                      check.names = FALSE)
  })
  parts <- aligned_columns(parts)
  s <- do.call(rbind, parts)
  coords <- whole_coordinates(s$loc.start, s$loc.end)
  s$loc.start <- coords$start
  s$loc.end <- coords$end
  as_cohort_segments(s, unique(s$ID))
}

segments_base_classes <- c(ID = "character", chrom = "character", loc.start = "numeric",
                           loc.end = "numeric", num.mark = "integer", seg.mean = "numeric",
                           state = "integer", copy_ratio = "numeric", copy_number = "integer")
# The columns the writers add after the base ones, which files written before them lack: the
# segments' own levels and their confidence (the mean posterior of their windows).
segments_optional_classes <- c(copy_estimate = "numeric", subclonal = "logical",
                               cellular_fraction = "numeric", confidence = "numeric")

# The column classes of a segments file with this header: the base columns first, then any
# columns, the optional ones with their classes and others as read.delim reads them; NULL for
# a header without the base columns first or with a column named twice.
segments_file_classes <- function(header) {
  base <- length(segments_base_classes)
  if (length(header) < base || !identical(header[seq_len(base)], names(segments_base_classes)) ||
      anyDuplicated(header)) {
    return(NULL)
  }
  rest <- header[-seq_len(base)]
  classes <- stats::setNames(rep(NA_character_, length(rest)), rest)
  known <- intersect(rest, names(segments_optional_classes))
  classes[known] <- segments_optional_classes[known]
  c(segments_base_classes, classes)
}

# Segments tables given the same columns, so that they bind into one: the base columns, the
# optional ones (NA where a file lacks them) and every other column of any file (NA where a
# file lacks it), in that order.
aligned_columns <- function(parts) {
  base <- names(segments_base_classes)
  optional <- names(segments_optional_classes)
  others <- setdiff(unique(unlist(lapply(parts, names))), c(base, optional))
  lapply(parts, function(t) {
    for (name in setdiff(c(optional, others), names(t))) {
      numeric <- name %in% optional && segments_optional_classes[[name]] == "numeric"
      t[[name]] <- if (numeric) rep(NA_real_, nrow(t)) else rep(NA, nrow(t))
    }
    t[c(base, optional, others)]
  })
}

as_cohort_segments <- function(s, ids) {
  rownames(s) <- NULL
  structure(s, class = c("copyhmm_cohort_segments", "data.frame"), ids = ids)
}

# Copy number 0 to 5 and more, in the colours of a segmentation's plot; two copies light grey.
copy_number_colours <- function() c(deletion_colour, loss_colour, "grey88", gain_colours[1:3])

copy_number_colour <- function(cn) {
  ifelse(is.na(cn), "white", copy_number_colours()[pmin(cn, 5L) + 1L])
}

#' @export
plot.copyhmm_cohort <- function(x, type = c("samples", "frequency"), ...) {
  plot(cohort_segments(x), type = type, ...)
  invisible(x)
}

#' @export
plot.copyhmm_cohort_segments <- function(x, type = c("samples", "frequency"), chrom = NULL,
                                         from = NULL, to = NULL, annotations = NULL,
                                         main = NULL, ...) {
  type <- match.arg(type)
  if (nrow(x) == 0L) fail("the cohort has no segments to plot")
  view <- plot_view(x$chrom, x$loc.end, chrom, from, to, "the cohort")
  if (type == "samples") {
    plot_samples(x, view, sample_annotations(annotations, attr(x, "ids")), main, ...)
  } else {
    if (!is.null(annotations)) fail("'annotations' are drawn beside the samples: type = \"samples\"")
    plot_frequency(x, view, main, ...)
  }
  invisible(x)
}

# One row per sample (the first at the top), each segment a box coloured by its copy number as
# a diploid chromosome would hold it (twice its copy ratio), so that a chromosome at its
# sample's normal (a male's single chrX) is grey as the autosomes are; the samples' annotations
# in columns to the right.
plot_samples <- function(s, view, annotations, main, ...) {
  ids <- attr(s, "ids")
  op <- graphics::par(mar = pmax(graphics::par("mar"), samples_margins(ids, annotations)))
  on.exit(graphics::par(op))
  s <- in_view(s, view, "loc.start", "loc.end")
  row <- length(ids) - match(s$ID, ids) + 1L
  graphics::plot(NA, xlim = view$xlim, ylim = c(0.5, length(ids) + 0.5), xaxs = "i",
                 yaxs = "i", xaxt = "n", yaxt = "n", xlab = "", ylab = "", ...)
  graphics::rect(view$offset[s$chrom] + pmax(s$loc.start, view$xlim[1]), row - 0.45,
                 view$offset[s$chrom] + pmin(s$loc.end, view$xlim[2]), row + 0.45,
                 col = copy_number_colour(ratio_copies(s$copy_ratio)),
                 border = NA)
  # Past 60 samples the labels would overlap: every k-th one is named.
  shown <- seq(1L, length(ids), by = max(1L, ceiling(length(ids) / 60)))
  graphics::axis(2, at = length(ids) - shown + 1L, labels = ids[shown], las = 1,
                 cex.axis = sample_label_cex, tick = FALSE)
  draw_position_axis(view, col = "grey30", lty = 1)
  if (!is.null(annotations)) draw_annotations(annotations, length(ids) - shown + 1L, shown)
  height <- top_legend(c(copies_text(0:4), "5 or more copies"), fill = copy_number_colours(),
                       border = NA)
  if (is.null(main)) main <- paste0("Copy number by sample", view$title)
  graphics::title(main, line = height + 0.6)
}

sample_label_cex <- 0.75
annotation_cex <- 0.7

# The annotations as a table of text, one row per sample in the cohort's order and a column per
# annotation: from a data frame with a column 'sample' (the samples' IDs) and a column per
# annotation, or from a vector named by sample. Samples it does not name are left blank.
sample_annotations <- function(annotations, ids) {
  if (is.null(annotations)) return(NULL)
  if (is.data.frame(annotations)) {
    if (!"sample" %in% names(annotations) || ncol(annotations) < 2L) {
      fail("'annotations' must have a column 'sample' and one or more columns to show")
    }
    samples <- as.character(annotations$sample)
    values <- annotations[setdiff(names(annotations), "sample")]
  } else if (is.atomic(annotations) && !is.null(names(annotations))) {
    samples <- names(annotations)
    values <- data.frame(annotation = unname(annotations), stringsAsFactors = FALSE)
    names(values) <- ""
  } else {
    fail("'annotations' must be a data frame with a column 'sample' or a vector named by sample")
  }
  unknown <- setdiff(samples, ids)
  if (length(unknown) > 0L) fail("'annotations' names '%s', not a sample of the cohort", unknown[1])
  if (anyDuplicated(samples)) fail("'annotations' names sample '%s' twice", samples[duplicated(samples)][1])
  text <- lapply(values, function(v) {
    shown <- if (is.numeric(v)) trimws(formatC(v, format = "fg", digits = 3)) else as.character(v)
    ifelse(is.na(v), "", shown)[match(ids, samples)]
  })
  text <- lapply(text, function(v) ifelse(is.na(v), "", v))
  structure(as.data.frame(text, stringsAsFactors = FALSE, optional = TRUE), names = names(values))
}

# The margins, in lines, that the samples' labels, the annotations beside them and the legend
# and title above need.
samples_margins <- function(ids, annotations) {
  lines <- function(text, cex) {
    max(0, graphics::strwidth(text, units = "inches", cex = cex)) /
      (graphics::par("mex") * graphics::par("csi"))
  }
  right <- if (is.null(annotations)) 1 else
    sum(vapply(seq_along(annotations), function(j) {
      lines(c(names(annotations)[j], annotations[[j]]), annotation_cex) + 1
    }, double(1))) + 1
  c(4.2, lines(ids, sample_label_cex) + 1.5, 3.4, right)
}

# Each annotation a column of text right of the plot, its name above it.
draw_annotations <- function(annotations, rows, shown) {
  usr <- graphics::par("usr")
  em <- graphics::strwidth("m", cex = annotation_cex)
  x <- usr[2] + em
  for (j in seq_along(annotations)) {
    values <- annotations[[j]]
    graphics::text(x, rows, values[shown], adj = c(0, 0.5), cex = annotation_cex, xpd = NA)
    graphics::text(x, usr[4], names(annotations)[j], adj = c(0, -0.4), cex = annotation_cex,
                   font = 2, xpd = NA)
    x <- x + max(graphics::strwidth(c(names(annotations)[j], values), cex = annotation_cex)) +
      em
  }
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
plot_frequency <- function(s, view, main, ...) {
  f <- in_view(cohort_frequency(s), view, "start", "end")
  f$from <- view$offset[f$chrom] + pmax(f$start, view$xlim[1])
  f$to <- view$offset[f$chrom] + pmin(f$end, view$xlim[2])
  graphics::plot(NA, xlim = view$xlim, ylim = c(-1, 1), xaxs = "i", xaxt = "n", yaxt = "n",
                 xlab = "", ylab = "", ...)
  graphics::rect(f$from, 0, f$to, f$gain, col = frequency_colours[1], border = NA)
  graphics::rect(f$from, -f$loss, f$to, 0, col = frequency_colours[2], border = NA)
  graphics::axis(2, at = c(-1, -0.5, 0, 0.5, 1), labels = c("100%", "50%", "0", "50%", "100%"),
                 las = 1, cex.axis = 0.75)
  graphics::mtext("share of samples", side = 2, line = 3.5, cex = 0.8)
  graphics::abline(h = 0, col = "grey50")
  draw_position_axis(view, col = "grey30", lty = 1)
  height <- top_legend(c("gained", "lost"), fill = frequency_colours, border = NA)
  if (is.null(main)) main <- paste0("Gains and losses across the cohort", view$title)
  graphics::title(main, line = height + 0.6)
}

frequency_colours <- c("#d7301f", "#2171b5")

# Both views, one above the other, into a PNG file; cairo where R has it, so that no display
# is needed.
#' @export
cohort_png <- function(x, file, width = 1600, annotations = NULL) {
  s <- cohort_segments(x)
  ids <- attr(s, "ids")
  n <- length(ids)
  annotations <- sample_annotations(annotations, ids)
  # Pixels: a row per sample, thinner past 160 samples; the frequency panel.
  heights <- c(190 + min(24 * n, 3840), 360)
  type <- if (isTRUE(capabilities("cairo"))) "cairo" else getOption("bitmap.type")
  grDevices::png(file, width = width, height = sum(heights), res = 120, type = type)
  device <- grDevices::dev.cur()
  on.exit(if (device %in% grDevices::dev.list()) grDevices::dev.off(device))
  graphics::layout(matrix(1:2, 2L), heights = heights)
  # The same margins for both views, so that their positions line up.
  graphics::par(mar = pmax(c(4.2, 7, 3.4, 1), samples_margins(ids, annotations)),
                mgp = c(1.8, 0.5, 0))
  view <- plot_view(s$chrom, s$loc.end, NULL, NULL, NULL, "the cohort")
  plot_samples(s, view, annotations, NULL)
  plot_frequency(s, view, NULL)
  invisible(file)
}
