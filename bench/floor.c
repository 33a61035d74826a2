/* The least work the vask edit design can do, as a yardstick.
 *
 *   floor insert TEXT MARK DIR SCRATCH
 *   floor replace FRAG TEXT MARK DIR SCRATCH
 *
 * For every regular DIR/\*.txt: read the file once through a 1 MiB buffer,
 * writing the edited content to SCRATCH (created once per run, unlinked at
 * once, reused for every file), then copy SCRATCH back over the file and
 * ftruncate it to the new length.
 * The file is never opened with O_TRUNC, truncated to zero or renamed.
 *
 * Built with -DPHYSICAL it is the physical floor: a file that fits in the
 * buffer is read once (its size says where it ends) and its new content
 * written once, over itself from memory, then cut when it shrank; no lock
 * and no copy anywhere. Larger files take the two-pass path above.
 *
 * Built with -DONE_PASS it is the floor of vask's own design: the physical
 * floor, plus a record of what the run takes out of each file, kept when
 * the program ends as a record is. RECORD (SCRATCH with ".record" added)
 * starts with what the run puts in (the text and the marker, once a run);
 * then, before a file is touched, its entry goes to RECORD in one write
 * appended at its end: a line with the file's name, identity and old length,
 * and for replace each removed line, with its line end, after a line giving
 * where it was and its length. The old content is never copied: it is
 * rebuilt from the new content and the entry. An entry larger than its 64
 * KiB buffer (a large file with many lines replaced) goes out in 64 KiB
 * writes, all of them before the file is written.
 *
 * Edit rules (E = the file's line end style: that of its first line end,
 * CR LF when it has none):
 *   insert:  TEXT E, old content, E, MARK.
 *   replace: each line whose content (without LF and a CR just before it)
 *            is FRAG becomes TEXT E; the last piece after the final line end
 *            (empty when the file ends with one) is treated as a line too and
 *            followed by E; then MARK.
 */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef BUF
#define BUF (1 << 20)
#endif

static const char *text, *frag, *mark;
static size_t tlen, flen, mlen;
static int sfd;              /* scratch file */
static off_t spos;           /* write position in the scratch file */
static char *in, *out;       /* read buffer, write buffer */
static size_t olen;
static int fits;             /* ONE_PASS: the whole file is in the buffer */
static size_t outcap = BUF;  /* output held before a flush */

static void die(const char *what) { perror(what); exit(1); }

static void pwrite_all(int fd, const char *p, size_t n, off_t off)
{
    while (n) {
        ssize_t k = pwrite(fd, p, n, off);
        if (k <= 0) die("pwrite");
        p += k; n -= (size_t)k; off += k;
    }
}

static size_t read_full(int fd, char *p, size_t n)
{
    size_t got = 0;
    while (got < n) {
        ssize_t k = read(fd, p + got, n - got);
        if (k < 0) die("read");
        if (k == 0) break;
        got += (size_t)k;
    }
    return got;
}

static void flush(void) { pwrite_all(sfd, out, olen, spos); spos += (off_t)olen; olen = 0; }

static void put(const char *p, size_t n)
{
    size_t cap = fits ? outcap : BUF;
    while (n) {
        size_t k = cap - olen < n ? cap - olen : n;
        memcpy(out + olen, p, k);
        olen += k; p += k; n -= k;
        if (olen == cap) {
            if (fits) { fprintf(stderr, "floor: new content too large\n"); exit(1); }
            flush();
        }
    }
}

#ifdef ONE_PASS
#define REC (64 << 10)
static int rfd;              /* the record */
static off_t rpos;           /* its length */
static char rec[REC];        /* the entry being made */
static size_t rlen;

/* The entry made so far, appended to the record: before the file is written. */
static void rec_flush(void)
{
    pwrite_all(rfd, rec, rlen, rpos);
    rpos += (off_t)rlen;
    rlen = 0;
}

static void rec_put(const char *p, size_t n)
{
    while (n) {
        if (rlen == REC) rec_flush();
        size_t k = REC - rlen < n ? REC - rlen : n;
        memcpy(rec + rlen, p, k);
        rlen += k; p += k; n -= k;
    }
}

static void rec_entry(const char *dir, const char *name, const struct stat *st)
{
    char line[4200];
    int k = snprintf(line, sizeof line, "E %s/%s %llu %llu %lld\n", dir, name,
                     (unsigned long long)st->st_dev, (unsigned long long)st->st_ino,
                     (long long)st->st_size);
    if (k < 0 || (size_t)k >= sizeof line) { fprintf(stderr, "floor: name too long\n"); exit(1); }
    rec_put(line, (size_t)k);
}

