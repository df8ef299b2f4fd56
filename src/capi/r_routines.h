/* The .C routines that only R's package calls; they are registered in init.c and not exported
 * from the shared library. */
#ifndef COPYHMM_CAPI_R_ROUTINES_H
#define COPYHMM_CAPI_R_ROUTINES_H

#ifdef __cplusplus
extern "C" {
#endif

/* copyhmm_table_check_covariates with each window's chromosome given as a code from 1 into
 * chrom_names (n_names names), so that the host passes each name once rather than once per
 * window. A code out of range is refused. */
void copyhmm_table_check_codes(int *n, int *chrom_code, int *n_names, char **chrom_names,
                               double *start, double *end, double *sample, double *control,
                               int *present, double *gc, double *n_fraction, double *mappability,
                               int *chrom, double *start_out, double *end_out, int *sample_out,
                               int *control_out, int *n_chrom, unsigned char *error);

/* An upper bound on the windows of the table file path[0]: its line ends plus one, counted in
 * the text it holds (plain or gzip-compressed). 0 when the file cannot be read as one; the read
 * then reports why. */
void copyhmm_table_lines(char **path, double *lines);

/* copyhmm_table_read_covariates into buffers of room windows and name_room bytes of names: the
 * table's sizes always (n_windows, n_chrom, name_bytes), its columns only when they fit. */
void copyhmm_table_read_into(char **path, int *room, int *name_room, int *n_windows,
                             int *n_chrom, int *name_bytes, int *chrom, double *start,
                             double *end, int *sample, int *control, unsigned char *names,
                             int *present, double *gc, double *n_fraction, double *mappability,
                             unsigned char *error);

#ifdef __cplusplus
}
#endif

#endif
