# Writers of standard formats. Each writes to a temporary file beside the target and renames it,
# so a failed write leaves no half-written file.

write_atomically <- function(table, file) {
  if (!is.character(file) || length(file) != 1L || is.na(file) || !nzchar(file)) {
    fail("'file' must be a single file path")
  }
  if (!dir.exists(dirname(file))) fail("'file' cannot be written: folder %s does not exist", dirname(file))
  partial <- tempfile(paste0(".", basename(file), "-"), tmpdir = dirname(file))
  on.exit(unlink(partial))
  utils::write.table(table, partial, sep = "\t", quote = FALSE, row.names = FALSE, na = "NA")
  if (!file.rename(partial, file)) fail("'file' cannot be written: %s", file)
  invisible(file)
}

exact <- function(v) ifelse(is.na(v), NA_character_, sprintf("%.17g", v))

check_segmentation <- function(x) {
  if (!inherits(x, "copyhmm_segmentation")) fail("'x' must be a result of segment_counts()")
}

#' @export
write_seg <- function(x, file) {
  check_segmentation(x)
  s <- x$segments
  s$seg.mean <- exact(s$seg.mean)
  s$loc.start <- exact(s$loc.start)
  s$loc.end <- exact(s$loc.end)
  write_atomically(s[c("ID", "chrom", "loc.start", "loc.end", "num.mark", "seg.mean")], file)
}

#' @export
write_windows <- function(x, file) {
  check_segmentation(x)
  w <- x$windows
  for (name in c("start", "end", "copy_ratio", "log2_ratio")) w[[name]] <- exact(w[[name]])
  write_atomically(w, file)
}

#' @export
write_segments <- function(x, file) {
  check_segmentation(x)
  s <- x$segments
  for (name in c("loc.start", "loc.end", "seg.mean", "copy_ratio")) s[[name]] <- exact(s[[name]])
  write_atomically(s, file)
}
