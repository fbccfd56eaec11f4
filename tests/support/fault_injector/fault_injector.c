// A system-call fault injector, loaded with LD_PRELOAD: once armed, it
// fails the Nth call that writes, syncs, closes, creates, renames or links
// a file under one folder, with the error asked for, the way a full disk or
// a failing drive would. Calls on anything else pass through untouched.
//
// Armed from the environment when the process starts (FAULT_FOLDER,
// FAULT_AT, FAULT_ERRNO; FAULT_LOG names a file that gets one line for the
// call that was failed), or from inside the process through fault_arm().
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define MAX_FDS 65536

static char folder[4096];
static size_t folder_len;
static atomic_int armed;
static atomic_long calls;
static long fail_at;
static int fail_errno = ENOSPC;
static char failed_call[64];
static char log_path[4096];
static atomic_bool tracked[MAX_FDS];

// Inside the folder, not the folder itself.
static int under_folder(const char *path)
{
    return armed && path && folder_len && strncmp(path, folder, folder_len) == 0
        && path[folder_len] == '/';
}

// True when this call is the one to fail; errno is then set.
static int fault(const char *name)
{
    if (!armed)
        return 0;
    const long n = atomic_fetch_add(&calls, 1) + 1;
    if (n != fail_at)
        return 0;
    snprintf(failed_call, sizeof failed_call, "%s", name);
    if (log_path[0]) {
        FILE *log = fopen(log_path, "a");
        if (log) {
            fprintf(log, "%ld %s %s\n", n, name, strerror(fail_errno));
            fclose(log);
        }
    }
    errno = fail_errno;
    return 1;
}

static int fd_tracked(int fd)
{
    return armed && fd >= 0 && fd < MAX_FDS && tracked[fd];
}

static void track(int fd, const char *path)
{
    if (fd >= 0 && fd < MAX_FDS)
        tracked[fd] = under_folder(path);
}

// Arms the injector: calls under dir are counted from now, and the Nth
// fails with error (n = 0: none fails, they are only counted).
void fault_arm(const char *dir, long n, int error)
{
    snprintf(folder, sizeof folder, "%s", dir);
    folder_len = strlen(folder);
    fail_at = n;
    fail_errno = error;
    failed_call[0] = 0;
    atomic_store(&calls, 0);
    for (int i = 0; i < MAX_FDS; ++i)
        tracked[i] = 0;
    armed = 1;
}

void fault_disarm(void)
{
    armed = 0;
}

// The calls counted since fault_arm(), and the name of the one that was
// failed ("" when none was).
long fault_calls(void)
{
    return atomic_load(&calls);
}

const char *fault_failed_call(void)
{
    return failed_call;
}

__attribute__((constructor)) static void from_environment(void)
{
    const char *dir = getenv("FAULT_FOLDER");
    const char *at = getenv("FAULT_AT");
    const char *error = getenv("FAULT_ERRNO");
    const char *log = getenv("FAULT_LOG");
    if (log)
        snprintf(log_path, sizeof log_path, "%s", log);
    if (dir && at)
        fault_arm(dir, atol(at), error ? atoi(error) : ENOSPC);
}

