// The R build's console: text goes through R's own console, so R users see it (and can
// capture it) wherever R runs.
#include <R_ext/Print.h>

#include "core/console.h"

namespace chmm {

void console_print(const char *text) { Rprintf("%s", text); }

void console_error(const char *text) { REprintf("%s", text); }

}  // namespace chmm
