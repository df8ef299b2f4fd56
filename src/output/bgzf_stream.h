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

// A stream whose data go compressed into `out`, which must outlive it. With threads > 1 (at
// most one per processor, output/writing_threads.h), a few blocks per thread are gathered and
// compressed at once, then written in their order: each block is compressed alone, so the
// bytes are those of one thread. Closing it with fclose
// writes the last block and the end-of-file block into `out` (without flushing or closing
// `out`); it returns EOF, errno set, if compressing or any write into `out` failed. Returns
// null, errno set, when the stream cannot be made.
std::FILE *open_bgzf_stream(std::FILE *out, int threads = 1);

}  // namespace copyhmm

#endif
