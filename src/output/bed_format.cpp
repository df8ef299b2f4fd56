#include <cinttypes>

#include "output/export_formats.h"

namespace copyhmm {

void write_bed(std::FILE *out, const std::string &, const WindowTable &t,
               const Segmentation &g) {
    for (const Segment &s : g.segments)
        std::fprintf(out, "%s\t%" PRId64 "\t%" PRId64 "\tCN=%d\n", t.chrom_names[s.chrom].c_str(),
                     t.start[s.first], t.end[s.last], copy_number(g.plan, s.chrom, s.state));
}

}  // namespace copyhmm