#define REAL(ret, name, ...)                                                   \
    static ret (*real_##name)(__VA_ARGS__);                                    \
    if (!real_##name)                                                          \
        real_##name = (ret(*)(__VA_ARGS__))dlsym(RTLD_NEXT, #name)

static int opened(const char *name, int fd, const char *path, int flags)
{
    (void)name;
    (void)flags;
    track(fd, path);
    return fd;
}

static int open_fault(const char *name, const char *path, int flags)
{
    return (flags & O_CREAT) && under_folder(path) && fault(name);
}

// The mode of a call that creates a file; only then is it passed.
#define TAKE_MODE(flags, mode)                                                 \
    do {                                                                       \
        if ((flags) & (O_CREAT | O_TMPFILE)) {                                 \
            va_list ap;                                                        \
            va_start(ap, flags);                                               \
            mode = va_arg(ap, mode_t);                                         \
            va_end(ap);                                                        \
        }                                                                      \
    } while (0)

#define WRAP_OPEN(fn)                                                          \
    int fn(const char *path, int flags, ...)                                   \
    {                                                                          \
        REAL(int, fn, const char *, int, ...);                                 \
        mode_t mode = 0;                                                       \
        TAKE_MODE(flags, mode);                                                \
        if (open_fault(#fn, path, flags))                                      \
            return -1;                                                         \
        return opened(#fn, real_##fn(path, flags, mode), path, flags);         \
    }

#define WRAP_OPENAT(fn)                                                        \
    int fn(int dirfd, const char *path, int flags, ...)                        \
    {                                                                          \
        REAL(int, fn, int, const char *, int, ...);                            \
        mode_t mode = 0;                                                       \
        TAKE_MODE(flags, mode);                                                \
        if (open_fault(#fn, path, flags))                                      \
            return -1;                                                         \
        return opened(#fn, real_##fn(dirfd, path, flags, mode), path, flags);  \
    }

WRAP_OPEN(open)
WRAP_OPEN(open64)
WRAP_OPENAT(openat)
WRAP_OPENAT(openat64)

ssize_t write(int fd, const void *buf, size_t count)
{
    REAL(ssize_t, write, int, const void *, size_t);
    if (fd_tracked(fd) && fault("write"))
        return -1;
    return real_write(fd, buf, count);
}

ssize_t pwrite(int fd, const void *buf, size_t count, off_t offset)
{
    REAL(ssize_t, pwrite, int, const void *, size_t, off_t);
    if (fd_tracked(fd) && fault("pwrite"))
        return -1;
    return real_pwrite(fd, buf, count, offset);
}

ssize_t pwrite64(int fd, const void *buf, size_t count, off_t offset)
{
    REAL(ssize_t, pwrite64, int, const void *, size_t, off_t);
    if (fd_tracked(fd) && fault("pwrite64"))
        return -1;
    return real_pwrite64(fd, buf, count, offset);
}

int fsync(int fd)
{
    REAL(int, fsync, int);
    if (fd_tracked(fd) && fault("fsync"))
        return -1;
    return real_fsync(fd);
}

int fdatasync(int fd)
{
    REAL(int, fdatasync, int);
    if (fd_tracked(fd) && fault("fdatasync"))
        return -1;
    return real_fdatasync(fd);
}

int close(int fd)
{
    REAL(int, close, int);
    const int mine = fd_tracked(fd);
    if (fd >= 0 && fd < MAX_FDS)
        tracked[fd] = 0;
    if (mine && fault("close")) {
        // The descriptor is gone all the same, as after a real failed close.
        real_close(fd);
        return -1;
    }
    return real_close(fd);
}

int rename(const char *from, const char *to)
{
    REAL(int, rename, const char *, const char *);
    if ((under_folder(from) || under_folder(to)) && fault("rename"))
        return -1;
    return real_rename(from, to);
}

int renameat(int fromfd, const char *from, int tofd, const char *to)
{
    REAL(int, renameat, int, const char *, int, const char *);
    if ((under_folder(from) || under_folder(to)) && fault("renameat"))
        return -1;
    return real_renameat(fromfd, from, tofd, to);
}

int renameat2(int fromfd, const char *from, int tofd, const char *to, unsigned int flags)
{
    REAL(int, renameat2, int, const char *, int, const char *, unsigned int);
    if ((under_folder(from) || under_folder(to)) && fault("renameat2"))
        return -1;
    return real_renameat2(fromfd, from, tofd, to, flags);
}

int linkat(int fromfd, const char *from, int tofd, const char *to, int flags)
{
    REAL(int, linkat, int, const char *, int, const char *, int);
    if ((under_folder(from) || under_folder(to)) && fault("linkat"))
        return -1;
    return real_linkat(fromfd, from, tofd, to, flags);
}
