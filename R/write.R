# Writers of the output formats. The library's writer of each format is the one the command-line
# program uses too; it writes a temporary file beside the target and renames it into place, so a
# failed write leaves no half-written file, and names the path in its errors.

write_format <- function(format, x, file) {
  if (!inherits(x, "copyhmm_segmentation")) fail("'x' must be a result of segment_counts()")
  if (!is.character(file) || length(file) != 1L || is.na(file) || !nzchar(file)) {
    fail("'file' must be a single file path")
  }
  check_id(x$id)
  path <- path.expand(file)
  if (!is.null(x$table_path)) {
    native_check_outputs_apart(list("segment_counts()'s x" = x$table_path), list(file = path))
  }
  native_write(format, path, x)
  invisible(file)
}

#' @export
write_seg <- function(x, file) write_format("seg", x, file)

#' @export
write_segments <- function(x, file) write_format("segments", x, file)

#' @export
write_windows <- function(x, file) write_format("windows", x, file)

#' @export
write_params <- function(x, file) write_format("params", x, file)

#' @export
write_vcf <- function(x, file) write_format("vcf", x, file)

#' @export
write_bed <- function(x, file) write_format("bed", x, file)
