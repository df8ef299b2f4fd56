// Every output format of a segmentation, one writer each, shared by the front ends.
//
//   seg       IGV's segment format: ID chrom loc.start loc.end num.mark seg.mean
//   segments  the same columns, then state copy_ratio copy_number confidence (the mean of
//             its windows' posteriors; NA when any window has none)
//   windows   chrom start end sample control, the table's optional columns, then state
//             copy_ratio copy_number log2_ratio posterior (the posterior probability of the
//             window's state); NA in the last five for a window without reads, in posterior
//             where the model gives none
//   params    per chromosome: chrom windows fitted model alpha beta r dispersion n_iter
//             alpha_beta_diff at_cap c0 purity unit alpha_start beta_start r_start; NA in the
//             fitted values of a chromosome whose windows were all dropped; then, for a
//             model that reads solutions, a blank line and their table
//             (output/solutions_format.h)
//   vcf, bed  the segments for variant and interval tools (output/export_formats.h)
// Reals are written as printf's "%.17g" writes them in the C locale (output/text_buffer.h): 17
// significant digits, so that they read back to the same double; coordinates and counts as
// integers. The bytes do not depend on the number of threads. Adding a format is an entry in
// output_formats().
#ifndef COPYHMM_OUTPUT_FORMATS_H
#define COPYHMM_OUTPUT_FORMATS_H

#include <cstdio>
#include <string>
#include <vector>

#include "output/atomic_file.h"
#include "pipeline/pipeline.h"

namespace copyhmm {

// The header line of the seg format, without its line end.
inline constexpr const char *kSegHeader = "ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean";

struct OutputFormat {
    const char *name;
    const char *suffix;  // the program's file name after its prefix
    // threads: how many format the windows file's pieces at once (at least 1).
    void (*write)(std::FILE *out, const std::string &id, const WindowTable &table,
                  const Segmentation &g, int threads);
};

const std::vector<OutputFormat> &output_formats();
// The format of that name, or null.
const OutputFormat *output_format(const std::string &name);

// Writes every format of output_formats() (format k into streams[k]) side by side on up to
// threads threads: the windows file's pieces on the threads that the formats of a line per
// segment or chromosome, each on a thread of its own, leave free. The same bytes as the
// formats written one after another.
void write_formats(const std::vector<std::FILE *> &streams, const std::string &id,
                   const WindowTable &table, const Segmentation &g, int threads);

// An ID that the formats can hold: not empty, no tab or line end. Throws SettingsError("id").
void check_output_id(const std::string &id);

// Writes the format into path through an AtomicFile (compressed when path ends in ".gz"),
// watcher told of its temporary file, so that a failure leaves whatever was there before; on
// up to `threads` threads. Throws AtomicFileError naming the path.
void write_output_file(const OutputFormat &format, const std::string &path, const std::string &id,
                       const WindowTable &table, const Segmentation &g,
                       TemporaryFileWatcher *watcher = nullptr, int threads = 1);

}  // namespace copyhmm

#endif
