/* What a small converter built on libtifiles does, for the converter's
 * batch figures to stand beside:
 *   tifilespbm OUTDIR FILE.92i...
 * reads each picture file with libtifiles and writes its picture as a
 * binary PBM, OUTDIR/NAME.pbm. A PBM row is a TI bitmap row (most
 * significant bit first, 1 = black), so the bitmap is written as it is.
 * Written with stdio and not synced, as such a program would be.
 */
#include <tifiles.h>

#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { PictureType = 0x10, PictureHeader = 6 };   /* data size, rows, cols: big-endian words */

static int convert(const char *outdir, const char *path)
{
    FileContent *content = tifiles_content_create_regular(CALC_NONE);
    int failed = tifiles_file_read_regular(path, content);
    const VarEntry *entry = !failed && content->num_entries == 1 ? content->entries[0] : NULL;
    if (!entry || entry->type != PictureType || entry->size < PictureHeader) {
        fprintf(stderr, "tifilespbm: %s: not a picture file\n", path);
        tifiles_content_delete_regular(content);
        return 1;
    }
    const uint8_t *d = entry->data;
    const unsigned rows = (unsigned)(d[2] << 8 | d[3]);
    const unsigned cols = (unsigned)(d[4] << 8 | d[5]);
    const size_t bitmap = (size_t)(cols + 7) / 8 * rows;
    if (entry->size < PictureHeader + bitmap) {
        fprintf(stderr, "tifilespbm: %s: bitmap cut short\n", path);
        tifiles_content_delete_regular(content);
        return 1;
    }

    char name[4096];
    strncpy(name, path, sizeof name - 1);
    name[sizeof name - 1] = '\0';
    char *base = basename(name);
    char *dot = strrchr(base, '.');
    if (dot)
        *dot = '\0';
    char out[8192];
    snprintf(out, sizeof out, "%s/%s.pbm", outdir, base);
    FILE *f = fopen(out, "wb");
    failed = !f || fprintf(f, "P4\n%u %u\n", cols, rows) < 0
          || fwrite(d + PictureHeader, 1, bitmap, f) != bitmap;
    if (f && fclose(f) != 0)
        failed = 1;
    if (failed)
        fprintf(stderr, "tifilespbm: %s cannot be written\n", out);
    tifiles_content_delete_regular(content);
    return failed;
}

int main(int argc, char *argv[])
{
    if (argc < 3) {
        fprintf(stderr, "usage: tifilespbm OUTDIR FILE.92i...\n");
        return 2;
    }
    tifiles_library_init();
    int failures = 0;
    for (int i = 2; i < argc; ++i)
        failures += convert(argv[1], argv[i]);
    tifiles_library_exit();
    return failures ? 1 : 0;
}