/* A line taken out: where it was in the old file, its length, its bytes. */
static void rec_removed(off_t at, const char *p, size_t n)
{
    char line[64];
    int k = snprintf(line, sizeof line, "r %lld %zu\n", (long long)at, n);
    rec_put(line, (size_t)k);
    rec_put(p, n);
}
#define REMOVED(at, p, n) rec_removed(at, p, n)
#define BEFORE_WRITE() rec_flush()
#else
#define REMOVED(at, p, n) ((void)(at), (void)(p), (void)(n))
#define BEFORE_WRITE() ((void)0)
#endif

#if defined ONE_PASS || defined PHYSICAL
#define FITS_IN_ONE_PASS 1
/* The new content [p, p + n), over the file from memory. */
static void write_both(int fd, const char *p, size_t n, off_t old)
{
    BEFORE_WRITE();
    pwrite_all(fd, p, n, 0);
    if ((off_t)n < old && ftruncate(fd, (off_t)n) < 0) die("ftruncate");
}
#endif

/* Copy scratch [start, end) over the file, then cut the file to that length. */
static void copy_back(int fd, off_t start, off_t end)
{
    BEFORE_WRITE();
    for (off_t off = start; off < end;) {
        size_t want = end - off < BUF ? (size_t)(end - off) : BUF;
        ssize_t n = pread(sfd, in, want, off);
        if (n <= 0) die("pread scratch");
        pwrite_all(fd, in, (size_t)n, off - start);
        off += n;
    }
    if (ftruncate(fd, end - start) < 0) die("ftruncate");
}

static const char *style_at(const char *nl, const char *lo, int cr_before_lo)
{
    int cr = nl > lo ? nl[-1] == '\r' : cr_before_lo;
    return cr ? "\r\n" : "\n";
}

/* Content goes to scratch at offset H; the header T E lands just before it
 * once E is known (usually in the first buffer). */
static void insert(int fd, off_t size)
{
    const off_t H = (off_t)tlen + 2;
    const char *e = NULL;
    int cr = 0, header_done = 0;
    off_t left = size;
    spos = H;
    do {
        char *p = in + H, *q;
        size_t n = read_full(fd, p, left < BUF ? (size_t)left : BUF);
        if (n == 0 && left) { fprintf(stderr, "floor: file shrank\n"); exit(1); }
        left -= (off_t)n;
        q = p + n;
        if (!e) {
            char *nl = memchr(p, '\n', n);
            if (nl) e = style_at(nl, p, cr);
            if (n) cr = q[-1] == '\r';
        }
        if (!left) {
            if (!e) e = "\r\n";
            size_t el = strlen(e);
            memcpy(q, e, el); memcpy(q + el, mark, mlen); q += el + mlen;
        }
        off_t at = spos;
        if (spos == H && e) {           /* first buffer: put the header in front */
            size_t el = strlen(e);
            p -= tlen + el; at -= (off_t)(tlen + el);
            memcpy(p, text, tlen); memcpy(p + tlen, e, el);
            header_done = 1;
        }
#ifdef FITS_IN_ONE_PASS
        if (fits) { write_both(fd, p, (size_t)(q - p), size); return; }
#endif
        pwrite_all(sfd, p, (size_t)(q - p), at);
        spos += q - (in + H);
    } while (left);
    off_t start = H - (off_t)(tlen + strlen(e));
    if (!header_done) {                 /* no line end in the first buffer */
        memcpy(in, text, tlen); memcpy(in + tlen, e, strlen(e));
        pwrite_all(sfd, in, (size_t)(H - start), start);
    }
    copy_back(fd, start, spos);
}

