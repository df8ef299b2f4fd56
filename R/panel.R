# pool_normals(): one control column from a panel of normals counted in the same windows, by the
# library's rule (src/panel/pooled_control.h), as `copyhmm count --pool` pools BAM files.

#' @export
pool_normals <- function(counts, rule = c("median", "sum")) {
  if (identical(rule, c("median", "sum"))) rule <- "median"
  if (!is.character(rule) || length(rule) != 1L || is.na(rule)) {
    fail("'rule' must be \"median\" or \"sum\"")
  }
  normals <- normal_columns(counts)
  n <- length(normals[[1L]])
  res <- .C("copyhmm_pool_normals", n, length(normals),
            as.double(unlist(normals, use.names = FALSE)), rule, pooled = integer(n),
            error = raw(error_bytes), NAOK = TRUE, PACKAGE = "copyhmm")
  stop_if_refused(res$error)
  res$pooled
}

# The normals of `counts` as a list of numeric vectors of one length: the columns of a matrix or
# data frame, or the elements of a list.
normal_columns <- function(counts) {
  if (is.matrix(counts)) {
    normals <- lapply(seq_len(ncol(counts)), function(j) counts[, j])
  } else if (is.list(counts)) {
    normals <- unname(as.list(counts))
  } else {
    fail("'counts' must be a matrix, a data frame or a list of count vectors, one per normal")
  }
  if (length(normals) == 0L) fail("'counts' holds no normal")
  n <- length(normals[[1L]])
  for (j in seq_along(normals)) {
    v <- normals[[j]]
    if (!is.numeric(v)) fail("'counts' normal %d must be numeric, got %s", j, class(v)[1])
    if (length(v) != n) fail("'counts' normal %d has %d windows, normal 1 has %d", j, length(v), n)
  }
  normals
}
