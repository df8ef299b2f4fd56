/*
 * Turns segments into BED lines, gathered in a buffer and written out in chunks.
 */
#include "output/export_formats.h"
#include "output/text_buffer.h"

namespace copyhmm {

void write_bed(std::FILE *out, const std::string &, const WindowTable &t,
               const Segmentation &g) {
    TextBuffer b;
    for (const Segment &s : g.segments) {
        // s.first and s.last are window indices, both inclusive.
        b.text(t.chrom_names[s.chrom]).character('\t').integer(t.start[s.first]);
        b.character('\t').integer(t.end[s.last]).text("\tCN=");
        b.integer(copy_number(g.plan, s.chrom, s.state)).character('\n');
        if (b.size() >= kTextFlushBytes) b.flush_to(out);
    }
    // Without this, lines gathered since the last flush would be lost.
    b.flush_to(out);
}

}  // namespace copyhmm
