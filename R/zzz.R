# The version handshake: the R code and the compiled library must come from the same release.
.onLoad <- function(libname, pkgname) {
  r_version <- utils::packageDescription(pkgname, lib.loc = libname, fields = "Version")
  lib_version <- native_version()
  if (!identical(r_version, lib_version)) {
    stop(sprintf("copyhmm: R code %s does not match its compiled library %s; reinstall the package",
                 r_version, lib_version), call. = FALSE)
  }
}