static void replace(int fd, off_t size)
{
    const char *e = NULL;
    size_t pending = 0;      /* unfinished short line kept at the start of in */
    int longline = 0;        /* current line already too long to equal frag */
    int cr = 0;              /* last byte of the previous buffer was CR */
    off_t left = size;
    off_t base = 0;          /* where in[0] was in the old file */
    spos = 0; olen = 0;
    while (left) {
        size_t n = read_full(fd, in + pending, left < BUF ? (size_t)left : BUF);
        if (n == 0) { fprintf(stderr, "floor: file shrank\n"); exit(1); }
        left -= (off_t)n;
        char *p = in, *end = in + pending + n, *span = in, *nl;
        while ((nl = memchr(p, '\n', (size_t)(end - p)))) {
            if (!e) e = style_at(nl, in, cr);
            if (!longline) {
                size_t len = (size_t)(nl - p);
                if (len && nl[-1] == '\r') len--;
                if (len == flen && memcmp(p, frag, flen) == 0) {
                    REMOVED(base + (p - in), p, (size_t)(nl + 1 - p));
                    put(span, (size_t)(p - span));
                    put(text, tlen); put(e, strlen(e));
                    span = nl + 1;
                }
            }
            longline = 0;
            p = nl + 1;
        }
        cr = end[-1] == '\r';
        if (longline || (size_t)(end - p) > flen + 1) {
            longline = 1;
            put(span, (size_t)(end - span));
            pending = 0;
            base += end - in;
        } else {
            put(span, (size_t)(p - span));
            pending = (size_t)(end - p);
            base += p - in;
            memmove(in, p, pending);
        }
    }
    if (!e) e = "\r\n";
    if (!longline) {
        if (pending == flen && memcmp(in, frag, flen) == 0) {
            REMOVED(base, in, pending);
            put(text, tlen);
        } else put(in, pending);
    }
    put(e, strlen(e)); put(mark, mlen);
#ifdef FITS_IN_ONE_PASS
    if (fits) { write_both(fd, out, olen, size); olen = 0; return; }
#endif
    flush();
    copy_back(fd, 0, spos);
}

int main(int argc, char **argv)
{
    int ins = argc == 6 && !strcmp(argv[1], "insert");
    if (!ins && !(argc == 7 && !strcmp(argv[1], "replace"))) {
        fprintf(stderr, "usage: floor insert TEXT MARK DIR SCRATCH\n"
                        "       floor replace FRAG TEXT MARK DIR SCRATCH\n");
        return 2;
    }
    int a = 2;
    if (!ins) frag = argv[a++];
    text = argv[a++]; mark = argv[a++];
    const char *dir = argv[a++], *scratch = argv[a++];
    tlen = strlen(text); mlen = strlen(mark); flen = frag ? strlen(frag) : 0;
    if (!ins && flen == 0) { fprintf(stderr, "floor: empty fragment\n"); return 2; }

    size_t slack = 2 * (tlen + mlen + flen + 8);
#ifdef FITS_IN_ONE_PASS
    outcap = 2 * (size_t)BUF + slack;   /* room for a file that fits, and its growth */
#endif
    in = malloc(BUF + slack); out = malloc(outcap);
    if (!in || !out) die("malloc");
    /* A new scratch file per run, gone when closed, as a real tool's would be. */
    sfd = open(scratch, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (sfd < 0 || unlink(scratch) < 0) die(scratch);
#ifdef ONE_PASS
    char record[4096];
    snprintf(record, sizeof record, "%s.record", scratch);
    rfd = open(record, O_RDWR | O_CREAT | O_EXCL, 0600);
    if (rfd < 0) die(record);
    /* What the run puts in, once a run: an entry needs only what it took out. */
    char head[64];
    int hk = snprintf(head, sizeof head, "floor-record %s %zu %zu %zu\n", ins ? "insert" : "replace",
                      flen, tlen, mlen);
    rec_put(head, (size_t)hk);
    if (!ins) rec_put(frag, flen);
    rec_put(text, tlen); rec_put(mark, mlen); rec_put("\n", 1);
    rec_flush();
#endif

    DIR *d = opendir(dir);
    if (!d) die(dir);
    int dfd = dirfd(d);
    struct dirent *de;
    while ((de = readdir(d))) {
        size_t nl = strlen(de->d_name);
        if (nl < 5 || strcmp(de->d_name + nl - 4, ".txt")) continue;
        int fd = openat(dfd, de->d_name, O_RDWR);
        if (fd < 0) die(de->d_name);
        struct stat st;
        if (fstat(fd, &st) < 0) die("fstat");
        if (S_ISREG(st.st_mode)) {
#ifdef ONE_PASS
            rec_entry(dir, de->d_name, &st);
#endif
#ifdef FITS_IN_ONE_PASS
            fits = st.st_size <= BUF;
#endif
            if (ins) insert(fd, st.st_size);
            else replace(fd, st.st_size);
        }
        close(fd);
    }
    closedir(d);
    close(sfd);
#ifdef ONE_PASS
    rec_put("end\n", 4);
    rec_flush();
    if (close(rfd) < 0) die("close record");
#endif
    return 0;
}
