# The version handshake: the R code and the compiled library must come from the same release;
# then the library's buffer sizes.
.onLoad <- function(libname, pkgname) {
  r_version <- utils::packageDescription(pkgname, lib.loc = libname, fields = "Version")
  lib_version <- native_version()
  if (!identical(r_version, lib_version)) {
    stop(sprintf("copyhmm: R code %s does not match its compiled library %s; reinstall the package",
                 r_version, lib_version), call. = FALSE)
  }
  # Read once per process; the namespace, sealed after this hook, keeps them fixed.
  list2env(native_buffer_sizes(), envir = topenv(environment()))
  list2env(native_solution_sizes(), envir = topenv(environment()))
}
