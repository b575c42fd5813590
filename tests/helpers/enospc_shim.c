/* A full disk for tests, preloaded into the real encoder: once the files below one folder have grown
 * by a given number of bytes in all, writes that would make them grow further fail with ENOSPC, as
 * they do on a disk with that much room left. The write that crosses the line is cut short at it
 * and the next one fails, which is what a real file system does; rewriting bytes a file already
 * holds (a header mended at the end) needs no room and goes through.
 *
 *   RW_ENOSPC_DIR    the folder (its subfolders count too)
 *   RW_ENOSPC_BYTES  the room, in bytes, for this process
 *   RW_ENOSPC_CLOSE  "1": close() of such a file fails with ENOSPC too once the room is used up, as
 *                    a network file system reports writes it could not flush (a local disk does not)
 *
 * Without both of the first two the library changes nothing. The encoder writes its outputs with
 * write() and places them with lseek(); writev() and pwrite() are covered as well. Writes through
 * stdio do not pass here and are not limited. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static ssize_t (*real_write)(int, const void*, size_t);
static ssize_t (*real_writev)(int, const struct iovec*, int);
static ssize_t (*real_pwrite)(int, const void*, size_t, off_t);
static ssize_t (*real_pwrite64)(int, const void*, size_t, off_t);
static int (*real_close)(int);

static char folder[PATH_MAX];
static size_t folder_length;
static long long room = -1; /* -1: not limiting */
static int fail_close;
static long long used;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_once_t once = PTHREAD_ONCE_INIT;

/* dlsym gives an object pointer; copying its bytes is the way ISO C allows to make it a function's. */
static void next(void* function_pointer, const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    memcpy(function_pointer, &found, sizeof found);
}

static void setup(void) {
    next(&real_write, "write");
    next(&real_writev, "writev");
    next(&real_pwrite, "pwrite");
    next(&real_pwrite64, "pwrite64");
    next(&real_close, "close");
    const char* dir = getenv("RW_ENOSPC_DIR");
    const char* bytes = getenv("RW_ENOSPC_BYTES");
    const char* close_too = getenv("RW_ENOSPC_CLOSE");
    if (!dir || !bytes || !realpath(dir, folder))
        return;
    char* end = NULL;
    const long long n = strtoll(bytes, &end, 10);
    if (end == bytes || *end || n < 0)
        return;
    folder_length = strlen(folder);
    if (folder_length > 1 && folder[folder_length - 1] == '/')
        folder[--folder_length] = '\0';
    fail_close = close_too && strcmp(close_too, "1") == 0;
    room = n;
}

static void init(void) {
    pthread_once(&once, setup);
}

/* Whether fd is a regular file below the folder; its size in *size. */
static int watched(int fd, off_t* size) {
    if (room < 0)
        return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    char link[64];
    char target[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0)
        return 0;
    target[n] = '\0';
    const int below = (size_t)n > folder_length && strncmp(target, folder, folder_length) == 0 &&
                      (target[folder_length] == '/' || folder_length == 1);
    *size = st.st_size;
    return below;
}

/* How many of count bytes written at offset into a file of size bytes fit in the room left, with
 * the lock held; -1 (errno ENOSPC) when none do. */
static ssize_t fitting(off_t offset, off_t size, size_t count) {
    const long long end = (long long)offset + (long long)count;
    const long long growth = end > size ? end - (offset > size ? offset : size) : 0;
    const long long left = room - used;
    if (growth <= left)
        return (ssize_t)count;
    const long long within = offset < size ? size - offset : 0;
    const long long allowed = within + left;
    if (allowed <= 0) {
        errno = ENOSPC;
        return -1;
    }
    return (ssize_t)allowed;
}

static void account(off_t offset, off_t size, ssize_t written) {
    if (written <= 0)
        return;
    const long long end = (long long)offset + written;
    if (end > size)
        used += end - (offset > size ? offset : size);
}

/* The shared path of every write; plain writes where the descriptor stands, positioned at offset. */
static ssize_t limited(int fd, const void* buffer, size_t count, off_t offset,
                       ssize_t (*plain)(int, const void*, size_t),
                       ssize_t (*positioned)(int, const void*, size_t, off_t)) {
    off_t size = 0;
    if (!watched(fd, &size) || (positioned && offset < 0))
        return plain ? plain(fd, buffer, count) : positioned(fd, buffer, count, offset);
    pthread_mutex_lock(&lock);
    off_t at = offset;
    if (plain)
        at = (fcntl(fd, F_GETFL) & O_APPEND) ? size : lseek(fd, 0, SEEK_CUR);
    ssize_t result = at < 0 ? (ssize_t)count : fitting(at, size, count);
    if (result >= 0) {
        result = plain ? plain(fd, buffer, (size_t)result) : positioned(fd, buffer, (size_t)result, offset);
        if (at >= 0)
            account(at, size, result);
    }
    pthread_mutex_unlock(&lock);
    return result;
}

ssize_t write(int fd, const void* buffer, size_t count) {
    init();
    return limited(fd, buffer, count, 0, real_write, NULL);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    init();
    return limited(fd, buffer, count, offset, NULL, real_pwrite);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
    init();
    return limited(fd, buffer, count, offset, NULL, real_pwrite64);
}

ssize_t writev(int fd, const struct iovec* iov, int iovcnt) {
    init();
    off_t size = 0;
    if (!watched(fd, &size))
        return real_writev(fd, iov, iovcnt);
    /* One piece at a time, stopping at the first that is cut short: the same bytes reach the file
     * as with one call, and the room is counted the same way. */
    ssize_t total = 0;
    for (int i = 0; i < iovcnt; ++i) {
        if (iov[i].iov_len == 0)
            continue;
        const ssize_t n = write(fd, iov[i].iov_base, iov[i].iov_len);
        if (n < 0)
            return total > 0 ? total : -1;
        total += n;
        if ((size_t)n < iov[i].iov_len)
            break;
    }
    return total;
}

int close(int fd) {
    init();
    off_t size = 0;
    int full = 0;
    if (fail_close && watched(fd, &size)) {
        pthread_mutex_lock(&lock);
        full = used >= room;
        pthread_mutex_unlock(&lock);
    }
    const int result = real_close(fd);
    if (result == 0 && full) {
        errno = ENOSPC;
        return -1;
    }
    return result;
}
