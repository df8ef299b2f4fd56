#include "output/formats.h"

#include <cinttypes>
#include <cmath>
#include <map>

#include "output/export_formats.h"
#include "output/params_sexes.h"
#include "output/ordered_pieces.h"
#include "output/text_buffer.h"
#include "pipeline/segment_levels.h"
#include "output/solutions_format.h"

namespace copyhmm {

namespace {

// Windows per piece of the windows file (output/ordered_pieces.h): about a megabyte of text.
constexpr std::size_t kPieceRows = 16384;

// NaN, a value the model does not have, is written NA.
void put_real(std::FILE *out, double v, const char *after) {
    // The text after the value is passed in, so one call ends a column or a row. 0.1 is printed as
    // 0.10000000000000001.
    if (std::isnan(v))
        std::fprintf(out, "NA%s", after);
    else
        std::fprintf(out, "%.17g%s", v, after);
}

void put_segment_fields(TextBuffer &b, const std::string &id, const WindowTable &t,
                        const Segment &s) {
    b.text(id).character('\t').text(t.chrom_names[s.chrom]).character('\t');
    b.integer(t.start[s.first]).character('\t').integer(t.end[s.last]).character('\t');
    b.integer(s.n_windows).character('\t').real_or_na(s.mean_log2_ratio);
}

void write_seg(std::FILE *out, const std::string &id, const WindowTable &t,
               const Segmentation &g) {
    TextBuffer b;
    b.text(kSegHeader).character('\n');
    for (const Segment &s : g.segments) {
        put_segment_fields(b, id, t, s);
        b.character('\n');
        if (b.size() >= kTextFlushBytes) b.flush_to(out);
    }
    b.flush_to(out);
}

// "\tSTATE\tCOPY_RATIO\tCOPY_NUMBER" of a state on chromosome chrom, the columns that follow a
// window's counts and a segment's mean.
std::string state_fields(const GenomePlan &plan, std::size_t chrom, int state) {
    TextBuffer b;
    b.character('\t').integer(state).character('\t').real_or_na(copy_ratio(plan.fit, state));
    b.character('\t').integer(copy_number(plan, chrom, state));
    return b.str();
}

// state_fields of every state of the model (0 .. K - 1, as the fits and the library's entry
// points hold them) on each chromosome, formatted once for all windows and segments;
// chromosomes whose states have the same copy numbers (all autosomes) share one table.
class StateFields {
public:
    StateFields(const GenomePlan &plan, std::size_t n_chrom) {
        std::map<std::vector<int>, std::size_t> table_of;
        for (std::size_t c = 0; c < n_chrom; ++c) {
            std::vector<int> copies;
            for (std::size_t k = 0; k < plan.fit.K.size(); ++k)
                copies.push_back(copy_number(plan, c, static_cast<int>(k)));
            const auto found = table_of.emplace(copies, text_.size());
            if (found.second) {
                text_.emplace_back();
                for (std::size_t k = 0; k < plan.fit.K.size(); ++k)
                    text_.back().push_back(state_fields(plan, c, static_cast<int>(k)));
            }
            table_.push_back(found.first->second);
        }
    }
    void put(TextBuffer &b, std::size_t chrom, int state) const {
        b.text(text_[table_[chrom]][static_cast<std::size_t>(state)]);
    }

private:
    std::vector<std::vector<std::string>> text_;
    std::vector<std::size_t> table_;  // per chromosome, its table in text_
};

void write_segments(std::FILE *out, const std::string &id, const WindowTable &t,
                    const Segmentation &g) {
    TextBuffer b;
    b.text("ID\tchrom\tloc.start\tloc.end\tnum.mark\tseg.mean\tstate\tcopy_ratio"
           "\tcopy_number\tcopy_estimate\tsubclonal\tcellular_fraction\tconfidence\n");
    const StateFields states(g.plan, t.chrom_names.size());
    const std::vector<SegmentLevel> levels = segment_levels(g);
    for (std::size_t j = 0; j < g.segments.size(); ++j) {
        const Segment &s = g.segments[j];
        put_segment_fields(b, id, t, s);
        states.put(b, s.chrom, s.state);
        b.character('\t').real_or_na(levels[j].copies);
        b.text(levels[j].subclonal ? "\tTRUE\t" : "\tFALSE\t").real_or_na(levels[j].cellular_fraction);
        b.character('\t').real_or_na(s.confidence).character('\n');
        if (b.size() >= kTextFlushBytes) b.flush_to(out);
    }
    b.flush_to(out);
}
// A piece of the windows file: rows first .. last - 1, the first of them on chromosome chrom.
// A piece may span chromosomes, so that a genome of many short contigs is written in pieces of
// kPieceRows rows too, not one piece (and one share of the writing threads) per contig.
struct WindowRows {
    std::size_t chrom, first, last;
};

std::vector<WindowRows> window_pieces(const WindowTable &t) {
    std::vector<WindowRows> pieces;
    std::size_t c = 0;
    for (std::size_t i = 0; i < t.size(); i += kPieceRows) {
        while (i >= t.chrom_first[c + 1]) ++c;
        pieces.push_back({c, i, std::min(i + kPieceRows, t.size())});
    }
    return pieces;
}

// The covariate columns the table has, in the order they are written.
std::vector<const std::vector<double> *> present_covariates(const WindowTable &t) {
    std::vector<const std::vector<double> *> columns;
    for (std::size_t k = 0; k < kCovariateCount; ++k)
        if (!t.covariate(k).empty()) columns.push_back(&t.covariate(k));
    return columns;
}

void put_window_rows(TextBuffer &b, const WindowTable &t, const Segmentation &g,
                     const StateFields &states,
                     const std::vector<const std::vector<double> *> &covariates,
                     const WindowRows &rows) {
    std::size_t c = rows.chrom;
    for (std::size_t i = rows.first; i < rows.last; ++i) {
        while (i >= t.chrom_first[c + 1]) ++c;
        b.text(t.chrom_names[c]).character('\t').integer(t.start[i]).character('\t').integer(t.end[i]);
        b.character('\t').integer(t.sample[i]).character('\t').integer(t.control[i]);
        for (const std::vector<double> *column : covariates)
            b.character('\t').real_or_na((*column)[i]);
        const int state = g.state[i];
        if (state < 0) {
            b.text("\tNA\tNA\tNA\tNA\tNA\n");
            continue;
        }
        states.put(b, c, state);
        b.character('\t').real_or_na(g.log2_ratio[i]);
        b.character('\t').real_or_na(g.posterior.empty() ? std::nan("") : g.posterior[i]);
        b.character('\n');
    }
}

void write_windows(std::FILE *out, const std::string &, const WindowTable &t,
                   const Segmentation &g, int threads) {
    // The table's optional columns follow control, so that the file reads back as a table.
    TextBuffer header;
    header.text("chrom\tstart\tend\tsample\tcontrol");
    for (std::size_t k = 0; k < kCovariateCount; ++k)
        if (!t.covariate(k).empty()) header.character('\t').text(kCovariateNames[k]);
    header.text("\tstate\tcopy_ratio\tcopy_number\tlog2_ratio\tposterior\n");
    header.flush_to(out);
    const StateFields states(g.plan, t.chrom_names.size());
    const std::vector<const std::vector<double> *> covariates = present_covariates(t);
    const std::vector<WindowRows> pieces = window_pieces(t);
    write_pieces_in_order(out, pieces.size(), threads, [&](TextBuffer &b, std::size_t k) {
        put_window_rows(b, t, g, states, covariates, pieces[k]);
    });
}

void write_params(std::FILE *out, const std::string &, const WindowTable &t,
                  const Segmentation &g) {
    std::fputs("chrom\twindows\tfitted\tmodel\talpha\tbeta\tr\tdispersion\tn_iter"
               "\talpha_beta_diff\tat_cap\tc0\tpurity\tunit\talpha_start\tbeta_start\tr_start\n",
               out);
    const FitSettings &start = g.plan.fit;
    for (std::size_t c = 0; c < t.chrom_names.size(); ++c) {
        const ChromosomeSummary &s = g.chromosomes[c];
        std::fprintf(out, "%s\t%zu\t%zu\t%s\t", t.chrom_names[c].c_str(), s.n_windows,
                     s.n_fitted, model_name(start.model));
        if (s.fitted) {
            for (double v : {s.fit.alpha, s.fit.beta, s.fit.r, s.fit.dispersion})
                put_real(out, v, "\t");
            std::fprintf(out, "%d\t", s.fit.n_iter);
            put_real(out, s.fit.alpha_beta_diff, "\t");
            std::fputs(s.fit.at_cap ? "TRUE\t" : "FALSE\t", out);
        } else {
            std::fputs("NA\tNA\tNA\tNA\tNA\tNA\tNA\t", out);
        }
        for (double v : {start.c0, start.purity, g.plan.unit, start.alpha, start.beta})
            put_real(out, v, "\t");
        put_real(out, start.r, "\n");
    }
    write_params_sexes(out, g.plan.sex);
    write_solutions_table(out, g.plan.solutions);
}

// A format of a line per segment or chromosome, written on the caller's thread.
template <void (*Write)(std::FILE *, const std::string &, const WindowTable &,
                        const Segmentation &)>
void on_one_thread(std::FILE *out, const std::string &id, const WindowTable &t,
                   const Segmentation &g, int) {
    Write(out, id, t, g);
}

}  // namespace

const std::vector<OutputFormat> &output_formats() {
    static const std::vector<OutputFormat> formats = {
        {"seg", ".segments.seg", on_one_thread<write_seg>},
        {"segments", ".segments.tsv", on_one_thread<write_segments>},
        {"windows", ".windows.tsv", write_windows},
        {"params", ".params.tsv", on_one_thread<write_params>},
        {"vcf", ".vcf", on_one_thread<write_vcf>},
        {"bed", ".bed", on_one_thread<write_bed>},
    };
    return formats;
}

const OutputFormat *output_format(const std::string &name) {
    for (const OutputFormat &f : output_formats())
        if (name == f.name) return &f;
    return nullptr;
}

void write_formats(const std::vector<std::FILE *> &streams, const std::string &id,
                   const WindowTable &table, const Segmentation &g, int threads) {
    const std::vector<OutputFormat> &formats = output_formats();
    // The windows file first, on the caller's thread: the other threads join its pieces as
    // they finish the short formats.
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < formats.size(); ++k) {
        if (formats[k].write == write_windows)
            order.insert(order.begin(), k);
        else
            order.push_back(k);
    }
    parallel_for(static_cast<int>(order.size()), threads, [&](int i) {
        const std::size_t k = order[static_cast<std::size_t>(i)];
        formats[k].write(streams[k], id, table, g, threads);
    });
}

void check_output_id(const std::string &id) {
    if (id.empty()) throw SettingsError("id", "must not be empty");
    // The ID is printed as it is: a tab in it would shift the columns after it, and a line end
    // would break the row in two.
    if (id.find_first_of("\t\r\n") != std::string::npos)
        throw SettingsError("id", "must not hold a tab or a line end");
}

void write_output_file(const OutputFormat &format, const std::string &path, const std::string &id,
                       const WindowTable &table, const Segmentation &g,
                       TemporaryFileWatcher *watcher, int threads) {
    AtomicFile out(path, watcher, threads);
    format.write(out.stream(), id, table, g, threads);
    out.commit();
}

}  // namespace copyhmm
