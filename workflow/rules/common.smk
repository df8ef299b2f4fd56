# What the rules share: the settings, checked; the sample sheet, read and checked; the
# fingerprints of the BAM files; the quoted options; the resource requests of each job.
import csv
import hashlib
import math
import os
import re
import shlex

from snakemake.exceptions import WorkflowError
from snakemake.utils import validate

configfile: os.path.join(workflow.basedir, "..", "config", "config.yaml")

# Every setting checked before any job: an unknown key, a bin size that is not a whole number or
# an unknown model is refused at once (a dry run included), naming the key.
validate(config, os.path.join(workflow.basedir, "schemas", "config.schema.yaml"))

OUT = os.path.normpath(str(config["outdir"]))
PROGRAM = shlex.quote(str(config["copyhmm"]))
# The R library holding the copyhmm R package, put before R's own for the rules that run R.
R_LIBRARY = str(config["r_library"]).strip()
R_LIBS = f"R_LIBS={shlex.quote(R_LIBRARY)}${{R_LIBS:+:$R_LIBS}}" if R_LIBRARY else ""
# The environment of every rule under --use-conda, relative to the Snakefile.
ENV = "envs/copyhmm.yaml"
RES = config["resources"]
# An indexed FASTA and a mappability track for 'count' (gc, n_fraction, mappability columns, so
# that the segmentation corrects the libraries' GC bias); empty for none.
REF = str(config["reference"]).strip()
MAPPABILITY = str(config["mappability"]).strip()
SAMPLE_NAME = r"[A-Za-z0-9][A-Za-z0-9._-]*"
# What the workflow writes in OUT beside the per-sample folders: no sample may take these names.
OWN_NAMES = {"cohort.seg", "cohort.png", "logs", "benchmarks"}
# The longest file name a sample's folder holds ('{sample}.segments.seg' and the program's
# temporary '.tmp.HOST.PID.N' suffix), as characters beyond the sample's name.
LONGEST_SUFFIX = len(".segments.seg") + len(".tmp.01234567.4294967295.100")


def name_max(path):
    """The file system's longest file name in the nearest existing folder of path."""
    path = os.path.abspath(path)
    while not os.path.isdir(path):
        path = os.path.dirname(path)
    try:
        return os.pathconf(path, "PC_NAME_MAX")
    except (OSError, ValueError):
        return 255


def check_name(name, where):
    if not re.fullmatch(SAMPLE_NAME, name):
        raise WorkflowError(f"{where}: sample name '{name}' must start with a letter or "
                            "digit and hold only letters, digits, '.', '_' and '-'")
    if name in OWN_NAMES:
        raise WorkflowError(f"{where}: sample name '{name}' is a name the workflow gives its own "
                            f"outputs in the output folder ({', '.join(sorted(OWN_NAMES))})")
    limit = name_max(OUT) - LONGEST_SUFFIX
    if len(name.encode()) > limit:
        raise WorkflowError(f"{where}: sample name '{name[:20]}...' has {len(name.encode())} "
                            f"bytes; its files' names allow at most {limit} here")


def read_sheet(path):
    """The sample sheet as {sample: (tumour, [normals])}, in the order of its rows."""
    if not os.path.isfile(path):
        raise WorkflowError(f"sample sheet '{path}' does not exist (give --config samples=SHEET)")
    # A byte-order mark, as some spreadsheets write, is not part of the header.
    with open(path, newline="", encoding="utf-8-sig") as f:
        rows = list(csv.reader(f, delimiter="\t", quoting=csv.QUOTE_NONE))
    rows = [r for r in rows if r and not (len(r) == 1 and not r[0].strip())]
    if not rows or [c.strip() for c in rows[0]] != ["sample", "tumour", "normal"]:
        raise WorkflowError(f"sample sheet '{path}': the header must be the three tab-separated "
                            "columns sample, tumour, normal")
    samples = {}
    for line, row in enumerate(rows[1:], start=2):
        where = f"sample sheet '{path}', line {line}"
        if len(row) != 3:
            raise WorkflowError(f"{where}: expected 3 tab-separated fields, found {len(row)}")
        name, tumour, normal = (c.strip() for c in row)
        check_name(name, where)
        if name in samples:
            raise WorkflowError(f"{where}: sample '{name}' is named twice")
        normals = [n.strip() for n in normal.split(",")]
        if not tumour or not all(normals):
            raise WorkflowError(f"{where}: a tumour BAM and at least one normal BAM are needed")
        samples[name] = (tumour, normals)
    if not samples:
        raise WorkflowError(f"sample sheet '{path}' lists no sample")
    return samples


SAMPLES = read_sheet(config["samples"])


def fingerprint(path):
    """What identifies a BAM file's contents cheaply: its size, inode and time, a digest of its
    first 64 KiB (the header) and its last 28 bytes (the end-of-file block)."""
    try:
        st = os.stat(path)
        with open(path, "rb") as f:
            head = f.read(65536)
            f.seek(max(0, st.st_size - 28))
            tail = f.read()
    except OSError:
        return f"{path}\tmissing\n"
    digest = hashlib.sha256(b"|".join([head, tail])).hexdigest()
    return f"{path}\t{st.st_size}\t{st.st_ino}\t{st.st_mtime_ns}\t{digest}\n"


def sample_fingerprint(wildcards):
    """The fingerprints of a sample's BAM files, a parameter of its count: snakemake reruns a job
    whose parameters changed, so a BAM replaced by one with an older date (cp -p, rsync -a, mv)
    is counted again although no time says so."""
    tumour, normals = SAMPLES[wildcards.sample]
    return "".join(fingerprint(p) for p in [tumour] + normals)

wildcard_constraints:
    sample="|".join(re.escape(s) for s in SAMPLES),


def option(name, value):
    """'--name value', quoted, or nothing for an empty setting."""
    value = str(value).strip()
    return f"--{name} {shlex.quote(value)}" if value else ""


def table_windows(path):
    """Windows of a window table in all, and on its largest chromosome."""
    per_chrom = {}
    with open(path) as f:
        next(f, None)
        for line in f:
            chrom = line.split("\t", 1)[0]
            per_chrom[chrom] = per_chrom.get(chrom, 0) + 1
    return sum(per_chrom.values()), max(per_chrom.values(), default=0)


def count_minutes(wildcards, input):
    # The BAM files' size, not the reference's or the track's, sets the time of a count.
    gib = sum(os.path.getsize(p) for p in [input.tumour] + list(input.normals)) / 2**30
    return max(RES["min_minutes"], math.ceil(gib * RES["count_minutes_per_gb"]))


def segment_mem_mb(wildcards, input, threads, attempt):
    # Each chromosome in flight holds its own working set; a job that is tried again (after
    # being killed at its limit, say) asks for more.
    _, largest = table_windows(input.counts)
    return attempt * math.ceil(RES["segment_mem_mb_base"] +
                               threads * largest * RES["segment_kb_per_window"] / 1024)


def segment_minutes(wildcards, input, threads):
    total, largest = table_windows(input.counts)
    # Chromosomes run in parallel: the largest one bounds the time from below.
    windows = max(total / threads, largest)
    return max(RES["min_minutes"], math.ceil(windows * RES["segment_ms_per_window"] / 60000))


