/* The least a program does to turn a TI-92 picture into a PNG durably,
 * for the converter's single conversions to stand beside:
 *   durablepng INPUT.92i OUTPUT.png
 * reads the picture, encodes it with libspng as the converter does (1-bit
 * grey, no filtering), writes it to an unnamed temporary in the output's
 * folder (O_TMPFILE), fdatasyncs it, links it to its name and fsyncs the
 * folder. No C++, no Qt: what is left is the C library, libspng, zlib and
 * the disk. OUTPUT must not exist yet.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <libgen.h>
#include <spng.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* A .92i's picture: its rows and columns (a byte each), then the rows. */
enum { RowsAt = 0x59, ColsAt = 0x5B, BitmapAt = 0x5C };

static int fail(const char *what, const char *detail)
{
    fprintf(stderr, "durablepng: %s: %s\n", what, detail);
    return 1;
}

int main(int argc, char *argv[])
{
    if (argc != 3) {
        fprintf(stderr, "usage: durablepng INPUT.92i OUTPUT.png\n");
        return 2;
    }
    const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0 || st.st_size > 65536)
        return fail(argv[1], "cannot be read");
    unsigned char file[65536];
    const ssize_t size = read(in, file, (size_t)st.st_size);
    close(in);
    if (size != st.st_size || size < BitmapAt)
        return fail(argv[1], "too short");
    const unsigned rows = file[RowsAt], cols = file[ColsAt];
    const size_t bpr = (cols + 7) / 8;
    if (rows == 0 || cols == 0 || (size_t)size < BitmapAt + bpr * rows)
        return fail(argv[1], "no picture");

    spng_ctx *ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    struct spng_ihdr ihdr = {.width = cols, .height = rows, .bit_depth = 1, .color_type = SPNG_COLOR_TYPE_GRAYSCALE};
    int error = ctx ? 0 : SPNG_EMEM;
    if (!error)
        error = spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    if (!error)
        error = spng_set_option(ctx, SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING);
    if (!error)
        error = spng_set_ihdr(ctx, &ihdr);
    if (!error)
        error = spng_encode_image(ctx, NULL, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    /* A 1 bit is black in the calculator's rows and white in PNG's grey. */
    const unsigned char last = (unsigned char)(0xFF << (7 - (cols - 1) % 8));
    for (unsigned y = 0; !error && y < rows; ++y) {
        unsigned char row[32];
        for (size_t i = 0; i < bpr; ++i)
            row[i] = (unsigned char)~file[BitmapAt + y * bpr + i];
        row[bpr - 1] |= (unsigned char)~last;
        error = spng_encode_row(ctx, row, bpr);
        if (error == SPNG_EOI && y == rows - 1)
            error = 0;
    }
    size_t pngSize = 0;
    void *png = error ? NULL : spng_get_png_buffer(ctx, &pngSize, &error);
    spng_ctx_free(ctx);
    if (!png)
        return fail("libspng", spng_strerror(error));

    char folderName[4096];
    snprintf(folderName, sizeof folderName, "%s", argv[2]);
    const int folder = open(dirname(folderName), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int out = folder < 0 ? -1 : openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (out < 0 || write(out, png, pngSize) != (ssize_t)pngSize || fdatasync(out) != 0)
        return fail(argv[2], "cannot be written");
    char from[64];
    snprintf(from, sizeof from, "/proc/self/fd/%d", out);
    if (linkat(AT_FDCWD, from, AT_FDCWD, argv[2], AT_SYMLINK_FOLLOW) != 0 || fsync(folder) != 0)
        return fail(argv[2], "cannot be put in place");
    close(out);
    close(folder);
    free(png);
    return 0;
}
