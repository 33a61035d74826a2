/* Deterministic test data for the vask benchmark.
 *
 *   gen DIR NFILES BYTES LINELEN CRLF FRAG SEED
 *
 * Writes DIR/f00000.txt ... Each file gets lines of random lowercase words,
 * LINELEN/2 .. LINELEN*3/2 characters long, until it holds at least BYTES
 * bytes; every 50th line is exactly FRAG; every line ends with LF, or CR LF
 * when CRLF is 1.  LINELEN 0 makes each file a single line of exactly BYTES
 * bytes with no line end.  The same arguments always give the same bytes.
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define POOL (1 << 16)
#define SLACK 4096
#define BUF (1 << 20)

static uint64_t state;
static uint64_t rnd(void)
{
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

static char pool[POOL + SLACK];
static char buf[BUF + SLACK];
static size_t used;

static void flush(int fd)
{
    for (size_t off = 0; off < used;) {
        ssize_t n = write(fd, buf + off, used - off);
        if (n <= 0) { perror("gen: write"); exit(1); }
        off += (size_t)n;
    }
    used = 0;
}

int main(int argc, char **argv)
{
    if (argc != 8) {
        fprintf(stderr, "usage: gen DIR NFILES BYTES LINELEN CRLF FRAG SEED\n");
        return 2;
    }
    const char *dir = argv[1], *frag = argv[6];
    long nfiles = atol(argv[2]);
    long long bytes = atoll(argv[3]);
    size_t linelen = (size_t)atol(argv[4]), flen = strlen(frag);
    const char *eol = atoi(argv[5]) ? "\r\n" : "\n";
    size_t elen = strlen(eol);
    state = strtoull(argv[7], NULL, 10) * 2654435761u + 88172645463325252ull;
    if (linelen * 3 / 2 >= SLACK || flen >= SLACK) { fprintf(stderr, "gen: line too long\n"); return 2; }

    /* Words of 1..9 letters separated by single spaces; no line ends. */
    for (size_t i = 0; i < sizeof pool;) {
        size_t w = 1 + rnd() % 9;
        for (size_t k = 0; k < w && i < sizeof pool; k++) pool[i++] = (char)('a' + rnd() % 26);
        if (i < sizeof pool) pool[i++] = ' ';
    }

    char path[4096];
    for (long f = 0; f < nfiles; f++) {
        snprintf(path, sizeof path, "%s/f%05ld.txt", dir, f);
        int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) { perror(path); return 1; }
        long long done = 0;
        if (linelen == 0) {
            while (done < bytes) {
                size_t n = (size_t)(bytes - done < SLACK ? bytes - done : SLACK);
                memcpy(buf + used, pool + rnd() % POOL, n);
                used += n; done += (long long)n;
                if (used >= BUF) flush(fd);
            }
        } else {
            for (long line = 0; done < bytes; line++) {
                const char *p = frag;
                size_t n = flen;
                if (line % 50 != 49) {
                    n = linelen / 2 + rnd() % (linelen + 1);
                    p = pool + rnd() % POOL;
                }
                memcpy(buf + used, p, n);
                memcpy(buf + used + n, eol, elen);
                used += n + elen; done += (long long)(n + elen);
                if (used >= BUF) flush(fd);
            }
        }
        flush(fd);
        close(fd);
    }
    return 0;
}
