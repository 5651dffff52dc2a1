/* The least a durable batch can do, for the converter's batch figures to
 * stand beside:
 *   barebatch OUTDIR FILE...
 * reads each file whole, writes a file of the same size to an unnamed
 * temporary in OUTDIR (O_TMPFILE), makes them all durable with one syncfs,
 * links each to OUTDIR/NAME.out and syncs the folder. No conversion: what
 * is left is the system calls and the disk. More files than the open-file
 * limit allows are done a chunk at a time, as the converter does them.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

static const char *base_name(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

static int fail(const char *what, const char *path)
{
    fprintf(stderr, "barebatch: %s: ", path);
    perror(what);
    return 1;
}

int main(int argc, char *argv[])
{
    if (argc < 3) {
        fprintf(stderr, "usage: barebatch OUTDIR FILE...\n");
        return 2;
    }
    const char *outdir = argv[1];
    const int count = argc - 2;
    const int folder = open(outdir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return fail("open", outdir);
    int *outputs = calloc((size_t)count, sizeof *outputs);
    char *buffer = NULL;
    size_t capacity = 0;
    if (!outputs)
        return fail("calloc", outdir);

    struct rlimit files;
    int chunk = count;
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
        && files.rlim_cur < (rlim_t)count + 64)
        chunk = files.rlim_cur > 128 ? (int)files.rlim_cur - 64 : 64;

    for (int first = 0; first < count; first += chunk) {
        const int end = first + chunk < count ? first + chunk : count;
        for (int i = first; i < end; ++i) {
            const char *path = argv[i + 2];
            const int in = open(path, O_RDONLY | O_CLOEXEC);
            struct stat st;
            if (in < 0 || fstat(in, &st) != 0)
                return fail("open", path);
            const size_t size = (size_t)st.st_size;
            if (size > capacity) {
                free(buffer);
                capacity = size;
                buffer = malloc(capacity);
                if (!buffer)
                    return fail("malloc", path);
            }
            if (read(in, buffer, size) != (ssize_t)size)
                return fail("read", path);
            close(in);
            outputs[i] = openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
            if (outputs[i] < 0 || write(outputs[i], buffer, size) != (ssize_t)size)
                return fail("write", path);
        }
        if (syncfs(folder) != 0)
            return fail("syncfs", outdir);
        for (int i = first; i < end; ++i) {
            char from[64], to[4096];
            snprintf(from, sizeof from, "/proc/self/fd/%d", outputs[i]);
            snprintf(to, sizeof to, "%s.out", base_name(argv[i + 2]));
            if (linkat(AT_FDCWD, from, folder, to, AT_SYMLINK_FOLLOW) != 0)
                return fail("linkat", to);
            close(outputs[i]);
        }
        if (fsync(folder) != 0)
            return fail("fsync", outdir);
    }
    free(buffer);
    free(outputs);
    close(folder);
    return 0;
}
