// A stream that writes what it is given gzip-compressed in BGZF blocks: gzip members of at most
// 64 KiB, each with the BC extra field that holds its size, ended by the empty block that marks
// the end of the file. gzip -d reads it as any gzip file, and bgzip and tabix as their own.
// An output whose name ends in ".gz" is written so (output/atomic_file.h).
#ifndef COPYHMM_OUTPUT_BGZF_STREAM_H
#define COPYHMM_OUTPUT_BGZF_STREAM_H

#include <cstdio>
#include <string>

namespace copyhmm {

// Whether an output of this name is written compressed: its name ends in ".gz".
bool compressed_output_name(const std::string &path);

// A stream whose data go compressed into `out`, which must outlive it. Closing it with fclose
// writes the last block and the end-of-file block into `out` (without flushing or closing
// `out`); it returns EOF, errno set, if compressing or any write into `out` failed. Returns
// null, errno set, when the stream cannot be made.
std::FILE *open_bgzf_stream(std::FILE *out);

}  // namespace copyhmm

#endif
